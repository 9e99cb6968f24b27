#include "tools/zk-simulator/ZkSimulatorThread.h"

namespace kova::zksim {

bool ZkSimulatorThread::start(const SimulatorConfig& config, QList<zk::UserRecord> users, QList<LogEntry> log,
                              const QHostAddress& address, quint16 port, QString* error)
{
    stop();
    m_simulator = new ZkSimulator(config);
    m_simulator->setUsers(std::move(users));
    m_simulator->setLog(std::move(log));
    m_simulator->moveToThread(&m_thread);
    m_thread.start();
    QString message;
    const bool listening =
        call([&](ZkSimulator& simulator) { return simulator.listen(address, port, &message); });
    if (!listening) {
        if (error)
            *error = message;
        stop();
        return false;
    }
    m_port = call([](ZkSimulator& simulator) { return simulator.port(); });
    return true;
}

void ZkSimulatorThread::stop()
{
    if (m_simulator) {
        ZkSimulator* simulator = m_simulator;
        QMetaObject::invokeMethod(
            simulator, [simulator] { delete simulator; }, Qt::BlockingQueuedConnection);
        m_simulator = nullptr;
    }
    m_thread.quit();
    m_thread.wait();
    m_port = 0;
}

} // namespace kova::zksim
