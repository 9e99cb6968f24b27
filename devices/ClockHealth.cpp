/*
 * Stores one health row per clock in POINTEUS_SANTE and judges from it how the clock is doing.
 * recordVisits reads a row, lets applyVisit fold the visit into it and writes it back. The level
 * and alert functions work on a row in memory; their overloads with a time handle push clocks,
 * where the age of the last request matters. claimAlert and keepAlerts change the alert list only
 * if it is still as the caller read it. The SQL texts, values and rowOf share fixed column orders
 * and must change together.
 */
#include "devices/ClockHealth.h"

#include <QSqlQuery>
#include <QVariant>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// The same text on both kinds: standard columns and parameters only.
const char* const SelectSql =
    "SELECT CLE, N_POINTEUS, NUMERO_SERIE, ETAT, MODELE, ADRESSE, DERNIER_CONTACT, DERNIERE_LECTURE,"
    " DERNIERE_ERREUR, ECHECS, ENREGISTREMENTS, CAPACITE, DERIVE_SECONDES, AJOUTES, DERNIER_TEMPS,"
    " DERNIER_COMPTE, EFFACES, LIGNES_REJETEES, ALERTES FROM POINTEUS_SANTE";
// The placeholders follow the order of values(), with CLE last because the WHERE clause comes
// last.
const char* const UpdateSql =
    "UPDATE POINTEUS_SANTE SET N_POINTEUS = ?, NUMERO_SERIE = ?, ETAT = ?, MODELE = ?, ADRESSE = ?,"
    " DERNIER_CONTACT = ?, DERNIERE_LECTURE = ?, DERNIERE_ERREUR = ?, ECHECS = ?, ENREGISTREMENTS = ?,"
    " CAPACITE = ?, DERIVE_SECONDES = ?, AJOUTES = ?, DERNIER_TEMPS = ?, DERNIER_COMPTE = ?, EFFACES = ?,"
    " LIGNES_REJETEES = ?, ALERTES = ? WHERE CLE = ?";
// CLE is moved to the end here too, so that one values() list serves both the update and the
// insert.
const char* const InsertSql =
    "INSERT INTO POINTEUS_SANTE (N_POINTEUS, NUMERO_SERIE, ETAT, MODELE, ADRESSE, DERNIER_CONTACT,"
    " DERNIERE_LECTURE, DERNIERE_ERREUR, ECHECS, ENREGISTREMENTS, CAPACITE, DERIVE_SECONDES, AJOUTES,"
    " DERNIER_TEMPS, DERNIER_COMPTE, EFFACES, LIGNES_REJETEES, ALERTES, CLE)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char* const RemoveSql = "DELETE FROM POINTEUS_SANTE WHERE CLE = ?";
// Has no WHERE clause: the watermarks of all rows go, while the rest of their health data stays.
const char* const ForgetSql = "UPDATE POINTEUS_SANTE SET DERNIER_COMPTE = NULL, DERNIER_TEMPS = NULL";
// Compare-and-set, so that two workstations never both show one alert.
const char* const ClaimSql =
    "UPDATE POINTEUS_SANTE SET ALERTES = ? WHERE CLE = ? AND COALESCE(ALERTES, '') = ?";

// Unset is bound as a typed NULL, which keeps "not known" apart from a real 0.
QVariant intOrNull(const std::optional<int>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<int>());
}

std::optional<int> optionalInt(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toInt();
}

// Empty text is stored as NULL. This is why ClaimSql wraps ALERTES in COALESCE: a row without
// alerts must still equal ''.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// Long texts are cut before binding: model to 255 characters, address to 45, last error to 500. A
// new column must take the same position here as in UpdateSql and InsertSql.
QVariantList values(const ClockHealthRow& row)
{
    return {textOrNull(row.number),
            textOrNull(row.serial),
            textOrNull(row.state),
            textOrNull(row.model.left(255)),
            textOrNull(row.address.left(45)),
            toDbDateTime(row.lastContact),
            toDbDateTime(row.lastRead),
            textOrNull(row.lastError.left(500)),
            row.failures,
            intOrNull(row.records),
            intOrNull(row.capacity),
            intOrNull(row.driftSeconds),
            intOrNull(row.added),
            toDbDateTime(row.newest),
            intOrNull(row.count),
            intOrNull(row.cleared),
            intOrNull(row.rejectedLines),
            textOrNull(row.alerts.join(u',')),
            row.key};
}

