#pragma once

#include "admin/Tools.h"
#include "data/JobProgress.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kova {

using namespace Qt::StringLiterals;

class TData1;

// How a backup or restore ended. `message` is empty when the action stopped without
// anything to say (cancelled, connection closed).
struct BackupOutcome
{
    bool ok = false;
    QString message; // on success, what the user reads when it is not doneText(file)
    QString file;    // the archive written or the database restored
};

// Backups and restores of the working database on both database kinds.
class DatabaseBackup
{
public:
    explicit DatabaseBackup(TData1& data);

    // The leftovers of interrupted jobs that the last backup removed first (their paths).
    QStringList removedLeftovers;

    // The clock of the time stamps.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // With the user: ask the name, show failures.
    BackupOutcome Sauvgarger_Base_FB();
    BackupOutcome Sauvgarger_Base_FB_Force();
    BackupOutcome Sauvgarger_Base_MSSQL(const QString& folder);

    // Without questions or messages (the callers above and the command line).
    BackupOutcome backupFirebird(const QString& name);
    BackupOutcome ARCHIVER_sql_server(const QString& fileName);
    BackupOutcome Restore_base_VIDE();
    // Unpacks a Firebird archive and restores it into a database file of the server
    // `server`. The target is replaced only when the restore succeeded; the shared
    // connection is closed meanwhile and reopened on failure.
    BackupOutcome restoreFirebirdArchive(const QString& zipFile, const QString& targetFile);
    // The SQL Server restore procedure for the server's version text.
    static QString restoreProcedureFor(const QString& versionText);

    // The folder that Firebird archives go to, as this machine reaches it.
    QString firebirdArchiveFolder() const;

    // What the user reads when a backup wrote `file`: its name, folder and size.
    static QString doneText(const QString& file);
    // The archive `folder` + `name` + `stamp` + `extension` when no file has that name, else
    // the first of "name (2)", "name (3)"… that is free: an archive is never replaced.
    static QString freeArchiveName(const QString& folder, const QString& name, const QString& stamp,
                                   const QString& extension = u".zip"_s);
    // A file size as French readers write it ("850 octets", "12,4 Ko", "1,2 Mo").
    static QString sizeText(qint64 bytes);

    // Runs gbak and the zip work as a job of the data module's host (a progress window in the
    // program, inline on the command line); not cancellable, since a tool half done is worse.
    static bool runTools(TData1& data, const QString& title, const std::function<void(JobProgress&)>& work,
                         QString* error);

private:
    // The name question; a refused name is explained and asked again. nullopt on "Annuler".
    std::optional<QString> askName() const;
    BackupOutcome backupInto(const QString& folder, const QString& name);
    // Unpacks `entry` of `zipFile` and restores it with gbak into `targetFile` on `server`.
    BackupOutcome restoreArchive(const QString& what, const QString& zipFile, const QString& entry,
                                 const QString& server, const QString& targetFile);
    QString asSeenFromHere(const QString& localPath) const;
    QString connectionDatabase() const;
    void show(const BackupOutcome& outcome) const;

    TData1& m_data;
    Tools m_tools;
};

} // namespace kova
