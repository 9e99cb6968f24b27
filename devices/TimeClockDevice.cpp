#include "devices/TimeClockDevice.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

using zk::ErrorKind;
namespace cmd = zk::cmd;

// Keeps the device's keypad and reader stopped while a table is read or written; on
// every way out the clock is given back (giveBack), the session broken or not.
class TimeClockDevice::DisabledScope
{
public:
    DisabledScope(TimeClockDevice& device, const QString& operation) : m_device(device)
    {
        m_ok = device.simpleCommand(cmd::DisableDevice, {}, operation, true);
        // A DISABLEDEVICE whose answer was lost may still have stopped the keypad.
        m_stopped = m_ok || !device.m_connection.isOpen();
    }
    ~DisabledScope()
    {
        if (m_stopped)
            m_device.giveBack(m_device.m_error.isError());
    }
    DisabledScope(const DisabledScope&) = delete;
    DisabledScope& operator=(const DisabledScope&) = delete;
    bool ok() const { return m_ok; }

private:
    TimeClockDevice& m_device;
    bool m_ok = false;
    bool m_stopped = false;
};

TimeClockDevice::TimeClockDevice(TimeClockOptions options) : m_options(std::move(options)) {}

TimeClockDevice::~TimeClockDevice()
{
    closeDevice();
}

bool TimeClockDevice::isOpen() const
{
    return m_open && m_connection.isOpen();
}

bool TimeClockDevice::fail(ErrorKind kind, const QString& operation, const QString& detail)
{
    m_error.kind = kind;
    m_error.message = u"Pointeuse %1 (%2) : %3"_s.arg(m_deviceName, operation, detail);
    if (!m_connection.isOpen())
        m_open = false;
    return false;
}

bool TimeClockDevice::failFromConnection(const QString& operation)
{
    return fail(m_connection.errorKind(), operation, m_connection.errorString());
}

bool TimeClockDevice::ensureOpen(const QString& operation)
{
    m_error = {};
    m_connection.startOperation(m_options.operationTimeoutMs);
    if (!isOpen()) {
        m_open = false;
        return fail(ErrorKind::NotConnected, operation, u"aucune session ouverte"_s);
    }
    return true;
}

bool TimeClockDevice::simpleCommand(quint16 command, QByteArrayView data, const QString& operation,
                                    bool requireOk)
{
    const std::optional<zk::Packet> reply = m_connection.request(command, data, m_options.timeoutMs);
    if (!reply)
        return failFromConnection(operation);
    if (requireOk && reply->command != cmd::AckOk)
        return fail(ErrorKind::Rejected, operation,
                    u"la pointeuse refuse la commande %1 (réponse %2)"_s.arg(
                        zk::commandName(command), zk::commandName(reply->command)));
    return true;
}

bool TimeClockDevice::openDevice(const QString& address, int port)
{
    closeDevice();
    m_error = {};
    m_release = {};
    m_log.clear();
    m_logIssues.clear();
    m_users.clear();
    m_logPos = m_userPos = 0;
    const QString host = address.trimmed();
    m_deviceName = (host.contains(u':') ? u"[%1]:%2"_s : u"%1:%2"_s).arg(host).arg(port);
    const QString operation = u"connexion"_s;
    if (host.isEmpty())
        return fail(ErrorKind::InvalidArgument, operation, u"adresse vide"_s);
    if (port < 1 || port > 65535)
        return fail(ErrorKind::InvalidArgument, operation, u"port invalide"_s);
    m_host = host;
    m_port = quint16(port);
    m_connection.startOperation(m_options.operationTimeoutMs);
    if (!m_connection.open(host, quint16(port), m_options.timeoutMs))
        return failFromConnection(operation);

    const auto [kind, detail] = startSession(m_connection, m_options, m_options.timeoutMs);
    if (kind != ErrorKind::None)
        return fail(kind, operation, detail);
    m_open = true;
    return true;
}

void TimeClockDevice::closeDevice()
{
    m_connection.startOperation(m_options.timeoutMs);
    if (isOpen())
        m_connection.request(cmd::Exit, {}, m_options.timeoutMs); // the answer does not matter
    m_connection.abort();
    m_open = false;
    m_userCache.reset();
}

std::optional<zk::FreeSizes> TimeClockDevice::freeSizes(const QString& operation)
{
    const std::optional<zk::Packet> reply = m_connection.request(cmd::GetFreeSizes, {}, m_options.timeoutMs);
    if (!reply) {
        failFromConnection(operation);
        return std::nullopt;
    }
    // Some models do not know the counters: they stay unknown.
    if (reply->command != cmd::AckOk)
        return zk::FreeSizes{};
    return zk::decodeFreeSizes(reply->data);
}

