#pragma once

#include "data/Sql.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kova {

// One row of POINTEUS_SANTE (see data/ClockHealthTable.h for the columns' meaning).
struct ClockHealthRow
{
    QString key; // CLE
    QString number;
    QString serial;
    QString state;
    QString model;
    QString address;
    QDateTime lastContact;
    QDateTime lastRead;
    QString lastError;
    int failures = 0;
    std::optional<int> records;
    std::optional<int> capacity;
    std::optional<int> driftSeconds;
    std::optional<int> added;
    QDateTime newest;         // watermark: newest record time read
    std::optional<int> count; // watermark: record count read
    std::optional<int> cleared;
    std::optional<int> rejectedLines;
    QStringList alerts; // conditions alerted already
};

// The conditions a workstation is told about once each, until they clear.
enum class ClockAlert
{
    Silent, // no answer for more than SilentRounds rounds
    Full,   // the log more than 90 % full
    Drift,  // the clock's time more than two minutes off
};

// Green, orange, red.
enum class HealthLevel
{
    Good,
    Watch,
    Trouble,
};

constexpr int SilentRounds = 3;
constexpr int DriftLimitSeconds = 120;

// "silence", "plein", "derive": the names kept in ALERTES.
QString alertName(ClockAlert alert);
// The conditions that hold for a row now.
QList<ClockAlert> alertConditions(const ClockHealthRow& row);
// The French sentence a workstation shows for a condition.
QString alertMessage(const ClockHealthRow& row, ClockAlert alert);
// Red once silent past the bound; orange while failing, nearly full or drifting.
HealthLevel healthLevel(const ClockHealthRow& row);

// A push clock calls the server itself, every few seconds when it polls: it is heard while
// its last request is at most PushHeardSeconds old, and silent (red) past PushSilentSeconds,
// the bound of a pulled clock's silent rounds at the collector's default interval.
constexpr int PushHeardSeconds = 120;
constexpr int PushSilentSeconds = SilentRounds * 5 * 60;
// "push", and what the receiver writes for a serial it does not serve.
inline const QString PushStateHeard = u"push"_s;
inline const QString PushStateUnknown = u"inconnu"_s;
inline const QString PushStateUnsupported = u"non pris en charge"_s;
// A row the push receiver writes: it carries the clock's serial number.
bool isPushHealth(const ClockHealthRow& row);
// Whether a push clock's last request is recent at `now`.
bool pushHeard(const ClockHealthRow& row, const QDateTime& now);
// The level at `now`: a push clock's silence counts as a pulled clock's failed rounds; a
// serial the register lacks waits to be added (orange); a protocol not served is red.
HealthLevel healthLevel(const ClockHealthRow& row, const QDateTime& now);
// The conditions at `now`: a push clock is silent past PushSilentSeconds without a
// request (its failures are refused batches, not missed rounds); a serial the register
// lacks raises none.
QList<ClockAlert> alertConditions(const ClockHealthRow& row, const QDateTime& now);

// What one visit of a clock found, as a round (or a download) knows it.
struct ClockVisit
{
    QString number;
    QString address;
    QString model;
    bool answered = false;  // the clock opened a session
    bool delivered = false; // its counters (and its log when asked) were read
    QString reason;         // why not, in French
    std::optional<int> records;
    std::optional<int> capacity;
    std::optional<qint64> driftSeconds;
    int added = 0;
    // The new watermark, when the punches read are stored; unset keeps the old one.
    std::optional<int> countRead;
    QDateTime newest;
    std::optional<int> cleared;
};

// `before` updated by a visit at `now`; the alerts whose condition cleared are dropped.
ClockHealthRow applyVisit(ClockHealthRow before, const ClockVisit& visit, const QDateTime& now);

// The health table's reads and writes.
class ClockHealth
{
public:
    explicit ClockHealth(DbRef db) : m_db(std::move(db)) {}

    std::optional<QList<ClockHealthRow>> readAll(DbError* error);
    // The row of `key`; an empty row with that key when the table has none.
    std::optional<ClockHealthRow> read(const QString& key, DbError* error);
    bool write(const ClockHealthRow& row, DbError* error);
    // Adds `alert` to the row's ALERTES unless another workstation did since `row` was
    // read: true when the caller is the one that shows it.
    bool claimAlert(const ClockHealthRow& row, ClockAlert alert, DbError* error);
    // Keeps only `kept` of the row's alerts, unless another workstation changed them since
    // `row` was read: a push clock heard again may be told about its next silence.
    bool keepAlerts(const ClockHealthRow& row, const QStringList& kept, DbError* error);

    // Drops the row of `key`: a clock the register no longer holds.
    bool remove(const QString& key, DbError* error);
    // Every clock's log is read again at the next round: after the punches were replaced.
    bool forgetWatermarks(DbError* error);
    // Applies each visit to its clock's row.
    bool recordVisits(const QList<ClockVisit>& visits, const QDateTime& now, DbError* error);

    // The statements, by name, for the checks of both kinds.
    static QList<std::pair<QString, QString>> sqlServerTexts();

private:
    DbRef m_db;
};

} // namespace kova
