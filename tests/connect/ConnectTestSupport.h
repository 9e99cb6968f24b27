#pragma once

#include "data/ConnectionStore.h"
#include "data/TData1.h"
#include "data/connect/RemoteAddressService.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace kova {

using namespace Qt::StringLiterals;
class TF_Connecter;
} // namespace kova

namespace kova::test {

// A TCP listener on one loopback address that accepts and drops every connection,
// counting them.
class Listener
{
public:
    // Listens on address:port (port 0: any free one). isListening() tells whether it worked.
    Listener(const QString& address, quint16 port = 0);
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }
    void close() { m_server.close(); }

private:
    QTcpServer m_server;
    int m_connections = 0;
};

// A port free on each of the given loopback addresses, with a listener on each of the
// addresses asked to listen; empty list when no common port was found.
std::vector<std::unique_ptr<Listener>> listenersOnCommonPort(const QStringList& addresses);

// The remote address service of the test machine: the program's read-only login from
// the settings and a writer account for the tests, whose login the test command leaves
// in a file only its owner reads ($KOVA_REMOTE_WRITER_FILE).
class RemoteTable
{
public:
    RemoteTable();
    ~RemoteTable();
    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    RemoteServiceLogin readerLogin() const { return m_reader; }

    // Adds a row of "ip"; the name is made unique for this test run (see siteName()).
    bool addSite(const QString& name, const QString& user, const QString& password, const QVariant& ip,
                 const QString& logiciel = u"KOVA ZEVIZEDEZ"_s,
                 const QDateTime& tempEntree = QDateTime(QDate(2026, 3, 14), QTime(8, 30), Qt::UTC));
    // The stored name of a site added by this object.
    QString siteName(const QString& name) const { return m_prefix + name; }
    void removeSites();
    QSqlDatabase writer() const;

private:
    QString m_connectionName;
    QString m_prefix;
    RemoteServiceLogin m_reader;
    bool m_valid = false;
    QString m_error;
};

// A data module on a fresh Firebird database and a local store that knows it.
struct ConnecterFixture
{
    ConnecterFixture();
    ~ConnecterFixture();
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // The program file whose name and version the dialog shows.
    QString programFile() const;

    TestDatabase database;
    QTemporaryDir storeDir;
    RecordingPlatform platform;
    ScriptedPrompt prompt;
    std::unique_ptr<TData1> data;
    ConnectionStore store;

private:
    QString m_error;
};

// Clicks the row of the kind grid that shows `kind`; false when there is none.
bool chooseKind(TF_Connecter& dialog, const QString& kind);

// Waits (bounded) for every probe of the process to have freed itself.
bool waitForProbesToEnd(int timeoutMs = 10000);

} // namespace kova::test