std::optional<QByteArray> TimeClockDevice::readRecords(quint16 innerCommand, quint32 dataType,
                                                       const QString& operation)
{
    // Frees what an interrupted earlier session may have left in the device's buffer.
    if (!simpleCommand(cmd::FreeData, {}, operation, false))
        return std::nullopt;
    const std::optional<QByteArray> table =
        m_connection.readTable(innerCommand, dataType, m_options.transferTimeoutMs, m_progress);
    if (!table) {
        failFromConnection(operation);
        return std::nullopt;
    }
    if (!simpleCommand(cmd::FreeData, {}, operation, false))
        return std::nullopt;
    QString error;
    const std::optional<QByteArrayView> records = zk::tableRecords(*table, &error);
    if (!records) {
        fail(ErrorKind::Malformed, operation, u"réponse invalide : "_s + error);
        return std::nullopt;
    }
    return records->toByteArray();
}

bool TimeClockDevice::loadLog()
{
    m_log.clear();
    m_logIssues.clear();
    m_logPos = 0;
    const QString operation = u"lecture du journal"_s;
    if (!ensureOpen(operation))
        return false;
    DisabledScope disabled(*this, operation);
    if (!disabled.ok())
        return false;
    const std::optional<zk::FreeSizes> sizes = freeSizes(operation);
    if (!sizes)
        return false;
    if (sizes->records == 0u)
        return true;
    const std::optional<QByteArray> records = readRecords(cmd::AttLogRead, zk::kDataTypeAttLog, operation);
    if (!records)
        return false;
    const int recordSize = zk::attendanceRecordSize(*records, sizes->records);
    if (recordSize == 0)
        return fail(
            ErrorKind::Malformed, operation,
            u"format d'enregistrement inconnu (%1 octets pour %2 enregistrements)"_s.arg(records->size())
                .arg(sizes->records ? QString::number(*sizes->records) : u"?"_s));
    QList<User> users;
    if (recordSize == 8) {
        // These records carry only the internal uid: the user list gives the user id.
        const std::optional<UserTable> table = readUserTable(operation, sizes->users);
        if (!table)
            return false;
        users = table->users;
    }
    decodeLog(*records, recordSize, users);
    return true;
}

void TimeClockDevice::decodeLog(QByteArrayView records, int recordSize, const QList<User>& users)
{
    QHash<quint16, QString> userIds;
    for (const User& user : users)
        userIds.insert(user.uid, user.userId);
    const qsizetype count = records.size() / recordSize;
    m_log.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        std::optional<LogRecord> record =
            zk::decodeAttendance(records.sliced(i * recordSize, recordSize), m_options.encoding);
        if (!record)
            continue;
        if (recordSize == 8)
            record->userId = userIds.value(record->serial, record->userId);
        const QString problem = record->problem();
        if (problem.isEmpty()) {
            m_log.append(std::move(*record));
            continue;
        }
        const QString message =
            u"Pointeuse %1 : enregistrement %2 du journal ignoré (matricule « %3 ») : %4"_s.arg(m_deviceName)
                .arg(i + 1)
                .arg(record->userId, problem);
        m_logIssues.append({i, std::move(*record), message});
    }
}

bool TimeClockDevice::nextLogRecord(LogRecord* record)
{
    if (m_logPos >= m_log.size())
        return false;
    *record = m_log.at(m_logPos++);
    return true;
}

std::optional<TimeClockDevice::UserTable> TimeClockDevice::readUserTable(const QString& operation,
                                                                         std::optional<quint32> count)
{
    if (count == 0u)
        return UserTable{};
    const std::optional<QByteArray> records = readRecords(cmd::UserTableRead, zk::kDataTypeUser, operation);
    if (!records)
        return std::nullopt;
    UserTable table;
    table.recordSize = zk::userRecordSize(*records, count);
    if (table.recordSize == 0) {
        fail(ErrorKind::Malformed, operation,
             u"format d'utilisateur inconnu (%1 octets pour %2 utilisateurs)"_s.arg(records->size())
                 .arg(count ? QString::number(*count) : u"?"_s));
        return std::nullopt;
    }
    const QByteArrayView bytes(*records);
    for (qsizetype offset = 0; offset + table.recordSize <= bytes.size(); offset += table.recordSize) {
        if (std::optional<User> user =
                zk::decodeUser(bytes.sliced(offset, table.recordSize), m_options.encoding))
            table.users.append(std::move(*user));
    }
    return table;
}

