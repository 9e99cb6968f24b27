#include "ArchivesCommand.h"

#include "ArchiveList.h"
#include "BatchSupport.h"
#include "DatabaseBackup.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

int list(const QString& folder)
{
    QList<ArchiveEntry> entries;
    QString error;
    if (!listArchives(folder, FirebirdArchivePattern, &entries, &error))
        return fail(error);
    out() << "Dossier : " << folder << Qt::endl;
    int unreadable = 0;
    for (const ArchiveEntry& entry : entries) {
        if (!entry.canOpen()) {
            ++unreadable;
            out() << u"                  ⚠ %1 : %2"_s.arg(entry.fileName, entry.problem) << Qt::endl;
            continue;
        }
        out() << entry.Date_Heur.toString(u"dd/MM/yyyy HH:mm"_s) << "  " << entry.Archive << "  ("
              << entry.Name << ')' << Qt::endl;
    }
    out() << u"%1 archive(s)"_s.arg(entries.size() - unreadable);
    if (unreadable > 0)
        out() << u", %1 fichier(s) au nom non reconnu"_s.arg(unreadable);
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
    if (!QFileInfo(zip).isFile())
        return fail(u"archive introuvable : %1"_s.arg(zip));
    if (!QDir().mkpath(to))
        return fail(u"dossier impossible à créer : %1"_s.arg(to));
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

} // namespace

int runArchives(const QStringList& arguments)
{
    QString error;
    CommandSyntax syntax = CommandSyntax::onFolder(
        {{u"--open"_s, OptionKind::Text, u"NOM"_s}, {u"--to"_s, OptionKind::Text, u"DOSSIER"_s}});
    syntax.together << QStringList{u"--open"_s, u"--to"_s};
    const auto options = parseOptions(arguments, syntax, &error);
    if (!options)
        return usageError(error);
    // A name that is no archive's is refused before any work.
    const ArchiveEntry entry = namedArchive(options->value(u"--open"_s));
    if (options->has(u"--open"_s) && !entry.canOpen())
        return usageError(entry.problem);
    auto context = makeContext(*options, &error);
    if (!context)
        return fail(error);
    const QString folder = context->data->folder().archiveFolder();
    if (!options->has(u"--open"_s))
        return list(folder);
    return open(*context, folder, entry, options->value(u"--to"_s));
}

} // namespace kova
