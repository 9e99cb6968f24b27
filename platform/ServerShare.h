#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace kova {

// One name of a share folder.
struct ShareEntry
{
    QString name;
    bool isFolder = false;
    qint64 size = 0;
    QDateTime modified;
};

// The name the server shares its program folder under (scripts/network.sh).
inline const QString ProgramShareName = QStringLiteral("KOVA");

// Who reaches which share of which server.
struct ShareLogin
{
    QString server;
    QString share;
    QString account;
    QString password;
};

// The shared program folder of the database server, reached without mounting it. Paths
// are relative to the share ("ARCHIVE/x.zip", "/" separators). Every call blocks, and
// answers false with a French reason.
class ServerShare
{
public:
    virtual ~ServerShare() = default;

    // The path as the user reads it ("//10.0.0.2/KOVA/ARCHIVE/x.zip").
    virtual QString displayPath(const QString& path) const = 0;
    // The names of `folder`, without "." and "..".
    virtual bool list(const QString& folder, QList<ShareEntry>* entries, QString* error) = 0;
    // False with an empty reason when `path` does not exist.
    virtual bool stat(const QString& path, ShareEntry* entry, QString* error) = 0;
    // Copies `path` into the local file `localFile`, created readable by its owner only.
    virtual bool download(const QString& path, const QString& localFile, QString* error) = 0;
    // Copies `localFile` to `path`, written under a hidden name and renamed once complete;
    // an existing `path` is never replaced.
    virtual bool upload(const QString& localFile, const QString& path, QString* error) = 0;
    virtual bool remove(const QString& path, QString* error) = 0;
    // Creates `path` (one level) unless it exists.
    virtual bool makeFolder(const QString& path, QString* error) = 0;
};

// A folder of this machine standing for a share: a test's, or a share mounted here.
std::unique_ptr<ServerShare> openFolderShare(const QString& root);
// The share `login` names over SMB 3 with encryption required (libsmbclient).
std::unique_ptr<ServerShare> openSmbShare(const ShareLogin& login, int timeoutMs = 15000);

// True unless `server` names this machine (empty, ".", "127.0.0.1", "::1", "localhost").
bool isRemoteServer(const QString& server);

// The hidden name a file is written under before it is renamed to `path`.
QString partialSharePath(const QString& path);

} // namespace kova
