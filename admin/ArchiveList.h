#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

namespace kova {

using namespace Qt::StringLiterals;

// Patterns of the archive folders: Firebird zips and SQL Server backups.
inline const QString FirebirdArchivePattern = u"*.zip"_s;
inline const QString SqlServerArchivePattern = u"*.ghbak"_s;

// One entry of an archive folder, read from its name. Archive names end with the time
// stamp of the backups ("__yyyy-MM-dd__HH-mm") before the extension.
struct ArchiveEntry
{
    QDateTime Date_Heur; // invalid for a folder or a name without a readable time stamp
    QString Archive;     // the label typed when the backup was made
    QString Name;        // the file name without its extension: what is opened
    QString fileName;    // as found in the folder
    bool isFolder = false;
    bool outside = false; // a link that leads out of the folder
    QString problem;      // why the entry cannot be opened as an archive; empty when it can

    bool canOpen() const { return problem.isEmpty(); }
};

// Reads one name of a folder listed with `pattern` ("*.zip", "*.ghbak"). "VIDE" plus the
// extension is the packed empty database, dated 01/01/2000 00:00.
ArchiveEntry readArchiveName(const QString& fileName, const QString& pattern, bool isFolder = false);

// Every entry of `folder` that matches `pattern`, folders included: those that can be opened
// first, each group newest first, entries without a date last, by name. False with a French reason when the
// folder cannot be read (a missing folder lists nothing).
bool listArchives(const QString& folder, const QString& pattern, QList<ArchiveEntry>* entries,
                  QString* error);

// The entries among `names` (name, is a folder) that match `pattern`, as listArchives
// reads and sorts them: the names of a folder listed on another machine. Hidden names
// (work files) are left out.
QList<ArchiveEntry> archivesOfNames(const QList<std::pair<QString, bool>>& names, const QString& pattern);
// The order of the lists: what opens first, newest first, then undated, by name.
void sortArchives(QList<ArchiveEntry>* entries);

// The list of archives: "Date Heur" and "Archives", read-only. Entries whose name does
// not read as an archive name are shown with a mark and their reason.
class ArchiveListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        DateHeur,
        Archives,
        ColumnCount
    };
    static constexpr int NameRole = Qt::UserRole + 1;
    static constexpr int ProblemRole = Qt::UserRole + 2; // empty for an archive that opens

    using QAbstractTableModel::QAbstractTableModel;

    void setEntries(const QList<ArchiveEntry>& entries);
    const QList<ArchiveEntry>& entries() const { return m_entries; }
    const ArchiveEntry* entry(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<ArchiveEntry> m_entries;
};

} // namespace kova
