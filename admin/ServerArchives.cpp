#include "admin/ServerArchives.h"

#include "admin/ArchiveName.h"
#include "admin/Tools.h"
#include "admin/WorkFolder.h"
#include "data/TData1.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QString Archive = u"ARCHIVE"_s;
const QString Administrator = u"SYSDBA"_s;

BackupOutcome failed(const QString& message)
{
    return {false, message, {}};
}

// A hidden name of the server's archive folder for one backup stream; "*.nbk" is left to
// the server's own clean-up of its leftovers.
QString streamName(const QString& stem)
{
    return u".%1.%2.nbk-poste"_s.arg(stem).arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
}

zip::Progress fraction(JobProgress& progress)
{
    return [&progress](double done) { progress.setCount(qint64(done * 1000), 1000); };
}

} // namespace

ServerArchives::ServerArchives(TData1& data) : m_data(data) {}

ServerArchives::~ServerArchives() = default;

bool ServerArchives::appliesTo(const TData1& data)
{
    return isRemoteServer(data.serverName());
}

QString ServerArchives::folderText() const
{
    return u"//%1/%2/%3/"_s.arg(m_data.serverName(), ProgramShareName, Archive);
}

QString ServerArchives::serverFolder() const
{
    const QString database = m_data.databaseName();
    return database.left(qMax(database.lastIndexOf(u'/'), database.lastIndexOf(u'\\')) + 1);
}

QString ServerArchives::serviceManager() const
{
    return m_data.serverName() + u"/3050:service_mgr"_s;
}

std::unique_ptr<ServerShare> ServerArchives::openShare(QString* error) const
{
    const Settings& settings = m_data.settings();
    if (settings.sharingPassword.isEmpty()) {
        *error =
            u"Le mot de passe du partage //%1/%2 manque dans les réglages de ce poste (clé « password » de "
            "la section [sharing])."_s.arg(m_data.serverName(), ProgramShareName);
        return nullptr;
    }
    auto share = m_data.platform().openShare(
        {m_data.serverName(), ProgramShareName, settings.sharingAccount, settings.sharingPassword});
    if (!share)
        *error = u"Ce poste n'a aucun moyen d'atteindre le partage //%1/%2."_s.arg(m_data.serverName(),
                                                                                   ProgramShareName);
    return share;
}

std::optional<QString> ServerArchives::askPassword() const
{
    const auto password = m_data.prompt().askPassword(
        u"Administrateur du serveur"_s,
        u"Mot de passe de %1 sur le serveur %2 :"_s.arg(Administrator, m_data.serverName()));
    if (!password || password->isEmpty())
        return std::nullopt;
    return password;
}

bool ServerArchives::list(const QString& pattern, QList<ArchiveEntry>* entries, QString* error)
{
    entries->clear();
    QList<ShareEntry> found;
    const auto share = openShare(error);
    if (!share || !share->list(Archive, &found, error))
        return false;
    QList<std::pair<QString, bool>> names;
    for (const ShareEntry& entry : found)
        names.append({entry.name, entry.isFolder});
    *entries = archivesOfNames(names, pattern);
    return true;
}

