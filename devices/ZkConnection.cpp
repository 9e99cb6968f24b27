#include "devices/ZkConnection.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace kova::zk {

namespace {

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
}

} // namespace

ZkConnection::~ZkConnection()
{
    abort();
}

bool ZkConnection::open(const QString& host, quint16 port, int timeoutMs)
{
    abort();
    clearError();
    m_reader.clear();
    m_sessionId = 0;
    m_nextReplyId = 0;
    m_checksumMismatches = 0;
    m_socket.connectToHost(host, port);
    if (m_socket.waitForConnected(timeoutMs)) {
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return true;
    }
    switch (m_socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return fail(ErrorKind::Refused, u"connexion refusée"_s);
    case QAbstractSocket::SocketTimeoutError:
        return fail(ErrorKind::Timeout, u"pas de réponse à la connexion après %1 ms"_s.arg(timeoutMs));
    case QAbstractSocket::HostNotFoundError:
        return fail(ErrorKind::Network, u"adresse introuvable"_s);
    default:
        return fail(ErrorKind::Network, m_socket.errorString());
    }
}

void ZkConnection::abort()
{
    m_socket.abort();
    m_reader.clear();
}

bool ZkConnection::isOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void ZkConnection::startOperation(int timeoutMs)
{
    m_operationMs = timeoutMs;
    m_operationDeadline = QDeadlineTimer(timeoutMs);
}

void ZkConnection::clearError()
{
    m_errorKind = ErrorKind::None;
    m_errorString.clear();
}

bool ZkConnection::fail(ErrorKind kind, const QString& message)
{
    m_errorKind = kind;
    m_errorString = message;
    // After a broken exchange the byte stream cannot be trusted any more.
    if (kind == ErrorKind::Timeout || kind == ErrorKind::Closed || kind == ErrorKind::Malformed ||
        kind == ErrorKind::Network)
        abort();
    return false;
}

std::nullopt_t ZkConnection::failed(ErrorKind kind, const QString& message)
{
    fail(kind, message);
    return std::nullopt;
}

quint16 ZkConnection::send(quint16 command, QByteArrayView data)
{
    const quint16 replyId = m_nextReplyId++;
    m_socket.write(encodeTcpFrame(command, m_sessionId, replyId, data));
    m_socket.flush();
    return replyId;
}

std::optional<Packet> ZkConnection::request(quint16 command, QByteArrayView data, int timeoutMs)
{
    if (!isOpen())
        return failed(ErrorKind::NotConnected, u"aucune connexion ouverte"_s);
    const QDeadlineTimer deadline(timeoutMs);
    const quint16 replyId = send(command, data);
    return receive(replyId, deadline);
}

std::optional<Packet> ZkConnection::receive(quint16 replyId, const QDeadlineTimer& deadline)
{
    for (;;) {
        if (m_operationDeadline.hasExpired()) {
            const QString limit = m_operationMs % 1000 == 0 ? u"%1 s"_s.arg(m_operationMs / 1000)
                                                            : u"%1 ms"_s.arg(m_operationMs);
            const QString progress =
                m_received > 0 ? u" (%1 octets de données reçus)"_s.arg(m_received) : QString();
            return failed(ErrorKind::Timeout,
                          u"opération non terminée dans le délai global de %1"_s.arg(limit) + progress);
        }
        QByteArray raw;
        switch (m_reader.next(&raw)) {
        case FrameReader::Status::Packet: {
            QString error;
            std::optional<Packet> packet = decodePacket(raw, &error);
            if (!packet)
                return failed(ErrorKind::Malformed, u"réponse invalide : %1"_s.arg(error));
            if (!packet->checksumValid)
                ++m_checksumMismatches;
            // Realtime events and late answers to earlier requests are skipped.
            if (packet->command == cmd::RegEvent || packet->replyId != replyId)
                continue;
            return packet;
        }
        case FrameReader::Status::Error:
            return failed(ErrorKind::Malformed, u"réponse invalide : %1"_s.arg(m_reader.errorString()));
        case FrameReader::Status::NeedMore:
            break;
        }
        if (!waitForBytes(std::min(deadline, m_operationDeadline)) && !m_operationDeadline.hasExpired())
            return std::nullopt;
    }
}

bool ZkConnection::waitForBytes(const QDeadlineTimer& deadline)
{
    const auto take = [this] {
        m_reader.append(m_socket.readAll());
        return true;
    };
    if (m_socket.bytesAvailable() > 0)
        return take();
    const QString progress = m_received > 0 ? u" (%1 octets de données reçus)"_s.arg(m_received) : QString();
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return fail(ErrorKind::Closed, u"connexion fermée par la pointeuse"_s + progress);
    if (!deadline.hasExpired() && m_socket.waitForReadyRead(remainingMs(deadline)))
        return take();
    if (m_socket.bytesAvailable() > 0)
        return take();
    if (m_socket.state() != QAbstractSocket::ConnectedState ||
        m_socket.error() == QAbstractSocket::RemoteHostClosedError)
        return fail(ErrorKind::Closed, u"connexion fermée par la pointeuse"_s + progress);
    if (m_socket.error() == QAbstractSocket::SocketTimeoutError || deadline.hasExpired())
        return fail(ErrorKind::Timeout, u"pas de réponse dans le délai imparti"_s + progress);
    return fail(ErrorKind::Network, m_socket.errorString() + progress);
}

