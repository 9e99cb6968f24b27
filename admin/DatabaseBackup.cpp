#include "admin/DatabaseBackup.h"

#include "admin/ArchiveName.h"
#include "admin/ServerArchives.h"
#include "admin/WorkFolder.h"
#include "data/Sql.h"
#include "data/TData1.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>

#include <cmath>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QString LocalServer = u"127.0.0.1"_s;

BackupOutcome stopped()
{
    return {};
}

BackupOutcome failed(const QString& message)
{
    return {false, message, {}};
}

// The share done of a zip step, as the progress window counts.
zip::Progress fraction(JobProgress& progress)
{
    return [&progress](double done) { progress.setCount(qint64(done * 1000), 1000); };
}

QString outsideFolder(const QString& file)
{
    return u"Nom d'archive refusé : %1 ne serait pas écrit dans son dossier."_s.arg(file);
}

} // namespace

DatabaseBackup::DatabaseBackup(TData1& data) : m_data(data), m_tools(data.platform(), data.settings()) {}

bool DatabaseBackup::runTools(TData1& data, const QString& title,
                              const std::function<void(JobProgress&)>& work, QString* error)
{
    JobOptions options;
    options.title = title;
    options.cancellable = false; // a tool half done is worse than a tool done
    options.needsDatabase = false;
    return data.jobs().run(
        options, [&work](const DbRef&, JobProgress& progress) { work(progress); }, error);
}

QString DatabaseBackup::asSeenFromHere(const QString& localPath) const
{
    // Only a Windows machine reaches another server's share by a "\\server\" path.
    if (m_data.Server_kova() == LocalServer || m_data.platform().executableSuffix().isEmpty())
        return localPath;
    return networkPath(m_data.Server_kova(), QDir::toNativeSeparators(localPath));
}

QString DatabaseBackup::firebirdArchiveFolder() const
{
    return asSeenFromHere(m_data.folder().archiveFolder());
}

QString DatabaseBackup::connectionDatabase() const
{
    // The database exactly as the connection names it, reached through its server.
    return m_data.serverName() + u"/3050:"_s + m_data.databaseName();
}

void DatabaseBackup::show(const BackupOutcome& outcome) const
{
    // The leftovers of interrupted jobs removed on the way are named below.
    const QString removed =
        removedLeftovers.isEmpty() ? QString() : u"\n\n"_s + leftoversMessage(removedLeftovers);
    if (outcome.ok)
        m_data.prompt().message((outcome.message.isEmpty() ? doneText(outcome.file) : outcome.message) +
                                removed);
    else if (!outcome.message.isEmpty())
        m_data.prompt().error(outcome.message + removed);
}

QString DatabaseBackup::doneText(const QString& file)
{
    const QFileInfo info(file);
    // A SQL Server backup is written by the server: on another machine its size is not seen here.
    const QString size = info.exists() ? sizeText(info.size())
                                       : u"non visible depuis ce poste (fichier écrit par le serveur)"_s;
    return u"Sauvegarde terminée : %1\nDossier : %2\nTaille : %3"_s.arg(
        info.fileName(), QDir::toNativeSeparators(info.absolutePath()), size);
}

QString DatabaseBackup::sizeText(qint64 bytes)
{
    const QLocale french(QLocale::French, QLocale::France);
    if (bytes < 1024)
        return u"%1 octet%2"_s.arg(bytes).arg(bytes > 1 ? u"s"_s : QString());
    const char* const units[] = {"Ko", "Mo", "Go", "To"};
    double value = double(bytes) / 1024;
    int unit = 0;
    // Rounded first, so that 1023,96 Ko reads 1,0 Mo and not 1 024,0 Ko.
    while (unit < 3 && std::round(value * 10) / 10 >= 1024) {
        value /= 1024;
        ++unit;
    }
    return french.toString(value, 'f', 1) + u' ' + QLatin1StringView(units[unit]);
}

std::optional<QString> DatabaseBackup::askName() const
{
    // A refused name is shown with its reason and offered again for correction.
    QString initial = u"ARCHIVE"_s;
    for (;;) {
        const auto name = m_data.prompt().askText(u"Sauvegarder Archive"_s, u"Nom Archive"_s, initial);
        if (!name)
            return std::nullopt;
        const QString problem = archiveNameProblem(*name);
        if (problem.isEmpty())
            return name;
        m_data.prompt().error(problem);
        initial = *name;
    }
}

BackupOutcome DatabaseBackup::Sauvgarger_Base_FB()
{
    if (!QDir().mkpath(firebirdArchiveFolder()) || !m_data.isConnected())
        return stopped();
    const auto name = askName();
    if (!name)
        return stopped();
    const BackupOutcome outcome = backupFirebird(*name);
    show(outcome);
    return outcome;
}

