#include "data/connect/MotileThread.h"

#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace kova {

namespace {
std::atomic<int> liveProbes{0};
}

TMotileThread::TMotileThread(const QString& host, quint16 port, StatusFunc status, HostLookupFunc lookup)
    : m_host(host), m_lookup(std::move(lookup)), m_port(port), m_status(std::move(status))
{
    ++liveProbes;
    setObjectName(u"TMotileThread"_s);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TMotileThread* TMotileThread::launch(const QString& host, quint16 port, StatusFunc status,
                                     HostLookupFunc lookup)
{
    auto* thread = new TMotileThread(host, port, std::move(status), std::move(lookup));
    thread->start();
    return thread;
}

TMotileThread::~TMotileThread()
{
    --liveProbes;
}

int TMotileThread::instances()
{
    return liveProbes.load();
}

void TMotileThread::stop()
{
    m_status = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        m_lookup = nullptr;
    }
    m_stop = true;
}

QString TMotileThread::host() const
{
    QMutexLocker lock(&m_mutex);
    return m_host;
}

void TMotileThread::run()
{
    QTcpSocket mTCPClient;
    while (!m_stop.load()) {
        QString target;
        HostLookupFunc lookup;
        {
            QMutexLocker lock(&m_mutex);
            target = m_host;
            lookup = m_lookup;
        }
        if (target.isEmpty() && lookup) {
            try {
                target = lookup();
            } catch (...) {
                target.clear();
            }
            QMutexLocker lock(&m_mutex);
            m_host = target;
        }
        const bool reachable = probe(mTCPClient, target);
        if (m_stop.load())
            break;
        if (reachable && m_state.load() == 0) {
            m_state = 1;
            report(true);
        } else if (!reachable && m_state.load() == 1) {
            m_state = 0;
            report(false);
        }
        ++m_rounds;
        pause();
    }
    mTCPClient.abort();
}

bool TMotileThread::probe(QTcpSocket& client, const QString& target)
{
    // The connection of the last round stays open until now: drop it and dial again.
    client.abort();
    if (target.isEmpty() || m_port == 0)
        return false;
    client.connectToHost(target, m_port);
    return client.waitForConnected(ConnectTimeoutMs);
}

void TMotileThread::report(bool reachable)
{
    // Runs on the interface thread while this one waits. The callback may have been
    // dropped in the meantime (stop() runs there too), so it is read there.
    QMetaObject::invokeMethod(
        this,
        [this, reachable] {
            if (!m_status)
                return;
            try {
                m_status(reachable);
            } catch (...) {
            }
        },
        Qt::BlockingQueuedConnection);
}

void TMotileThread::pause()
{
    // Sliced, so that a stopped probe ends soon after the request.
    constexpr int Slice = 50;
    for (int waited = 0; waited < PauseMs && !m_stop.load(); waited += Slice)
        QThread::msleep(Slice);
}

} // namespace kova
