#include "data/DbWatchdog.h"

#include "data/FirebirdHandle.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlDriver>
#include <QTcpSocket>
#include <QVariant>

#include <ibase.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

thread_local DbWatchdog* currentWatchdog = nullptr;

std::mutex lostMutex;
QSet<QString>& lostServers()
{
    static QSet<QString> lost;
    return lost;
}

void addItem(QByteArray& dpb, char item, const QByteArray& value)
{
    dpb.append(item);
    dpb.append(char(qMin<qsizetype>(value.size(), 255)));
    dpb.append(value.left(255));
}

// The attach's connect time-out does not bound the TCP connection itself: towards a host
// whose packets are dropped, connect() waits through the kernel's SYN retries (over two
// minutes here), so the connection is tried first within the time given. Only silence
// counts: a refusal is an answer, which the attach then reports.
bool hostAnswers(const DbWatchdog::Target& t, int milliseconds)
{
    QTcpSocket socket;
    socket.connectToHost(t.host, t.port);
    return socket.waitForConnected(milliseconds) || socket.error() != QAbstractSocket::SocketTimeoutError;
}

// Attaches once with a connect time-out; false only when the connection or the attach
// timed out (any other failure means the server answered).
bool attachAnswers(const DbWatchdog::Target& t, int seconds)
{
    QElapsedTimer connecting;
    connecting.start();
    if (!hostAnswers(t, seconds * 1000))
        return false;
    seconds = qMax(1, seconds - int(connecting.elapsed() / 1000));
    QByteArray dpb(1, char(isc_dpb_version1));
    addItem(dpb, char(isc_dpb_user_name), t.user);
    addItem(dpb, char(isc_dpb_password), t.password);
    const qint32 timeout = seconds;
    addItem(dpb, char(isc_dpb_connect_timeout), QByteArray(reinterpret_cast<const char*>(&timeout), 4));
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    QElapsedTimer clock;
    clock.start();
    if (isc_attach_database(status, short(t.path.size()), t.path.constData(), &handle, short(dpb.size()),
                            dpb.constData()) == 0) {
        isc_detach_database(status, &handle);
        return true;
    }
    return clock.elapsed() < qint64(seconds) * 1000 - 500;
}

DbWatchdog::Target targetOf(const QSqlDatabase& db)
{
    const quint16 port = quint16(db.port() > 0 ? db.port() : 3050);
    return {db.hostName(), port,
            (db.hostName() + u'/' + QString::number(port) + u':' + db.databaseName()).toUtf8(),
            db.userName().toUtf8(), db.password().toUtf8()};
}

} // namespace

DbWatchdog::DbWatchdog(const QSqlDatabase& db, int seconds)
    : m_server(serverLabel(db)), m_seconds(seconds > 0 ? seconds : DefaultSeconds),
      m_previous(currentWatchdog)
{
    currentWatchdog = this;
    const auto handle = firebirdAttachment(db);
    if (!handle || db.hostName().isEmpty()) // embedded: no server to lose
        return;
    m_handle = *handle;
    m_target = targetOf(db);
    m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_seconds);
    m_thread = std::thread([this] { watch(); });
}

DbWatchdog::~DbWatchdog()
{
    currentWatchdog = m_previous;
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void DbWatchdog::feed()
{
    std::lock_guard lock(m_mutex);
    m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_seconds);
}

bool DbWatchdog::fired() const
{
    std::lock_guard lock(m_mutex);
    return m_fired;
}

QString DbWatchdog::message() const
{
    return u"Le serveur de base de données %1 ne répond plus depuis %2 s : travail annulé, rien n'a "
           "été enregistré."_s.arg(m_server)
               .arg(m_seconds);
}

void DbWatchdog::feedCurrent()
{
    if (currentWatchdog)
        currentWatchdog->feed();
}

void DbWatchdog::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_wake.wait_until(lock, m_deadline, [this] { return m_stop; }))
            return;
        if (std::chrono::steady_clock::now() < m_deadline)
            continue; // fed meanwhile
        // A long statement is silent too: a server that still answers a new attach is busy,
        // not lost, and the work goes on.
        lock.unlock();
        const bool answers = attachAnswers(m_target, qMin(m_seconds, ProbeSeconds));
        lock.lock();
        if (m_stop)
            return;
        if (answers) {
            m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_seconds);
            continue;
        }
        m_fired = true;
        lock.unlock();
        {
            std::lock_guard lost(lostMutex);
            lostServers().insert(m_server);
        }
        ISC_STATUS_ARRAY status;
        isc_db_handle handle = m_handle;
        // The blocked call of the work's thread returns "Error reading data from the connection".
        fb_cancel_operation(status, &handle, fb_cancel_abort);
        return;
    }
}

void DbWatchdog::abortIfServerLost(const QSqlDatabase& db)
{
    {
        std::lock_guard lost(lostMutex);
        if (!lostServers().contains(serverLabel(db)))
            return;
    }
    if (const auto handle = firebirdAttachment(db)) {
        ISC_STATUS_ARRAY status;
        isc_db_handle h = *handle;
        fb_cancel_operation(status, &h, fb_cancel_abort);
    }
}

QString DbWatchdog::serverLabel(const QSqlDatabase& db)
{
    const QString host = db.hostName().isEmpty() ? u"localhost"_s : db.hostName();
    return host + u':' + QString::number(db.port() > 0 ? db.port() : 3050);
}

bool DbWatchdog::serverAnswers(const QSqlDatabase& db, int seconds, QString* error)
{
    if (db.driverName() != u"QIBASE" || db.hostName().isEmpty())
        return true;
    if (seconds <= 0)
        seconds = DefaultSeconds;
    // Only the time-out is this check's to report.
    if (attachAnswers(targetOf(db), seconds))
        return true;
    if (error)
        *error = u"Le serveur de base de données %1 ne répond pas depuis %2 s : connexion impossible."_s
                     .arg(serverLabel(db))
                     .arg(seconds);
    return false;
}

} // namespace kova