BackupOutcome DatabaseBackup::Sauvgarger_Base_FB_Force()
{
    const BackupOutcome outcome = backupFirebird(u"ARCHIVE"_s);
    show(outcome);
    return outcome;
}

QString DatabaseBackup::freeArchiveName(const QString& folder, const QString& name, const QString& stamp,
                                        const QString& extension)
{
    QString file = folder + name + stamp + extension;
    for (int n = 2; QFileInfo(file).exists() || QFileInfo(file).isSymLink(); ++n)
        file = folder + u"%1 (%2)"_s.arg(name).arg(n) + stamp + extension;
    return file;
}

BackupOutcome DatabaseBackup::backupFirebird(const QString& name)
{
    const QString problem = archiveNameProblem(name);
    removedLeftovers.clear();
    if (!problem.isEmpty())
        return failed(problem);
    // A database of another machine is backed up by its server, into the server's archives.
    if (ServerArchives::appliesTo(m_data))
        return ServerArchives(m_data).backup(name, now());
    const QString folder = firebirdArchiveFolder();
    if (!QDir().mkpath(folder) || !m_data.isConnected())
        return stopped();
    removedLeftovers = removeBackupLeftovers(m_data.folder());
    return backupInto(folder, name);
}

BackupOutcome DatabaseBackup::backupInto(const QString& folder, const QString& name)
{
    const QString gbak = m_tools.findGbak();
    if (gbak.isEmpty())
        return failed(u"Install FireBird"_s);

    const QString zip = freeArchiveName(folder, name, backupTimeStamp(now()));
    if (!isFileDirectlyIn(zip, folder))
        return failed(outsideFolder(zip));
    // The gbak stream and the zip being written stay in a private folder until the
    // archive is complete.
    WorkFolder work;
    QString workError;
    if (!work.create(folder, &workError))
        return failed(workError);
    const QString stem = QFileInfo(zip).completeBaseName();
    const QString nbk = work.filePath(stem + u".nbk"_s);
    const QString packing = work.filePath(stem + u".zip"_s);
    const QString database = connectionDatabase();
    BackupOutcome outcome;
    QString jobError;
    const bool ran = runTools(
        m_data, u"Sauvegarde de la base"_s,
        [&](JobProgress& progress) {
            QString error;
            progress.setStep(u"Sauvegarde de la base (gbak) vers %1"_s.arg(QFileInfo(nbk).fileName()));
            if (!work.createPrivateFile(nbk, &error)) {
                outcome = failed(error);
                return;
            }
            const ProcessResult backup = m_tools.gbakBackup(gbak, database, nbk);
            if (!backup.succeeded()) {
                const QString why = Tools::failure(u"Sauvegarde de la base"_s, backup);
                outcome = failed(fileWriteFailure(nbk, why, why));
                return;
            }
            progress.setStep(u"Compression de l'archive : %1"_s.arg(QFileInfo(zip).fileName()));
            // An empty owner-only file: libzip writes its temporary file with the mode of the one it
            // replaces.
            if (!work.createPrivateFile(packing, &error) ||
                !m_tools.pack(packing, nbk, &error, fraction(progress))) {
                outcome =
                    failed(fileWriteFailure(packing, error, u"Compression de l'archive : %1"_s.arg(error)));
                return;
            }
            QFile::remove(nbk);
            outcome =
                publishWithoutReplacing(packing, zip, &error) ? BackupOutcome{true, {}, zip} : failed(error);
        },
        &jobError);
    work.remove();
    return ran ? outcome : failed(jobError);
}

BackupOutcome DatabaseBackup::Sauvgarger_Base_MSSQL(const QString& folder)
{
    if (!m_data.isConnected())
        return stopped();
    const auto name = askName();
    if (!name || folder.trimmed().isEmpty())
        return stopped();
    const QString base = folder + *name;
    if (!QDir().mkpath(QFileInfo(base).absolutePath()))
        return stopped();
    // A server on this machine writes where this program sees: a name taken gets a suffix.
    const QString file = freeArchiveName(folder, *name, backupTimeStamp(now()), u".ghbak"_s);
    // The procedure takes 150 characters: a longer path would be cut to another file.
    const QString problem = !isFileDirectlyIn(file, folder) ? outsideFolder(file)
                            : file.size() > 150
                                ? u"Nom d'archive refusé : le chemin %1 dépasse 150 caractères."_s.arg(file)
                                : QString();
    if (!problem.isEmpty()) {
        const BackupOutcome refused = failed(problem);
        show(refused);
        return refused;
    }
    const BackupOutcome outcome = ARCHIVER_sql_server(file);
    show(outcome);
    return outcome;
}

