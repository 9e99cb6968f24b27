#pragma once

// What the push receiver keeps in the database: the clocks it knows by serial number,
// their stamps, their health rows and their command queue. The calls run in the caller's
// transaction (one per request), except queue(), which commits its own.

#include "data/Sql.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kova::push {

// A clock as a request names it.
struct ClockRow
{
    QString serial;
    QString number; // the register's N_POINTEUS; empty for a serial the register does not hold
    QString attLogStamp;
    QString operLogStamp;
    QDateTime lastUpload;  // the last upload stored
    QDateTime lastRequest; // before this request
    QDate acceptFrom;      // the oldest day stored
    bool known() const { return !number.isEmpty(); }
};

// A change of one health row; what is unset stays as it is.
struct HealthChange
{
    QString key; // CLE
    QString number;
    QString serial;
    QString state;
    QString address;
    QString model;
    QDateTime contact;
    QDateTime read;
    std::optional<QString> error; // DERNIERE_ERREUR; "" clears it
    std::optional<int> records;
    std::optional<int> added;
    std::optional<QDateTime> newest;
    std::optional<int> rejectedMore; // added to LIGNES_REJETEES; 0 clears it
    std::optional<bool> failed;      // ECHECS + 1, or back to 0
};

struct QueuedCommand
{
    int id = 0;
    QString command;
};

class PushStore
{
public:
    explicit PushStore(DbRef db) : m_db(std::move(db)) {}

    // The register's row of `serial` with the clock's stamps; a known clock seen for the
    // first time gets its stamps row, and with it `acceptFrom`. `now` becomes its last request.
    std::optional<ClockRow> contact(const QString& serial, const QDateTime& now, const QDate& acceptFrom,
                                    DbError* error);
    // With an upload's punches: the larger of the clock's stamp (as contact() read it) and
    // `stamp`, and the upload's time.
    bool saveStamp(const ClockRow& clock, bool attLog, const QString& stamp, const QDateTime& now,
                   DbError* error);
    bool writeHealth(const HealthChange& change, DbError* error);

    // A command for the clock; its id.
    std::optional<int> queue(const QString& serial, const QString& command, const QString& origin,
                             const QDateTime& now, DbError* error);
    // The commands a poll carries (at most `max`), marked sent: those waiting, and those
    // sent `resendAfterSeconds` ago without a confirmation.
    std::optional<QList<QueuedCommand>> takeForPoll(const QString& serial, int max, int resendAfterSeconds,
                                                    const QDateTime& now, DbError* error);
    bool confirm(const QString& serial, int id, int code, const QDateTime& now, DbError* error);

    // The statements, by name, for the SQL Server check.
    static QList<std::pair<QString, QString>> sqlServerTexts();

private:
    DbRef m_db;
};

// Of two stamps, the one to keep: the larger number, or the newer text when either is not one.
QString laterStamp(const QString& stored, const QString& received);

} // namespace kova::push
