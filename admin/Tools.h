#pragma once

#include "admin/ZipArchive.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QString>

namespace kova {

class Settings;

// The tools of the backups. Zips are packed and read inside the program (AES-256, with
// the archive password); the Firebird backup tool is run by its absolute path, with
// argument lists, and receives the password on its standard input
// ("-fetch_password stdin"): no secret in a command line or an environment.
class Tools
{
public:
    Tools(Platform& platform, const Settings& settings);

    // The first "gbak" found depth first under the Firebird folder, by its absolute path;
    // empty when none.
    QString findGbak() const;

    // "7z a" and "7z x" of one entry, done in the program. False with a French reason.
    bool pack(const QString& zipFile, const QString& file, QString* error,
              const zip::Progress& progress = {}) const;
    bool unpack(const QString& zipFile, const QString& entry, const QString& target, QString* error,
                const zip::Progress& progress = {}) const;
    bool unpackAll(const QString& zipFile, const QString& folder, QString* error) const;
    ProcessResult gbakBackup(const QString& gbak, const QString& database, const QString& nbk) const;
    ProcessResult gbakRestore(const QString& gbak, const QString& nbk, const QString& database) const;

    // gbak through the service manager `service` ("host/3050:service_mgr") as `user`:
    // the server reads and writes the files, named as the server sees them. `mode` is "-b",
    // "-c" or "-rep"; the password goes to the tool's standard input.
    ProcessResult gbakService(const QString& gbak, const QString& mode, const QString& service,
                              const QString& from, const QString& to, const QString& user,
                              const QString& password) const;

    // A short French explanation of a tool run that failed, with the tool's last words.
    static QString failure(const QString& what, const ProcessResult& result);

private:
    ProcessResult gbak(const QString& gbak, const QString& mode, const QString& from,
                       const QString& to) const;

    Platform& m_platform;
    const Settings& m_settings;
};

// "__yyyy-MM-dd__HH-mm", the moment that ends every backup name.
QString backupTimeStamp(const QDateTime& when);
// The path of a local folder as another machine sees it through the share of the
// server: "\\" + server + the path without its drive.
QString networkPath(const QString& server, const QString& localPath);

} // namespace kova