std::optional<QByteArray> ZkConnection::readTable(quint16 innerCommand, quint32 dataType, int timeoutMs,
                                                  const Progress& progress)
{
    m_received = 0;
    std::optional<Packet> reply =
        request(cmd::PrepareBuffer, tableRequest(innerCommand, dataType), timeoutMs);
    if (!reply)
        return std::nullopt;
    switch (reply->command) {
    case cmd::Data:
        // Small tables come back whole.
        return reply->data;
    case cmd::AckOk:
    case cmd::PrepareData: {
        const std::optional<quint32> size = tableSizeFromReply(reply->data);
        if (!size)
            return failed(ErrorKind::Malformed, u"réponse invalide : taille de la table absente"_s);
        if (*size > kDefaultMaxPacketSize)
            return failed(
                ErrorKind::Malformed,
                u"réponse invalide : table annoncée de %1 octets, plus que les %2 admis"_s.arg(*size).arg(
                    kDefaultMaxPacketSize));
        if (*size == 0)
            return QByteArray(4, '\0'); // an empty table: a zero byte count
        return readChunks(*size, timeoutMs, progress);
    }
    default: {
        // Firmware without buffered reads answers an error code: ask for the table itself.
        const QByteArray data =
            innerCommand == cmd::UserTableRead ? QByteArray(1, char(kDataTypeUser)) : QByteArray();
        return readLegacy(innerCommand, data, timeoutMs);
    }
    }
}

std::optional<QByteArray> ZkConnection::readChunks(quint32 size, int timeoutMs, const Progress& progress)
{
    QByteArray table;
    table.reserve(qsizetype(size));
    while (quint32(table.size()) < size) {
        const quint32 offset = quint32(table.size());
        const quint32 length = std::min(kMaxChunkSize, size - offset);
        const quint16 replyId = send(cmd::ReadBuffer, chunkRequest(offset, length));
        std::optional<Packet> prepare = receive(replyId, QDeadlineTimer(timeoutMs));
        if (!prepare)
            return std::nullopt;
        if (prepare->command != cmd::PrepareData)
            return failed(prepare->command == cmd::AckOk ? ErrorKind::Malformed : ErrorKind::Rejected,
                          u"lecture refusée à l'octet %1 (réponse %2)"_s.arg(offset).arg(
                              commandName(prepare->command)));
        if (prepare->data.size() < 4 || readU32(prepare->data, 0) != length)
            return failed(ErrorKind::Malformed,
                          u"réponse invalide : morceau de %1 octets annoncé au lieu de %2"_s
                              .arg(prepare->data.size() < 4 ? 0 : readU32(prepare->data, 0))
                              .arg(length));
        if (!receiveData(table, qsizetype(length), replyId, timeoutMs))
            return std::nullopt;
        std::optional<Packet> ack = receive(replyId, QDeadlineTimer(timeoutMs));
        if (!ack)
            return std::nullopt;
        if (ack->command != cmd::AckOk)
            return failed(ErrorKind::Malformed, u"réponse invalide : %1 au lieu de la fin du morceau"_s.arg(
                                                    commandName(ack->command)));
        if (progress)
            progress(table.size(), size);
    }
    return table;
}

std::optional<QByteArray> ZkConnection::readLegacy(quint16 command, QByteArrayView data, int timeoutMs)
{
    if (!isOpen())
        return failed(ErrorKind::NotConnected, u"aucune connexion ouverte"_s);
    const quint16 replyId = send(command, data);
    std::optional<Packet> reply = receive(replyId, QDeadlineTimer(timeoutMs));
    if (!reply)
        return std::nullopt;
    if (reply->command == cmd::Data)
        return reply->data;
    if (reply->command != cmd::PrepareData)
        return failed(ErrorKind::Rejected, u"la pointeuse refuse la lecture de la table (réponse %1)"_s.arg(
                                               commandName(reply->command)));
    if (reply->data.size() < 4)
        return failed(ErrorKind::Malformed, u"réponse invalide : taille de la table absente"_s);
    const quint32 size = readU32(reply->data, 0);
    if (size > kDefaultMaxPacketSize)
        return failed(
            ErrorKind::Malformed,
            u"réponse invalide : table annoncée de %1 octets, plus que les %2 admis"_s.arg(size).arg(
                kDefaultMaxPacketSize));
    QByteArray table;
    table.reserve(qsizetype(size));
    if (!receiveData(table, qsizetype(size), replyId, timeoutMs))
        return std::nullopt;
    std::optional<Packet> ack = receive(replyId, QDeadlineTimer(timeoutMs));
    if (!ack)
        return std::nullopt;
    if (ack->command != cmd::AckOk)
        return failed(ErrorKind::Malformed, u"réponse invalide : %1 au lieu de la fin de la table"_s.arg(
                                                commandName(ack->command)));
    return table;
}

bool ZkConnection::receiveData(QByteArray& into, qsizetype expected, quint16 replyId, int timeoutMs)
{
    qsizetype got = 0;
    while (got < expected) {
        std::optional<Packet> packet = receive(replyId, QDeadlineTimer(timeoutMs));
        if (!packet)
            return false;
        if (packet->command != cmd::Data)
            return fail(ErrorKind::Malformed, u"réponse invalide : %1 reçu avec %2 octets de données sur %3"_s
                                                  .arg(commandName(packet->command))
                                                  .arg(got)
                                                  .arg(expected));
        if (got + packet->data.size() > expected)
            return fail(ErrorKind::Malformed, u"réponse invalide : %1 octets de données au lieu de %2"_s
                                                  .arg(got + packet->data.size())
                                                  .arg(expected));
        into.append(packet->data);
        got += packet->data.size();
        m_received += packet->data.size();
    }
    return true;
}

} // namespace kova::zk
