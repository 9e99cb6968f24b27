#include "Tools.h"

#include "Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <functional>

namespace kova {

Tools::Tools(Platform& platform, const Settings& settings) : m_platform(platform), m_settings(settings) {}

QString Tools::sevenZip() const
{
    const QString folder = m_platform.findComObjectPath(QString::fromUtf16(SevenZipClassId)).trimmed();
    const QString suffix = m_platform.executableSuffix();
    if (!folder.isEmpty() && suffix.isEmpty() && !QFileInfo::exists(folder + QStringLiteral("7z"))
        && QFileInfo::exists(folder + QStringLiteral("7zz")))
        return folder + QStringLiteral("7zz"); // the "7zip" package's name
    return folder + QStringLiteral("7z") + suffix;
}

QString Tools::findGbak() const
{
    const QString name = QStringLiteral("gbak") + m_platform.executableSuffix();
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
    return search(m_platform.firebirdRoot());
}

ProcessResult Tools::pack(const QString& zipFile, const QString& file) const
{
    return m_platform.runAndWait(sevenZip(), {QStringLiteral("a"), QStringLiteral("-tzip"),
                                              QStringLiteral("-mem=AES256"),
                                              QStringLiteral("-p") + m_settings.archivePassword, QStringLiteral("-y"),
                                              zipFile, file});
}

ProcessResult Tools::unpack(const QString& zipFile, const QString& folder) const
{
    return m_platform.runAndWait(sevenZip(), {QStringLiteral("x"), QStringLiteral("-p") + m_settings.archivePassword,
                                              zipFile, QStringLiteral("-o") + folder, QStringLiteral("-y")});
}

ProcessResult Tools::gbak(const QString& gbak, const QStringList& arguments) const
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("ISC_USER"), m_settings.firebirdUser);
    env.insert(QStringLiteral("ISC_PASSWORD"), m_settings.firebirdPassword);
    return m_platform.runAndWait(gbak, arguments, env);
}

ProcessResult Tools::gbakBackup(const QString& gbakPath, const QString& database, const QString& nbk) const
{
    return gbak(gbakPath, {QStringLiteral("-b"), QStringLiteral("-v"), QStringLiteral("-user"),
                           m_settings.firebirdUser, database, nbk});
}

ProcessResult Tools::gbakRestore(const QString& gbakPath, const QString& nbk, const QString& database) const
{
    return gbak(gbakPath, {QStringLiteral("-c"), QStringLiteral("-v"), QStringLiteral("-user"),
                           m_settings.firebirdUser, nbk, database});
}

QString Tools::failure(const QString& what, const ProcessResult& result)
{
    if (!result.started)
        return QStringLiteral("%1 : le programme n'a pas pu être lancé (%2).").arg(what, result.error);
    QStringList lines = QString::fromLocal8Bit(result.output).split(u'\n', Qt::SkipEmptyParts);
    const QString last = lines.mid(qMax(0, lines.size() - 3)).join(u'\n').trimmed();
    return QStringLiteral("%1 : échec (code %2).%3")
        .arg(what)
        .arg(result.exitCode)
        .arg(last.isEmpty() ? QString() : u'\n' + last);
}

QString backupTimeStamp(const QDateTime& when)
{
    return when.toString(QStringLiteral("'__'yyyy-MM-dd'__'HH-mm"));
}

QString networkPath(const QString& server, const QString& localPath)
{
    return (QStringLiteral("\\\\") + server + localPath.mid(2)).trimmed();
}

} // namespace kova
