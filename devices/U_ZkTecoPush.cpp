// The staff routines on push clocks: commands through the queue, confirmed by the clock.

#include "devices/PushCommandQueue.h"
#include "devices/U_ZkTeco.h"

#include <QDeadlineTimer>
#include <QSqlQuery>
#include <QThread>

namespace kova {

namespace {

const SqlText PushRow = "SELECT PROTOCOLE, NUMERO_SERIE FROM POINTEUS WHERE N_POINTEUS = ?";

QDateTime wallClockNow()
{
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

} // namespace

std::optional<DeviceResult>
U_ZkTeco::throughPushQueue(const QString& number, const QString& origin,
                           const std::function<QList<std::pair<QString, QString>>(DeviceResult&)>& commands)
{
    DeviceResult result;
    result.number = number;
    QSqlQuery q(m_db.db);
    DbError error;
    if (!execSql(q, PushRow.forDialect(m_db.dialect), {number}, &error, "U_ZkTeco::throughPushQueue") ||
        !q.next() || !isPushProtocole(q.value(0).toString()))
        return std::nullopt;
    const QString serial = q.value(1).toString().trimmed();
    q.finish();
    if (serial.isEmpty()) {
        result.skipped = u"pointeuse push sans numéro de série"_s;
        return result;
    }
    // Each command with the staff number it is about.
    const QList<std::pair<QString, QString>> queued = commands(result);
    if (!result.error.isEmpty())
        return result;
    QStringList texts;
    for (const auto& command : queued)
        texts << command.first;
    const std::optional<QList<int>> queuedIds =
        queuePushCommands(m_db, serial, texts, origin, wallClockNow(), &error);
    if (!queuedIds) {
        result.error = u"commandes non mises en file : "_s + error.text;
        return result;
    }
    const QList<int> ids = *queuedIds;
    QHash<int, QString> about;
    for (qsizetype i = 0; i < ids.size(); ++i)
        about.insert(ids[i], queued[i].second);
    QDeadlineTimer deadline(qint64(pushConfirmSeconds) * 1000);
    QList<PushCommandState> states;
    for (;;) {
        const std::optional<QList<PushCommandState>> read = pushCommandStates(m_db, serial, ids, &error);
        if (!read) {
            result.error = error.text;
            return result;
        }
        states = *read;
        const bool all =
            std::all_of(states.cbegin(), states.cend(), [](const auto& s) { return s.confirmed; });
        if (all || deadline.hasExpired())
            break;
        QThread::msleep(250);
    }
    int pending = 0;
    for (const PushCommandState& state : std::as_const(states)) {
        if (!state.confirmed)
            ++pending;
        else if (state.code == 0)
            ++result.added;
        else
            result.issues << u"Matricule %1 : refusé par la pointeuse (code %2)"_s.arg(about.value(state.id))
                                 .arg(state.code);
    }
    result.connected = pending < states.size() || states.isEmpty();
    if (pending > 0) {
        const QString waiting = u"%1 commande(s) sans confirmation après %2 s : elles restent en file pour "
                                u"la prochaine interrogation "
                                "de la pointeuse"_s.arg(pending)
                                    .arg(pushConfirmSeconds);
        if (result.connected)
            result.issues << waiting;
        else
            result.error = waiting;
    }
    return result;
}

} // namespace kova
