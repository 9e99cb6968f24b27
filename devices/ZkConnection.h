#pragma once

// Blocking request/reply exchange with one device over TCP: every wait is bounded by a
// deadline, replies are matched by their reply id, and whole tables are read in chunks.

#include "devices/ZkCodec.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <functional>
#include <optional>

namespace kova::zk {

enum class ErrorKind
{
    None,
    InvalidArgument, // the caller's input cannot be sent
    NotConnected,    // no session is open
    Refused,         // the connection or the session was refused
    Unauthorized,    // communication key required or wrong
    Timeout,         // no complete answer before the time-out
    Closed,          // the device closed the connection
    Malformed,       // an answer that breaks the protocol
    Rejected,        // the device answered with an error code
    Network,         // any other socket error
};

class ZkConnection
{
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    ZkConnection() = default;
    ~ZkConnection();
    ZkConnection(const ZkConnection&) = delete;
    ZkConnection& operator=(const ZkConnection&) = delete;

    bool open(const QString& host, quint16 port, int timeoutMs);
    // Drops the socket at once; no more packets are sent.
    void abort();
    bool isOpen() const;

    // Sends one request and waits for the packet that carries its reply id.
    std::optional<Packet> request(quint16 command, QByteArrayView data, int timeoutMs);

    // A whole table (u32 byte count + records): a buffered read, answered directly or
    // in chunks, or the older direct read on firmware that refuses buffered reads.
    std::optional<QByteArray> readTable(quint16 innerCommand, quint32 dataType, int timeoutMs,
                                        const Progress& progress = {});

    // Bounds every wait from now on to `timeoutMs` in all, besides each packet's own
    // time-out: a device that keeps sending empty or tiny packets still ends.
    void startOperation(int timeoutMs);

    void setSessionId(quint16 sessionId) { m_sessionId = sessionId; }
    quint16 sessionId() const { return m_sessionId; }

    ErrorKind errorKind() const { return m_errorKind; }
    QString errorString() const { return m_errorString; }
    void clearError();
    // Replies whose checksum did not match (kept, only counted).
    int checksumMismatches() const { return m_checksumMismatches; }

private:
    quint16 send(quint16 command, QByteArrayView data);
    std::optional<Packet> receive(quint16 replyId, const QDeadlineTimer& deadline);
    bool waitForBytes(const QDeadlineTimer& deadline);
    std::optional<QByteArray> readChunks(quint32 size, int timeoutMs, const Progress& progress);
    std::optional<QByteArray> readLegacy(quint16 command, QByteArrayView data, int timeoutMs);
    bool receiveData(QByteArray& into, qsizetype expected, quint16 replyId, int timeoutMs);
    bool fail(ErrorKind kind, const QString& message);
    std::nullopt_t failed(ErrorKind kind, const QString& message);

    QTcpSocket m_socket;
    FrameReader m_reader;
    quint16 m_sessionId = 0;
    quint16 m_nextReplyId = 0;
    qint64 m_received = 0; // table bytes received in the current read, for messages
    QDeadlineTimer m_operationDeadline{QDeadlineTimer::Forever};
    int m_operationMs = 0;
    ErrorKind m_errorKind = ErrorKind::None;
    QString m_errorString;
    int m_checksumMismatches = 0;
};

} // namespace kova::zk
