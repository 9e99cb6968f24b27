#pragma once

// Wire format of the ZK time-clock protocol over TCP: the 8-byte stream wrapper, the
// 8-byte command header, the checksum, the packed time stamp and the small request and
// reply payloads. Pure functions on bytes, without sockets, so that they can be tested
// and fuzzed on their own.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace kova::zk {

// Command and reply codes used by the client and the simulator.
namespace cmd {
inline constexpr quint16 UserWrite = 8;     // one user record
inline constexpr quint16 UserTableRead = 9; // inner command of a table read (users)
inline constexpr quint16 AttLogRead = 13;   // inner command of a table read (log)
inline constexpr quint16 ClearAttLog = 15;  // empties the attendance log
inline constexpr quint16 DeleteUser = 18;   // u16 uid
inline constexpr quint16 GetFreeSizes = 50; // counters
inline constexpr quint16 GetTime = 201;     // the clock's packed time
inline constexpr quint16 SetTime = 202;     // u32 packed time
inline constexpr quint16 RegEvent = 500;    // realtime event, never asked for
inline constexpr quint16 Connect = 1000;
inline constexpr quint16 Exit = 1001;
inline constexpr quint16 EnableDevice = 1002;
inline constexpr quint16 DisableDevice = 1003;
inline constexpr quint16 RefreshData = 1013;
inline constexpr quint16 Auth = 1102;
inline constexpr quint16 PrepareData = 1500; // sent by the device before bulk data
inline constexpr quint16 Data = 1501;        // bulk data
inline constexpr quint16 FreeData = 1502;
inline constexpr quint16 PrepareBuffer = 1503; // asks for a whole table
inline constexpr quint16 ReadBuffer = 1504;    // asks for one chunk of it

inline constexpr quint16 AckOk = 2000;
inline constexpr quint16 AckError = 2001;
inline constexpr quint16 AckData = 2002;
inline constexpr quint16 AckRetry = 2003;
inline constexpr quint16 AckRepeat = 2004;
inline constexpr quint16 AckUnauth = 2005;
inline constexpr quint16 AckUnknown = 0xFFFF;
} // namespace cmd

// Data types carried by a table read request.
inline constexpr quint32 kDataTypeAttLog = 0;
inline constexpr quint32 kDataTypeUser = 5;

inline constexpr int kWrapperSize = 8;
inline constexpr int kHeaderSize = 8;
inline constexpr QByteArrayView kTcpMagic("\x50\x50\x82\x7d", 4);
// Largest chunk a client asks for in one read request.
inline constexpr quint32 kMaxChunkSize = 0xFFC0;
// Largest packet accepted by default: a whole table answered in one frame.
inline constexpr quint32 kDefaultMaxPacketSize = 64u * 1024u * 1024u;

struct Packet
{
    quint16 command = 0;
    quint16 checksum = 0;
    quint16 sessionId = 0;
    quint16 replyId = 0;
    QByteArray data;
    bool checksumValid = true;
};

// One's-complement sum of the packet read as little-endian 16-bit words, the
// checksum field (bytes 2-3) counted as zero.
quint16 checksum(QByteArrayView packet);

// Header (with its checksum) followed by the data.
QByteArray encodePacket(quint16 command, quint16 sessionId, quint16 replyId, QByteArrayView data = {});
// The stream wrapper followed by the packet.
QByteArray wrapTcp(QByteArrayView packet);
inline QByteArray encodeTcpFrame(quint16 command, quint16 sessionId, quint16 replyId,
                                 QByteArrayView data = {})
{
    return wrapTcp(encodePacket(command, sessionId, replyId, data));
}

// Header and data of one packet (without the stream wrapper). A packet shorter than
// the header is refused; a wrong checksum is only reported in `checksumValid`.
std::optional<Packet> decodePacket(QByteArrayView packet, QString* error = nullptr);

// Cuts a TCP byte stream into packets by the wrapper's length field.
class FrameReader
{
public:
    enum class Status
    {
        NeedMore,
        Packet,
        Error
    };

    explicit FrameReader(quint32 maxPacketSize = kDefaultMaxPacketSize) : m_maxPacketSize(maxPacketSize) {}

    void append(QByteArrayView bytes);
    // On Packet, `packet` holds header + data. After Error the reader stays in error:
    // the stream cannot be resynchronised.
    Status next(QByteArray* packet);
    QString errorString() const { return m_error; }
    // Bytes received but not yet returned as a packet.
    qsizetype pending() const { return m_buffer.size() - m_pos; }
    void clear();

private:
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    quint32 m_maxPacketSize;
    QString m_error;
};

// A date and time as the device packs it: every month has 31 days, so the decoded
// fields may form an impossible date (30 February), which is kept as it is.
struct PackedDateTime
{
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    // A real calendar date in the years the device can store.
    bool isValid() const;
    // Zone-less value (Qt::UTC); invalid when isValid() is false.
    QDateTime toDateTime() const;
    // "yyyy-MM-dd HH:mm:ss" from the raw fields, also for impossible dates.
    QString toString() const;
    static PackedDateTime fromDateTime(const QDateTime& dateTime);

    friend bool operator==(const PackedDateTime&, const PackedDateTime&) = default;
};

PackedDateTime decodeTime(quint32 value);
// nullopt when a field is outside what the packing can hold (year 2000-2099, month
// 1-12, day 1-31, a valid time of day). Impossible calendar dates encode.
std::optional<quint32> encodeTime(const PackedDateTime& time);

// The 4 data bytes of an authentication request for a numeric communication key.
QByteArray scrambleCommKey(quint32 key, quint16 sessionId, quint8 tick);

// Payload of the request for a whole table (inner command and data type).
QByteArray tableRequest(quint16 innerCommand, quint32 dataType);
// Payload of the request for one chunk.
QByteArray chunkRequest(quint32 offset, quint32 length);

struct TableRequest
{
    quint16 innerCommand = 0;
    quint32 dataType = 0;
};
std::optional<TableRequest> decodeTableRequest(QByteArrayView data);
struct ChunkRequest
{
    quint32 offset = 0;
    quint32 length = 0;
};
std::optional<ChunkRequest> decodeChunkRequest(QByteArrayView data);

// Total size announced when the device answers a table request for a chunked read.
std::optional<quint32> tableSizeFromReply(QByteArrayView data);
QByteArray tableSizeReply(quint32 size);

// Counters of the free-sizes reply; a short reply leaves them unknown.
struct FreeSizes
{
    std::optional<quint32> users;
    std::optional<quint32> records;
    std::optional<quint32> recordCapacity;
};
FreeSizes decodeFreeSizes(QByteArrayView data);
QByteArray encodeFreeSizes(quint32 users, quint32 records, quint32 userCapacity, quint32 recordCapacity);

// Little-endian helpers; the caller checks the bounds.
quint16 readU16(QByteArrayView bytes, qsizetype offset);
quint32 readU32(QByteArrayView bytes, qsizetype offset);
void appendU16(QByteArray& out, quint16 value);
void appendU32(QByteArray& out, quint32 value);

// Human-readable name of a command or reply code, with its number.
QString commandName(quint16 code);

} // namespace kova::zk
