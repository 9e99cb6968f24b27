#include "BatchCommands.h"

#include "ArchiveName.h"
#include "ArchivesCommand.h"
#include "BatchSupport.h"
#include "ClocksCommand.h"
#include "ComputeCommand.h"
#include "DatabaseBackup.h"
#include "DownloadCommand.h"
#include "ExplainCommand.h"
#include "FolderSetup.h"
#include "ReportCommand.h"
#include "ScanCommand.h"
#include "SheetCommands.h"
#include "UpdateCommand.h"

namespace kova {

namespace {

// clang-format off
const char* const Usage =
    "usage:\n"
    "  kova-batch init --folder DIR [--settings FILE]\n"
    "  kova-batch backup --folder DIR --name TEXT [--settings FILE]\n"
    "  kova-batch archives --folder DIR [--open NAME --to DIR] [--settings FILE]\n"
    "  kova-batch compute (--folder DIR | --database HOST:PATH) [--fill] [--wait SECONDS] [--settings FILE]\n"
    "  kova-batch download (--folder DIR | --database HOST:PATH) --from YYYY-MM-DD --to YYYY-MM-DD [--keep]"
    " [--wait SECONDS] [--settings FILE]\n"
    "  kova-batch clocks (--folder DIR | --database HOST:PATH) [--set-time] [--settings FILE]\n"
    "  kova-batch scan (--folder DIR | --database HOST:PATH) --from IP --to IP [--settings FILE]\n"
    "  kova-batch report (presence|pay|punches) (--folder DIR | --database HOST:PATH) [--month YYYY-MM]"
    " [--matricule M] [--etablissement E] [--departement D] (--pdf FILE | --xlsx FILE) [--settings FILE]\n"
    "  kova-batch import-staff FILE [--replace] (--folder DIR | --database HOST:PATH) [--wait SECONDS]"
    " [--settings FILE]\n"
    "  kova-batch import-punches FILE [--replace] (--folder DIR | --database HOST:PATH) [--wait SECONDS]"
    " [--settings FILE]\n"
    "  kova-batch explain (--folder DIR | --database HOST:PATH) --matricule M --date YYYY-MM-DD"
    " [--schedule NAME] [--settings FILE]\n"
    "  kova-batch explain (--folder DIR | --database HOST:PATH) --check [--month YYYY-MM] [--settings FILE]\n"
    "  kova-batch export (staff|daily|monthly) FILE.xlsx (--folder DIR | --database HOST:PATH)"
    " [--settings FILE]\n"
    "  kova-batch update (--check | --install) [--folder DIR] [--server HOST] [--settings FILE]\n"
    "exit status: 0 done; 1 failure;\n"
    "  2 usage error (an unknown, missing or repeated option, a missing value or file name, a malformed date,\n"
    "    month or address, --from after --to), found before any database or network work;\n"
    "  3 (download) some registered clock did not deliver its log;\n"
    "  4 (compute, download, import-staff, import-punches) another workstation holds that work after"
    " --wait SECONDS (default 0);\n"
    "  5 (update --check) a newer version applies; 6 (explain --check) a stored daily row disagrees with its"
    " explanation\n";
// clang-format on

int init(const QStringList& args)
{
    QString error;
    const auto options = parseOptions(args, CommandSyntax::onFolder({}), &error);
    if (!options)
        return usageError(error);
    auto context = makeContext(*options, &error);
    if (!context)
        return fail(error);
    FolderSetup setup(*context->data);
    setup.report = [](const QString& line) { out() << line << Qt::endl; };
    if (!setup.prepareAll(&error))
        return fail(error);
    out() << "Dossier prêt : " << context->data->folder().path() << Qt::endl;
    return 0;
}

int backup(const QStringList& args)
{
    QString error;
    CommandSyntax syntax =
        CommandSyntax::onFolder({{QStringLiteral("--name"), OptionKind::Text, QStringLiteral("TEXTE")}});
    syntax.required << QStringLiteral("--name");
    const auto options = parseOptions(args, syntax, &error);
    if (!options)
        return usageError(error);
    // A name that cannot be a file name in ARCHIVE is a wrong input, refused before any work.
    const QString problem = archiveNameProblem(options->value(QStringLiteral("--name")));
    if (!problem.isEmpty())
        return usageError(problem);
    auto context = makeContext(*options, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);
    DatabaseBackup backup(*context->data);
    const BackupOutcome outcome = backup.backupFirebird(options->value(QStringLiteral("--name")));
    if (!outcome.ok)
        return fail(outcome.message.isEmpty() ? QStringLiteral("sauvegarde interrompue") : outcome.message);
    out() << "Archive : " << outcome.file << Qt::endl;
    return 0;
}

} // namespace

int runBatch(const QStringList& arguments)
{
    const QString command = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    if (command == u"init")
        return init(rest);
    if (command == u"backup")
        return backup(rest);
    if (command == u"archives")
        return runArchives(rest);
    if (command == u"compute")
        return runCompute(rest);
    if (command == u"download")
        return runDownload(rest);
    if (command == u"clocks")
        return runClocks(rest);
    if (command == u"scan")
        return runScan(rest);
    if (command == u"report")
        return runReport(rest);
    if (command == u"import-staff")
        return runImportStaff(rest);
    if (command == u"import-punches")
        return runImportPunches(rest);
    if (command == u"explain")
        return runExplain(rest);
    if (command == u"export")
        return runExport(rest);
    if (command == u"update")
        return runUpdate(rest);
    if (command == u"--help" || command == u"help") {
        out() << Usage;
        return 0;
    }
    if (!command.isEmpty())
        QTextStream(stderr) << "kova-batch: commande inconnue : « " << command << " »\n";
    QTextStream(stderr) << Usage;
    return ExitUsage;
}

} // namespace kova
