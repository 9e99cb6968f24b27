#pragma once

#include <QMutex>
#include <QThread>

#include <atomic>
#include <functional>

class QTcpSocket;

namespace kova {

// Receives a place's new state (true: its port answers). Runs on the thread that
// created the probe, which the probe waits for.
using StatusFunc = std::function<void(bool reachable)>;
// Finds the host to probe while it is unknown; runs on the probe's own thread, so it
// must own everything it touches.
using HostLookupFunc = std::function<QString()>;

// One probe thread: every round it opens a TCP connection to host:port (1000 ms
// time-out), reports a change of state through the status callback, and pauses 500 ms.
// Created and stopped on the interface thread; it deletes itself when its loop ends,
// so nobody ever waits for it.
class TMotileThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int ConnectTimeoutMs = 1000;
    static constexpr int PauseMs = 500;

    // Creates and starts a probe; the returned object deletes itself once stopped.
    static TMotileThread* launch(const QString& host, quint16 port, StatusFunc status,
                                 HostLookupFunc lookup = {});
    ~TMotileThread() override;

    // Drops the callbacks and asks the loop to end after its current round. Returns at once.
    void stop();

    QString host() const;
    int mConnection_Status() const { return m_state.load(); }
    int rounds() const { return m_rounds.load(); }

    // Probe objects alive in the process (for tests and clean shutdowns).
    static int instances();

protected:
    void run() override;

private:
    TMotileThread(const QString& host, quint16 port, StatusFunc status, HostLookupFunc lookup);
    bool probe(QTcpSocket& client, const QString& host);
    void report(bool reachable);
    void pause();

    mutable QMutex m_mutex; // guards m_host and m_lookup
    QString m_host;
    HostLookupFunc m_lookup;
    const quint16 m_port;
    StatusFunc m_status; // interface thread only
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_state{0};
    std::atomic<int> m_rounds{0};
};

} // namespace kova
