#pragma once

#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kova {

// Bounds how long work waits on a database server that stopped answering (a frozen or
// lost server keeps the client blocked in its read for ever: its TCP stack may still
// acknowledge). Created on the work's thread around a batch of statements; each
// statement that returns and each progress step of that thread feed it. When `seconds`
// pass without a feed and the server does not answer a fresh attach either (a long
// statement is busy, not lost), it aborts the connection from its own thread (Firebird:
// fb_cancel_operation with fb_cancel_abort closes the client side), so the blocked call
// returns an error; the uncommitted transaction dies with the connection, and the
// server rolls it back (and frees the work lock) when it sees the connection gone.
// SQL Server connections are bounded by their ODBC time-outs instead.
class DbWatchdog
{
public:
    static constexpr int DefaultSeconds = 60;
    // How long a silent server is given to answer a fresh attach before it counts as lost.
    static constexpr int ProbeSeconds = 10;

    // Where a probe attaches: "host/port:path" and the login.
    struct Target
    {
        QString host;
        quint16 port = 3050;
        QByteArray path;
        QByteArray user;
        QByteArray password;
    };

    DbWatchdog(const QSqlDatabase& db, int seconds);
    ~DbWatchdog();
    DbWatchdog(const DbWatchdog&) = delete;
    DbWatchdog& operator=(const DbWatchdog&) = delete;

    // The server answered, or the work moved on: the deadline starts again.
    void feed();
    bool fired() const;
    // "Le serveur de base de données H:P ne répond plus depuis N s : travail annulé, ..."
    QString message() const;

    // Feeds the watchdog of the calling thread's work, if any.
    static void feedCurrent();

    // Closing a connection waits for the server's answer: when a watchdog of this
    // process found its server gone, the connection is aborted first, so that closing
    // it returns at once.
    static void abortIfServerLost(const QSqlDatabase& db);

    // "host:port" of a connection's server, as the messages name it.
    static QString serverLabel(const QSqlDatabase& db);
    // Before a Firebird connection opens: attaches once with a connect time-out of
    // `seconds`, so that a server that accepts the TCP connection but never answers the
    // attach is named instead of waited for. False (with `error`) only for such a
    // server; any other failure is left to the real opening, which reports it.
    static bool serverAnswers(const QSqlDatabase& db, int seconds, QString* error);

private:
    void watch();

    QString m_server;
    int m_seconds;
    unsigned int m_handle = 0; // the Firebird attachment; 0: nothing to abort
    Target m_target;
    DbWatchdog* m_previous = nullptr;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_stop = false;
    bool m_fired = false;
    std::thread m_thread;
};

} // namespace kova
