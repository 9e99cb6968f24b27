#include "platform/RecordingPlatform.h"

#include "platform/VersionBlock.h"

using namespace Qt::StringLiterals;

namespace kova {

namespace {
QString registryPath(RegistryRoot root, const QString& key)
{
    QString k = key;
    while (k.startsWith(u'\\'))
        k.remove(0, 1);
    while (k.endsWith(u'\\'))
        k.chop(1);
    return (root == RegistryRoot::LocalMachine ? u"HKLM\\"_s : u"HKCU\\"_s) + k;
}
} // namespace

bool RecordingPlatform::createNamedMutex(const QString& name)
{
    log << u"mutex "_s + name;
    if (m_mutexes.contains(name))
        return false;
    m_mutexes << name;
    return true;
}

std::optional<QString> RecordingPlatform::readRegistry(RegistryRoot root, const QString& key,
                                                       const QString& value)
{
    const auto it = m_registry.constFind(registryPath(root, key) + u'\\' + value);
    if (it == m_registry.constEnd())
        return std::nullopt;
    return *it;
}

bool RecordingPlatform::writeRegistry(RegistryRoot root, const QString& key, const QString& value,
                                      const QString& data)
{
    const QString path = registryPath(root, key) + u'\\' + value;
    log << u"regwrite "_s + path + u'=' + data;
    if (!registryWritable)
        return false;
    m_registry.insert(path, data);
    return true;
}

bool RecordingPlatform::registryKeyExists(RegistryRoot root, const QString& key)
{
    const QString prefix = registryPath(root, key) + u'\\';
    for (auto it = m_registry.constBegin(); it != m_registry.constEnd(); ++it) {
        if (it.key().startsWith(prefix))
            return true;
    }
    return false;
}

QStringList RecordingPlatform::registrySubKeys(RegistryRoot root, const QString& key)
{
    const QString prefix = registryPath(root, key) + u'\\';
    QStringList subKeys;
    for (auto it = m_registry.constBegin(); it != m_registry.constEnd(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        const QString rest = it.key().mid(prefix.size());
        const qsizetype slash = rest.indexOf(u'\\');
        if (slash > 0 && !subKeys.contains(rest.left(slash)))
            subKeys << rest.left(slash);
    }
    return subKeys;
}

ProcessResult RecordingPlatform::runAndWait(const QString& program, const QStringList& arguments,
                                            const QProcessEnvironment&, const QByteArray& input)
{
    log << (QStringList{u"run"_s, program.trimmed()} + arguments).join(u' ');
    inputs << input;
    if (runner)
        return runner(program.trimmed(), arguments);
    ProcessResult ok;
    ok.started = true;
    ok.exitCode = 0;
    return ok;
}

bool RecordingPlatform::startDetached(const QString& program, const QStringList& arguments)
{
    log << (QStringList{u"start"_s, program.trimmed()} + arguments).join(u' ');
    return true;
}

bool RecordingPlatform::openDocument(const QString& path)
{
    log << u"open "_s + path;
    return true;
}

bool RecordingPlatform::createDesktopShortcut(const QString& name, const QString& oldName,
                                              const QString& target, const QString& workingFolder)
{
    log << u"shortcut %1 (replaces %2) -> %3 in %4"_s.arg(name, oldName, target, workingFolder);
    return true;
}

void RecordingPlatform::killProcess()
{
    log << u"kill"_s;
}

bool RecordingPlatform::setHidden(const QString& path, bool hidden)
{
    log << (hidden ? u"hide "_s : u"show "_s) + path;
    return true;
}

VersionInfo RecordingPlatform::readVersionInfo(const QString& programFile)
{
    const auto it = versions.constFind(programFile);
    if (it != versions.constEnd())
        return *it;
    return readRealFiles ? readVersionBlockFromFile(programFile) : VersionInfo{};
}

std::unique_ptr<ServerShare> RecordingPlatform::openShare(const ShareLogin& login)
{
    log << u"smb %1 %2 %3"_s.arg(login.server, login.share, login.account);
    if (shareRoot.isEmpty() || login.server.isEmpty() || login.share.isEmpty())
        return nullptr;
    return openFolderShare(shareRoot + u'/' + login.server + u'/' + login.share);
}

QString RecordingPlatform::networkFolder(const QString& server, const QString& share)
{
    log << u"share %1 %2"_s.arg(server, share);
    if (server.isEmpty() || share.isEmpty())
        return {};
    if (!shareRoot.isEmpty())
        return shareRoot + u'/' + server + u'/' + share;
    return u"\\\\%1\\%2"_s.arg(server, share);
}

bool RecordingPlatform::restartProgram(const QString& program, const QStringList& arguments,
                                       const QString& workingFolder)
{
    log << (QStringList{u"restart"_s, program} + arguments).join(u' ') + u" in "_s + workingFolder;
    return true;
}

} // namespace kova