std::optional<TimeClockDevice::UserTable> TimeClockDevice::currentUsers(const QString& operation)
{
    const std::optional<zk::FreeSizes> sizes = freeSizes(operation);
    if (!sizes)
        return std::nullopt;
    // The list read earlier in this session holds while the device's count agrees.
    if (m_userCache && sizes->users && qsizetype(*sizes->users) == m_userCache->users.size())
        return m_userCache;
    m_userCache = readUserTable(operation, sizes->users);
    return m_userCache;
}

bool TimeClockDevice::loadUserList()
{
    m_users.clear();
    m_userPos = 0;
    const QString operation = u"lecture des utilisateurs"_s;
    if (!ensureOpen(operation))
        return false;
    DisabledScope disabled(*this, operation);
    if (!disabled.ok())
        return false;
    const std::optional<zk::FreeSizes> sizes = freeSizes(operation);
    if (!sizes)
        return false;
    m_userCache = readUserTable(operation, sizes->users);
    if (!m_userCache)
        return false;
    m_users = m_userCache->users;
    return true;
}

bool TimeClockDevice::nextUser(User* user)
{
    if (m_userPos >= m_users.size())
        return false;
    *user = m_users.at(m_userPos++);
    return true;
}

bool TimeClockDevice::writeUser(const QString& employeeNumber, const QString& name, const QString& password,
                                int privilege, bool enabled)
{
    const QString operation = u"écriture de l'utilisateur « %1 »"_s.arg(employeeNumber);
    if (!ensureOpen(operation))
        return false;
    if (employeeNumber.isEmpty())
        return fail(ErrorKind::InvalidArgument, operation, u"matricule vide"_s);
    if (privilege < 0 || privilege > 14 || privilege % 2 != 0)
        return fail(ErrorKind::InvalidArgument, operation,
                    u"niveau de privilège %1 inconnu"_s.arg(privilege));
    DisabledScope disabled(*this, operation);
    if (!disabled.ok())
        return false;
    const std::optional<UserTable> table = currentUsers(operation);
    if (!table)
        return false;
    // Devices that held no user yet get the layout of network-connected firmware.
    const int recordSize = table->recordSize != 0 ? table->recordSize : zk::kUserSizes[0];

    User user;
    const auto existing = std::find_if(table->users.cbegin(), table->users.cend(),
                                       [&](const User& u) { return u.userId == employeeNumber; });
    if (existing != table->users.cend()) {
        user = *existing; // same uid, card and group: the write overwrites it
    } else {
        quint16 highest = 0;
        for (const User& u : table->users)
            highest = std::max(highest, u.uid);
        if (highest == 0xFFFF)
            return fail(ErrorKind::Rejected, operation,
                        u"plus aucun numéro interne libre sur la pointeuse"_s);
        user.uid = quint16(highest + 1);
        user.group = 1;
        user.userId = employeeNumber;
    }
    user.name = name;
    user.password = password;
    user.privilege = quint8(privilege | (enabled ? 0 : 1));

    QString error;
    const std::optional<QByteArray> bytes = zk::encodeUser(user, recordSize, &error, m_options.encoding);
    if (!bytes)
        return fail(ErrorKind::InvalidArgument, operation, error);
    const std::optional<zk::Packet> reply = m_connection.request(cmd::UserWrite, *bytes, m_options.timeoutMs);
    if (!reply)
        return failFromConnection(operation);
    if (reply->command != cmd::AckOk)
        return fail(ErrorKind::Rejected, operation,
                    u"la pointeuse refuse l'utilisateur (réponse %1)"_s.arg(zk::commandName(reply->command)));

    // Keep the cached list as the device now holds it (the name possibly shortened).
    const User stored = zk::decodeUser(*bytes, m_options.encoding).value_or(user);
    m_writtenName = stored.name;
    if (m_userCache) {
        auto& users = m_userCache->users;
        const auto it =
            std::find_if(users.begin(), users.end(), [&](const User& u) { return u.uid == stored.uid; });
        if (it != users.end())
            *it = stored;
        else
            users.append(stored);
        m_userCache->recordSize = recordSize;
    }
    return simpleCommand(cmd::RefreshData, {}, operation, false);
}

