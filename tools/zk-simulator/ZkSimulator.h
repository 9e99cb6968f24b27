#pragma once

// A time clock that speaks the ZK protocol over TCP on a loopback address, for tests,
// benchmarks and trying the program without hardware. Single-threaded: it runs in the
// event loop of the thread it lives in.

#include "tools/zk-simulator/SimulatorData.h"

#include <QHostAddress>
#include <QObject>

#include <optional>

class QTcpServer;

namespace kova::zksim {

// How the first table answer of a session is spoiled.
enum class Malformation
{
    None,
    Magic,  // the answer's wrapper starts with wrong bytes
    Length, // the answer's wrapper announces a length shorter than a header
    Chunk,  // the first chunk carries fewer bytes than announced
    Table,  // the table's byte count is larger than the records it holds
    Size,   // the table is announced larger than any clock's memory
};

// What the simulator does with connections opened after a fault of an earlier one.
enum class AfterFault
{
    Answer, // serves them as usual
    Refuse, // accepts them and closes them at once
    Ignore, // accepts them and never answers
};

// One request as the simulator received it: the connection (1 for the first accepted)
// and the command.
struct ReceivedCommand
{
    int connection = 0;
    quint16 command = 0;
};

struct SimulatorConfig
{
    std::optional<quint32> commKey;          // required communication key
    bool refuseConnections = false;          // accept, then close at once
    std::optional<qint64> dropAfterRecords;  // close in the middle of a log transfer
    bool resetOnDrop = false;                // the drop is a reset (RST), not an orderly close
    std::optional<qint64> stallAfterRecords; // go silent in the middle of a log transfer
    int delayMs = 0;                         // wait before each packet sent
    Malformation malformation = Malformation::None;
    int logRecordSize = 40;      // 40, 16 or 8
    int userRecordSize = 72;     // 72 or 28
    quint32 directLimit = 1024;  // tables up to this size are answered in one packet
    bool legacyOnly = false;     // refuse buffered reads (older firmware)
    bool shortFreeSizes = false; // answer the counters with 4 bytes only
    bool refuseWrites = false;   // answer user writes with an error
    // Table data sent as a stream of DATA packets of `trickleBytes` bytes (0: empty
    // packets, without end) every `trickleMs`, as a failing clock may do.
    int trickleMs = 0;
    int trickleBytes = 0;
    quint32 recordCapacity = 200000; // log capacity in the counters reply
    bool refuseClear = false;        // answer the log clearing with an error
    qint64 clockOffsetSecs = 0;      // the clock's time ahead of this machine's (behind when negative)
    AfterFault afterFault = AfterFault::Answer;
    zk::TextEncoding encoding;
};

// "connection COMMAND", e.g. "2 ENABLEDEVICE".
QString commandLine(const ReceivedCommand& received);
std::optional<Malformation> malformationFromName(const QString& name);
std::optional<AfterFault> afterFaultFromName(const QString& name);

class ZkSimulator : public QObject
{
    Q_OBJECT

public:
    explicit ZkSimulator(SimulatorConfig config = {}, QObject* parent = nullptr);
    ~ZkSimulator() override;

    void setUsers(QList<zk::UserRecord> users) { m_users = std::move(users); }
    void setLog(QList<LogEntry> log) { m_log = std::move(log); }
    // Files written back whenever the users change; empty: kept in memory only.
    void setUsersFile(const QString& path) { m_usersFile = path; }
    const QList<zk::UserRecord>& users() const { return m_users; }
    const QList<LogEntry>& log() const { return m_log; }
    const SimulatorConfig& config() const { return m_config; }
    void setConfig(const SimulatorConfig& config) { m_config = config; }

    // Loopback addresses only.
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const;
    QHostAddress address() const;
    void close();

    // Observations for tests.
    int sessionsOpened() const { return m_sessionsOpened; }
    int checksumErrors() const { return m_checksumErrors; }
    // False while a client has disabled the keypad and not enabled it again.
    bool deviceEnabled() const { return m_deviceEnabled; }
    QString lastError() const { return m_lastError; }
    // Every request received and handled, in order, and how many of them came before
    // the first fault (drop, stall or spoiled answer); nullopt while none happened.
    const QList<ReceivedCommand>& commands() const { return m_commands; }
    std::optional<qsizetype> faultAt() const { return m_faultAt; }
    // The commands as "connection COMMAND" lines, e.g. "2 CMD_ENABLEDEVICE", from `from` on.
    QStringList commandLines(qsizetype from = 0) const;

signals:
    void commandReceived(int connection, quint16 command);

public:
    // Used by the sessions.
    QByteArray logTable() const;
    QByteArray userTable() const;
    quint16 newSessionId() { return m_nextSessionId++; }
    void countChecksumError() { ++m_checksumErrors; }
    void countSession() { ++m_sessionsOpened; }
    int newConnection() { return ++m_connections; }
    void recordCommand(int connection, quint16 command);
    void markFault();
    void setDeviceEnabled(bool enabled) { m_deviceEnabled = enabled; }
    bool writeUser(QByteArrayView record);
    bool deleteUser(quint16 uid);
    // The clock's local wall-clock time (zone-less), and setting it: only its offset from
    // this machine's time is kept.
    QDateTime clockTime() const;
    void setClockTime(const QDateTime& wallClock);

private:
    void acceptConnections();
    void usersChanged();

    SimulatorConfig m_config;
    QTcpServer* m_server;
    QList<zk::UserRecord> m_users;
    QList<LogEntry> m_log;
    QString m_usersFile;
    QString m_lastError;
    qint64 m_clockOffsetMs = 0; // a set time starts at its whole second, as on a clock
    quint16 m_nextSessionId = 0x8DF3;
    int m_sessionsOpened = 0;
    int m_connections = 0;
    QList<ReceivedCommand> m_commands;
    std::optional<qsizetype> m_faultAt;
    int m_checksumErrors = 0;
    bool m_deviceEnabled = true;
};

} // namespace kova::zksim
