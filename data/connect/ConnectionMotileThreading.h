#pragma once

#include "data/connect/MotileThread.h"

#include <QPointer>

namespace kova {

// The scanner: three probes that watch whether this machine, the server of the local
// network and the internet server answer on the database port. Create and destroy it on
// the interface thread; the status callbacks run there. Destroying it only tells the
// probes to stop: it never waits for them.
class TConnectionMotileThreading
{
public:
    enum class Place
    {
        PC,
        Lan,
        Net
    };
    static constexpr char16_t PcHost[] = u"127.0.0.1";

    TConnectionMotileThreading(const QString& lanHost, HostLookupFunc updateNetHost, StatusFunc execNet,
                               StatusFunc execLan, StatusFunc execPc, quint16 port, const QString& netHost);
    ~TConnectionMotileThreading();
    TConnectionMotileThreading(const TConnectionMotileThreading&) = delete;
    TConnectionMotileThreading& operator=(const TConnectionMotileThreading&) = delete;

    // Stops the LAN probe and, when the port is not 0 and the host not empty, starts a
    // new one on that host. The other probes go on untouched.
    void UpdateLan(const QString& host, quint16 port);

    // The running probe of a place; null when it has none.
    TMotileThread* thread(Place place) const;

private:
    static void stopThread(QPointer<TMotileThread>& thread);

    StatusFunc m_execLan;
    QPointer<TMotileThread> m_pc;
    QPointer<TMotileThread> m_lan;
    QPointer<TMotileThread> m_net;
};

} // namespace kova