bool TimeClockDevice::deleteUser(const QString& employeeNumber)
{
    const QString operation = u"suppression de l'utilisateur « %1 »"_s.arg(employeeNumber);
    if (!ensureOpen(operation))
        return false;
    if (employeeNumber.isEmpty())
        return fail(ErrorKind::InvalidArgument, operation, u"matricule vide"_s);
    DisabledScope disabled(*this, operation);
    if (!disabled.ok())
        return false;
    const std::optional<UserTable> table = currentUsers(operation);
    if (!table)
        return false;
    bool deleted = false;
    for (const User& user : table->users) {
        if (user.userId != employeeNumber)
            continue;
        QByteArray uid;
        zk::appendU16(uid, user.uid);
        const std::optional<zk::Packet> reply =
            m_connection.request(cmd::DeleteUser, uid, m_options.timeoutMs);
        if (!reply || reply->command != cmd::AckOk)
            m_userCache.reset(); // some duplicates may be gone already
        if (!reply)
            return failFromConnection(operation);
        if (reply->command != cmd::AckOk)
            return fail(
                ErrorKind::Rejected, operation,
                u"la pointeuse refuse la suppression (réponse %1)"_s.arg(zk::commandName(reply->command)));
        deleted = true;
    }
    if (!deleted)
        return true;
    if (m_userCache)
        m_userCache->users.removeIf([&](const User& u) { return u.userId == employeeNumber; });
    return simpleCommand(cmd::RefreshData, {}, operation, false);
}

std::optional<QDateTime> TimeClockDevice::readTime()
{
    const QString operation = u"lecture de l'heure"_s;
    if (!ensureOpen(operation))
        return std::nullopt;
    const std::optional<zk::Packet> reply = m_connection.request(cmd::GetTime, {}, m_options.timeoutMs);
    if (!reply) {
        failFromConnection(operation);
        return std::nullopt;
    }
    if (reply->command != cmd::AckOk) {
        fail(ErrorKind::Rejected, operation,
             u"la pointeuse refuse la commande %1 (réponse %2)"_s.arg(zk::commandName(cmd::GetTime),
                                                                      zk::commandName(reply->command)));
        return std::nullopt;
    }
    if (reply->data.size() < 4) {
        fail(ErrorKind::Malformed, operation,
             u"réponse invalide : %1 octets au lieu de 4"_s.arg(reply->data.size()));
        return std::nullopt;
    }
    const zk::PackedDateTime time = zk::decodeTime(zk::readU32(reply->data, 0));
    if (!time.isValid()) {
        fail(ErrorKind::Malformed, operation, u"date impossible %1"_s.arg(time.toString()));
        return std::nullopt;
    }
    return time.toDateTime();
}

bool TimeClockDevice::setTime(const QDateTime& wallClock)
{
    const QString operation = u"mise à l'heure"_s;
    if (!ensureOpen(operation))
        return false;
    const std::optional<quint32> packed =
        wallClock.isValid() ? zk::encodeTime(zk::PackedDateTime::fromDateTime(wallClock)) : std::nullopt;
    if (!packed)
        return fail(ErrorKind::InvalidArgument, operation,
                    u"heure %1 hors de ce que la pointeuse connaît (2000 à 2099)"_s.arg(
                        wallClock.toString(u"yyyy-MM-dd HH:mm:ss"_s)));
    QByteArray data;
    zk::appendU32(data, *packed);
    if (!simpleCommand(cmd::SetTime, data, operation, true))
        return false;
    return simpleCommand(cmd::RefreshData, {}, operation, false);
}

bool TimeClockDevice::clearLog(quint32 expected)
{
    const QString operation = u"effacement du journal"_s;
    if (!ensureOpen(operation))
        return false;
    DisabledScope disabled(*this, operation);
    if (!disabled.ok())
        return false;
    const std::optional<zk::FreeSizes> sizes = freeSizes(operation);
    if (!sizes)
        return false;
    if (sizes->records != expected)
        return fail(
            ErrorKind::Rejected, operation,
            u"le journal a changé depuis sa lecture (%1 enregistrements au lieu de %2)"_s.arg(
                sizes->records ? QString::number(*sizes->records) : u"?"_s, QString::number(expected)));
    return simpleCommand(cmd::ClearAttLog, {}, operation, true);
}

std::optional<zk::FreeSizes> TimeClockDevice::readCounters()
{
    const QString operation = u"lecture des compteurs"_s;
    if (!ensureOpen(operation))
        return std::nullopt;
    return freeSizes(operation);
}

} // namespace kova
