/*
 * Keeps a local mirror of the program file and signature found in the server's "Updates" share,
 * and decides when that mirror is used. useServerShare() points the places at the mirror;
 * serverShareRefresh() then derives the folder from that path and returns the function that fills
 * it through mirrorServerUpdates().
 */
#include "company/update/ServerUpdates.h"

#include "data/Settings.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QString Updates = u"Updates"_s;

} // namespace

bool mirrorServerUpdates(ServerShare& share, const QString& programName, const QString& mirrorFolder,
                         QString* error)
{
    if (!QDir().mkpath(mirrorFolder)) {
        *error = u"Le dossier %1 ne peut pas être créé."_s.arg(mirrorFolder);
        return false;
    }
    for (const QString& name : {programName, programName + u".sig"_s}) {
        const QString local = QDir(mirrorFolder).filePath(name);
        ShareEntry remote;
        if (!share.stat(Updates + u'/' + name, &remote, error)) {
            // A failed stat with no message means the file is absent from the share, so its local
            // copy goes too; with a message it is a real failure and the local copy stays.
            if (!error->isEmpty())
                return false;
            QFile::remove(local);
            continue;
        }
        // Same size and same modification time, to the second, means no download.
        const QFileInfo here(local);
        if (here.isFile() && here.size() == remote.size &&
            here.lastModified().toSecsSinceEpoch() == remote.modified.toSecsSinceEpoch())
            continue;
        // Replaced only once the new copy is complete.
        const QString partial = local + u".part"_s;
        if (!share.download(Updates + u'/' + name, partial, error))
            return false;
        // The copy takes the share's time; with its own, the test above would fail on the next run
        // and download it again.
        QFile file(partial);
        if (!file.open(QIODevice::ReadWrite) ||
            !file.setFileTime(remote.modified, QFile::FileModificationTime)) {
            QFile::remove(partial);
            *error = u"Copie de %1 impossible."_s.arg(local);
            return false;
        }
        file.close();
        // QFile::rename() does not overwrite, so the old copy must go first.
        QFile::remove(local);
        if (!QFile::rename(partial, local)) {
            QFile::remove(partial);
            *error = u"Copie de %1 impossible."_s.arg(local);
            return false;
        }
    }
    return true;
}

bool useServerShare(const Settings& settings, const QString& server, const QString& updatesFolder,
                    UpdatePlaces* places)
{
    // A server folder that can be reached as a local directory is used directly, without a mirror.
    if (!isRemoteServer(server) || settings.sharingPassword.isEmpty() ||
        (!places->serverCopy.isEmpty() && QFileInfo(QFileInfo(places->serverCopy).absolutePath()).isDir()))
        return false;
    // With /opt/kova/Updates and a program named kova, this gives /opt/kova/Updates/.serveur/kova.
    places->serverCopy = updatesFolder + u"/.serveur/"_s + places->programName;
    return true;
}

std::function<void()> serverShareRefresh(Platform& platform, const Settings& settings, const QString& server,
                                         const UpdatePlaces& places)
{
    const ShareLogin login{server.trimmed(), ProgramShareName, settings.sharingAccount,
                           settings.sharingPassword};
    const QString mirror = QFileInfo(places.serverCopy).absolutePath();
    const QString programName = places.programName;
    // Only the platform is held by reference and must outlive the returned function; the rest is
    // copied.
    return [&platform, login, mirror, programName] {
        // An unreachable share leaves the last copy seen: its signature is checked again anyway.
        const std::unique_ptr<ServerShare> share = platform.openShare(login);
        QString error;
        if (share)
            mirrorServerUpdates(*share, programName, mirror, &error);
    };
}

} // namespace kova
