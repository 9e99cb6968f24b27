#include "platform/PosixPlatform.h"

#include "platform/VersionBlock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <QSysInfo>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

constexpr qsizetype OutputKept = 64 * 1024;

QString settingsGroup(RegistryRoot root, const QString& key)
{
    QString path = key;
    path.replace(u'\\', u'/');
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    while (path.endsWith(u'/'))
        path.chop(1);
    const QString hive =
        root == RegistryRoot::LocalMachine ? u"HKEY_LOCAL_MACHINE"_s : u"HKEY_CURRENT_USER"_s;
    return path.isEmpty() ? hive : hive + u'/' + path;
}

QString valueName(const QString& value)
{
    return value.isEmpty() ? u"(Default)"_s : value;
}

void keepTail(QByteArray& buffer, const QByteArray& more)
{
    buffer += more;
    if (buffer.size() > OutputKept)
        buffer.remove(0, buffer.size() - OutputKept);
}

// A real folder (not a link) that belongs to this user and that no other user may write.
bool isPrivateFolder(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Creates `path` (and its parents) with owner-only rights when missing.
bool makePrivateFolder(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        const mode_t old = ::umask(077);
        const bool made = QDir().mkpath(path);
        ::umask(old);
        if (!made)
            return false;
    }
    return isPrivateFolder(path);
}

QString defaultLockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return runtime + u"/kova"_s;
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + u"/.local/state"_s;
    return state + u"/kova/locks"_s;
}

ProcessResult notAbsolute(const QString& program)
{
    ProcessResult result;
    result.error = u"%1 : le programme doit être désigné par son chemin complet"_s.arg(program);
    return result;
}

} // namespace

// A named mutex as a lock on an open file: the system lets it go when the process ends,
// however it ends, and taking it waits on no disk write. The file says who holds it, in
// the lines of a QLockFile, which also locks its file this way.
class PosixPlatform::HeldLock
{
public:
    explicit HeldLock(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {}
    ~HeldLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool tryLock()
    {
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
            return false;
        const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                  QCoreApplication::applicationName().toUtf8() + '\n' +
                                  QSysInfo::machineHostName().toUtf8() + '\n';
        // For whoever looks; the lock holds without it.
        const bool noted = ::ftruncate(m_fd, 0) == 0 &&
                           ::pwrite(m_fd, holder.constData(), size_t(holder.size()), 0) == holder.size();
        Q_UNUSED(noted);
        return true;
    }
    void unlock()
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_UN);
    }

private:
    int m_fd;
};

PosixPlatform::PosixPlatform() : PosixPlatform(Options{}) {}

PosixPlatform::PosixPlatform(Options options) : m_options(std::move(options))
{
    if (m_options.registryFile.isEmpty())
        m_options.registryFile =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/kova/registry.ini"_s;
    if (m_options.desktopFolder.isEmpty())
        m_options.desktopFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (m_options.lockFolder.isEmpty())
        m_options.lockFolder = defaultLockFolder();
    // The packaged place only: a "7z" found through PATH could be anyone's program.
    if (m_options.sevenZipFolder.isEmpty() &&
        (QFileInfo::exists(u"/usr/bin/7z"_s) || QFileInfo::exists(u"/usr/bin/7zz"_s)))
        m_options.sevenZipFolder = u"/usr/bin/"_s;
    if (m_options.programFolder.isEmpty())
        m_options.programFolder = QCoreApplication::applicationDirPath();
}

PosixPlatform::~PosixPlatform() = default;

QString PosixPlatform::lockFolder() const
{
    return makePrivateFolder(m_options.lockFolder) ? m_options.lockFolder : QString();
}

