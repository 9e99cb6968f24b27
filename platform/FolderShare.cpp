#include "platform/ServerShare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kova {

bool isRemoteServer(const QString& server)
{
    const QString s = server.trimmed();
    return !s.isEmpty() && s != u"." && s != u"127.0.0.1" && s != u"::1" &&
           s.compare(u"localhost", Qt::CaseInsensitive) != 0;
}

QString partialSharePath(const QString& path)
{
    const int slash = path.lastIndexOf(u'/');
    return path.left(slash + 1) + u'.' + path.mid(slash + 1) + u".part"_s;
}

namespace {

class FolderShare : public ServerShare
{
public:
    explicit FolderShare(QString root) : m_root(QDir(root).absolutePath()) {}

    QString displayPath(const QString& path) const override { return m_root + u'/' + path; }

    bool list(const QString& folder, QList<ShareEntry>* entries, QString* error) override
    {
        QDir dir(displayPath(folder));
        if (!dir.exists()) {
            *error = u"Le dossier %1 n'existe pas."_s.arg(dir.path());
            return false;
        }
        entries->clear();
        for (const QFileInfo& info :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            entries->append(entryOf(info));
        return true;
    }

    bool stat(const QString& path, ShareEntry* entry, QString* error) override
    {
        error->clear();
        const QFileInfo info(displayPath(path));
        if (!info.exists())
            return false;
        *entry = entryOf(info);
        return true;
    }

    bool download(const QString& path, const QString& localFile, QString* error) override
    {
        QFile::remove(localFile);
        if (!QFile::copy(displayPath(path), localFile)) {
            *error = u"Copie de %1 impossible."_s.arg(displayPath(path));
            return false;
        }
        QFile::setPermissions(localFile, QFile::ReadOwner | QFile::WriteOwner);
        return true;
    }

    bool upload(const QString& localFile, const QString& path, QString* error) override
    {
        const QString partial = displayPath(partialSharePath(path));
        QFile::remove(partial);
        const bool done = !QFileInfo::exists(displayPath(path)) && QFile::copy(localFile, partial) &&
                          !QFileInfo::exists(displayPath(path)) && QFile::rename(partial, displayPath(path));
        if (!done) {
            QFile::remove(partial);
            *error = u"Écriture de %1 impossible."_s.arg(displayPath(path));
        }
        return done;
    }

    bool remove(const QString& path, QString* error) override
    {
        if (QFile::remove(displayPath(path)))
            return true;
        *error = u"Suppression de %1 impossible."_s.arg(displayPath(path));
        return false;
    }

    bool makeFolder(const QString& path, QString* error) override
    {
        if (QDir().mkpath(displayPath(path)))
            return true;
        *error = u"Création du dossier %1 impossible."_s.arg(displayPath(path));
        return false;
    }

private:
    static ShareEntry entryOf(const QFileInfo& info)
    {
        return {info.fileName(), info.isDir(), info.size(), info.lastModified()};
    }

    QString m_root;
};

} // namespace

std::unique_ptr<ServerShare> openFolderShare(const QString& root)
{
    return std::make_unique<FolderShare>(root);
}

} // namespace kova
