#pragma once

#include <QList>
#include <QString>

namespace kova {

// A machine of the network that announces a database server.
struct NetworkServer
{
    QString serveur;    // the kind, "MSSQL"
    QString ordinateur; // machine name
    QString ip;         // IPv4 address from name resolution
    QString mac;        // "AA:BB:CC:DD:EE:FF", empty when the machine did not answer
    QString domain;     // workgroup or domain of this workstation
};

// Enumerates the SQL Server machines of the local network.
class ServerBrowser
{
public:
    virtual ~ServerBrowser() = default;
    // Empty when the enumeration fails.
    virtual QList<NetworkServer> sqlServers() = 0;
};

// Windows finds them through its network browser; Linux has no such service, so the
// list is always empty here.
class NoServerBrowser : public ServerBrowser
{
public:
    QList<NetworkServer> sqlServers() override { return {}; }
};

} // namespace kova
