#include "ZkSimulator.h"

#include "SimulatorSession.h"

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace kova::zksim {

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
    return std::nullopt;
}

ZkSimulator::ZkSimulator(SimulatorConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_server(new QTcpServer(this))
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
        if (m_config.refuseConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new SimulatorSession(socket, this); // deletes itself when the client leaves
    }
}

QByteArray ZkSimulator::logTable() const
{
    const int size = m_config.logRecordSize;
    QHash<QString, quint16> uids;
    if (size == 8) {
        for (const zk::UserRecord& user : m_users)
            uids.insert(user.userId, user.uid);
    }
    QByteArray records;
    records.reserve(m_log.size() * size);
    quint16 serial = 0;
    for (const LogEntry& entry : m_log) {
        zk::AttendanceRecord record;
        record.serial = size == 8 ? uids.value(entry.userId, quint16(entry.userId.toUInt())) : ++serial;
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
        if (std::optional<QByteArray> bytes =
                zk::encodeUser(user, m_config.userRecordSize, nullptr, m_config.encoding))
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
    // One user per uid and per user id, as on a device.
    m_users.removeIf([&](const zk::UserRecord& u) { return u.uid != user->uid && u.userId == user->userId; });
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

void ZkSimulator::usersChanged()
{
    if (m_usersFile.isEmpty())
        return;
    QString error;
    if (!saveUsers(m_usersFile, m_users, &error))
        m_lastError = error;
}

} // namespace kova::zksim
