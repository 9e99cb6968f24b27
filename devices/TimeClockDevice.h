#pragma once

// One time clock reached over the network. Each operation blocks until the device has
// answered or its time-out has passed; a failure leaves a DeviceError that names the
// device, and nothing is thrown.

#include "devices/ZkConnection.h"
#include "devices/ZkRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace kova {

struct DeviceError
{
    using Kind = zk::ErrorKind;

    Kind kind = Kind::None;
    // Names the device and the operation, e.g. "Pointeuse 127.0.0.2:4370 (lecture du
    // journal) : connexion fermée par la pointeuse".
    QString message;

    bool isError() const { return kind != Kind::None; }
};

struct TimeClockOptions
{
    // Connection and plain commands.
    int timeoutMs = 5000;
    // Preparation of a table and each chunk of it; large logs take the device a while.
    int transferTimeoutMs = 15000;
    // Whole operation (opening, one table read, one write), however the device spreads
    // its packets: a clock that trickles empty or tiny packets never trips the time-outs
    // above. Two minutes: reading a full 200,000-record log (8 MB) takes a slow clock
    // tens of seconds, so this leaves it room twice over.
    int operationTimeoutMs = 120000;
    // Giving the clock back (keypad started again, session ended) over a fresh connection
    // when the first one broke: connecting, authenticating and both commands in all.
    int releaseTimeoutMs = 3000;
    // Communication key set on the device; the key 0 is tried when none is given.
    std::optional<quint32> commKey;
    // Encoding of names and user ids on the device.
    zk::TextEncoding encoding;
};

// How the clock was given back after the last operation that stopped its keypad.
struct ClockRelease
{
    bool needed = false;          // an operation of this session stopped the keypad
    bool afterFailure = false;    // that operation failed
    bool enabled = false;         // the keypad was started again
    bool freshConnection = false; // through a new connection, the first one being unusable
    QString reason;               // why it could not be started again

    // "pointeuse réactivée" after a failed operation, "la pointeuse n'a pas pu être
    // réactivée : <raison>" when it stays stopped; empty otherwise.
    QString note() const;
};

class TimeClockDevice
{
public:
    using LogRecord = zk::AttendanceRecord;
    using User = zk::UserRecord;
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // A log record that cannot be used (an impossible date, an empty user id), left
    // out of the records returned by nextLogRecord().
    struct LogIssue
    {
        qsizetype position = 0; // 0-based place in the device's log
        LogRecord record;
        QString message; // names the device, the record and the reason
    };

    explicit TimeClockDevice(TimeClockOptions options = {});
    ~TimeClockDevice();
    TimeClockDevice(const TimeClockDevice&) = delete;
    TimeClockDevice& operator=(const TimeClockDevice&) = delete;

    // Opens a session; false (with lastError()) when the device cannot be reached,
    // refuses the session or the communication key.
    bool openDevice(const QString& address, int port);
    // Ends the session politely when possible; safe to call at any time.
    void closeDevice();
    bool isOpen() const;

    // Reads the whole attendance log; then nextLogRecord() walks its usable records.
    bool loadLog();
    bool nextLogRecord(LogRecord* record);
    const QList<LogIssue>& logIssues() const { return m_logIssues; }

    // Reads the user table; then nextUser() walks it.
    bool loadUserList();
    bool nextUser(User* user);

    // Creates the user, or overwrites the one with the same employee number.
    // `privilege` is the role value (0 for an ordinary user).
    bool writeUser(const QString& employeeNumber, const QString& name, const QString& password = {},
                   int privilege = 0, bool enabled = true);
    // The name as the device holds it after the last successful writeUser(): the name
    // given, or what of it fits the device's record.
    const QString& writtenName() const { return m_writtenName; }
    // Removes every user with this employee number; true when none was there.
    bool deleteUser(const QString& employeeNumber);

    // The clock's own date and time, a zone-less wall-clock value as the clock keeps it.
    std::optional<QDateTime> readTime();
    // Sets the clock to `wallClock` (zone-less), to the second.
    bool setTime(const QDateTime& wallClock);
    // Users and records the clock holds; each unknown on models without counters.
    std::optional<zk::FreeSizes> readCounters();
    // Empties the attendance log, only while it holds exactly `expected` records: the
    // keypad is stopped for the check and the clearing, so no punch slips in between.
    // False with a Rejected error when the count differs.
    bool clearLog(quint32 expected);

    const DeviceError& lastError() const { return m_error; }
    const ClockRelease& release() const { return m_release; }
    // Replies of this session whose checksum did not match (kept, only counted).
    int checksumMismatches() const { return m_connection.checksumMismatches(); }
    // "address:port".
    QString deviceName() const { return m_deviceName; }
    // Called between the chunks of a table transfer.
    void setProgressHandler(Progress progress) { m_progress = std::move(progress); }
    const TimeClockOptions& options() const { return m_options; }

private:
    struct UserTable
    {
        int recordSize = 0; // 0: the device held no user, the layout is unknown
        QList<User> users;
    };
    class DisabledScope;

    bool fail(zk::ErrorKind kind, const QString& operation, const QString& detail);
    bool failFromConnection(const QString& operation);
    bool ensureOpen(const QString& operation);
    // CONNECT, then AUTH when the device asks for the key; the failure's kind and reason.
    static std::pair<zk::ErrorKind, QString> startSession(zk::ZkConnection& connection,
                                                          const TimeClockOptions& options, int timeoutMs);
    // Starts the keypad again after an operation: on the session when it is still usable,
    // else over a fresh connection, bounded by releaseTimeoutMs.
    void giveBack(bool afterFailure);
    QString releaseOnFreshConnection();
    bool simpleCommand(quint16 command, QByteArrayView data, const QString& operation, bool requireOk);
    std::optional<zk::FreeSizes> freeSizes(const QString& operation);
    std::optional<QByteArray> readRecords(quint16 innerCommand, quint32 dataType, const QString& operation);
    std::optional<UserTable> readUserTable(const QString& operation, std::optional<quint32> count);
    std::optional<UserTable> currentUsers(const QString& operation);
    void decodeLog(QByteArrayView records, int recordSize, const QList<User>& users);

    TimeClockOptions m_options;
    zk::ZkConnection m_connection;
    QString m_deviceName;
    bool m_open = false;
    DeviceError m_error;
    ClockRelease m_release;
    QString m_host;
    quint16 m_port = 0;
    Progress m_progress;

    QList<LogRecord> m_log;
    qsizetype m_logPos = 0;
    QList<LogIssue> m_logIssues;
    QList<User> m_users;
    qsizetype m_userPos = 0;
    QString m_writtenName;
    std::optional<UserTable> m_userCache; // for writes and deletes within the session
};

} // namespace kova