BackupOutcome ServerArchives::backup(const QString& name, const QDateTime& when)
{
    const QString problem = archiveNameProblem(name);
    if (!problem.isEmpty())
        return failed(problem);
    if (!m_data.isConnected())
        return {};
    const Tools tools(m_data.platform(), m_data.settings());
    const QString gbak = tools.findGbak();
    if (gbak.isEmpty())
        return failed(u"Install FireBird"_s);
    const auto password = askPassword();
    if (!password)
        return {};
    WorkFolder work;
    QString error;
    const QString localFolder = m_data.folder().archiveFolder();
    if (!QDir().mkpath(localFolder) || !work.create(localFolder, &error))
        return failed(error.isEmpty() ? u"Le dossier %1 ne peut pas être créé."_s.arg(localFolder) : error);

    // The share is opened, used and closed on the job's thread.
    BackupOutcome outcome;
    QString jobError;
    const bool ran = DatabaseBackup::runTools(
        m_data, u"Sauvegarde de la base"_s,
        [&](JobProgress& progress) {
            QString e;
            QList<ShareEntry> found;
            const auto share = openShare(&e);
            if (!share || !share->makeFolder(Archive, &e) || !share->list(Archive, &found, &e)) {
                outcome = failed(e);
                return;
            }
            // An archive is never replaced: a name taken gets " (2)", " (3)"…
            QSet<QString> taken;
            for (const ShareEntry& entry : found)
                taken.insert(entry.name.toLower());
            const QString stamp = backupTimeStamp(when);
            QString file = name + stamp + u".zip"_s;
            for (int n = 2; taken.contains(file.toLower()); ++n)
                file = u"%1 (%2)"_s.arg(name).arg(n) + stamp + u".zip"_s;
            const QString stem = QFileInfo(file).completeBaseName();
            const QString stream = Archive + u'/' + streamName(stem);
            const QString nbk = work.filePath(stem + u".nbk"_s);
            const QString zip = work.filePath(file);

            progress.setStep(u"Sauvegarde de la base sur le serveur %1 (gbak)"_s.arg(m_data.serverName()));
            const ProcessResult backedUp =
                tools.gbakService(gbak, u"-b"_s, serviceManager(), m_data.databaseName(),
                                  serverFolder() + stream, Administrator, *password);
            if (!backedUp.succeeded())
                outcome = failed(Tools::failure(u"Sauvegarde de la base"_s, backedUp));
            if (outcome.message.isEmpty()) {
                progress.setStep(u"Copie de la sauvegarde vers ce poste"_s);
                if (!work.createPrivateFile(nbk, &e) || !share->download(stream, nbk, &e))
                    outcome = failed(e);
            }
            if (outcome.message.isEmpty()) {
                progress.setStep(u"Compression de l'archive : %1"_s.arg(file));
                if (!work.createPrivateFile(zip, &e) || !tools.pack(zip, nbk, &e, fraction(progress)))
                    outcome = failed(u"Compression de l'archive : %1"_s.arg(e));
                QFile::remove(nbk);
            }
            if (outcome.message.isEmpty()) {
                progress.setStep(u"Copie de l'archive vers le serveur : %1"_s.arg(file));
                if (share->upload(zip, Archive + u'/' + file, &e))
                    outcome = {true,
                               u"Sauvegarde terminée : %1\nDossier : %2\nTaille : %3"_s.arg(
                                   file, folderText(), DatabaseBackup::sizeText(QFileInfo(zip).size())),
                               share->displayPath(Archive + u'/' + file)};
                else
                    outcome = failed(e);
            }
            QString ignored;
            share->remove(stream, &ignored);
        },
        &jobError);
    work.remove();
    return ran ? outcome : failed(jobError);
}

BackupOutcome ServerArchives::restore(const QString& name, const QString& copyFile, bool replace)
{
    const QString problem = archiveFileNameProblem(name);
    if (!problem.isEmpty())
        return failed(problem);
    const Tools tools(m_data.platform(), m_data.settings());
    const QString gbak = tools.findGbak();
    if (gbak.isEmpty())
        return failed(u"Install FireBird"_s);
    QString error;
    const QString remoteZip = Archive + u'/' + name + u".zip"_s;
    {
        ShareEntry archive;
        const auto share = openShare(&error);
        if (!share)
            return failed(error);
        if (!share->stat(remoteZip, &archive, &error) || archive.isFolder)
            return failed(error.isEmpty() ? u"Archive introuvable : %1"_s.arg(share->displayPath(remoteZip))
                                          : error);
    }
    const auto password = askPassword();
    if (!password)
        return {};
    WorkFolder work;
    const QString localFolder = m_data.folder().archiveFolder();
    if (!QDir().mkpath(localFolder) || !work.create(localFolder, &error))
        return failed(error.isEmpty() ? u"Le dossier %1 ne peut pas être créé."_s.arg(localFolder) : error);
    const QString zip = work.filePath(name + u".zip"_s);
    const QString nbk = work.filePath(name + u".nbk"_s);
    const QString stream = Archive + u'/' + streamName(name);
    QString failure;
    QString jobError;
    const bool ran = DatabaseBackup::runTools(
        m_data, u"Restauration de l'archive"_s,
        [&](JobProgress& progress) {
            const auto share = openShare(&failure);
            if (!share)
                return;
            progress.setStep(u"Copie de l'archive vers ce poste : %1"_s.arg(name));
            if (!share->download(remoteZip, zip, &failure))
                return;
            progress.setStep(u"Décompression de l'archive : %1"_s.arg(name));
            QString e;
            if (!tools.unpack(zip, name + u".nbk"_s, nbk, &e, fraction(progress))) {
                failure = u"Décompression de l'archive : %1"_s.arg(e);
                return;
            }
            QFile::remove(zip);
            progress.setStep(u"Copie de la sauvegarde vers le serveur"_s);
            if (share->upload(nbk, stream, &failure)) {
                QFile::remove(nbk);
                progress.setStep(
                    u"Restauration de la copie sur le serveur %1 (gbak)"_s.arg(m_data.serverName()));
                const ProcessResult restored =
                    tools.gbakService(gbak, replace ? u"-rep"_s : u"-c"_s, serviceManager(),
                                      serverFolder() + stream, copyFile, Administrator, *password);
                if (!restored.succeeded())
                    failure = Tools::failure(u"Restauration de l'archive"_s, restored);
            }
            QString ignored;
            share->remove(stream, &ignored);
        },
        &jobError);
    work.remove();
    if (!ran)
        failure = jobError;
    return failure.isEmpty() ? BackupOutcome{true, {}, copyFile} : failed(failure);
}

} // namespace kova
