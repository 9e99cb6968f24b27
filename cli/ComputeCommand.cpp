#include "ComputeCommand.h"

#include "AttendanceComputation.h"
#include "ConsolePrompt.h"
#include "PosixPlatform.h"
#include "TData1.h"

#include <QFileInfo>
#include <QTextStream>

namespace kova {

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

int fail(const QString& message)
{
    QTextStream err(stderr);
    err << "kova-batch: " << message << Qt::endl;
    return 1;
}

struct ComputeOptions
{
    QString folder;
    QString database; // HOST:PATH
    QString settings;
    bool fill = false;
};

std::optional<ComputeOptions> parse(const QStringList& args, QString* error)
{
    ComputeOptions options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& key = args[i];
        if (key == u"--fill") {
            options.fill = true;
            continue;
        }
        QString* target = key == u"--folder"     ? &options.folder
                          : key == u"--database" ? &options.database
                          : key == u"--settings" ? &options.settings
                                                 : nullptr;
        if (!target) {
            *error = QStringLiteral("option inconnue : %1").arg(key);
            return std::nullopt;
        }
        if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
            *error = QStringLiteral("valeur manquante après %1").arg(key);
            return std::nullopt;
        }
        *target = args[++i];
    }
    if (options.folder.isEmpty() == options.database.isEmpty()) {
        *error = QStringLiteral("indiquez --folder ou --database (l'un des deux)");
        return std::nullopt;
    }
    if (!options.database.isEmpty()) {
        const qsizetype colon = options.database.indexOf(u':');
        if (colon <= 0 || colon + 1 >= options.database.size()) {
            *error = QStringLiteral("--database attend HOTE:CHEMIN");
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

int runCompute(const QStringList& arguments)
{
    QString error;
    const auto options = parse(arguments, &error);
    if (!options)
        return fail(error);
    const auto settings =
        Settings::load(options->settings.isEmpty() ? Settings::defaultPath() : options->settings, &error);
    if (!settings)
        return fail(error);

    QString server = QStringLiteral("127.0.0.1");
    QString base;
    QString folder = options->folder;
    if (!options->database.isEmpty()) {
        const qsizetype colon = options->database.indexOf(u':');
        server = options->database.left(colon);
        base = options->database.mid(colon + 1);
        folder = QFileInfo(base).absolutePath();
    } else {
        base = ProgramFolder(folder).databaseFile();
    }

    PosixPlatform platform;
    ConsolePrompt prompt;
    TData1 data(*settings, platform, prompt, ProgramFolder(folder));
    DbError dbError;
    if (!data.connectFirebird(server, base, &dbError))
        return fail(QStringLiteral("Erreur de connection a la base : %1 (%2)").arg(base, dbError.text));
    out() << "Connexion : " << server << ':' << base << Qt::endl;

    AttendanceComputation computation({data.C1(), data.dialect()});
    ComputeCounts counts;
    if (options->fill) {
        if (!computation.refillPlaceholders(&counts.placeholders, &dbError))
            return fail(QStringLiteral("remplissage interrompu : %1").arg(dbError.text));
        out() << "Pointages de remplissage : " << counts.placeholders << Qt::endl;
    }
    if (!computation.compute(&counts, &dbError))
        return fail(QStringLiteral("calcul interrompu : %1").arg(dbError.text));
    out() << "Lignes journalières : " << counts.dailyRows << Qt::endl;
    out() << "Lignes mensuelles : " << counts.monthlyRows << Qt::endl;
    return 0;
}

} // namespace kova
