#include "data/connect/RemoteAddressService.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// Credentials compare as bytes; MySQL's default collation would ignore case.
constexpr char16_t IpQuery[] = u"SELECT * FROM ip WHERE ip <> '' AND name = ? AND BINARY user1 = ?"
                               u" AND BINARY password = ?";

// The MySQL client library initialises itself on the first connection of the process,
// which is not safe from two threads at once; look-ups are rare, so they take turns.
QMutex lookupMutex;
std::atomic<int> connectionCounter{0};

} // namespace

std::optional<RemoteSite> lookUpRemoteSite(const RemoteServiceLogin& service, const SiteLogin& site,
                                           QString* error)
{
    QMutexLocker lock(&lookupMutex);
    const QString name = u"kova_remote_%1"_s.arg(connectionCounter.fetch_add(1));
    std::optional<RemoteSite> found;
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QMYSQL"_s, name);
        db.setHostName(service.host);
        db.setPort(service.port);
        db.setDatabaseName(service.database);
        db.setUserName(service.user);
        db.setPassword(service.password);
        db.setConnectOptions(
            u"MYSQL_OPT_CONNECT_TIMEOUT=3;MYSQL_OPT_READ_TIMEOUT=5;MYSQL_OPT_WRITE_TIMEOUT=5"_s);
        if (!db.open()) {
            why = db.lastError().text();
        } else {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.prepare(QString::fromUtf16(IpQuery))) {
                why = query.lastError().text();
            } else {
                query.addBindValue(site.name);
                query.addBindValue(site.user);
                query.addBindValue(site.password);
                if (!query.exec())
                    why = query.lastError().text();
                else if (query.next())
                    found =
                        RemoteSite{query.value(u"name"_s).toString(), query.value(u"Logiciel"_s).toString(),
                                   query.value(u"temp_entree"_s).toDateTime(),
                                   query.value(u"ip"_s).toString().trimmed()};
            }
            query.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (error)
        *error = why;
    return found;
}

void RemoteSiteSlot::set(const std::optional<RemoteSite>& site)
{
    QMutexLocker lock(&m_mutex);
    m_site = site;
}

std::optional<RemoteSite> RemoteSiteSlot::get() const
{
    QMutexLocker lock(&m_mutex);
    return m_site;
}

HostLookupFunc remoteHostLookup(const RemoteServiceLogin& service, const SiteLogin& site,
                                std::shared_ptr<RemoteSiteSlot> slot)
{
    return [service, site, slot]() -> QString {
        const std::optional<RemoteSite> found = lookUpRemoteSite(service, site);
        slot->set(found);
        return found ? found->ip : QString();
    };
}

} // namespace kova