// Reads by position, so the indexes must match the column list of SelectSql.
ClockHealthRow rowOf(const QSqlQuery& q)
{
    ClockHealthRow row;
    row.key = q.value(0).toString();
    row.number = q.value(1).toString();
    row.serial = q.value(2).toString();
    row.state = q.value(3).toString();
    row.model = q.value(4).toString();
    row.address = q.value(5).toString();
    row.lastContact = fromDbDateTime(q.value(6));
    row.lastRead = fromDbDateTime(q.value(7));
    row.lastError = q.value(8).toString();
    row.failures = q.value(9).toInt();
    row.records = optionalInt(q.value(10));
    row.capacity = optionalInt(q.value(11));
    row.driftSeconds = optionalInt(q.value(12));
    row.added = optionalInt(q.value(13));
    row.newest = fromDbDateTime(q.value(14));
    row.count = optionalInt(q.value(15));
    row.cleared = optionalInt(q.value(16));
    row.rejectedLines = optionalInt(q.value(17));
    // A NULL column reads as empty text; skipping empty parts turns it into an empty list instead
    // of one nameless alert.
    row.alerts = q.value(18).toString().split(u',', Qt::SkipEmptyParts);
    return row;
}

} // namespace

// These names are stored and compared as text. applyVisit drops a stored name that matches no
// current condition, so renaming one loses the alerts already recorded under it.
QString alertName(ClockAlert alert)
{
    switch (alert) {
    case ClockAlert::Silent:
        return u"silence"_s;
    case ClockAlert::Full:
        return u"plein"_s;
    case ClockAlert::Drift:
        return u"derive"_s;
    }
    return {};
}

QList<ClockAlert> alertConditions(const ClockHealthRow& row)
{
    QList<ClockAlert> conditions;
    // Three failures in a row are still tolerated; the fourth makes the clock silent.
    if (row.failures > SilentRounds)
        conditions << ClockAlert::Silent;
    // Tests for more than 90 % without fractions: with a capacity of 10000, 9000 records give
    // 90000 > 90000, which is false, and 9001 give 90010, which is true. The 64-bit products
    // cannot overflow, and an unknown or zero capacity raises nothing.
    if (row.records && row.capacity && *row.capacity > 0 &&
        qint64(*row.records) * 10 > qint64(*row.capacity) * 9)
        conditions << ClockAlert::Full;
    // The limit applies both ways: 120 or -120 seconds passes, 121 or -121 does not.
    if (row.driftSeconds && std::abs(*row.driftSeconds) > DriftLimitSeconds)
        conditions << ClockAlert::Drift;
    return conditions;
}

QString alertMessage(const ClockHealthRow& row, ClockAlert alert)
{
    const QString clock = u"La pointeuse %1"_s.arg(row.number.isEmpty() ? row.key : row.number);
    // A push clock is not polled in rounds, so its silence is told by the time of its last contact
    // instead of a failure count.
    if (alert == ClockAlert::Silent && isPushHealth(row))
        return u"%1 (push) n'a plus appelé le serveur depuis le %2."_s.arg(
            clock, row.lastContact.toString(u"dd/MM/yyyy HH:mm"_s));
    switch (alert) {
    case ClockAlert::Silent:
        return u"%1 ne répond plus depuis %2 tours de collecte (%3)."_s.arg(clock)
            .arg(row.failures)
            .arg(row.lastError);
    case ClockAlert::Full:
        // The division cuts the percentage down: 9050 of 10000 shows as 90. The lower bound of 1
        // keeps a missing or zero capacity from dividing by zero.
        return u"%1 a son journal plein à %2 % (%3 enregistrements sur %4)."_s.arg(clock)
            .arg(qint64(row.records.value_or(0)) * 100 / qMax(1, row.capacity.value_or(1)))
            .arg(row.records.value_or(0))
            .arg(row.capacity.value_or(0));
    case ClockAlert::Drift:
        return u"%1 a son heure décalée de %2 secondes."_s.arg(clock).arg(row.driftSeconds.value_or(0));
    }
    return {};
}

HealthLevel healthLevel(const ClockHealthRow& row)
{
    if (row.failures > SilentRounds)
        return HealthLevel::Trouble;
    // Silence was handled just above, so the conditions that can still hold here are a full log
    // and a drift.
    if (row.failures > 0 || !alertConditions(row).isEmpty())
        return HealthLevel::Watch;
    return HealthLevel::Good;
}

