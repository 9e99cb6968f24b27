#pragma once

#include "admin/ArchiveList.h"
#include "admin/DatabaseBackup.h"
#include "platform/ServerShare.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace kova {

class TData1;

// The archives of a database on another machine, from a workstation. The backup tool runs
// through the server's service manager, so the server itself writes and reads the backup
// stream in the "ARCHIVE" folder of its program folder (the folder of the database file);
// the workstation packs and unpacks the zip with the archive password and moves it through
// the server's share. The service manager needs the administrator: his password is asked
// for each action, passed to the tool on its standard input and kept nowhere.
class ServerArchives
{
public:
    explicit ServerArchives(TData1& data);
    ~ServerArchives();

    // True when the connection's database is on another machine.
    static bool appliesTo(const TData1& data);

    // "//server/KOVA/ARCHIVE/": the folder the user reads.
    QString folderText() const;
    // The archives of the server's folder, sorted as the list shows them.
    bool list(const QString& pattern, QList<ArchiveEntry>* entries, QString* error);
    // A backup named `name` written as the zip `name` + stamp in the server's "ARCHIVE",
    // never replacing one; nothing is left on either machine when it fails.
    BackupOutcome backup(const QString& name, const QDateTime& when);
    // Restores the archive `name` (without ".zip") of the server's folder into the file
    // `copyFile` of the server, which it replaces with `replace`, else refuses to.
    BackupOutcome restore(const QString& name, const QString& copyFile, bool replace = true);

private:
    // The server's share, opened for the calling thread; null with the reason.
    std::unique_ptr<ServerShare> openShare(QString* error) const;
    // The administrator's password, asked now; nullopt when the user gave none.
    std::optional<QString> askPassword() const;
    QString serverFolder() const; // the program folder as the server names it, with "/"
    QString serviceManager() const;

    TData1& m_data;
};

} // namespace kova
