#pragma once

#include "data/SchemaParts.h"
#include "data/Sql.h"

#include <QList>
#include <QString>

#include <span>
#include <utility>

namespace kova {

// The clocks' health (POINTEUS_SANTE): one row per clock, kept by whoever reads or hears
// from it (the collector's rounds, the push receiver, a download by hand) and shown by
// every workstation. CLE is the register's N_POINTEUS, or "SN:" and the serial number
// for a push clock the register does not hold (ETAT "inconnu").
//   DERNIER_CONTACT   last time the clock answered or sent a request
//   DERNIERE_LECTURE  last read of its log that succeeded
//   DERNIERE_ERREUR   the reason of the last failure, empty once a read succeeds
//   ECHECS            failed rounds in a row
//   ENREGISTREMENTS, CAPACITE  records held and the log's capacity (sizes reply)
//   DERIVE_SECONDES   clock time minus server time at the last contact
//   AJOUTES           punches stored by the last round
//   DERNIER_TEMPS, DERNIER_COMPTE  watermark: newest record time and record count read
//   EFFACES           records cleared from the clock by the last clearing
//   LIGNES_REJETEES   malformed pushed lines dropped since the last good batch
//   ALERTES           the conditions already alerted, comma-separated, until they clear
class ClockHealthTable
{
public:
    // Adds the table to a database made before it; running it again changes nothing.
    // What ensure() makes, for the connection's one check.
    static std::span<const SchemaPart> parts();
    static bool ensure(const DbRef& db, DbError* error = nullptr);
    // The SQL Server statements, by name, for the syntax check.
    static QList<std::pair<QString, QString>> sqlServerTexts();
};

} // namespace kova