bool PosixPlatform::createNamedMutex(const QString& name)
{
    const QString folder = lockFolder();
    if (folder.isEmpty())
        return false;
    QString safe = name;
    safe.replace(u'/', u'_');
    // One program folder, one lock: copies installed in other folders run side by side.
    const QString program = QFileInfo(m_options.programFolder).canonicalFilePath();
    const QByteArray key =
        QCryptographicHash::hash(QFile::encodeName(program.isEmpty() ? m_options.programFolder : program),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    auto lock =
        std::make_unique<HeldLock>(folder + u'/' + safe + u'-' + QString::fromLatin1(key) + u".lock"_s);
    if (!lock->tryLock())
        return false;
    m_mutexes.push_back(std::move(lock));
    return true;
}

std::optional<QString> PosixPlatform::readRegistry(RegistryRoot root, const QString& key,
                                                   const QString& value)
{
    QSettings store(m_options.registryFile, QSettings::IniFormat);
    const QString name = settingsGroup(root, key) + u'/' + valueName(value);
    if (!store.contains(name))
        return std::nullopt;
    return store.value(name).toString();
}

bool PosixPlatform::writeRegistry(RegistryRoot root, const QString& key, const QString& value,
                                  const QString& data)
{
    QDir().mkpath(QFileInfo(m_options.registryFile).absolutePath());
    QSettings store(m_options.registryFile, QSettings::IniFormat);
    const QString name = settingsGroup(root, key) + u'/' + valueName(value);
    // The start writes the same values each time: an unchanged one costs no save.
    if (store.contains(name) && store.value(name).toString() == data)
        return true;
    store.setValue(name, data);
    store.sync();
    return store.status() == QSettings::NoError;
}

bool PosixPlatform::registryKeyExists(RegistryRoot root, const QString& key)
{
    QSettings store(m_options.registryFile, QSettings::IniFormat);
    store.beginGroup(settingsGroup(root, key));
    return !store.childKeys().isEmpty() || !store.childGroups().isEmpty();
}

QStringList PosixPlatform::registrySubKeys(RegistryRoot root, const QString& key)
{
    QSettings store(m_options.registryFile, QSettings::IniFormat);
    store.beginGroup(settingsGroup(root, key));
    return store.childGroups();
}

ProcessResult PosixPlatform::runAndWait(const QString& program, const QStringList& arguments,
                                        const QProcessEnvironment& env, const QByteArray& input)
{
    ProcessResult result;
    const QString path = program.trimmed();
    if (!QDir::isAbsolutePath(path))
        return notAbsolute(path);
    QProcess process;
    QProcessEnvironment full = QProcessEnvironment::systemEnvironment();
    full.insert(env);
    process.setProcessEnvironment(full);
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (input.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    process.start(path, arguments);
    if (!process.waitForStarted(-1)) {
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    if (!input.isEmpty()) {
        // Written from QProcess's buffer as the pipe takes it; the end of input follows.
        process.write(input);
        process.closeWriteChannel();
    }
    // Poll every 10 ms so that the interface keeps repainting while the tool works. The
    // end may be noticed inside processEvents(), after which waitForFinished() answers
    // false for good: the loop tests the state instead.
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForFinished(10))
            break;
        keepTail(result.output, process.readAll());
        QCoreApplication::processEvents();
    }
    keepTail(result.output, process.readAll());
    if (process.exitStatus() == QProcess::CrashExit) {
        result.exitCode = -1;
        result.error = process.errorString();
    } else {
        result.exitCode = process.exitCode();
    }
    return result;
}

bool PosixPlatform::startDetached(const QString& program, const QStringList& arguments)
{
    if (!QDir::isAbsolutePath(program.trimmed()))
        return false;
    QProcess process;
    process.setProgram(program.trimmed());
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

bool PosixPlatform::openDocument(const QString& path)
{
    const QString opener = u"/usr/bin/xdg-open"_s;
    if (!QFileInfo(path).isFile() || !QFileInfo(opener).isExecutable())
        return false;
    return startDetached(opener, {QFileInfo(path).absoluteFilePath()});
}

bool PosixPlatform::isProgramInstalled(const QString&)
{
    // Prerequisites (database drivers, spreadsheet readers) are installed by the
    // set-up command, so every one counts as present.
    return true;
}

bool PosixPlatform::isNativeClientInstalled()
{
    // The SQL Server client here is FreeTDS's ODBC driver.
    return QFileInfo::exists(u"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"_s) ||
           QFileInfo::exists(u"/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so"_s);
}

QString PosixPlatform::findComObjectPath(const QString& classId)
{
    if (classId == QStringView(SevenZipClassId))
        return m_options.sevenZipFolder;
    const auto path = readRegistry(RegistryRoot::LocalMachine,
                                   u"\\SOFTWARE\\Classes\\CLSID\\%1\\InProcServer32"_s.arg(classId), {});
    if (!path || path->trimmed().isEmpty())
        return {};
    return QFileInfo(*path).absolutePath() + u'/';
}

void PosixPlatform::killProcess()
{
    ::_exit(1);
}

bool PosixPlatform::setHidden(const QString& path, bool hidden)
{
    // Unix hides by a leading dot, which would rename the file that the program looks
    // for; the folder is kept private to its owner instead.
    QFileInfo info(path);
    if (!info.exists())
        return false;
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    if (info.isDir())
        perms |= QFile::ExeOwner;
    if (!hidden)
        perms |= QFile::ReadGroup | QFile::ReadOther |
                 (info.isDir() ? QFile::ExeGroup | QFile::ExeOther : QFile::Permissions{});
    return QFile::setPermissions(path, perms);
}

bool PosixPlatform::isFirebirdServerInstalled()
{
    return QFileInfo::exists(u"/usr/sbin/firebird"_s);
}

bool PosixPlatform::createDesktopShortcut(const QString& name, const QString& oldName, const QString& target,
                                          const QString& workingFolder)
{
    // A freedesktop launcher: the desktop's equivalent of a shortcut.
    const QDir desktop(m_options.desktopFolder);
    if (!desktop.exists() && !QDir().mkpath(desktop.absolutePath()))
        return false;
    QFile::remove(desktop.filePath(oldName + u".desktop"_s));
    QFile file(desktop.filePath(name + u".desktop"_s));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    auto quoted = [](QString path) {
        return u'"' + path.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s) + u'"';
    };
    const QString text = u"[Desktop Entry]\nType=Application\nName=%1\nComment=%2\nExec=%3\nPath=%4\n"
                         "Icon=%2\nTerminal=false\n"_s.arg(name, target, quoted(target), workingFolder);
    file.write(text.toUtf8());
    file.close();
    return QFile::setPermissions(file.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ReadOther);
}

QString PosixPlatform::networkFolder(const QString& server, const QString& share)
{
    if (server.isEmpty() || share.isEmpty() || share.contains(u'/') || server.contains(u'/'))
        return {};
    // This machine shares its own program folder under the folder's name.
    const bool local =
        server == u"." || server == u"127.0.0.1" || server.compare(u"localhost", Qt::CaseInsensitive) == 0;
    const QDir program(m_options.programFolder);
    if (local && program.dirName() == share)
        return program.absolutePath();
    return QDir(m_options.shareRoot).filePath(server + u'/' + share);
}

bool PosixPlatform::restartProgram(const QString& program, const QStringList& arguments,
                                   const QString& workingFolder)
{
    if (!QDir::isAbsolutePath(program))
        return false;
    for (const auto& mutex : m_mutexes)
        mutex->unlock();
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached())
        return true;
    for (const auto& mutex : m_mutexes)
        mutex->tryLock();
    return false;
}

QStringList PosixPlatform::runningProcesses()
{
    QStringList names;
    const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool number = false;
        pid.toInt(&number);
        QFile comm(u"/proc/%1/comm"_s.arg(pid));
        if (number && comm.open(QIODevice::ReadOnly))
            names << QString::fromLocal8Bit(comm.readAll()).trimmed();
    }
    return names;
}

VersionInfo PosixPlatform::readVersionInfo(const QString& programFile)
{
    return readVersionBlockFromFile(programFile);
}

} // namespace kova
