#pragma once

#include "Platform.h"

#include <QDateTime>
#include <QString>

namespace kova {

class Settings;

// The external tools of the backups: 7-Zip and the Firebird backup tool, always run
// with argument lists; secrets reach gbak through its environment, not its arguments.
class Tools
{
public:
    Tools(Platform& platform, const Settings& settings);

    // 7-Zip's program file, from the folder registered for its shell extension.
    QString sevenZip() const;
    // The first "gbak" found depth first under the Firebird folder; empty when none.
    QString findGbak() const;

    ProcessResult pack(const QString& zipFile, const QString& file) const;      // 7z a, AES-256
    ProcessResult unpack(const QString& zipFile, const QString& folder) const;  // 7z x
    ProcessResult gbakBackup(const QString& gbak, const QString& database, const QString& nbk) const;
    ProcessResult gbakRestore(const QString& gbak, const QString& nbk, const QString& database) const;

    // A short French explanation of a tool run that failed, with the tool's last words.
    static QString failure(const QString& what, const ProcessResult& result);

private:
    ProcessResult gbak(const QString& gbak, const QStringList& arguments) const;

    Platform& m_platform;
    const Settings& m_settings;
};

// "__yyyy-MM-dd__HH-mm", the moment that ends every backup name.
QString backupTimeStamp(const QDateTime& when);
// The path of a local folder as another machine sees it through the share of the
// server: "\\" + server + the path without its drive.
QString networkPath(const QString& server, const QString& localPath);

} // namespace kova
