#pragma once

#include <QString>
#include <QStringList>

namespace kova {

class ProgramFolder;

// A private folder for the files of one backup or restore (the gbak stream, the zip being
// written, the unpacked archive): made inside the archive folder, so on the same device as
// the archives, mode 0700, held under a lock for the job's whole life and removed with
// its contents when the job ends. The lock, released by the system even when the process
// is killed, tells a live job's folder from the leftover of a job that died.
class WorkFolder
{
public:
    WorkFolder() = default;
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // Makes the folder inside `parent`. False with a French reason.
    bool create(const QString& parent, QString* error);
    bool isValid() const { return !m_path.isEmpty(); }
    QString filePath(const QString& name) const { return m_path + name; }

    // An empty file of the folder readable and writable by its owner only, for a tool to
    // write into (gbak keeps the mode of a file it overwrites).
    bool createPrivateFile(const QString& path, QString* error) const;
    // Names a file made outside the folder (a restore's ".restoring" target), so that the
    // leftover clean-up removes it when this job dies before removing it itself.
    bool recordOutsideFile(const QString& path, QString* error) const;

    // Removes the folder and its contents; done by the destructor.
    void remove();

    // Names of the folders: ".kova-new-XXXXXX" while being made and locked,
    // ".kova-work-XXXXXX" once locked.
    static const QString NewPrefix;
    static const QString WorkPrefix;
    // A folder still named ".kova-new-" has no lock yet; after this many seconds its maker
    // cannot still be making it.
    static constexpr int NewFolderBoundSeconds = 60;

private:
    QString m_path; // with a trailing separator
    int m_lock = -1;
};

// Moves the finished `file` to `target` (same device) readable and writable by its owner
// only, never replacing a file already there. False with a French reason.
bool publishWithoutReplacing(const QString& file, const QString& target, QString* error);

// Removes what interrupted backups and restores left behind: the work folders of jobs that
// no longer run (and the ".restoring" files they named), and the ".nbk" files and partial
// zips ("*.zip.XXXXXX") lying in the archive folder, which no running job writes there, and
// the "*.FDB.restoring" files of the program folder that no running job holds. The paths
// removed (a work folder stands for its contents); none when there was nothing to remove.
QStringList removeBackupLeftovers(const ProgramFolder& folder);
// One removal as kova-batch prints it.
QString leftoverLine(const QString& path);
// The removals as the window says them: a heading, then one path a line.
QString leftoversMessage(const QStringList& paths);

} // namespace kova
