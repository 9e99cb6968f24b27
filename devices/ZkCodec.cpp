#include "devices/ZkCodec.h"

#include <QDate>
#include <QTime>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace kova::zk {

namespace {

constexpr quint32 kSecondsPerDay = 86400;
constexpr quint32 kDaysPerMonth = 31;
constexpr quint32 kDaysPerYear = 12 * kDaysPerMonth;

} // namespace

quint16 readU16(QByteArrayView bytes, qsizetype offset)
{
    return qFromLittleEndian<quint16>(bytes.data() + offset);
}

quint32 readU32(QByteArrayView bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.data() + offset);
}

void appendU16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendU32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

quint16 checksum(QByteArrayView packet)
{
    const auto* bytes = reinterpret_cast<const uchar*>(packet.data());
    const qsizetype size = packet.size();
    quint32 sum = 0;
    for (qsizetype i = 0; i < size; i += 2) {
        if (i == 2)
            continue; // the checksum field itself counts as zero
        quint32 word = bytes[i];
        if (i + 1 < size)
            word |= quint32(bytes[i + 1]) << 8;
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return quint16(~sum & 0xFFFF);
}

QByteArray encodePacket(quint16 command, quint16 sessionId, quint16 replyId, QByteArrayView data)
{
    QByteArray packet;
    packet.reserve(kHeaderSize + data.size());
    appendU16(packet, command);
    appendU16(packet, 0);
    appendU16(packet, sessionId);
    appendU16(packet, replyId);
    packet.append(data);
    qToLittleEndian(checksum(packet), packet.data() + 2);
    return packet;
}

QByteArray wrapTcp(QByteArrayView packet)
{
    QByteArray frame;
    frame.reserve(kWrapperSize + packet.size());
    frame.append(kTcpMagic);
    appendU32(frame, quint32(packet.size()));
    frame.append(packet);
    return frame;
}

std::optional<Packet> decodePacket(QByteArrayView bytes, QString* error)
{
    if (bytes.size() < kHeaderSize) {
        if (error)
            *error = u"paquet de %1 octets, plus court que son en-tête"_s.arg(bytes.size());
        return std::nullopt;
    }
    Packet packet;
    packet.command = readU16(bytes, 0);
    packet.checksum = readU16(bytes, 2);
    packet.sessionId = readU16(bytes, 4);
    packet.replyId = readU16(bytes, 6);
    packet.data = bytes.sliced(kHeaderSize).toByteArray();
    packet.checksumValid = packet.checksum == checksum(bytes);
    return packet;
}

void FrameReader::append(QByteArrayView bytes)
{
    if (!m_error.isEmpty())
        return;
    // Drop what was already consumed before the buffer grows again.
    if (m_pos > 0 && (m_pos == m_buffer.size() || m_pos > 256 * 1024)) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(bytes);
}

FrameReader::Status FrameReader::next(QByteArray* packet)
{
    if (!m_error.isEmpty())
        return Status::Error;
    const QByteArrayView rest = QByteArrayView(m_buffer).sliced(m_pos);
    const qsizetype magicBytes = std::min<qsizetype>(rest.size(), kTcpMagic.size());
    if (rest.first(magicBytes) != kTcpMagic.first(magicBytes)) {
        m_error = u"en-tête de trame invalide (%1)"_s.arg(
            QString::fromLatin1(rest.first(magicBytes).toByteArray().toHex(' ')));
        return Status::Error;
    }
    if (rest.size() < kWrapperSize)
        return Status::NeedMore;
    const quint32 length = readU32(rest, 4);
    if (length < quint32(kHeaderSize) || length > m_maxPacketSize) {
        m_error = u"longueur de trame impossible (%1 octets)"_s.arg(length);
        return Status::Error;
    }
    if (rest.size() - kWrapperSize < qsizetype(length))
        return Status::NeedMore;
    *packet = rest.sliced(kWrapperSize, length).toByteArray();
    m_pos += kWrapperSize + qsizetype(length);
    return Status::Packet;
}

void FrameReader::clear()
{
    m_buffer.clear();
    m_pos = 0;
    m_error.clear();
}

bool PackedDateTime::isValid() const
{
    return year >= 2000 && year <= 2099 && QDate::isValid(year, month, day) &&
           QTime::isValid(hour, minute, second);
}

QDateTime PackedDateTime::toDateTime() const
{
    if (!isValid())
        return {};
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

QString PackedDateTime::toString() const
{
    return u"%1-%2-%3 %4:%5:%6"_s.arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(second, 2, 10, QLatin1Char('0'));
}

PackedDateTime PackedDateTime::fromDateTime(const QDateTime& dateTime)
{
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

PackedDateTime decodeTime(quint32 value)
{
    PackedDateTime t;
    t.second = int(value % 60);
    value /= 60;
    t.minute = int(value % 60);
    value /= 60;
    t.hour = int(value % 24);
    value /= 24;
    t.day = int(value % kDaysPerMonth) + 1;
    value /= kDaysPerMonth;
    t.month = int(value % 12) + 1;
    value /= 12;
    t.year = int(value) + 2000;
    return t;
}

std::optional<quint32> encodeTime(const PackedDateTime& t)
{
    if (t.year < 2000 || t.year > 2099 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 ||
        !QTime::isValid(t.hour, t.minute, t.second))
        return std::nullopt;
    const quint32 days =
        quint32(t.year % 100) * kDaysPerYear + quint32(t.month - 1) * kDaysPerMonth + quint32(t.day - 1);
    return days * kSecondsPerDay + quint32((t.hour * 60 + t.minute) * 60 + t.second);
}

QByteArray scrambleCommKey(quint32 key, quint16 sessionId, quint8 tick)
{
    quint32 reversed = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if (key & (1u << bit))
            reversed |= 1u << (31 - bit);
    }
    const quint32 value = reversed + sessionId; // wraps modulo 2^32
    uchar b[4];
    qToLittleEndian(value, b);
    b[0] ^= 'Z';
    b[1] ^= 'K';
    b[2] ^= 'S';
    b[3] ^= 'O';
    const uchar swapped[4] = {b[2], b[3], b[0], b[1]};
    QByteArray out(4, Qt::Uninitialized);
    out[0] = char(swapped[0] ^ tick);
    out[1] = char(swapped[1] ^ tick);
    out[2] = char(tick);
    out[3] = char(swapped[3] ^ tick);
    return out;
}

QByteArray tableRequest(quint16 innerCommand, quint32 dataType)
{
    QByteArray data;
    data.append(char(1));
    appendU16(data, innerCommand);
    appendU32(data, dataType);
    appendU32(data, 0);
    return data;
}

std::optional<TableRequest> decodeTableRequest(QByteArrayView data)
{
    if (data.size() < 11 || data[0] != 1)
        return std::nullopt;
    return TableRequest{readU16(data, 1), readU32(data, 3)};
}

QByteArray chunkRequest(quint32 offset, quint32 length)
{
    QByteArray data;
    appendU32(data, offset);
    appendU32(data, length);
    return data;
}

std::optional<ChunkRequest> decodeChunkRequest(QByteArrayView data)
{
    if (data.size() < 8)
        return std::nullopt;
    return ChunkRequest{readU32(data, 0), readU32(data, 4)};
}

std::optional<quint32> tableSizeFromReply(QByteArrayView data)
{
    if (data.size() < 5)
        return std::nullopt;
    return readU32(data, 1);
}

QByteArray tableSizeReply(quint32 size)
{
    QByteArray data(1, '\0');
    appendU32(data, size);
    appendU32(data, size);
    appendU32(data, 0);
    return data;
}

FreeSizes decodeFreeSizes(QByteArrayView data)
{
    FreeSizes sizes;
    if (data.size() >= 20)
        sizes.users = readU32(data, 16);
    if (data.size() >= 36)
        sizes.records = readU32(data, 32);
    if (data.size() >= 68)
        sizes.recordCapacity = readU32(data, 64);
    return sizes;
}

QByteArray encodeFreeSizes(quint32 users, quint32 records, quint32 userCapacity, quint32 recordCapacity)
{
    QByteArray data(80, '\0');
    qToLittleEndian(users, data.data() + 16);
    qToLittleEndian(records, data.data() + 32);
    qToLittleEndian(userCapacity, data.data() + 60);
    qToLittleEndian(recordCapacity, data.data() + 64);
    qToLittleEndian(userCapacity > users ? userCapacity - users : 0u, data.data() + 72);
    qToLittleEndian(recordCapacity > records ? recordCapacity - records : 0u, data.data() + 76);
    return data;
}

QString commandName(quint16 code)
{
    const char* name = nullptr;
    switch (code) {
    case cmd::AckOk:
        name = "ACK_OK";
        break;
    case cmd::AckError:
        name = "ACK_ERROR";
        break;
    case cmd::AckData:
        name = "ACK_DATA";
        break;
    case cmd::AckRetry:
        name = "ACK_RETRY";
        break;
    case cmd::AckRepeat:
        name = "ACK_REPEAT";
        break;
    case cmd::AckUnauth:
        name = "ACK_UNAUTH";
        break;
    case cmd::AckUnknown:
        name = "ACK_UNKNOWN";
        break;
    case cmd::PrepareData:
        name = "PREPARE_DATA";
        break;
    case cmd::Data:
        name = "DATA";
        break;
    case cmd::RegEvent:
        name = "REG_EVENT";
        break;
    case cmd::UserWrite:
        name = "USER_WRQ";
        break;
    case cmd::DeleteUser:
        name = "DELETE_USER";
        break;
    case cmd::GetFreeSizes:
        name = "GET_FREE_SIZES";
        break;
    case cmd::ClearAttLog:
        name = "CLEAR_ATTLOG";
        break;
    case cmd::GetTime:
        name = "GET_TIME";
        break;
    case cmd::SetTime:
        name = "SET_TIME";
        break;
    case cmd::Connect:
        name = "CONNECT";
        break;
    case cmd::Exit:
        name = "EXIT";
        break;
    case cmd::EnableDevice:
        name = "ENABLEDEVICE";
        break;
    case cmd::DisableDevice:
        name = "DISABLEDEVICE";
        break;
    case cmd::RefreshData:
        name = "REFRESHDATA";
        break;
    case cmd::Auth:
        name = "AUTH";
        break;
    case cmd::FreeData:
        name = "FREE_DATA";
        break;
    case cmd::PrepareBuffer:
        name = "PREPARE_BUFFER";
        break;
    case cmd::ReadBuffer:
        name = "READ_BUFFER";
        break;
    default:
        break;
    }
    if (!name)
        return QString::number(code);
    return u"%1 (%2)"_s.arg(QLatin1StringView(name)).arg(code);
}

} // namespace kova::zk
