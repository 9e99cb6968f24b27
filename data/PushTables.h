#pragma once

#include "data/SchemaParts.h"
#include "data/Sql.h"

#include <QList>
#include <QString>

#include <span>
#include <utility>

namespace kova {

// What push clocks need in a database made before them: the register's serial number
// (POINTEUS.NUMERO_SERIE), the upload watermarks of each clock (POINTEUS_PUSH), the
// command queue (POINTEUS_COMMANDE) and the users each clock reported (POINTEUS_UTILISATEUR).
//   POINTEUS_PUSH      ATTLOG_STAMP, OPERLOG_STAMP the stamps last committed;
//                      DERNIER_ENVOI the last upload stored; DERNIERE_REQUETE the last request;
//                      ACCEPTE_DEPUIS the oldest day stored, fixed at the first contact
//   POINTEUS_COMMANDE  ID unique per clock and never reused; ETAT "attente", "envoyée",
//                      "faite" or "échec"; CODE the clock's return code; ORIGINE what asked
//   POINTEUS_UTILISATEUR PIN the person's number on the clock, NOM, PRIVILEGE (Pri), CARTE;
//                      RECU when the server received the line (the database's time)
class PushTables
{
public:
    // Adds the column and the tables; running it again changes nothing.
    // What ensure() makes, for the connection's one check.
    static std::span<const SchemaPart> parts();
    static bool ensure(const DbRef& db, DbError* error = nullptr);
    // The SQL Server statements, by name, for the syntax check.
    static QList<std::pair<QString, QString>> sqlServerTexts();
};

} // namespace kova
