#pragma once

#include "platform/Platform.h"

#include <QHash>

#include <functional>

namespace kova {

using namespace Qt::StringLiterals;

// Answers as a Windows machine would and records every request, so that tests can
// check the order, the tests and the command lines of each step. Nothing is run.
class RecordingPlatform : public Platform
{
public:
    // Each request as one line: "run <program> <args...>", "start ...", "mutex <name>",
    // "kill", "hide <path>", "regwrite <key>\\<value>=<data>", "shortcut <name> <target>",
    // "restart".
    QStringList log;

    // Answers, set by the test.
    bool windows64 = true;
    bool nativeClientInstalled = true;
    QStringList installedPrograms;
    QHash<QString, QString> comPaths;
    QHash<QString, VersionInfo> versions;
    bool firebirdServerInstalled = true;
    QString firebirdRootFolder = u"C:\\Program Files (x86)\\Firebird\\"_s;
    QString programFolderPath = u"C:\\KOVA_ZEVIZEDEZ"_s;
    // What each run received on its standard input, in the order of the runs.
    QList<QByteArray> inputs;
    // Where networkFolder() points: <shareRoot>/<server>/<share> when set, else the
    // Windows path \\server\share.
    QString shareRoot;
    bool internetConnected = true;
    bool registryWritable = true; // false: every registry write is refused
    // Versions of files missing from `versions` are read from the files themselves.
    bool readRealFiles = false;
    // Decides the result of runAndWait; by default every program starts and exits 0.
    std::function<ProcessResult(const QString&, const QStringList&)> runner;

    bool createNamedMutex(const QString& name) override;
    std::optional<QString> readRegistry(RegistryRoot root, const QString& key, const QString& value) override;
    bool writeRegistry(RegistryRoot root, const QString& key, const QString& value,
                       const QString& data) override;
    bool registryKeyExists(RegistryRoot root, const QString& key) override;
    QStringList registrySubKeys(RegistryRoot root, const QString& key) override;
    ProcessResult runAndWait(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& env = {}, const QByteArray& input = {}) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
    // Logged as "open <path>".
    bool openDocument(const QString& path) override;
    bool isWindows64() override { return windows64; }
    bool isProgramInstalled(const QString& displayName) override
    {
        return installedPrograms.contains(displayName);
    }
    bool isNativeClientInstalled() override { return nativeClientInstalled; }
    QString findComObjectPath(const QString& classId) override { return comPaths.value(classId); }
    void killProcess() override;
    bool setHidden(const QString& path, bool hidden) override;
    VersionInfo readVersionInfo(const QString& programFile) override;
    QStringList processes; // what runningProcesses() answers
    QStringList runningProcesses() override { return processes; }
    bool needsWindowsPrerequisites() const override { return true; }
    bool isFirebirdServerInstalled() override { return firebirdServerInstalled; }
    void restartSystem() override { log << u"restart"_s; }
    bool createDesktopShortcut(const QString& name, const QString& oldName, const QString& target,
                               const QString& workingFolder) override;
    QString firebirdRoot() override { return firebirdRootFolder; }
    QString executableSuffix() const override { return u".exe"_s; }
    QString programFolder() const override { return programFolderPath; }
    // Logged as "share <server> <share>" and "restart <program> <args...> in <folder>".
    QString networkFolder(const QString& server, const QString& share) override;
    // Logged as "smb <server> <share> <account>"; the folder networkFolder() names, null
    // without a shareRoot.
    std::unique_ptr<ServerShare> openShare(const ShareLogin& login) override;
    bool hasInternetConnection() override { return internetConnected; }
    bool restartProgram(const QString& program, const QStringList& arguments,
                        const QString& workingFolder) override;

    int killCount() const { return static_cast<int>(log.count(u"kill"_s)); }

private:
    QStringList m_mutexes;
    QHash<QString, QString> m_registry; // "ROOT\key\value" -> data
};

} // namespace kova