bool isPushHealth(const ClockHealthRow& row)
{
    return !row.serial.trimmed().isEmpty();
}

bool pushHeard(const ClockHealthRow& row, const QDateTime& now)
{
    // A clock that never called is not heard. A contact later than `now` gives a negative age and
    // counts as recent.
    return row.lastContact.isValid() && row.lastContact.secsTo(now) <= PushHeardSeconds;
}

// The stored state decides before the age does, so an unsupported or unknown serial keeps its
// colour however recent its request. For the others, an age of 901 seconds is red and 500 is
// orange; at 120 or less the row's failures, log and drift decide.
HealthLevel healthLevel(const ClockHealthRow& row, const QDateTime& now)
{
    if (!isPushHealth(row))
        return healthLevel(row);
    if (row.state == PushStateUnsupported)
        return HealthLevel::Trouble;
    if (row.state == PushStateUnknown)
        return HealthLevel::Watch;
    if (!row.lastContact.isValid() || row.lastContact.secsTo(now) > PushSilentSeconds)
        return HealthLevel::Trouble;
    if (!pushHeard(row, now))
        return HealthLevel::Watch;
    return healthLevel(row);
}

QList<ClockAlert> alertConditions(const ClockHealthRow& row, const QDateTime& now)
{
    if (!isPushHealth(row))
        return alertConditions(row);
    QList<ClockAlert> conditions;
    if (row.state != PushStateHeard)
        return conditions;
    if (row.lastContact.isValid() && row.lastContact.secsTo(now) > PushSilentSeconds)
        conditions << ClockAlert::Silent;
    // The plain overload derives silence from the failure count, which does not measure silence
    // for a push clock. That result is dropped, as the age test above has already settled it.
    for (ClockAlert alert : alertConditions(row))
        if (alert != ClockAlert::Silent)
            conditions << alert;
    return conditions;
}

// Works on its own copy of the row and touches no database; the caller has to write the result.
ClockHealthRow applyVisit(ClockHealthRow row, const ClockVisit& visit, const QDateTime& now)
{
    row.number = visit.number;
    if (!visit.address.isEmpty())
        row.address = visit.address;
    if (!visit.model.isEmpty())
        row.model = visit.model;
    // Answering and delivering are separate: a clock that opened a session but could not be read
    // gets a new contact time and still counts a failure below.
    if (visit.answered)
        row.lastContact = now;
    if (visit.delivered) {
        row.lastRead = now;
        row.lastError.clear();
        row.failures = 0;
        // A counter the visit did not bring keeps its previous value instead of becoming unknown.
        row.records = visit.records ? std::optional<int>(*visit.records) : row.records;
        row.capacity = visit.capacity ? std::optional<int>(*visit.capacity) : row.capacity;
        row.driftSeconds =
            visit.driftSeconds ? std::optional<int>(int(*visit.driftSeconds)) : row.driftSeconds;
        row.added = visit.added;
        // The watermark moves only when the visit carries a count. A count without a valid time
        // leaves the earlier newest time in place.
        if (visit.countRead) {
            row.count = visit.countRead;
            if (visit.newest.isValid())
                row.newest = visit.newest;
        }
        // Must come after the counters are copied, so that the zeros replace what was read before
        // the log was emptied. The newest time is kept.
        if (visit.cleared) {
            row.cleared = visit.cleared;
            row.records = 0;
            row.count = 0;
        }
    } else {
        // Records, capacity and drift keep their last known values, so a full or drift alert can
        // go on holding while the clock fails.
        row.lastError = visit.reason;
        ++row.failures;
        row.added = 0;
    }
    // Rechecks the conditions on the updated row. With "silence" stored after four failures, a
    // delivered visit sets failures to 0 and the name is dropped, which lets a later silence be
    // claimed again.
    const QList<ClockAlert> holding = alertConditions(row);
    QStringList kept;
    for (const QString& name : std::as_const(row.alerts))
        for (ClockAlert alert : holding)
            if (alertName(alert) == name)
                kept << name;
    row.alerts = kept;
    return row;
}

