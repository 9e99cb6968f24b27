#include "admin/ArchiveList.h"

#include "admin/ArchiveName.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QDateTime EmptyDatabaseMoment(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);

QString extensionOf(const QString& pattern)
{
    return pattern.startsWith(u'*') ? pattern.mid(1) : pattern;
}

} // namespace

ArchiveEntry readArchiveName(const QString& fileName, const QString& pattern, bool isFolder)
{
    ArchiveEntry entry;
    entry.fileName = fileName;
    entry.isFolder = isFolder;
    if (isFolder) {
        entry.Name = fileName;
        entry.Archive = fileName;
        entry.problem = u"« %1 » est un dossier, pas une archive."_s.arg(fileName);
        return entry;
    }
    const QString extension = extensionOf(pattern);
    const bool hasExtension =
        fileName.endsWith(extension, Qt::CaseInsensitive) && fileName.size() > extension.size();
    const QString stem = hasExtension ? fileName.left(fileName.size() - extension.size()) : fileName;
    entry.Name = stem;
    entry.Archive = stem;
    if (!hasExtension) {
        entry.problem = u"« %1 » ne se termine pas par %2."_s.arg(fileName, extension);
        return entry;
    }
    // Only the packed empty database itself: a backup named "VIDEO" is an ordinary archive.
    if (stem.compare(u"VIDE", Qt::CaseInsensitive) == 0) {
        entry.Name = stem;
        entry.Archive = u"BASE VIDE"_s;
        entry.Date_Heur = EmptyDatabaseMoment;
        return entry;
    }
    static const QRegularExpression stamp(u"^(.*)__(\\d{4})-(\\d{2})-(\\d{2})__(\\d{2})-(\\d{2})$"_s,
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = stamp.match(stem);
    if (match.hasMatch()) {
        const QDate day(match.captured(2).toInt(), match.captured(3).toInt(), match.captured(4).toInt());
        const QTime time(match.captured(5).toInt(), match.captured(6).toInt());
        if (day.isValid() && time.isValid()) {
            entry.Archive = match.captured(1);
            entry.Date_Heur = QDateTime(day, time, Qt::UTC);
            return entry;
        }
    }
    entry.problem = u"« %1 » n'est pas un nom d'archive : il ne finit pas par la date et l'heure "
                    "de la sauvegarde (nom__aaaa-mm-jj__hh-mm%2)."_s.arg(fileName, extension);
    return entry;
}

bool listArchives(const QString& folder, const QString& pattern, QList<ArchiveEntry>* entries, QString* error)
{
    entries->clear();
    const QFileInfo info(folder);
    if (!info.exists())
        return true;
    if (!info.isDir() || !info.isReadable()) {
        *error = u"Le dossier des archives %1 ne peut pas être lu."_s.arg(folder);
        return false;
    }
    const QFileInfoList found = QDir(folder).entryInfoList(
        {pattern}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& file : found) {
        ArchiveEntry entry = readArchiveName(file.fileName(), pattern, file.isDir());
        // A link that leads out of the folder is no archive of it.
        if (entry.canOpen() && file.isSymLink()) {
            entry.problem = archiveFileLocationProblem(file.absoluteFilePath(), folder);
            entry.outside = !entry.problem.isEmpty();
        }
        entries->append(entry);
    }
    sortArchives(entries);
    return true;
}

QList<ArchiveEntry> archivesOfNames(const QList<std::pair<QString, bool>>& names, const QString& pattern)
{
    QList<ArchiveEntry> entries;
    for (const auto& [name, isFolder] : names)
        if (QDir::match(pattern, name) && !name.startsWith(u'.'))
            entries.append(readArchiveName(name, pattern, isFolder));
    sortArchives(&entries);
    return entries;
}

void sortArchives(QList<ArchiveEntry>* entries)
{
    // What can be opened first, so that the newest archive is the row chosen by default.
    std::stable_sort(entries->begin(), entries->end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
        if (a.canOpen() != b.canOpen())
            return a.canOpen();
        if (a.Date_Heur.isValid() != b.Date_Heur.isValid())
            return a.Date_Heur.isValid();
        if (a.Date_Heur != b.Date_Heur)
            return a.Date_Heur > b.Date_Heur;
        return a.fileName < b.fileName;
    });
}

void ArchiveListModel::setEntries(const QList<ArchiveEntry>& entries)
{
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

const ArchiveEntry* ArchiveListModel::entry(int row) const
{
    return row >= 0 && row < m_entries.size() ? &m_entries[row] : nullptr;
}

int ArchiveListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int ArchiveListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ArchiveListModel::data(const QModelIndex& index, int role) const
{
    const ArchiveEntry* e = index.isValid() ? entry(index.row()) : nullptr;
    if (!e)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == DateHeur)
            return e->Date_Heur.isValid() ? e->Date_Heur.toString(u"dd/MM/yyyy HH:mm"_s) : QString();
        if (e->isFolder)
            return u"⚠ %1 (dossier)"_s.arg(e->fileName);
        if (e->outside)
            return u"⚠ %1 (hors du dossier des archives)"_s.arg(e->fileName);
        if (!e->canOpen())
            return u"⚠ %1 (nom non reconnu)"_s.arg(e->fileName);
        return e->Archive;
    case Qt::ToolTipRole:
        return e->canOpen() ? e->fileName : e->problem;
    case NameRole:
        return e->Name;
    case ProblemRole:
        return e->problem;
    default:
        return {};
    }
}

QVariant ArchiveListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DateHeur:
        return u"Date Heur"_s;
    case Archives:
        return u"Archives"_s;
    default:
        return {};
    }
}

} // namespace kova
