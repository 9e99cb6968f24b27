#pragma once

#include "data/connect/MotileThread.h"

#include <QDateTime>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

namespace kova {

// Login of the remote address service: a MySQL/MariaDB database whose table "ip" tells
// from which public address each customer site's database server answers.
struct RemoteServiceLogin
{
    QString host;
    int port = 3306;
    QString database;
    QString user;
    QString password;
};

// How this site is registered there (the store's LAN NAME1, USER1, PASSWORD1).
struct SiteLogin
{
    QString name;
    QString user;
    QString password;
};

// The columns of "ip" the connection dialog shows or uses.
struct RemoteSite
{
    QString name;
    QString logiciel;
    QDateTime tempEntree;
    QString ip;
};

// The query IP, read-only, on a connection opened and removed within the call, so that
// any thread may run it. nullopt when the service cannot be reached or has no row with a
// non-empty ip for this site; `error` then holds the driver's text (never a password).
// User and password compare exactly (binary), the site name as the table's collation does.
std::optional<RemoteSite> lookUpRemoteSite(const RemoteServiceLogin& service, const SiteLogin& site,
                                           QString* error = nullptr);

// The last site found by the internet probe, handed from its thread to the interface.
class RemoteSiteSlot
{
public:
    void set(const std::optional<RemoteSite>& site);
    std::optional<RemoteSite> get() const;

private:
    mutable QMutex m_mutex;
    std::optional<RemoteSite> m_site;
};

// The host look-up of the internet probe: looks the site up, leaves the row in `slot`
// and returns its ip (empty when none). Owns copies of everything it needs.
HostLookupFunc remoteHostLookup(const RemoteServiceLogin& service, const SiteLogin& site,
                                std::shared_ptr<RemoteSiteSlot> slot);

} // namespace kova
