/*
 * Keeps the temporary files of a job in a locked folder, publishes finished files and clears away
 * what dead jobs left. WorkFolder::create makes and locks the folder, and the descriptor it keeps
 * open holds the lock until remove. recordOutsideFile writes into the folder the paths of files
 * made elsewhere. removeBackupLeftovers later reads those notes and tries each lock: a lock it can
 * take means that the job is gone, one it cannot take protects the folder and the files it names.
 */
#include "admin/WorkFolder.h"

#include "data/ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kova {

const QString WorkFolder::NewPrefix = u".kova-new-"_s;
const QString WorkFolder::WorkPrefix = u".kova-work-"_s;

namespace {

const QString OutsideNote = u"outside"_s;

// Reads errno, so it must be called before another system call can change it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The error_code form reports failure without throwing. A path that is already gone counts as
// success, and links are removed without touching what they point to.
bool removeTree(const QString& path)
{
    std::error_code ec;
    std::filesystem::remove_all(QFile::encodeName(path).toStdString(), ec);
    return !ec;
}

// The files a work folder names outside itself, one path a line.
QStringList outsideFiles(const QString& folder)
{
    // A folder without a note has no outside files, so a failed open gives an empty list.
    QFile note(folder + u'/' + OutsideNote);
    if (!note.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(note.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Only what a restore makes: a plain file whose name ends with ".restoring".
bool isRestoringFile(const QString& path)
{
    // isFile follows links, so isSymLink is tested as well. The paths come from a text note, hence
    // the check before deleting.
    const QFileInfo info(path);
    return path.endsWith(u".restoring"_s) && !info.isSymLink() && info.isFile();
}

} // namespace

WorkFolder::~WorkFolder()
{
    remove();
}

// An object can be used again: the folder it held before is removed first, even if the new one
// then fails.
bool WorkFolder::create(const QString& parent, QString* error)
{
    remove();
    const QString root = QDir(parent).absolutePath() + u'/';
    // mkdtemp replaces the six X in place, so `name` holds the real path afterwards.
    QByteArray name = QFile::encodeName(root + NewPrefix + u"XXXXXX"_s);
    // mkdtemp makes the folder 0700 whatever the umask.
    if (!::mkdtemp(name.data())) {
        *error = u"Dossier de travail impossible à créer dans %1 (%2)."_s.arg(QDir::toNativeSeparators(root),
                                                                              systemError());
        return false;
    }
    const QString made = QFile::decodeName(name);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Keeps the random ending: ".kova-new-a1B2c3" becomes ".kova-work-a1B2c3". The lock belongs to
    // the open descriptor and not to the name, so it survives the rename.
    const QString final = root + WorkPrefix + made.mid(made.lastIndexOf(u'-') + 1);
    // Locked before it takes the name that the clean-up judges by its lock.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(name.constData(), QFile::encodeName(final).constData()) != 0) {
        *error = u"Dossier de travail impossible à préparer dans %1 (%2)."_s.arg(
            QDir::toNativeSeparators(root), systemError());
        if (fd >= 0)
            ::close(fd);
        removeTree(made);
        return false;
    }
    // The descriptor stays open for the life of the folder; closing it would release the lock and
    // let the clean-up delete a live job's files.
    m_lock = fd;
    m_path = final + u'/';
    return true;
}

// `path` is used as given, so it must come from filePath. O_EXCL makes the call fail on a name
// that already exists, link or file.
bool WorkFolder::createPrivateFile(const QString& path, QString* error) const
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = u"Fichier de travail impossible à créer : %1 (%2)."_s.arg(QDir::toNativeSeparators(path),
                                                                           systemError());
        return false;
    }
    ::close(fd);
    return true;
}

