#include "cli/UpdateCommand.h"

#include "cli/BatchSupport.h"
#include "company/update/ServerUpdates.h"
#include "company/update/UpdateInstaller.h"
#include "data/JobProgress.h"

using namespace Qt::StringLiterals;

namespace kova {

namespace {

QString shown(const QString& version)
{
    return version.isEmpty() ? u"(aucune)"_s : version;
}

} // namespace

int runUpdate(const QStringList& arguments)
{
    QString error;
    CommandSyntax syntax;
    syntax.options = {{u"--settings"_s, OptionKind::Text, u"FICHIER"_s},
                      {u"--folder"_s},
                      {u"--server"_s},
                      {u"--check"_s, OptionKind::Switch},
                      {u"--install"_s, OptionKind::Switch}};
    syntax.exactlyOne << QStringList{u"--check"_s, u"--install"_s};
    const auto options = parseOptions(arguments, syntax, &error);
    if (!options)
        return usageError(error);
    const bool install = options->has(u"--install"_s);
    const auto settings = Settings::load(
        options->has(u"--settings"_s) ? options->value(u"--settings"_s) : Settings::defaultPath(), &error);
    if (!settings)
        return fail(error);

    PosixPlatform::Options platformOptions;
    platformOptions.programFolder = options->value(u"--folder"_s);
    PosixPlatform platform(platformOptions);
    const ProgramFolder folder(platform.programFolder());
    const QString serverName = options->has(u"--server"_s) ? options->value(u"--server"_s) : u"127.0.0.1"_s;
    UpdatePlaces places = UpdatePlaces::make(platform, folder, serverName);
    const bool throughShare = useServerShare(*settings, serverName, folder.updatesFolder(), &places);
    QString serverProblem;
    const auto server = UpdateServer::fromSettings(*settings, &serverProblem);
    VersionGathering gathering(platform, places, server, serverProblem);
    if (throughShare)
        gathering.beforeGather = serverShareRefresh(platform, *settings, serverName, places);

    // The .bak of an earlier update is left to the program's next start.
    const UpdateVersions v = gathering.gather(false);
    out() << "Logiciel : " << places.programFile << Qt::endl;
    out() << "Version Application : " << shown(v.application) << Qt::endl;
    out() << "Version Updates : " << shown(v.updates) << Qt::endl;
    out() << "Version Server : " << shown(v.server) << Qt::endl;
    out() << "Version Site : " << shown(v.site) << Qt::endl;
    out() << "Version Site Date : " << v.siteDate << Qt::endl;
    out() << "Version Applicable : " << shown(v.apply) << Qt::endl;
    if (!v.siteProblem.isEmpty())
        out() << "Site : " << v.siteProblem << Qt::endl;
    // An unverified server says nothing about the site's version: never "up to date".
    const QString siteFailure = v.siteFailure();
    if (!v.shouldUpdate()) {
        if (!siteFailure.isEmpty()) {
            out() << "Mise à jour : inconnue, la version du site n'a pas pu être lue" << Qt::endl;
            return failWith(ExitUpdateServerUnverified, siteFailure);
        }
        out() << "Mise à jour : aucune, le programme est à jour" << Qt::endl;
        return 0;
    }
    if (siteFailure.isEmpty())
        out() << "Mise à jour : " << v.apply << " applicable" << Qt::endl;
    else
        out() << "Mise à jour : " << v.apply
              << " applicable depuis les dossiers Updates ; la version du site n'a pas pu être lue"
              << Qt::endl;
    if (!install)
        return siteFailure.isEmpty() ? ExitUpdateAvailable
                                     : failWith(ExitUpdateServerUnverified, siteFailure);

    JobProgress progress;
    progress.onStep = [](const QString& step) { out() << step << Qt::endl; };
    const UpdateInstaller installer(gathering, server, serverProblem, settings->updatePublicKey);
    const InstallOutcome outcome = installer.install(v, progress);
    for (const QString& note : outcome.notes)
        out() << note << Qt::endl;
    if (!outcome.installed)
        return outcome.serverUnverified ? failWith(ExitUpdateServerUnverified, outcome.error)
                                        : fail(outcome.error);
    out() << "Version " << outcome.version << " installée depuis " << outcome.source
          << " ; l'ancien programme est gardé en " << places.previousCopy()
          << " jusqu'au prochain démarrage réussi" << Qt::endl;
    return siteFailure.isEmpty() ? 0 : failWith(ExitUpdateServerUnverified, siteFailure);
}

} // namespace kova
