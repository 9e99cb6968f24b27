#include "data/connect/ConnectionMotileThreading.h"

namespace kova {

TConnectionMotileThreading::TConnectionMotileThreading(const QString& lanHost, HostLookupFunc updateNetHost,
                                                       StatusFunc execNet, StatusFunc execLan,
                                                       StatusFunc execPc, quint16 port,
                                                       const QString& netHost)
    : m_execLan(execLan)
{
    m_pc = TMotileThread::launch(QString::fromUtf16(PcHost), port, std::move(execPc));
    m_lan = TMotileThread::launch(lanHost, port, std::move(execLan));
    m_net = TMotileThread::launch(netHost, port, std::move(execNet), std::move(updateNetHost));
}

TConnectionMotileThreading::~TConnectionMotileThreading()
{
    stopThread(m_pc);
    stopThread(m_lan);
    stopThread(m_net);
}

void TConnectionMotileThreading::stopThread(QPointer<TMotileThread>& thread)
{
    if (thread)
        thread->stop();
    thread.clear();
}

void TConnectionMotileThreading::UpdateLan(const QString& host, quint16 port)
{
    stopThread(m_lan);
    if (port != 0 && !host.isEmpty())
        m_lan = TMotileThread::launch(host, port, m_execLan);
}

TMotileThread* TConnectionMotileThreading::thread(Place place) const
{
    switch (place) {
    case Place::PC:
        return m_pc;
    case Place::Lan:
        return m_lan;
    case Place::Net:
        return m_net;
    }
    return nullptr;
}

} // namespace kova
