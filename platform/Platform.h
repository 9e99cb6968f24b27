#pragma once

#include "platform/ServerShare.h"

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace kova {

// What a started tool gave back. `started` is false when the program could not be
// launched at all; `error` then holds the system's reason.
struct ProcessResult
{
    bool started = false;
    int exitCode = -1;
    QString error;
    QByteArray output; // stdout and stderr merged, the last 64 KiB

    bool succeeded() const { return started && exitCode == 0; }
};

// Version block embedded in a program file.
struct VersionInfo
{
    QString productVersion;
    QString fileVersion;            // four numbers joined by "."
    QMap<QString, QString> strings; // named entries, such as "MAJ"
    bool isEmpty() const { return productVersion.isEmpty() && fileVersion.isEmpty() && strings.isEmpty(); }
};

enum class RegistryRoot
{
    LocalMachine,
    CurrentUser
};

// Everything that only Windows has, behind one interface. The program uses
// PosixPlatform here; tests use RecordingPlatform, which answers like a Windows
// machine and records what was asked of it.
class Platform
{
public:
    virtual ~Platform() = default;

    // Named mutex, held until the process ends; false when it already exists or cannot
    // be created. Its scope is the user and the program folder.
    virtual bool createNamedMutex(const QString& name) = 0;

    // Registry. `value` empty means the key's default value.
    virtual std::optional<QString> readRegistry(RegistryRoot root, const QString& key,
                                                const QString& value) = 0;
    virtual bool writeRegistry(RegistryRoot root, const QString& key, const QString& value,
                               const QString& data) = 0;
    virtual bool registryKeyExists(RegistryRoot root, const QString& key) = 0;
    virtual QStringList registrySubKeys(RegistryRoot root, const QString& key) = 0;

    // Runs a hidden process with an argument list (never through a shell) and waits for
    // its end while the event loop keeps running. `env` entries are added to the
    // inherited environment. `input` is written to the tool's standard input, which is
    // then closed: the channel for secrets, which neither the process list nor the
    // environment (readable by the same user) shows. Programs are named by their
    // absolute path; nothing is looked up through PATH.
    virtual ProcessResult runAndWait(const QString& program, const QStringList& arguments,
                                     const QProcessEnvironment& env = {}, const QByteArray& input = {}) = 0;
    // Starts a hidden process without waiting; false when it could not start.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
    // Opens a document with the program the system associates with its type (maximised
    // where the system allows it); false when nothing could be started.
    virtual bool openDocument(const QString& path) = 0;

    virtual bool isWindows64() = 0;
    virtual bool isProgramInstalled(const QString& displayName) = 0;
    virtual bool isNativeClientInstalled() = 0;
    // Folder (with a trailing separator) of the library registered for a COM class;
    // empty when none is registered.
    virtual QString findComObjectPath(const QString& classId) = 0;
    // Killer_PID: ends the process at once, without clean-up.
    virtual void killProcess() = 0;
    virtual bool setHidden(const QString& path, bool hidden) = 0;
    virtual VersionInfo readVersionInfo(const QString& programFile) = 0;
    // File names of the running programs ("DFServ.exe"), for the checks that warn about
    // them; empty when the list cannot be read.
    virtual QStringList runningProcesses() = 0;

    // True where the packed Windows prerequisites (installers, client libraries, the
    // device component, the firewall rule, the system locale) must be put in place by
    // the program; elsewhere the set-up command provides their equivalents.
    virtual bool needsWindowsPrerequisites() const = 0;
    // The Firebird server executable exists at its standard place.
    virtual bool isFirebirdServerInstalled() = 0;
    // Forces a restart of the machine.
    virtual void restartSystem() = 0;
    // Creates or replaces the desktop launcher `name` for `target`, started in `workingFolder`,
    // and removes an older launcher named `oldName`.
    virtual bool createDesktopShortcut(const QString& name, const QString& oldName, const QString& target,
                                       const QString& workingFolder) = 0;

    // Where the Firebird tools are searched (depth first) and the suffix of program files.
    virtual QString firebirdRoot() = 0;
    virtual QString executableSuffix() const = 0;
    // The folder of the running program file, whatever the current folder: the program
    // folder.
    virtual QString programFolder() const = 0;

    // The folder that machine `server` shares under `share` (\\server\share on Windows);
    // empty when there is none.
    virtual QString networkFolder(const QString& server, const QString& share) = 0;
    // The share `login` names, reached without mounting it (SMB here); null when this
    // machine has no way to it.
    virtual std::unique_ptr<ServerShare> openShare(const ShareLogin& login) = 0;
    // Whether the system reports a connection to the internet.
    virtual bool hasInternetConnection() = 0;
    // Starts `program` again in a normal window, with `arguments`, in `workingFolder`,
    // after giving up the named mutexes so that the new process can take them; false
    // (mutexes kept) when it could not start. The caller then ends this process.
    virtual bool restartProgram(const QString& program, const QStringList& arguments,
                                const QString& workingFolder) = 0;
};

// Class id of the 7-Zip shell extension, through which 7-Zip's folder is found.
inline constexpr char16_t SevenZipClassId[] = u"{23170F69-40C1-278A-1000-000100020000}";

} // namespace kova
