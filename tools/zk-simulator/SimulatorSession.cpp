#include "tools/zk-simulator/SimulatorSession.h"

#include "tools/zk-simulator/ZkSimulator.h"

#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>

namespace kova::zksim {

namespace cmd = zk::cmd;

namespace {

// Packets of the older direct read carry at most this many data bytes.
constexpr qsizetype kLegacyPacketSize = 1024;

QByteArray prepareData(quint32 size)
{
    QByteArray data;
    zk::appendU32(data, size);
    zk::appendU32(data, 0);
    return data;
}

} // namespace

SimulatorSession::SimulatorSession(QTcpSocket* socket, ZkSimulator* simulator)
    : QObject(simulator), m_socket(socket), m_simulator(simulator), m_delay(new QTimer(this)),
      m_trickle(new QTimer(this)), m_connection(simulator->newConnection())
{
    socket->setParent(this);
    // Answers leave at once, as from a device, not held back by Nagle's algorithm.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_delay->setSingleShot(true);
    m_trickle->setSingleShot(true);
    connect(m_delay, &QTimer::timeout, this, &SimulatorSession::sendNext);
    connect(m_trickle, &QTimer::timeout, this, &SimulatorSession::trickleNext);
    connect(socket, &QTcpSocket::readyRead, this, &SimulatorSession::readRequests);
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    if (socket->state() != QAbstractSocket::ConnectedState)
        deleteLater();
    else if (socket->bytesAvailable() > 0)
        readRequests();
}

SimulatorSession::~SimulatorSession() = default;

void SimulatorSession::readRequests()
{
    const QByteArray bytes = m_socket->readAll();
    if (m_finished)
        return;
    m_reader.append(bytes);
    QByteArray raw;
    for (;;) {
        const zk::FrameReader::Status status = m_reader.next(&raw);
        if (status == zk::FrameReader::Status::NeedMore)
            return;
        if (status == zk::FrameReader::Status::Error) {
            m_socket->abort();
            deleteLater();
            return;
        }
        const std::optional<zk::Packet> request = zk::decodePacket(raw);
        if (!request->checksumValid)
            m_simulator->countChecksumError();
        m_simulator->recordCommand(m_connection, request->command);
        handle(*request);
        flush();
        if (m_finished)
            return;
    }
}

void SimulatorSession::handle(const zk::Packet& request)
{
    const SimulatorConfig& config = m_simulator->config();
    if (request.command == cmd::Connect) {
        m_sessionId = m_simulator->newSessionId();
        m_connected = true;
        m_authorized = !config.commKey.has_value();
        m_simulator->countSession();
        reply(request, m_authorized ? cmd::AckOk : cmd::AckUnauth);
        return;
    }
    if (!m_connected || request.sessionId != m_sessionId) {
        reply(request, cmd::AckUnauth);
        return;
    }
    if (request.command == cmd::Auth) {
        m_authorized = request.data.size() == 4 &&
                       request.data == zk::scrambleCommKey(config.commKey.value_or(0), m_sessionId,
                                                           quint8(request.data[2]));
        reply(request, m_authorized ? cmd::AckOk : cmd::AckUnauth);
        return;
    }
    if (!m_authorized) {
        reply(request, cmd::AckUnauth);
        return;
    }
    switch (request.command) {
    case cmd::Exit:
        m_connected = false;
        queue(zk::encodeTcpFrame(cmd::AckOk, m_sessionId, request.replyId), After::Close);
        return;
    case cmd::EnableDevice:
    case cmd::DisableDevice:
        m_simulator->setDeviceEnabled(request.command == cmd::EnableDevice);
        reply(request, cmd::AckOk);
        return;
    case cmd::FreeData:
        m_buffer.clear();
        reply(request, cmd::AckOk);
        return;
    case cmd::RefreshData:
        reply(request, cmd::AckOk);
        return;
    case cmd::GetTime: {
        QByteArray time;
        zk::appendU32(time,
                      zk::encodeTime(zk::PackedDateTime::fromDateTime(m_simulator->clockTime())).value_or(0));
        reply(request, cmd::AckOk, time);
        return;
    }
    case cmd::SetTime: {
        const zk::PackedDateTime time =
            request.data.size() == 4 ? zk::decodeTime(zk::readU32(request.data, 0)) : zk::PackedDateTime{};
        if (request.data.size() != 4 || !time.isValid()) {
            reply(request, cmd::AckError);
            return;
        }
        m_simulator->setClockTime(time.toDateTime());
        reply(request, cmd::AckOk);
        return;
    }
    case cmd::GetFreeSizes:
        if (config.shortFreeSizes)
            reply(request, cmd::AckOk, QByteArray(4, '\0'));
        else
            reply(request, cmd::AckOk,
                  zk::encodeFreeSizes(quint32(m_simulator->users().size()),
                                      quint32(m_simulator->log().size()), 5000, config.recordCapacity));
        return;
    case cmd::ClearAttLog:
        if (!config.refuseClear)
            m_simulator->setLog({});
        reply(request, config.refuseClear ? cmd::AckError : cmd::AckOk);
        return;
    case cmd::PrepareBuffer:
        handleTableRequest(request);
        return;
    case cmd::ReadBuffer:
        handleChunkRequest(request);
        return;
    case cmd::AttLogRead:
    case cmd::UserTableRead:
        handleLegacyRead(request, request.command == cmd::UserTableRead);
        return;
    case cmd::UserWrite:
        reply(request, m_simulator->writeUser(request.data) ? cmd::AckOk : cmd::AckError);
        return;
    case cmd::DeleteUser: {
        const bool deleted =
            request.data.size() >= 2 && m_simulator->deleteUser(zk::readU16(request.data, 0));
        reply(request, deleted ? cmd::AckOk : cmd::AckError);
        return;
    }
    default:
        reply(request, cmd::AckUnknown);
        return;
    }
}

void SimulatorSession::handleTableRequest(const zk::Packet& request)
{
    const SimulatorConfig& config = m_simulator->config();
    const std::optional<zk::TableRequest> table = zk::decodeTableRequest(request.data);
    const bool isLog = table && table->innerCommand == cmd::AttLogRead;
    const bool isUsers = table && table->innerCommand == cmd::UserTableRead;
    if (config.legacyOnly || (!isLog && !isUsers)) {
        reply(request, cmd::AckError);
        return;
    }
    QByteArray bytes = isLog ? m_simulator->logTable() : m_simulator->userTable();
    if (config.malformation == Malformation::Size && !m_spoiled) {
        spoiled();
        reply(request, cmd::AckOk, zk::tableSizeReply(0xFFFFFFF0u));
        return;
    }
    if (config.malformation == Malformation::Table && !m_spoiled) {
        spoiled();
        qToLittleEndian(zk::readU32(bytes, 0) + 40, bytes.data());
    }
    const bool forceChunks =
        (config.malformation == Malformation::Chunk && !m_spoiled) || config.trickleMs > 0;
    if (quint32(bytes.size()) <= config.directLimit && !forceChunks) {
        // Whole table at once; the answer may be the spoiled one.
        if ((config.malformation == Malformation::Magic || config.malformation == Malformation::Length) &&
            !m_spoiled) {
            reply(request, cmd::Data, bytes, true);
            return;
        }
        sendTableData(request, 0, bytes, isLog);
        return;
    }
    m_buffer = bytes;
    m_bufferIsLog = isLog;
    reply(request, cmd::AckOk, zk::tableSizeReply(quint32(m_buffer.size())), true);
}

void SimulatorSession::handleChunkRequest(const zk::Packet& request)
{
    const std::optional<zk::ChunkRequest> chunk = zk::decodeChunkRequest(request.data);
    if (!chunk || chunk->length == 0 || qint64(chunk->offset) + chunk->length > m_buffer.size()) {
        reply(request, cmd::AckError);
        return;
    }
    reply(request, cmd::PrepareData, prepareData(chunk->length));
    QByteArrayView data = QByteArrayView(m_buffer).sliced(chunk->offset, chunk->length);
    if (m_simulator->config().malformation == Malformation::Chunk && !m_spoiled) {
        spoiled();
        data = data.first(data.size() / 2);
    }
    sendTableData(request, chunk->offset, data, m_bufferIsLog);
    reply(request, cmd::AckOk);
}

void SimulatorSession::handleLegacyRead(const zk::Packet& request, bool users)
{
    const QByteArray table = users ? m_simulator->userTable() : m_simulator->logTable();
    reply(request, cmd::PrepareData, prepareData(quint32(table.size())));
    for (qsizetype offset = 0; offset < table.size(); offset += kLegacyPacketSize) {
        const QByteArrayView piece =
            QByteArrayView(table).sliced(offset).first(std::min(kLegacyPacketSize, table.size() - offset));
        sendTableData(request, quint32(offset), piece, !users);
    }
    reply(request, cmd::AckOk);
}

void SimulatorSession::reply(const zk::Packet& request, quint16 command, QByteArrayView data, bool spoilable)
{
    QByteArray frame = zk::encodeTcpFrame(command, m_sessionId, request.replyId, data);
    if (spoilable)
        frame = spoilFrame(std::move(frame));
    queue(std::move(frame));
}

void SimulatorSession::spoiled()
{
    m_spoiled = true;
    m_simulator->markFault();
}

QByteArray SimulatorSession::spoilFrame(QByteArray frame)
{
    const Malformation malformation = m_simulator->config().malformation;
    if (m_spoiled || (malformation != Malformation::Magic && malformation != Malformation::Length))
        return frame;
    spoiled();
    if (malformation == Malformation::Magic)
        frame[1] = 'Q';
    else
        qToLittleEndian(quint32(4), frame.data() + 4);
    return frame;
}

std::optional<qint64> SimulatorSession::faultOffset() const
{
    const SimulatorConfig& config = m_simulator->config();
    const std::optional<qint64> records =
        config.dropAfterRecords ? config.dropAfterRecords : config.stallAfterRecords;
    if (!records)
        return std::nullopt;
    return 4 + *records * config.logRecordSize;
}

void SimulatorSession::sendTableData(const zk::Packet& request, quint32 offset, QByteArrayView data,
                                     bool isLog)
{
    if (m_simulator->config().trickleMs > 0) {
        m_simulator->markFault(); // a transfer that never ends normally
        queue(data.toByteArray(), After::Trickle, request.replyId);
        return;
    }
    QByteArray frame = zk::encodeTcpFrame(cmd::Data, m_sessionId, request.replyId, data);
    const std::optional<qint64> fault = isLog ? faultOffset() : std::nullopt;
    if (fault && *fault < qint64(offset) + data.size()) {
        const qint64 keep = std::max<qint64>(0, *fault - offset);
        frame.truncate(zk::kWrapperSize + zk::kHeaderSize + keep);
        const SimulatorConfig& config = m_simulator->config();
        if (!m_finished)
            m_simulator->markFault();
        queue(std::move(frame), !config.dropAfterRecords ? After::Stall
                                : config.resetOnDrop     ? After::Reset
                                                         : After::Close);
        return;
    }
    queue(std::move(frame));
}

void SimulatorSession::queue(QByteArray bytes, After after, quint16 replyId)
{
    if (m_finished)
        return;
    if (after == After::Close || after == After::Reset || after == After::Stall)
        m_finished = true;
    m_outgoing.append({std::move(bytes), after, replyId});
}

void SimulatorSession::flush()
{
    if (m_delay->isActive() || m_trickle->isActive() || m_outgoing.isEmpty())
        return; // the running timer sends the rest
    if (m_simulator->config().delayMs > 0)
        m_delay->start(m_simulator->config().delayMs);
    else
        sendNext();
}

void SimulatorSession::sendNext()
{
    const int delay = m_simulator->config().delayMs;
    // PREPARE_DATA, DATA and ACK_OK of one chunk leave in one write.
    QByteArray batch;
    while (!m_outgoing.isEmpty()) {
        if (m_outgoing.first().after == After::Trickle) {
            m_socket->write(batch);
            m_trickle->start(m_simulator->config().trickleMs);
            return;
        }
        const Outgoing next = m_outgoing.takeFirst();
        batch += next.bytes;
        if (next.after == After::Close || next.after == After::Reset) {
            m_outgoing.clear();
            m_socket->write(batch);
            if (next.after == After::Reset) {
                m_socket->flush();
                // No lingering: closing sends RST instead of FIN.
                const linger now{1, 0};
                ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
                m_socket->abort();
                deleteLater();
                return;
            }
            m_socket->disconnectFromHost();
            return;
        }
        if (next.after == After::Stall) {
            m_outgoing.clear();
            break;
        }
        if (delay > 0)
            break; // one packet per delay
    }
    if (!batch.isEmpty())
        m_socket->write(batch);
    if (delay > 0 && !m_outgoing.isEmpty())
        m_delay->start(delay);
}

void SimulatorSession::trickleNext()
{
    if (m_outgoing.isEmpty() || m_outgoing.first().after != After::Trickle)
        return;
    Outgoing& data = m_outgoing.first();
    const qsizetype size = std::min<qsizetype>(m_simulator->config().trickleBytes, data.bytes.size());
    m_socket->write(
        zk::encodeTcpFrame(cmd::Data, m_sessionId, data.replyId, QByteArrayView(data.bytes).first(size)));
    data.bytes.remove(0, size);
    if (size > 0 && data.bytes.isEmpty()) {
        m_outgoing.removeFirst();
        sendNext();
        return;
    }
    m_trickle->start(m_simulator->config().trickleMs); // empty packets go on for ever
}

} // namespace kova::zksim
