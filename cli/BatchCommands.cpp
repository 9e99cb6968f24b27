#include "BatchCommands.h"

#include "BatchSupport.h"
#include "ComputeCommand.h"
#include "DownloadCommand.h"
#include "DatabaseBackup.h"
#include "FolderSetup.h"


namespace kova {

namespace {

const char* const Usage =
    "usage:\n"
    "  kova-batch init --folder DIR [--settings FILE]\n"
    "  kova-batch backup --folder DIR --name TEXT [--settings FILE]\n"
    "  kova-batch compute (--folder DIR | --database HOST:PATH) [--fill] [--settings FILE]\n"
    "  kova-batch download (--folder DIR | --database HOST:PATH) --from YYYY-MM-DD --to YYYY-MM-DD [--keep]"
    " [--settings FILE]\n";

int init(const QStringList& args)
{
    QString error;
    const auto options = parseOptions(args, {QStringLiteral("--folder"), QStringLiteral("--settings")}, {}, &error);
    if (!options)
        return fail(error);
    auto context = makeContext(*options, false, &error);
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
    const auto options = parseOptions(
        args, {QStringLiteral("--folder"), QStringLiteral("--settings"), QStringLiteral("--name")}, {}, &error);
    if (!options)
        return fail(error);
    if (!options->has(QStringLiteral("--name")))
        return fail(QStringLiteral("--name est obligatoire"));
    auto context = makeContext(*options, false, &error);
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
    if (command == u"compute")
        return runCompute(rest);
    if (command == u"download")
        return runDownload(rest);
    QTextStream(stderr) << Usage;
    return 2;
}

} // namespace kova
