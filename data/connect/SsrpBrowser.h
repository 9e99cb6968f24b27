#pragma once

#include "data/connect/ServerBrowser.h"

#include <QByteArray>
#include <QHostAddress>

#include <functional>

namespace kova {

using namespace Qt::StringLiterals;

// One instance announced by a SQL Server Browser service.
struct SsrpInstance
{
    QString serverName;
    QString instanceName;
    QString version;
    QString tcpPort;
};

// Finds SQL Server machines by asking the SQL Server Browser services (UDP 1434, SQL
// Server Resolution Protocol): a broadcast CLNT_BCAST_EX (0x02) to the whole network, or
// CLNT_UCAST_EX (0x03) to one address, then every SVR_RESP (0x05) that comes back within
// the wait. One row per answering machine, with the address it answered from.
class SsrpBrowser : public ServerBrowser
{
public:
    struct Options
    {
        QHostAddress address = QHostAddress(QHostAddress::Broadcast);
        quint16 port = 1434;
        int waitMs = 1500;
    };

    SsrpBrowser();
    explicit SsrpBrowser(const Options& options);

    // The hardware address of an IPv4 address as "AA:BB:CC:DD:EE:FF"; empty when unknown.
    // By default read from the system's address-resolution table.
    std::function<QString(const QString& ip)> hardwareAddress;
    // The workgroup or domain of this workstation.
    QString domain;

    QList<NetworkServer> sqlServers() override;

    // The request for an address: 0x02 for the broadcast address, else 0x03.
    static QByteArray requestFor(const QHostAddress& address);
    // The instances of one SVR_RESP datagram; empty when it is not one.
    static QList<SsrpInstance> parseResponse(const QByteArray& datagram);
    // The system's address-resolution table (Linux: /proc/net/arp).
    static QString arpTableAddress(const QString& ip, const QString& table = u"/proc/net/arp"_s);

private:
    Options m_options;
};

} // namespace kova
