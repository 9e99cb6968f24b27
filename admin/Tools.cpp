#include "admin/Tools.h"

#include "data/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <functional>

using namespace Qt::StringLiterals;

namespace kova {

Tools::Tools(Platform& platform, const Settings& settings) : m_platform(platform), m_settings(settings) {}

QString Tools::findGbak() const
{
    const QString root = m_platform.firebirdRoot();
    if (!QDir::isAbsolutePath(root))
        return {};
    const QString name = u"gbak"_s + m_platform.executableSuffix();
    // Depth first: a folder's own file before its subfolders.
    std::function<QString(const QString&)> search = [&](const QString& folder) -> QString {
        QDir dir(folder);
        if (dir.exists(name))
            return dir.absoluteFilePath(name);
        for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString found = search(dir.absoluteFilePath(sub));
            if (!found.isEmpty())
                return found;
        }
        return {};
    };
    return search(root);
}

bool Tools::pack(const QString& zipFile, const QString& file, QString* error,
                 const zip::Progress& progress) const
{
    return zip::packFile(zipFile, file, m_settings.archivePassword, error, progress);
}

bool Tools::unpack(const QString& zipFile, const QString& entry, const QString& target, QString* error,
                   const zip::Progress& progress) const
{
    return zip::extractEntry(zipFile, entry, target, m_settings.archivePassword, error, progress);
}

bool Tools::unpackAll(const QString& zipFile, const QString& folder, QString* error) const
{
    return zip::extractAll(zipFile, folder, m_settings.archivePassword, error);
}

ProcessResult Tools::gbak(const QString& gbak, const QString& mode, const QString& from,
                          const QString& to) const
{
    return m_platform.runAndWait(
        gbak,
        {mode, u"-v"_s, u"-user"_s, m_settings.firebirdUser, u"-fetch_password"_s, u"stdin"_s, from, to}, {},
        m_settings.firebirdPassword.toUtf8());
}

ProcessResult Tools::gbakBackup(const QString& gbakPath, const QString& database, const QString& nbk) const
{
    return gbak(gbakPath, u"-b"_s, database, nbk);
}

ProcessResult Tools::gbakRestore(const QString& gbakPath, const QString& nbk, const QString& database) const
{
    return gbak(gbakPath, u"-c"_s, nbk, database);
}

ProcessResult Tools::gbakService(const QString& gbakPath, const QString& mode, const QString& service,
                                 const QString& from, const QString& to, const QString& user,
                                 const QString& password) const
{
    return m_platform.runAndWait(
        gbakPath, {mode, u"-se"_s, service, u"-user"_s, user, u"-fetch_password"_s, u"stdin"_s, from, to}, {},
        password.toUtf8());
}

QString Tools::failure(const QString& what, const ProcessResult& result)
{
    if (!result.started)
        return u"%1 : le programme n'a pas pu être lancé (%2)."_s.arg(what, result.error);
    QStringList lines = QString::fromLocal8Bit(result.output).split(u'\n', Qt::SkipEmptyParts);
    const QString last = lines.mid(qMax(0, lines.size() - 3)).join(u'\n').trimmed();
    return u"%1 : échec (code %2).%3"_s.arg(what)
        .arg(result.exitCode)
        .arg(last.isEmpty() ? QString() : u'\n' + last);
}

QString backupTimeStamp(const QDateTime& when)
{
    return when.toString(u"'__'yyyy-MM-dd'__'HH-mm"_s);
}

QString networkPath(const QString& server, const QString& localPath)
{
    return (u"\\\\"_s + server + localPath.mid(2)).trimmed();
}

} // namespace kova
