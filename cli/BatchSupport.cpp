#include "BatchSupport.h"

#include <QDate>
#include <QRegularExpression>

#include <QFileInfo>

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

std::optional<int> waitSeconds(const BatchOptions& options, QString* error)
{
    if (!options.has(QStringLiteral("--wait")))
        return 0;
    bool ok = false;
    const int seconds = options.value(QStringLiteral("--wait")).toInt(&ok);
    if (!ok || seconds < 0) {
        *error = QStringLiteral("--wait attend un nombre de secondes positif ou nul");
        return std::nullopt;
    }
    return seconds;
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

std::optional<BatchOptions> parseOptions(const QStringList& arguments, const QStringList& valued,
                                         const QStringList& switches, QString* error)
{
    BatchOptions options;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& key = arguments[i];
        if (switches.contains(key)) {
            options.flags.insert(key);
            continue;
        }
        if (!valued.contains(key)) {
            *error = QStringLiteral("option inconnue : %1").arg(key);
            return std::nullopt;
        }
        if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
            *error = QStringLiteral("valeur manquante après %1").arg(key);
            return std::nullopt;
        }
        options.values.insert(key, arguments[++i]);
    }
    return options;
}

std::unique_ptr<BatchContext> makeContext(const BatchOptions& options, bool databaseAllowed, QString* error)
{
    const QString folderOption = options.value(QStringLiteral("--folder"));
    const QString databaseOption = options.value(QStringLiteral("--database"));
    if (!databaseAllowed && folderOption.isEmpty()) {
        *error = QStringLiteral("--folder est obligatoire");
        return nullptr;
    }
    if (databaseAllowed && folderOption.isEmpty() == databaseOption.isEmpty()) {
        *error = QStringLiteral("indiquez --folder ou --database (l'un des deux)");
        return nullptr;
    }
    const auto settings = Settings::load(
        options.has(QStringLiteral("--settings")) ? options.value(QStringLiteral("--settings")) : Settings::defaultPath(),
        error);
    if (!settings)
        return nullptr;

    auto context = std::make_unique<BatchContext>();
    context->settings = *settings;
    QString folder = folderOption;
    if (!databaseOption.isEmpty()) {
        const qsizetype colon = databaseOption.indexOf(u':');
        if (colon <= 0 || colon + 1 >= databaseOption.size()) {
            *error = QStringLiteral("--database attend HOTE:CHEMIN");
            return nullptr;
        }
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
        *error = QStringLiteral("Erreur de connection a la base : %1 (%2)").arg(context.database, dbError.text);
        return false;
    }
    out() << "Connexion : " << context.server << ':' << context.database << Qt::endl;
    return true;
}

bool isMonthKey(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}$"));
    return shape.match(text).hasMatch() &&
           QDate::fromString(text + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd")).isValid();
}

} // namespace kova
