#pragma once

// Runs a simulator in its own thread, so that a blocking client can talk to it from
// the calling thread (tests and benchmarks).

#include "tools/zk-simulator/ZkSimulator.h"

#include <QThread>

#include <type_traits>

namespace kova::zksim {

class ZkSimulatorThread
{
public:
    ZkSimulatorThread() = default;
    ~ZkSimulatorThread() { stop(); }
    ZkSimulatorThread(const ZkSimulatorThread&) = delete;
    ZkSimulatorThread& operator=(const ZkSimulatorThread&) = delete;

    // Starts the thread and listens; port 0 picks a free port.
    bool start(const SimulatorConfig& config, QList<zk::UserRecord> users, QList<LogEntry> log,
               const QHostAddress& address, quint16 port = 0, QString* error = nullptr);
    void stop();
    quint16 port() const { return m_port; }

    // Runs `f(simulator)` in the simulator's thread and returns its result.
    template <typename F> auto call(F&& f) -> std::invoke_result_t<F, ZkSimulator&>
    {
        using Result = std::invoke_result_t<F, ZkSimulator&>;
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(
                m_simulator, [&] { f(*m_simulator); }, Qt::BlockingQueuedConnection);
        } else {
            Result result{};
            QMetaObject::invokeMethod(
                m_simulator, [&] { result = f(*m_simulator); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }

private:
    QThread m_thread;
    ZkSimulator* m_simulator = nullptr;
    quint16 m_port = 0;
};

} // namespace kova::zksim