BackupOutcome DatabaseBackup::ARCHIVER_sql_server(const QString& fileName)
{
    const QString base = m_data.databaseName().left(100);
    DbError error;
    QString jobError;
    const bool ran = m_data.runJob(
        u"Sauvegarde de la base"_s,
        [&](const DbRef& db, JobProgress& progress) {
            progress.setStep(u"Sauvegarde de la base %1"_s.arg(base));
            QSqlQuery query(db.db);
            execSql(query, u"EXEC Sauvgarder_base @base = ?, @To_File = ?"_s, {base, fileName.left(150)},
                    &error, "ARCHIVER_sql_server");
        },
        &jobError, false);
    if (!ran)
        return failed(jobError);
    if (error.isSet())
        return failed(error.text);
    return {true, {}, fileName};
}

BackupOutcome DatabaseBackup::Restore_base_VIDE()
{
    const ProgramFolder& folder = m_data.folder();
    const QString target = folder.databaseFile();
    if (QFileInfo::exists(target))
        return {true, {}, target};
    return restoreArchive(u"Création de la base vide"_s, folder.emptyDatabaseZip(), u"VIDE.nbk"_s,
                          LocalServer, target);
}

BackupOutcome DatabaseBackup::restoreArchive(const QString& what, const QString& zipFile,
                                             const QString& entry, const QString& server,
                                             const QString& targetFile)
{
    // Never a bare "gbak" that PATH would resolve.
    const QString gbak = m_tools.findGbak();
    if (gbak.isEmpty())
        return failed(u"Install FireBird"_s);
    // The archive is unpacked in a private folder beside it; the database is restored beside
    // the target and renamed once complete, so that a restore cut short leaves no half
    // database under the target's name, and the clean-up finds the partial file.
    WorkFolder work;
    QString error;
    if (!work.create(QFileInfo(zipFile).absolutePath(), &error))
        return failed(error);
    const QString nbk = work.filePath(entry);
    const QString partial = targetFile + u".restoring"_s;
    QString failure;
    QString jobError;
    const bool ran = runTools(
        m_data, what,
        [&](JobProgress& progress) {
            progress.setStep(u"Décompression de l'archive : %1"_s.arg(QFileInfo(zipFile).fileName()));
            if (!m_tools.unpack(zipFile, entry, nbk, &error, fraction(progress))) {
                failure = u"Décompression de l'archive : %1"_s.arg(error);
                return;
            }
            progress.setStep(u"Restauration de la base (gbak)"_s);
            if (!work.recordOutsideFile(partial, &error)) {
                failure = error;
                return;
            }
            QFile::remove(partial);
            const ProcessResult restored = m_tools.gbakRestore(gbak, nbk, server + u"/3050:"_s + partial);
            QFile::remove(nbk);
            if (!restored.succeeded()) {
                failure = Tools::failure(what, restored);
                return;
            }
            std::error_code ec;
            std::filesystem::rename(QFile::encodeName(partial).toStdString(),
                                    QFile::encodeName(targetFile).toStdString(), ec);
            if (ec)
                failure = u"%1 : %2"_s.arg(what, QString::fromStdString(ec.message()));
        },
        &jobError);
    if (!ran)
        failure = jobError;
    if (!failure.isEmpty())
        QFile::remove(partial);
    work.remove();
    return failure.isEmpty() ? BackupOutcome{true, {}, targetFile} : failed(failure);
}

BackupOutcome DatabaseBackup::restoreFirebirdArchive(const QString& zipFile, const QString& targetFile)
{
    const QFileInfo zip(zipFile);
    if (m_tools.findGbak().isEmpty())
        return failed(u"Install FireBird"_s);
    // The shared connection is closed meanwhile and reopened on failure.
    const bool wasConnected = m_data.isConnected();
    const QString server = wasConnected ? m_data.serverName() : LocalServer;
    const QString oldBase = m_data.databaseName();
    m_data.closeConnection();
    const BackupOutcome outcome = restoreArchive(u"Restauration de l'archive"_s, zip.absoluteFilePath(),
                                                 zip.completeBaseName() + u".nbk"_s, server, targetFile);
    if (!outcome.ok && wasConnected)
        m_data.connectFirebird(server, oldBase, nullptr);
    return outcome;
}

QString DatabaseBackup::restoreProcedureFor(const QString& versionText)
{
    return versionText.mid(21, 4).toInt() > 2015 ? u"Restore_base_2016"_s : u"Restore_base"_s;
}

} // namespace kova
