#include "cli/BatchSupport.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kova {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

int fail(const QString& message)
{
    return failWith(1, message);
}

int failWith(int code, const QString& message)
{
    QTextStream err(stderr);
    err << "kova-batch: " << message << Qt::endl;
    return code;
}

int usageError(const QString& message)
{
    return failWith(ExitUsage, message);
}

bool runBatchJob(BatchContext& context, const QString& title, const JobWork& work, QString* error)
{
    InlineJobHost host;
    host.onStep = [](const QString& step) { out() << step << Qt::endl; };
    context.data->setJobHost(&host);
    const bool ran = context.data->runJob(title, work, error);
    context.data->setJobHost(nullptr);
    return ran;
}

std::unique_ptr<BatchContext> makeContext(const BatchOptions& options, QString* error)
{
    const QString folderOption = options.value(u"--folder"_s);
    const QString databaseOption = options.value(u"--database"_s);
    const auto settings = Settings::load(
        options.has(u"--settings"_s) ? options.value(u"--settings"_s) : Settings::defaultPath(), error);
    if (!settings)
        return nullptr;

    auto context = std::make_unique<BatchContext>();
    context->settings = *settings;
    QString folder = folderOption;
    if (!databaseOption.isEmpty()) {
        const qsizetype colon = databaseOption.indexOf(u':');
        context->server = databaseOption.left(colon);
        context->database = databaseOption.mid(colon + 1);
        folder = QFileInfo(context->database).absolutePath();
    }
    context->data = std::make_unique<TData1>(context->settings, context->platform, context->prompt,
                                             ProgramFolder(folder));
    if (context->database.isEmpty())
        context->database = context->data->folder().databaseFile();
    return context;
}

bool connectDatabase(BatchContext& context, QString* error)
{
    DbError dbError;
    if (!context.data->connectFirebird(context.server, context.database, &dbError)) {
        *error = u"Erreur de connection a la base : %1 (%2)"_s.arg(context.database, dbError.text);
        return false;
    }
    out() << "Connexion : " << context.server << ':' << context.database << Qt::endl;
    return true;
}

bool takeAdministratorPassword(const BatchOptions& options, BatchContext& context, QString* error)
{
    if (!options.has(AdminPasswordOption))
        return true;
    QTextStream in(stdin);
    const QString password = in.readLine();
    if (password.isEmpty()) {
        *error = u"%1 : aucun mot de passe sur l'entrée standard"_s.arg(AdminPasswordOption);
        return false;
    }
    context.prompt.password = password;
    return true;
}

QString administratorPasswordMissing(const BatchOptions& options, const BatchContext& context)
{
    if (options.has(AdminPasswordOption) || !isRemoteServer(context.server))
        return {};
    return u"la base est sur le serveur %1 : ce travail s'y fait avec le mot de passe de SYSDBA, lu sur "
           "l'entrée standard avec %2"_s.arg(context.server, AdminPasswordOption);
}

} // namespace kova