std::optional<QList<ClockHealthRow>> ClockHealth::readAll(DbError* error)
{
    // An empty list means the table holds no rows; nullopt means the query failed.
    QSqlQuery q(m_db.db);
    q.setForwardOnly(true);
    if (!execSql(q, QString::fromUtf8(SelectSql) + u" ORDER BY CLE"_s, {}, error, "ClockHealth::readAll"))
        return std::nullopt;
    QList<ClockHealthRow> rows;
    while (q.next())
        rows << rowOf(q);
    return rows;
}

std::optional<ClockHealthRow> ClockHealth::read(const QString& key, DbError* error)
{
    QSqlQuery q(m_db.db);
    q.setForwardOnly(true);
    if (!execSql(q, QString::fromUtf8(SelectSql) + u" WHERE CLE = ?"_s, {key}, error, "ClockHealth::read"))
        return std::nullopt;
    if (q.next())
        return rowOf(q);
    ClockHealthRow row;
    row.key = key;
    return row;
}

bool ClockHealth::write(const ClockHealthRow& row, DbError* error)
{
    QSqlQuery q(m_db.db);
    if (!execSql(q, QString::fromUtf8(UpdateSql), values(row), error, "ClockHealth::write"))
        return false;
    // No row changed means the key is not stored yet, so the same values are inserted.
    if (q.numRowsAffected() > 0)
        return true;
    return execSql(q, QString::fromUtf8(InsertSql), values(row), error, "ClockHealth::write");
}

bool ClockHealth::claimAlert(const ClockHealthRow& row, ClockAlert alert, DbError* error)
{
    // If the row was read with "derive" and silence is claimed, ALERTES becomes "derive,silence"
    // only where it still reads "derive". The second of two workstations changes no row and gets
    // false.
    QStringList alerts = row.alerts;
    alerts << alertName(alert);
    QSqlQuery q(m_db.db);
    // An empty list binds as '', never as NULL, which would match nothing.
    const QString before = row.alerts.isEmpty() ? u""_s : row.alerts.join(u',');
    if (!execSql(q, QString::fromUtf8(ClaimSql), {alerts.join(u','), row.key, before}, error,
                 "ClockHealth::claimAlert"))
        return false;
    return q.numRowsAffected() > 0;
}

bool ClockHealth::keepAlerts(const ClockHealthRow& row, const QStringList& kept, DbError* error)
{
    QSqlQuery q(m_db.db);
    const QString before = row.alerts.isEmpty() ? u""_s : row.alerts.join(u',');
    if (!execSql(q, QString::fromUtf8(ClaimSql), {kept.join(u','), row.key, before}, error,
                 "ClockHealth::keepAlerts"))
        return false;
    // False covers both a list changed meanwhile and a failed query; only the failure goes through
    // `error`.
    return q.numRowsAffected() > 0;
}

bool ClockHealth::remove(const QString& key, DbError* error)
{
    QSqlQuery q(m_db.db);
    return execSql(q, QString::fromUtf8(RemoveSql), {key}, error, "ClockHealth::remove");
}

bool ClockHealth::forgetWatermarks(DbError* error)
{
    QSqlQuery q(m_db.db);
    return execSql(q, QString::fromUtf8(ForgetSql), {}, error, "ClockHealth::forgetWatermarks");
}

bool ClockHealth::recordVisits(const QList<ClockVisit>& visits, const QDateTime& now, DbError* error)
{
    for (const ClockVisit& visit : visits) {
        // The clock's number serves as the key here. No transaction is opened, so after a failure
        // the visits already written stay.
        const std::optional<ClockHealthRow> before = read(visit.number, error);
        if (!before || !write(applyVisit(*before, visit, now), error))
            return false;
    }
    return true;
}

QList<std::pair<QString, QString>> ClockHealth::sqlServerTexts()
{
    // The select is listed bare; readAll and read each append their own ending.
    return {{u"ClockHealth select"_s, QString::fromUtf8(SelectSql)},
            {u"ClockHealth update"_s, QString::fromUtf8(UpdateSql)},
            {u"ClockHealth insert"_s, QString::fromUtf8(InsertSql)},
            {u"ClockHealth claim"_s, QString::fromUtf8(ClaimSql)},
            {u"ClockHealth forget"_s, QString::fromUtf8(ForgetSql)},
            {u"ClockHealth remove"_s, QString::fromUtf8(RemoveSql)}};
}

} // namespace kova
