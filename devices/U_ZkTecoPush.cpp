// The staff routines on push clocks: commands through the queue, confirmed by the clock.

#include "devices/PushClockUsers.h"
#include "devices/PushCommandQueue.h"
#include "devices/U_ZkTeco.h"

#include <QDeadlineTimer>
#include <QSqlQuery>
#include <QThread>

namespace kova {

namespace {

const SqlText PushRow = "SELECT PROTOCOLE, NUMERO_SERIE FROM POINTEUS WHERE N_POINTEUS = ?";

// How long a load waits, once the clock confirmed its query, for the user lines that
// may follow the confirmation rather than precede it.
constexpr int UserLinesGraceMs = 3000;
constexpr int PollMs = 250;

QDateTime wallClockNow()
{
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

} // namespace

std::optional<QString> U_ZkTeco::pushSerial(const QString& number, DeviceResult& result)
{
    result.number = number;
    QSqlQuery q(m_db.db);
    DbError error;
    if (!execSql(q, PushRow.forDialect(m_db.dialect), {number}, &error, "U_ZkTeco::pushSerial") ||
        !q.next() || !isPushProtocole(q.value(0).toString()))
        return std::nullopt;
    const QString serial = q.value(1).toString().trimmed();
    if (serial.isEmpty())
        result.skipped = u"pointeuse push sans numéro de série"_s;
    return serial;
}

std::optional<QList<PushCommandState>> U_ZkTeco::awaitPushCommands(const QString& serial,
                                                                   const QList<int>& ids,
                                                                   const QDeadlineTimer& deadline,
                                                                   DeviceResult& result)
{
    for (;;) {
        DbError error;
        const std::optional<QList<PushCommandState>> states = pushCommandStates(m_db, serial, ids, &error);
        if (!states) {
            result.error = error.text;
            return std::nullopt;
        }
        const bool all =
            std::all_of(states->cbegin(), states->cend(), [](const auto& s) { return s.confirmed; });
        if (all || deadline.hasExpired())
            return states;
        QThread::msleep(PollMs);
    }
}

QString U_ZkTeco::unconfirmedText(int pending) const
{
    return u"%1 commande(s) sans confirmation après %2 s : elles restent en file pour la prochaine "
           "interrogation de la pointeuse"_s.arg(pending)
               .arg(pushConfirmSeconds);
}

std::optional<DeviceResult>
U_ZkTeco::throughPushQueue(const QString& number, const QString& origin,
                           const std::function<QList<std::pair<QString, QString>>(DeviceResult&)>& commands)
{
    DeviceResult result;
    const std::optional<QString> serial = pushSerial(number, result);
    if (!serial)
        return std::nullopt;
    if (!result.skipped.isEmpty())
        return result;
    // Each command with the staff number it is about.
    const QList<std::pair<QString, QString>> queued = commands(result);
    if (!result.error.isEmpty())
        return result;
    QStringList texts;
    for (const auto& command : queued)
        texts << command.first;
    DbError error;
    const std::optional<QList<int>> queuedIds =
        queuePushCommands(m_db, *serial, texts, origin, wallClockNow(), &error);
    if (!queuedIds) {
        result.error = u"commandes non mises en file : "_s + error.text;
        return result;
    }
    const QList<int> ids = *queuedIds;
    QHash<int, QString> about;
    for (qsizetype i = 0; i < ids.size(); ++i)
        about.insert(ids[i], queued[i].second);
    const std::optional<QList<PushCommandState>> states =
        awaitPushCommands(*serial, ids, QDeadlineTimer(qint64(pushConfirmSeconds) * 1000), result);
    if (!states)
        return result;
    int pending = 0;
    for (const PushCommandState& state : *states) {
        if (!state.confirmed)
            ++pending;
        else if (state.code == 0)
            ++result.added;
        else
            result.issues << u"Matricule %1 : refusé par la pointeuse (code %2)"_s.arg(about.value(state.id))
                                 .arg(state.code);
    }
    result.connected = pending < states->size() || states->isEmpty();
    if (pending > 0) {
        if (result.connected)
            result.issues << unconfirmedText(pending);
        else
            result.error = unconfirmedText(pending);
    }
    return result;
}

std::optional<DeviceResult> U_ZkTeco::loadFromPushClock(const QString& number)
{
    DeviceResult result;
    const std::optional<QString> serial = pushSerial(number, result);
    if (!serial)
        return std::nullopt;
    if (!result.skipped.isEmpty())
        return result;
    // The clock answers the query with USER lines the receiver stores: those received
    // from now on are the clock's list.
    DbError error;
    const std::optional<QDateTime> since = databaseTime(m_db, &error);
    const std::optional<int> id =
        since ? queuePushCommand(m_db, *serial, pushUsersQuery(), u"chargement des matricules"_s,
                                 wallClockNow(), &error)
              : std::nullopt;
    if (!id) {
        result.error = u"commande non mise en file : "_s + error.text;
        return result;
    }
    const std::optional<QList<PushCommandState>> states =
        awaitPushCommands(*serial, {*id}, QDeadlineTimer(qint64(pushConfirmSeconds) * 1000), result);
    if (!states)
        return result;
    const PushCommandState state = states->value(0);
    if (!state.confirmed) {
        result.error = unconfirmedText(1);
        return result;
    }
    result.connected = true;
    if (state.code != 0) {
        result.error = u"liste des utilisateurs refusée par la pointeuse (code %1)"_s.arg(state.code);
        return result;
    }
    std::optional<QList<PushClockUser>> users;
    QDeadlineTimer grace(UserLinesGraceMs);
    for (;;) {
        users = pushClockUsersSince(m_db, *serial, *since, &error);
        if (!users) {
            result.error = error.text;
            return result;
        }
        if (!users->isEmpty() || grace.hasExpired())
            break;
        QThread::msleep(PollMs);
    }
    QList<std::pair<QString, QString>> list;
    for (const PushClockUser& user : std::as_const(*users))
        list.append({user.pin, user.name});
    addStaffFromDevice(number, list, result);
    return result;
}

} // namespace kova
