#include "BatchCommands.h"

#include "ComputeCommand.h"
#include "ConsolePrompt.h"
#include "DatabaseBackup.h"
#include "FolderSetup.h"
#include "PosixPlatform.h"
#include "TData1.h"

#include <QHash>
#include <QTextStream>

namespace kova {

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

const char* const Usage = "usage:\n"
                          "  kova-batch init --folder DIR [--settings FILE]\n"
                          "  kova-batch backup --folder DIR --name TEXT [--settings FILE]\n"
                          "  kova-batch compute (--folder DIR | --database HOST:PATH) [--fill] [--settings FILE]\n";

int fail(const QString& message)
{
    err() << "kova-batch: " << message << Qt::endl;
    return 1;
}

// "--key value" pairs after the subcommand; flags listed in `flags` take no value.
std::optional<QHash<QString, QString>> parseOptions(const QStringList& args, const QStringList& allowed,
                                                    QString* error)
{
    QHash<QString, QString> options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& key = args[i];
        if (!allowed.contains(key)) {
            *error = QStringLiteral("option inconnue : %1").arg(key);
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            *error = QStringLiteral("valeur manquante après %1").arg(key);
            return std::nullopt;
        }
        options.insert(key, args[++i]);
    }
    return options;
}

struct Context
{
    Settings settings;
    PosixPlatform platform;
    ConsolePrompt prompt;
    std::unique_ptr<TData1> data;
};

std::unique_ptr<Context> makeContext(const QHash<QString, QString>& options, QString* error)
{
    const QString settingsFile = options.value(QStringLiteral("--settings"), Settings::defaultPath());
    const auto settings = Settings::load(settingsFile, error);
    if (!settings)
        return nullptr;
    if (options.value(QStringLiteral("--folder")).isEmpty()) {
        *error = QStringLiteral("--folder est obligatoire");
        return nullptr;
    }
    auto context = std::make_unique<Context>();
    context->settings = *settings;
    context->data = std::make_unique<TData1>(context->settings, context->platform, context->prompt,
                                             ProgramFolder(options.value(QStringLiteral("--folder"))));
    return context;
}

int init(const QStringList& args)
{
    QString error;
    const auto options = parseOptions(args, {QStringLiteral("--folder"), QStringLiteral("--settings")}, &error);
    if (!options)
        return fail(error);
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
    const auto options = parseOptions(
        args, {QStringLiteral("--folder"), QStringLiteral("--settings"), QStringLiteral("--name")}, &error);
    if (!options)
        return fail(error);
    if (!options->contains(QStringLiteral("--name")))
        return fail(QStringLiteral("--name est obligatoire"));
    auto context = makeContext(*options, &error);
    if (!context)
        return fail(error);
    TData1& data = *context->data;
    DbError dbError;
    if (!data.connectFirebird(QStringLiteral("127.0.0.1"), data.folder().databaseFile(), &dbError))
        return fail(QStringLiteral("Erreur de connection a la base : %1 (%2)")
                        .arg(data.folder().databaseFile(), dbError.text));
    out() << "Connexion : " << data.folder().databaseFile() << Qt::endl;
    DatabaseBackup backup(data);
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
    err() << Usage;
    return 2;
}

} // namespace kova
