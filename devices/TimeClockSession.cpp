// Starting a session with a clock, and giving the clock back after an operation that
// stopped its keypad, over a fresh connection when the first one broke.
#include "devices/TimeClockDevice.h"

#include <QDeadlineTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

using zk::ErrorKind;
namespace cmd = zk::cmd;

namespace {

// Sent in clear with the scrambled key; the device accepts any value.
constexpr quint8 kAuthTick = 50;

QString refusedCommand(quint16 command, quint16 reply)
{
    return u"la pointeuse refuse la commande %1 (réponse %2)"_s.arg(zk::commandName(command),
                                                                    zk::commandName(reply));
}

} // namespace

QString ClockRelease::note() const
{
    if (!needed)
        return {};
    if (!enabled)
        return u"la pointeuse n'a pas pu être réactivée : "_s + reason;
    return afterFailure ? u"pointeuse réactivée"_s : QString();
}

std::pair<ErrorKind, QString> TimeClockDevice::startSession(zk::ZkConnection& connection,
                                                            const TimeClockOptions& options, int timeoutMs)
{
    const std::optional<zk::Packet> reply = connection.request(cmd::Connect, {}, timeoutMs);
    if (!reply)
        return {connection.errorKind(), connection.errorString()};
    if (reply->command == cmd::AckOk) {
        connection.setSessionId(reply->sessionId);
        return {ErrorKind::None, {}};
    }
    if (reply->command != cmd::AckUnauth) {
        connection.abort();
        return {ErrorKind::Refused,
                u"la pointeuse refuse la session (réponse %1)"_s.arg(zk::commandName(reply->command))};
    }
    connection.setSessionId(reply->sessionId);
    const QByteArray key = zk::scrambleCommKey(options.commKey.value_or(0), reply->sessionId, kAuthTick);
    const std::optional<zk::Packet> auth = connection.request(cmd::Auth, key, timeoutMs);
    if (!auth)
        return {connection.errorKind(), connection.errorString()};
    if (auth->command == cmd::AckOk)
        return {ErrorKind::None, {}};
    connection.abort();
    if (auth->command == cmd::AckUnauth)
        return {ErrorKind::Unauthorized,
                options.commKey ? u"clé de communication refusée"_s
                                : u"la pointeuse exige une clé de communication, aucune n'est configurée"_s};
    return {ErrorKind::Refused, u"réponse %1 à l'authentification"_s.arg(zk::commandName(auth->command))};
}

void TimeClockDevice::giveBack(bool afterFailure)
{
    m_release = {};
    m_release.needed = true;
    m_release.afterFailure = afterFailure;
    // The error of the operation itself stays the one reported; the keypad is started
    // again even when the operation used up its overall deadline.
    if (m_connection.isOpen()) {
        m_connection.startOperation(m_options.timeoutMs);
        const std::optional<zk::Packet> reply =
            m_connection.request(cmd::EnableDevice, {}, m_options.timeoutMs);
        if (reply) {
            m_release.enabled = reply->command == cmd::AckOk;
            if (!m_release.enabled)
                m_release.reason = refusedCommand(cmd::EnableDevice, reply->command);
            return;
        }
        m_connection.abort(); // no answer: this session cannot be trusted any more
    }
    m_open = false;
    m_release.freshConnection = true;
    m_release.reason = releaseOnFreshConnection();
    m_release.enabled = m_release.reason.isEmpty();
}

QString TimeClockDevice::releaseOnFreshConnection()
{
    const int bound = m_options.releaseTimeoutMs;
    const QDeadlineTimer deadline(bound);
    const auto left = [&] { return int(std::clamp<qint64>(deadline.remainingTime(), 1, bound)); };
    zk::ZkConnection fresh;
    fresh.startOperation(bound);
    if (!fresh.open(m_host, m_port, std::min(m_options.timeoutMs, left())))
        return u"nouvelle connexion impossible : "_s + fresh.errorString();
    const auto [kind, detail] = startSession(fresh, m_options, std::min(m_options.timeoutMs, left()));
    if (kind != ErrorKind::None)
        return u"nouvelle connexion impossible : "_s + detail;
    const std::optional<zk::Packet> reply = fresh.request(cmd::EnableDevice, {}, left());
    if (!reply)
        return fresh.errorString();
    if (reply->command != cmd::AckOk)
        return refusedCommand(cmd::EnableDevice, reply->command);
    fresh.request(cmd::Exit, {}, left()); // the answer does not matter
    return {};
}

} // namespace kova
