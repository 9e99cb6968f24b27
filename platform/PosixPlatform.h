#pragma once

#include "platform/Platform.h"

#include <memory>
#include <vector>

namespace kova {

using namespace Qt::StringLiterals;

// The platform layer on Linux: the real equivalent where there is one (locked files in a
// private folder of the user for the named mutex, QProcess, a file-backed key store for
// the registry, 7-Zip at its Debian place). Windows-only prerequisites (installers, COM
// registration) come from the set-up command and are reported as present.
class PosixPlatform : public Platform
{
public:
    struct Options
    {
        QString registryFile; // default: <config>/kova/registry.ini
        // Default: $XDG_RUNTIME_DIR/kova when that folder is the user's own, else
        // ~/.local/state/kova/locks; never the temporary folder, whose place TMPDIR moves
        // and where other users may write.
        QString lockFolder;
        QString sevenZipFolder; // default: /usr/bin/ when 7z or 7zz is there
        QString firebirdRoot = u"/usr/bin/"_s;
        QString desktopFolder; // default: the user's desktop folder
        QString programFolder; // default: the folder of the running program file
        // Where other machines' shares are mounted, as <shareRoot>/<server>/<share>.
        QString shareRoot = u"/mnt/kova"_s;
    };

    PosixPlatform();
    explicit PosixPlatform(Options options);
    ~PosixPlatform() override;

    bool createNamedMutex(const QString& name) override;
    std::optional<QString> readRegistry(RegistryRoot root, const QString& key, const QString& value) override;
    bool writeRegistry(RegistryRoot root, const QString& key, const QString& value,
                       const QString& data) override;
    bool registryKeyExists(RegistryRoot root, const QString& key) override;
    QStringList registrySubKeys(RegistryRoot root, const QString& key) override;
    ProcessResult runAndWait(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& env = {}, const QByteArray& input = {}) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
    // Through xdg-open, the desktop's own choice of program.
    bool openDocument(const QString& path) override;
    bool isWindows64() override { return true; }
    bool isProgramInstalled(const QString& displayName) override;
    bool isNativeClientInstalled() override;
    QString findComObjectPath(const QString& classId) override;
    void killProcess() override;
    bool setHidden(const QString& path, bool hidden) override;
    VersionInfo readVersionInfo(const QString& programFile) override;
    // The names the kernel keeps for each process (/proc/<pid>/comm).
    QStringList runningProcesses() override;
    bool needsWindowsPrerequisites() const override { return false; }
    bool isFirebirdServerInstalled() override;
    void restartSystem() override {}
    bool createDesktopShortcut(const QString& name, const QString& oldName, const QString& target,
                               const QString& workingFolder) override;
    QString firebirdRoot() override { return m_options.firebirdRoot; }
    QString executableSuffix() const override { return {}; }
    QString programFolder() const override { return m_options.programFolder; }
    QString networkFolder(const QString& server, const QString& share) override;
    std::unique_ptr<ServerShare> openShare(const ShareLogin& login) override { return openSmbShare(login); }
    bool hasInternetConnection() override { return true; }
    bool restartProgram(const QString& program, const QStringList& arguments,
                        const QString& workingFolder) override;
    // The lock folder in use; empty when no folder of the user's own could be made.
    QString lockFolder() const;

private:
    class HeldLock;
    Options m_options;
    std::vector<std::unique_ptr<HeldLock>> m_mutexes;
};

} // namespace kova
