#include "tools/zk-simulator/ZkSimulator.h"

#include "tools/zk-simulator/SimulatorSession.h"

#include <QDateTime>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace kova::zksim {

namespace {

// The name field of the 72-byte user record.
constexpr int kNameOffset = 11;
constexpr int kNameSize = 24;

} // namespace

QString commandLine(const ReceivedCommand& received)
{
    return u"%1 %2"_s.arg(received.connection).arg(zk::commandName(received.command).section(u' ', 0, 0));
}

std::optional<Malformation> malformationFromName(const QString& name)
{
    if (name == u"magic")
        return Malformation::Magic;
    if (name == u"length")
        return Malformation::Length;
    if (name == u"chunk")
        return Malformation::Chunk;
    if (name == u"table")
        return Malformation::Table;
    if (name == u"size")
        return Malformation::Size;
    return std::nullopt;
}

std::optional<AfterFault> afterFaultFromName(const QString& name)
{
    if (name == u"answer")
        return AfterFault::Answer;
    if (name == u"refuse")
        return AfterFault::Refuse;
    if (name == u"ignore")
        return AfterFault::Ignore;
    return std::nullopt;
}

ZkSimulator::ZkSimulator(SimulatorConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_server(new QTcpServer(this)),
      m_clockOffsetMs(m_config.clockOffsetSecs * 1000)
{
    connect(m_server, &QTcpServer::newConnection, this, &ZkSimulator::acceptConnections);
}

ZkSimulator::~ZkSimulator() = default;

bool ZkSimulator::listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (!address.isLoopback()) {
        *error = u"%1 n'est pas une adresse de bouclage (127.0.0.0/8 ou ::1)"_s.arg(address.toString());
        return false;
    }
    if (!m_server->listen(address, port)) {
        *error = u"%1:%2 : %3"_s.arg(address.toString()).arg(port).arg(m_server->errorString());
        return false;
    }
    return true;
}

quint16 ZkSimulator::port() const
{
    return m_server->serverPort();
}

QHostAddress ZkSimulator::address() const
{
    return m_server->serverAddress();
}

void ZkSimulator::close()
{
    m_server->close();
}

void ZkSimulator::acceptConnections()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        const AfterFault later = m_faultAt ? m_config.afterFault : AfterFault::Answer;
        if (m_config.refuseConnections || later == AfterFault::Refuse) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (later == AfterFault::Ignore) {
            // Kept open and read, never answered, until the client leaves.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        new SimulatorSession(socket, this); // deletes itself when the client leaves
    }
}

QByteArray ZkSimulator::logTable() const
{
    const int size = m_config.logRecordSize;
    // Records start with the internal uid of their user, as on a device.
    QHash<QString, quint16> uids;
    for (const zk::UserRecord& user : m_users)
        uids.insert(user.userId, user.uid);
    QByteArray records;
    records.reserve(m_log.size() * size);
    for (const LogEntry& entry : m_log) {
        zk::AttendanceRecord record;
        record.serial = uids.value(entry.userId, quint16(entry.userId.toUInt()));
        record.userId = entry.userId;
        record.verifyMode = entry.verifyMode;
        record.state = entry.state;
        record.workCode = entry.workCode;
        record.rawTime = zk::encodeTime(entry.time).value_or(0);
        records.append(zk::encodeAttendance(record, size, m_config.encoding));
    }
    return zk::makeTable(records);
}

QByteArray ZkSimulator::userTable() const
{
    QByteArray records;
    records.reserve(m_users.size() * m_config.userRecordSize);
    for (const zk::UserRecord& user : m_users) {
        std::optional<QByteArray> bytes =
            zk::encodeUser(user, m_config.userRecordSize, nullptr, m_config.encoding);
        if (!bytes)
            continue;
        // A device gives the name field back whole: 24 bytes without a NUL stay 24 bytes.
        if (m_config.userRecordSize == 72) {
            const QByteArray name = zk::encodeText(user.name, kNameSize, m_config.encoding);
            bytes->replace(kNameOffset, kNameSize, name.leftJustified(kNameSize, '\0'));
        }
        records.append(*bytes);
    }
    return zk::makeTable(records);
}

bool ZkSimulator::writeUser(QByteArrayView record)
{
    if (m_config.refuseWrites || record.size() != m_config.userRecordSize)
        return false;
    const std::optional<zk::UserRecord> user = zk::decodeUser(record, m_config.encoding);
    if (!user || user->userId.isEmpty() || user->uid == 0)
        return false;
    // One user per uid and per user id, as on a device: an id that another uid holds is refused.
    if (std::any_of(m_users.cbegin(), m_users.cend(),
                    [&](const zk::UserRecord& u) { return u.uid != user->uid && u.userId == user->userId; }))
        return false;
    const auto it = std::find_if(m_users.begin(), m_users.end(),
                                 [&](const zk::UserRecord& u) { return u.uid == user->uid; });
    if (it != m_users.end())
        *it = *user;
    else
        m_users.append(*user);
    usersChanged();
    return true;
}

bool ZkSimulator::deleteUser(quint16 uid)
{
    if (m_users.removeIf([uid](const zk::UserRecord& u) { return u.uid == uid; }) == 0)
        return false;
    usersChanged();
    return true;
}

QDateTime ZkSimulator::clockTime() const
{
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), now.time(), Qt::UTC).addMSecs(m_clockOffsetMs);
}

void ZkSimulator::setClockTime(const QDateTime& wallClock)
{
    const QDateTime now = QDateTime::currentDateTime();
    m_clockOffsetMs = QDateTime(now.date(), now.time(), Qt::UTC).msecsTo(wallClock);
}

void ZkSimulator::recordCommand(int connection, quint16 command)
{
    m_commands.append({connection, command});
    emit commandReceived(connection, command);
}

void ZkSimulator::markFault()
{
    if (!m_faultAt)
        m_faultAt = m_commands.size();
}

QStringList ZkSimulator::commandLines(qsizetype from) const
{
    QStringList lines;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < m_commands.size(); ++i)
        lines << commandLine(m_commands[i]);
    return lines;
}

void ZkSimulator::usersChanged()
{
    if (m_usersFile.isEmpty())
        return;
    QString error;
    if (!saveUsers(m_usersFile, m_users, &error))
        m_lastError = error;
}

} // namespace kova::zksim
