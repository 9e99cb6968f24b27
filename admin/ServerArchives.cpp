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

bool ServerArchives::openShare(QString* error)
{
    if (m_share)
        return true;
    const Settings& settings = m_data.settings();
    if (settings.sharingPassword.isEmpty()) {
        *error =
            u"Le mot de passe du partage //%1/%2 manque dans les réglages de ce poste (clé « password » de "
            "la section [sharing])."_s.arg(m_data.serverName(), ProgramShareName);
        return false;
    }
    m_share = m_data.platform().openShare(
        {m_data.serverName(), ProgramShareName, settings.sharingAccount, settings.sharingPassword});
    if (!m_share) {
        *error = u"Ce poste n'a aucun moyen d'atteindre le partage //%1/%2."_s.arg(m_data.serverName(),
                                                                                   ProgramShareName);
        return false;
    }
    return true;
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

bool ServerArchives::runJob(const QString& title, const std::function<void(JobProgress&)>& work,
                            QString* error)
{
    JobOptions options;
    options.title = title;
    options.cancellable = false; // a tool half done is worse than a tool done
    options.needsDatabase = false;
    return m_data.jobs().run(
        options, [&work](const DbRef&, JobProgress& progress) { work(progress); }, error);
}

bool ServerArchives::list(const QString& pattern, QList<ArchiveEntry>* entries, QString* error)
{
    entries->clear();
    QList<ShareEntry> found;
    if (!openShare(error) || !m_share->list(Archive, &found, error))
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
    QString error;
    QList<ShareEntry> found;
    if (!openShare(&error) || !m_share->makeFolder(Archive, &error) ||
        !m_share->list(Archive, &found, &error))
        return failed(error);
    // An archive is never replaced: a name taken gets " (2)", " (3)"…
    QSet<QString> taken;
    for (const ShareEntry& entry : found)
        taken.insert(entry.name.toLower());
    const QString stamp = backupTimeStamp(when);
    QString file = name + stamp + u".zip"_s;
    for (int n = 2; taken.contains(file.toLower()); ++n)
        file = u"%1 (%2)"_s.arg(name).arg(n) + stamp + u".zip"_s;
    const auto password = askPassword();
    if (!password)
        return {};

    WorkFolder work;
    const QString localFolder = m_data.folder().archiveFolder();
    if (!QDir().mkpath(localFolder) || !work.create(localFolder, &error))
        return failed(error.isEmpty() ? u"Le dossier %1 ne peut pas être créé."_s.arg(localFolder) : error);
    const QString stem = QFileInfo(file).completeBaseName();
    const QString stream = streamName(stem);
    const QString nbk = work.filePath(stem + u".nbk"_s);
    const QString zip = work.filePath(file);
    BackupOutcome outcome;
    bool streamWritten = false;
    QString jobError;
    const bool ran = runJob(
        u"Sauvegarde de la base"_s,
        [&](JobProgress& progress) {
            QString e;
            progress.setStep(u"Sauvegarde de la base sur le serveur %1 (gbak)"_s.arg(m_data.serverName()));
            streamWritten = true;
            const ProcessResult backedUp =
                tools.gbakService(gbak, u"-b"_s, serviceManager(), m_data.databaseName(),
                                  serverFolder() + Archive + u'/' + stream, Administrator, *password);
            if (!backedUp.succeeded()) {
                outcome = failed(Tools::failure(u"Sauvegarde de la base"_s, backedUp));
                return;
            }
            progress.setStep(u"Copie de la sauvegarde vers ce poste"_s);
            if (!work.createPrivateFile(nbk, &e) || !m_share->download(Archive + u'/' + stream, nbk, &e)) {
                outcome = failed(e);
                return;
            }
            progress.setStep(u"Compression de l'archive : %1"_s.arg(file));
            if (!work.createPrivateFile(zip, &e) || !tools.pack(zip, nbk, &e, fraction(progress))) {
                outcome = failed(u"Compression de l'archive : %1"_s.arg(e));
                return;
            }
            QFile::remove(nbk);
            progress.setStep(u"Copie de l'archive vers le serveur : %1"_s.arg(file));
            if (!m_share->upload(zip, Archive + u'/' + file, &e)) {
                outcome = failed(e);
                return;
            }
            outcome = {true,
                       u"Sauvegarde terminée : %1\nDossier : %2\nTaille : %3"_s.arg(
                           file, folderText(), DatabaseBackup::sizeText(QFileInfo(zip).size())),
                       m_share->displayPath(Archive + u'/' + file)};
        },
        &jobError);
    QString ignored;
    if (streamWritten)
        m_share->remove(Archive + u'/' + stream, &ignored);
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
    ShareEntry archive;
    const QString remoteZip = Archive + u'/' + name + u".zip"_s;
    if (!openShare(&error))
        return failed(error);
    if (!m_share->stat(remoteZip, &archive, &error) || archive.isFolder)
        return failed(error.isEmpty() ? u"Archive introuvable : %1"_s.arg(m_share->displayPath(remoteZip))
                                      : error);
    const auto password = askPassword();
    if (!password)
        return {};

    WorkFolder work;
    const QString localFolder = m_data.folder().archiveFolder();
    if (!QDir().mkpath(localFolder) || !work.create(localFolder, &error))
        return failed(error.isEmpty() ? u"Le dossier %1 ne peut pas être créé."_s.arg(localFolder) : error);
    const QString zip = work.filePath(name + u".zip"_s);
    const QString nbk = work.filePath(name + u".nbk"_s);
    const QString stream = streamName(name);
    bool streamWritten = false;
    QString failure;
    QString jobError;
    const bool ran = runJob(
        u"Restauration de l'archive"_s,
        [&](JobProgress& progress) {
            QString e;
            progress.setStep(u"Copie de l'archive vers ce poste : %1"_s.arg(name));
            if (!m_share->download(remoteZip, zip, &e)) {
                failure = e;
                return;
            }
            progress.setStep(u"Décompression de l'archive : %1"_s.arg(name));
            if (!tools.unpack(zip, name + u".nbk"_s, nbk, &e, fraction(progress))) {
                failure = u"Décompression de l'archive : %1"_s.arg(e);
                return;
            }
            QFile::remove(zip);
            progress.setStep(u"Copie de la sauvegarde vers le serveur"_s);
            streamWritten = true;
            if (!m_share->upload(nbk, Archive + u'/' + stream, &e)) {
                failure = e;
                return;
            }
            QFile::remove(nbk);
            progress.setStep(u"Restauration de la copie sur le serveur %1 (gbak)"_s.arg(m_data.serverName()));
            const ProcessResult restored = tools.gbakService(
                gbak, replace ? u"-rep"_s : u"-c"_s, serviceManager(),
                serverFolder() + Archive + u'/' + stream, copyFile, Administrator, *password);
            if (!restored.succeeded())
                failure = Tools::failure(u"Restauration de l'archive"_s, restored);
        },
        &jobError);
    QString ignored;
    if (streamWritten)
        m_share->remove(Archive + u'/' + stream, &ignored);
    work.remove();
    if (!ran)
        failure = jobError;
    return failure.isEmpty() ? BackupOutcome{true, {}, copyFile} : failed(failure);
}

} // namespace kova
