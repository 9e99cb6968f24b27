#pragma once

// One client connection to the simulator: reads requests, answers them in order, and
// applies the faults the simulator is configured with.

#include "devices/ZkCodec.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class QTcpSocket;
class QTimer;

namespace kova::zksim {

class ZkSimulator;

class SimulatorSession : public QObject
{
    Q_OBJECT

public:
    // Takes ownership of the socket; the session is a child of the simulator and
    // deletes itself when the client disconnects.
    SimulatorSession(QTcpSocket* socket, ZkSimulator* simulator);
    ~SimulatorSession() override;

private:
    enum class After
    {
        Nothing,
        Close,
        Reset, // closed with a TCP reset
        Stall,
        Trickle // `bytes` is table data, sent a few bytes at a time
    };
    struct Outgoing
    {
        QByteArray bytes;
        After after = After::Nothing;
        quint16 replyId = 0; // Trickle: the request the data answers
    };

    void readRequests();
    void handle(const zk::Packet& request);
    void handleTableRequest(const zk::Packet& request);
    void handleChunkRequest(const zk::Packet& request);
    void handleLegacyRead(const zk::Packet& request, bool users);
    void reply(const zk::Packet& request, quint16 command, QByteArrayView data = {}, bool spoilable = false);
    // Sends table bytes [offset, offset + data.size()) in one DATA packet, cut short
    // when a drop or stall point of the log lies inside it.
    void sendTableData(const zk::Packet& request, quint32 offset, QByteArrayView data, bool isLog);
    void queue(QByteArray bytes, After after = After::Nothing, quint16 replyId = 0);
    // Sends what the last request queued, in one write unless a delay or a trickle spreads it.
    void flush();
    void sendNext();
    void trickleNext();
    QByteArray spoilFrame(QByteArray frame);
    void spoiled(); // the configured malformation was sent
    std::optional<qint64> faultOffset() const;

    QTcpSocket* m_socket;
    ZkSimulator* m_simulator;
    QTimer* m_delay;
    QTimer* m_trickle;
    zk::FrameReader m_reader;
    QList<Outgoing> m_outgoing;
    int m_connection = 0; // the simulator's count of accepted connections
    quint16 m_sessionId = 0;
    bool m_connected = false;  // CONNECT answered
    bool m_authorized = false; // key accepted, or none required
    bool m_finished = false;   // a drop or stall point was reached: nothing more is answered
    bool m_spoiled = false;    // the configured malformation was sent
    QByteArray m_buffer;       // table prepared for chunked reads
    bool m_bufferIsLog = false;
};

} // namespace kova::zksim