// Appends one path a line, so several files can be recorded. The flush hands the line to the
// system at once, so it outlives the process if that is killed.
bool WorkFolder::recordOutsideFile(const QString& path, QString* error) const
{
    QFile note(m_path + OutsideNote);
    if (!note.open(QIODevice::WriteOnly | QIODevice::Append,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        note.write((path + u'\n').toUtf8()) < 0 || !note.flush()) {
        *error = u"Fichier de travail impossible à écrire : %1 (%2)."_s.arg(
            QDir::toNativeSeparators(note.fileName()), note.errorString());
        return false;
    }
    return true;
}

// Can be called more than once: both members are reset, so a second call or the destructor does
// nothing. The files go before the lock is released, so a clean-up running meanwhile still sees a
// live job.
void WorkFolder::remove()
{
    if (!m_path.isEmpty())
        removeTree(m_path);
    if (m_lock >= 0)
        ::close(m_lock);
    m_path.clear();
    m_lock = -1;
}

QString leftoverLine(const QString& path)
{
    return u"Reste d'une sauvegarde ou d'une restauration interrompue supprimé : %1"_s.arg(path);
}

// An empty list gives the heading alone.
QString leftoversMessage(const QStringList& paths)
{
    return u"Restes de sauvegardes ou de restaurations interrompues supprimés :\n"_s + paths.join(u'\n');
}

// `file` and `target` must be on the same device, as a hard link cannot cross. The mode is set
// before the link because both names share it, so the target never shows with wider rights.
bool publishWithoutReplacing(const QString& file, const QString& target, QString* error)
{
    const QByteArray from = QFile::encodeName(file);
    const QByteArray to = QFile::encodeName(target);
    // A hard link fails when the name is taken, where a rename would replace.
    if (::chmod(from.constData(), 0600) != 0 || ::link(from.constData(), to.constData()) != 0) {
        *error = errno == EEXIST ? u"%1 existe déjà : l'archive n'est jamais remplacée."_s.arg(
                                       QDir::toNativeSeparators(target))
                                 : u"%1 ne peut pas être écrit (%2)."_s.arg(QDir::toNativeSeparators(target),
                                                                            systemError());
        return false;
    }
    ::unlink(from.constData());
    return true;
}

// The work folders are handled first because they fill `held`, which the last loop needs to spare
// the files of running restores.
QStringList removeBackupLeftovers(const ProgramFolder& folder)
{
    QStringList removed;
    QSet<QString> held;
    const QString archive = folder.archiveFolder();
    const QDir archiveDir(archive);
    // With the bound of 60 seconds, a ".kova-new-" folder last changed 61 seconds ago is removed
    // and one changed 30 seconds ago is kept.
    const QDateTime newBound = QDateTime::currentDateTimeUtc().addSecs(-WorkFolder::NewFolderBoundSeconds);
    // Hidden is needed because the work folders' names start with a dot.
    for (const QFileInfo& entry :
         archiveDir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        const QString path = entry.absoluteFilePath();
        if (entry.isSymLink())
            continue;
        if (name.startsWith(WorkFolder::NewPrefix)) {
            if (entry.lastModified().toUTC() < newBound && removeTree(path))
                removed << QDir::toNativeSeparators(path);
            continue;
        }
        if (!name.startsWith(WorkFolder::WorkPrefix))
            continue;
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // Read before the lock is tried, since both outcomes need the list: one to protect the
        // files, the other to delete them.
        const QStringList outside = outsideFiles(path);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // A job still runs there.
            for (const QString& file : outside)
                held.insert(QDir::cleanPath(file));
        } else {
            for (const QString& file : outside) {
                if (isRestoringFile(file) && QFile::remove(file))
                    removed << QDir::toNativeSeparators(file);
            }
            // The lock just taken is held until the folder is gone; only then is the descriptor
            // closed.
            if (removeTree(path))
                removed << QDir::toNativeSeparators(path);
        }
        ::close(fd);
    }

    // No running job writes these directly in the archive folder.
    static const QRegularExpression partialZip(u"\\.zip\\.[A-Za-z0-9]{6}$"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    for (const QFileInfo& file : archiveDir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = file.fileName();
        // "base.zip.Ab12Cd" and "base.NBK" are leftovers; a finished "base.zip" does not match.
        const bool leftover =
            name.endsWith(u".nbk"_s, Qt::CaseInsensitive) || partialZip.match(name).hasMatch();
        if (leftover && QFile::remove(file.absoluteFilePath()))
            removed << QDir::toNativeSeparators(file.absoluteFilePath());
    }
    const QDir programDir(folder.path());
    for (const QFileInfo& file :
         programDir.entryInfoList({u"*.FDB.restoring"_s}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = file.absoluteFilePath();
        // Both sides go through cleanPath, so two spellings of one path such as "a//b" and "a/b"
        // still compare equal.
        if (!held.contains(QDir::cleanPath(path)) && isRestoringFile(path) && QFile::remove(path))
            removed << QDir::toNativeSeparators(path);
    }
    return removed;
}

} // namespace kova
