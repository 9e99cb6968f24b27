#include "cli/ArchivesCommand.h"

#include "admin/ArchiveList.h"
#include "admin/ArchiveName.h"
#include "admin/DatabaseBackup.h"
#include "admin/FolderSetup.h"
#include "admin/ServerArchives.h"
#include "admin/WorkFolder.h"
#include "cli/BatchSupport.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

int list(const QString& folder, const QList<ArchiveEntry>& entries)
{
    out() << "Dossier : " << folder << Qt::endl;
    int unreadable = 0;
    int outside = 0;
    for (const ArchiveEntry& entry : entries) {
        if (!entry.canOpen()) {
            ++(entry.outside ? outside : unreadable);
            out() << u"                  ⚠ %1 : %2"_s.arg(entry.fileName, entry.problem) << Qt::endl;
            continue;
        }
        out() << entry.Date_Heur.toString(u"dd/MM/yyyy HH:mm"_s) << "  " << entry.Archive << "  ("
              << entry.Name << ')' << Qt::endl;
    }
    out() << u"%1 archive(s)"_s.arg(entries.size() - unreadable - outside);
    if (unreadable > 0)
        out() << u", %1 fichier(s) au nom non reconnu"_s.arg(unreadable);
    if (outside > 0)
        out() << u", %1 lien(s) hors du dossier des archives"_s.arg(outside);
    out() << Qt::endl;
    return 0;
}

// The archive named by --open (with or without ".zip"), read from its name alone.
ArchiveEntry namedArchive(QString name)
{
    if (name.endsWith(u".zip"_s, Qt::CaseInsensitive))
        name.chop(4);
    return readArchiveName(name + u".zip"_s, FirebirdArchivePattern);
}

int open(BatchContext& context, const QString& folder, const ArchiveEntry& entry, const QString& to)
{
    const QString name = entry.Name;
    const QString zip = folder + name + u".zip"_s;
    if (!QFileInfo::exists(zip) && !QFileInfo(zip).isSymLink())
        return fail(u"archive introuvable : %1"_s.arg(zip));
    const QString outside = archiveFileLocationProblem(zip, folder);
    if (!outside.isEmpty())
        return fail(outside);
    // A new folder is made as the program folder is, so that the database server writes in it.
    QString error;
    if (!makeFolderLike(to, context.data->folder().path(), &error))
        return fail(error);
    const QString copy = QDir(to).absoluteFilePath(name + u".FDB"_s);
    if (QFileInfo::exists(copy))
        return fail(
            u"%1 existe déjà : la copie ne remplace aucun fichier, choisissez un autre dossier"_s.arg(copy));

    InlineJobHost host;
    host.onStep = [](const QString& step) { out() << step << Qt::endl; };
    context.data->setJobHost(&host);
    const BackupOutcome restored = DatabaseBackup(*context.data).restoreFirebirdArchive(zip, copy);
    context.data->setJobHost(nullptr);
    if (!restored.ok)
        return fail(restored.message);
    out() << "Archive : " << entry.Archive << " du " << entry.Date_Heur.toString(u"dd/MM/yyyy HH:mm"_s)
          << Qt::endl;
    out() << "Copie : " << copy << Qt::endl;
    return 0;
}

// The archives of a database on another machine: listed through the server's share, the
// copy restored by the server into its folder `to`, never over an existing file.
int onServer(BatchContext& context, const BatchOptions& options, const ArchiveEntry& entry)
{
    ServerArchives archives(*context.data);
    QString error;
    if (const QString missing = administratorPasswordMissing(options, context);
        options.has(u"--open"_s) && !missing.isEmpty())
        return usageError(missing);
    if (!takeAdministratorPassword(options, context, &error) || !connectDatabase(context, &error))
        return fail(error);
    if (!options.has(u"--open"_s)) {
        QList<ArchiveEntry> entries;
        if (!archives.list(FirebirdArchivePattern, &entries, &error))
            return fail(error);
        return list(archives.folderText(), entries);
    }
    QString to = options.value(u"--to"_s);
    if (!to.endsWith(u'/'))
        to += u'/';
    InlineJobHost host;
    host.onStep = [](const QString& step) { out() << step << Qt::endl; };
    context.data->setJobHost(&host);
    const BackupOutcome restored = archives.restore(entry.Name, to + entry.Name + u".FDB"_s, false);
    context.data->setJobHost(nullptr);
    if (!restored.ok)
        return fail(restored.message.isEmpty() ? u"restauration interrompue"_s : restored.message);
    out() << "Archive : " << entry.Archive << " du " << entry.Date_Heur.toString(u"dd/MM/yyyy HH:mm"_s)
          << Qt::endl;
    out() << "Copie : " << context.server << ':' << restored.file << Qt::endl;
    return 0;
}

} // namespace

int runArchives(const QStringList& arguments)
{
    QString error;
    CommandSyntax syntax = CommandSyntax::onDatabase({{u"--open"_s, OptionKind::Text, u"NOM"_s},
                                                      {u"--to"_s, OptionKind::Text, u"DOSSIER"_s},
                                                      {AdminPasswordOption, OptionKind::Switch}});
    syntax.together << QStringList{u"--open"_s, u"--to"_s};
    const auto options = parseOptions(arguments, syntax, &error);
    if (!options)
        return usageError(error);
    // A name that is no archive's, or not a plain file name, is refused before any work.
    const QString named = options->value(u"--open"_s);
    const ArchiveEntry entry = namedArchive(named);
    if (options->has(u"--open"_s)) {
        const QString problem = archiveFileNameProblem(named);
        if (!problem.isEmpty())
            return usageError(problem);
        if (!entry.canOpen())
            return usageError(entry.problem);
    }
    auto context = makeContext(*options, &error);
    if (!context)
        return fail(error);
    if (isRemoteServer(context->server))
        return onServer(*context, *options, entry);
    for (const QString& path : removeBackupLeftovers(context->data->folder()))
        out() << leftoverLine(path) << Qt::endl;
    const QString folder = context->data->folder().archiveFolder();
    if (!options->has(u"--open"_s)) {
        QList<ArchiveEntry> entries;
        if (!listArchives(folder, FirebirdArchivePattern, &entries, &error))
            return fail(error);
        return list(folder, entries);
    }
    return open(*context, folder, entry, options->value(u"--to"_s));
}

} // namespace kova
