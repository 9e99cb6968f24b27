#include "cli/BatchCommands.h"

#include "admin/ArchiveName.h"
#include "admin/DatabaseBackup.h"
#include "admin/FolderSetup.h"
#include "admin/WorkFolder.h"
#include "cli/AnomaliesCommand.h"
#include "cli/ArchivesCommand.h"
#include "cli/AuditCommand.h"
#include "cli/BatchSupport.h"
#include "cli/ClocksCommand.h"
#include "cli/CollectCommand.h"
#include "cli/ComputeCommand.h"
#include "cli/DownloadCommand.h"
#include "cli/ExplainCommand.h"
#include "cli/HolidaysCommand.h"
#include "cli/LanCommand.h"
#include "cli/PushServeCommand.h"
#include "cli/ReportCommand.h"
#include "cli/ScanCommand.h"
#include "cli/SheetCommands.h"
#include "cli/UpdateCommand.h"

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// clang-format off
const char* const Usage =
    "utilisation :\n"
    "  kova-batch init --folder DOSSIER [--settings FICHIER]\n"
    "  kova-batch lan --folder DOSSIER --server IP [--settings FICHIER]\n"
    "  kova-batch backup (--folder DOSSIER | --database HOTE:CHEMIN) --name TEXTE [--admin-password-stdin]\n"
    "                    [--settings FICHIER]\n"
    "  kova-batch archives (--folder DOSSIER | --database HOTE:CHEMIN) [--open NOM --to DOSSIER]\n"
    "                      [--admin-password-stdin] [--settings FICHIER]\n"
    "    (une base d'un autre poste : archives du dossier ARCHIVE du serveur, par son partage ; la copie\n"
    "     ouverte est écrite par le serveur dans son DOSSIER ; le mot de passe de SYSDBA est lu sur\n"
    "     l'entrée standard)\n"
    "  kova-batch compute (--folder DOSSIER | --database HOTE:CHEMIN) [--fill] [--wait SECONDES] [--settings FICHIER]\n"
    "  kova-batch download (--folder DOSSIER | --database HOTE:CHEMIN) --from AAAA-MM-JJ --to AAAA-MM-JJ [--keep]"
    " [--wait SECONDES] [--settings FICHIER]\n"
    "  kova-batch clocks (--folder DOSSIER | --database HOTE:CHEMIN) [--set-time] [--settings FICHIER]\n"
    "  kova-batch collect (--folder DOSSIER | --database HOTE:CHEMIN) [--every MINUTES] [--once] [--wait SECONDES]"
    " [--push] [--push-port PORT] [--push-address IP] [--settings FICHIER]\n"
    "  kova-batch scan (--folder DOSSIER | --database HOTE:CHEMIN) --from IP --to IP [--settings FICHIER]\n"
    "  kova-batch report (presence|pay|punches) (--folder DOSSIER | --database HOTE:CHEMIN) [--month AAAA-MM]"
    " [--matricule M] [--etablissement E] [--departement D] (--pdf FICHIER | --xlsx FICHIER) [--settings FICHIER]\n"
    "  kova-batch import-staff FICHIER [--replace] (--folder DOSSIER | --database HOTE:CHEMIN) [--wait SECONDES]"
    " [--settings FICHIER]\n"
    "  kova-batch import-punches FICHIER [--replace] (--folder DOSSIER | --database HOTE:CHEMIN) [--wait SECONDES]"
    " [--settings FICHIER]\n"
    "  kova-batch explain (--folder DOSSIER | --database HOTE:CHEMIN) --matricule M --date AAAA-MM-JJ"
    " [--schedule NOM] [--settings FICHIER]\n"
    "  kova-batch explain (--folder DOSSIER | --database HOTE:CHEMIN) --check [--month AAAA-MM] [--settings FICHIER]\n"
    "  kova-batch anomalies (--folder DOSSIER | --database HOTE:CHEMIN) [--month AAAA-MM] [--settings FICHIER]\n"
    "  kova-batch audit (--folder DOSSIER | --database HOTE:CHEMIN) [--from AAAA-MM-JJ --to AAAA-MM-JJ]"
    " [--matricule M] [--settings FICHIER]\n"
    "  kova-batch export (staff|daily|monthly) FICHIER.xlsx (--folder DOSSIER | --database HOTE:CHEMIN)"
    " [--settings FICHIER]\n"
    "  kova-batch update (--check | --install) [--folder DOSSIER] [--server HOTE] [--settings FICHIER]\n"
    "  kova-batch holidays --country DZ|MA|TN --year AAAA [--apply (--folder DOSSIER | --database HOTE:CHEMIN)]"
    " [--settings FICHIER]\n"
    "  kova-batch push-serve (--folder DOSSIER | --database HOTE:CHEMIN) [--push-port PORT] [--push-address IP]"
    " [--settings FICHIER]\n"
    "codes de sortie : 0 fait ; 1 échec du travail ;\n"
    "  2 erreur d'utilisation (option inconnue, manquante ou répétée, valeur ou nom de fichier manquant, date,\n"
    "    mois ou adresse mal formés, --from après --to), vue avant tout travail sur la base ou le réseau ;\n"
    "  3 (download, collect --once) une pointeuse enregistrée n'a pas livré son journal ;\n"
    "  4 (compute, download, collect --once, import-staff, import-punches) un autre poste tient ce travail après"
    " --wait SECONDES (0 par défaut) ;\n"
    "  5 (update --check) une version plus récente s'applique ; 6 (explain --check) une ligne journalière"
    " enregistrée ne suit pas son explication ;\n"
    "  7 (update) le serveur de mises à jour n'a pas pu être vérifié ni lu : la version du site est inconnue"
    " (même quand une copie des dossiers Updates s'applique ou a été installée)\n";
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
    CommandSyntax syntax = CommandSyntax::onDatabase(
        {{u"--name"_s, OptionKind::Text, u"TEXTE"_s}, {AdminPasswordOption, OptionKind::Switch}});
    syntax.required << u"--name"_s;
    const auto options = parseOptions(args, syntax, &error);
    if (!options)
        return usageError(error);
    // A name that cannot be a file name in ARCHIVE is a wrong input, refused before any work.
    const QString problem = archiveNameProblem(options->value(u"--name"_s));
    if (!problem.isEmpty())
        return usageError(problem);
    auto context = makeContext(*options, &error);
    if (!context)
        return fail(error);
    if (const QString missing = administratorPasswordMissing(*options, *context); !missing.isEmpty())
        return usageError(missing);
    if (!takeAdministratorPassword(*options, *context, &error) || !connectDatabase(*context, &error))
        return fail(error);
    DatabaseBackup backup(*context->data);
    const BackupOutcome outcome = backup.backupFirebird(options->value(u"--name"_s));
    for (const QString& path : backup.removedLeftovers)
        out() << leftoverLine(path) << Qt::endl;
    if (!outcome.ok)
        return fail(outcome.message.isEmpty() ? u"sauvegarde interrompue"_s : outcome.message);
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
    if (command == u"lan")
        return runLan(rest);
    if (command == u"archives")
        return runArchives(rest);
    if (command == u"compute")
        return runCompute(rest);
    if (command == u"download")
        return runDownload(rest);
    if (command == u"clocks")
        return runClocks(rest);
    if (command == u"collect")
        return runCollect(rest);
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
    if (command == u"anomalies")
        return runAnomalies(rest);
    if (command == u"audit")
        return runAudit(rest);
    if (command == u"export")
        return runExport(rest);
    if (command == u"holidays")
        return runHolidays(rest);
    if (command == u"update")
        return runUpdate(rest);
    if (command == u"push-serve")
        return runPushServe(rest);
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
