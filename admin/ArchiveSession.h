#pragma once

#include "admin/ArchiveList.h"
#include "admin/DatabaseBackup.h"
#include "data/Sql.h"

#include <QString>

#include <functional>
#include <optional>

namespace kova {

class SqlServerExecutor;
class TData1;

// Opening an archive for consultation: the chosen archive is restored as a copy that
// belongs to the current user (the next opening by the same user replaces it), the
// shared connection moves to that copy, and the working database is never written. The
// way back reopens the working database with the same user.
class ArchiveSession
{
public:
    explicit ArchiveSession(TData1& data);

    // The archive list: the chosen `Name`, nullopt on "Annuler". Set by the program.
    std::function<std::optional<QString>(const QString& folder, const QString& pattern)> chooseArchive;
    // The executor of the SQL Server restore (not owned).
    SqlServerExecutor* sqlServer = nullptr;
    // Opens the shared connection on a SQL Server database; tests replace it, since no
    // SQL Server runs here.
    std::function<bool(const QString& server, const QString& base, DbError* error)> connectSqlServer;

    // "Restauration": the list, the restore and the switch, with the user's messages.
    // ok when an archive is open.
    BackupOutcome Restore_base_FB_Archive();
    BackupOutcome Restore_base_MSSQL();

    // The same without list and messages.
    BackupOutcome openFirebirdArchive(const QString& folder, const QString& name);
    BackupOutcome openSqlServerArchive(const QString& folder, const QString& name);
    // Back to the working database; ok and nothing done when no archive is open.
    BackupOutcome returnToWorkingDatabase();

    // The entries of an archive folder that the list shows: through the server's share
    // when the database is on another machine. False with a French reason.
    bool listArchives(const QString& folder, const QString& pattern, QList<ArchiveEntry>* entries,
                      QString* error) const;

    bool isOpen() const { return m_working.has_value(); }
    // " Archive ---> " and the archive's path without its extension.
    QString bannerText() const { return m_banner; }

    // The folders listed: the Firebird backups' own folder, and for SQL Server the
    // company's archive directory + database name, through the server's share when the
    // server is another machine.
    QString firebirdArchiveFolder() const;
    QString sqlServerArchiveFolder() const;
    // The copy's file: the working file without ".FDB", "_", the user, ".FDB".
    static QString firebirdCopyFile(const QString& database, const QString& user);
    // The copy's database: the working database, "_Restor_", the user.
    static QString sqlServerCopyBase(const QString& base, const QString& user);

private:
    struct Working
    {
        Dialect dialect = Dialect::Firebird;
        QString server;
        QString database;
        QString user;
    };

    QString currentUser() const;
    // The working database to come back to and the user's Firebird copy beside it, or why
    // the copy cannot be made.
    BackupOutcome firebirdCopyTarget(Working* working, QString* copy) const;
    // A Firebird archive of the server's share restored by the server as the user's copy.
    BackupOutcome openServerArchive(const QString& folder, const QString& name);
    BackupOutcome switchTo(const Working& working, Dialect dialect, const QString& copy,
                           const QString& banner);
    bool reconnect(Dialect dialect, const QString& server, const QString& base, DbError* error);
    void show(const BackupOutcome& outcome) const;

    TData1& m_data;
    std::optional<Working> m_working;
    QString m_banner;
};

} // namespace kova
