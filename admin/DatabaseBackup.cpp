#include "DatabaseBackup.h"

#include "ArchiveName.h"
#include "Sql.h"
#include "Prompt.h"
#include "TData1.h"
#include "WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>

#include <cmath>
#include <filesystem>

namespace kova {

namespace {

const QString LocalServer = QStringLiteral("127.0.0.1");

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
    return QStringLiteral("Nom d'archive refusé : %1 ne serait pas écrit dans son dossier.").arg(file);
}

} // namespace

DatabaseBackup::DatabaseBackup(TData1& data) : m_data(data), m_tools(data.platform(), data.settings()) {}

bool DatabaseBackup::runTools(const QString& title, const std::function<void(JobProgress&)>& work, QString* error)
{
    JobOptions options;
    options.title = title;
    options.cancellable = false; // a tool half done is worse than a tool done
    options.needsDatabase = false;
    return m_data.jobs().run(options, [&work](const DbRef&, JobProgress& progress) { work(progress); }, error);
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
    return m_data.serverName() + QStringLiteral("/3050:") + m_data.databaseName();
}

void DatabaseBackup::show(const BackupOutcome& outcome) const
{
    // The leftovers of interrupted jobs removed on the way are named below.
    const QString removed =
        removedLeftovers.isEmpty() ? QString() : QStringLiteral("\n\n") + leftoversMessage(removedLeftovers);
    if (outcome.ok)
        m_data.prompt().message(doneText(outcome.file) + removed);
    else if (!outcome.message.isEmpty())
        m_data.prompt().error(outcome.message + removed);
}

QString DatabaseBackup::doneText(const QString& file)
{
    const QFileInfo info(file);
    // A SQL Server backup is written by the server: on another machine its size is not seen here.
    const QString size = info.exists() ? sizeText(info.size())
                                       : QStringLiteral("non visible depuis ce poste (fichier écrit par le serveur)");
    return QStringLiteral("Sauvegarde terminée : %1\nDossier : %2\nTaille : %3")
        .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()), size);
}

QString DatabaseBackup::sizeText(qint64 bytes)
{
    const QLocale french(QLocale::French, QLocale::France);
    if (bytes < 1024)
        return QStringLiteral("%1 octet%2").arg(bytes).arg(bytes > 1 ? QStringLiteral("s") : QString());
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
    QString initial = QStringLiteral("ARCHIVE");
    for (;;) {
        const auto name =
            m_data.prompt().askText(QStringLiteral("Sauvegarder Archive"), QStringLiteral("Nom Archive"), initial);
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
    const BackupOutcome outcome = backupFirebird(QStringLiteral("ARCHIVE"));
    show(outcome);
    return outcome;
}

QString DatabaseBackup::freeArchiveName(const QString& folder, const QString& name, const QString& stamp,
                                        const QString& extension)
{
    QString file = folder + name + stamp + extension;
    for (int n = 2; QFileInfo(file).exists() || QFileInfo(file).isSymLink(); ++n)
        file = folder + QStringLiteral("%1 (%2)").arg(name).arg(n) + stamp + extension;
    return file;
}

BackupOutcome DatabaseBackup::backupFirebird(const QString& name)
{
    const QString problem = archiveNameProblem(name);
    removedLeftovers.clear();
    if (!problem.isEmpty())
        return failed(problem);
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
        return failed(QStringLiteral("Install FireBird"));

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
    const QString nbk = work.filePath(stem + QStringLiteral(".nbk"));
    const QString packing = work.filePath(stem + QStringLiteral(".zip"));
    const QString database = connectionDatabase();
    BackupOutcome outcome;
    QString jobError;
    const bool ran = runTools(QStringLiteral("Sauvegarde de la base"), [&](JobProgress& progress) {
        QString error;
        progress.setStep(QStringLiteral("Sauvegarde de la base (gbak) vers %1").arg(QFileInfo(nbk).fileName()));
        if (!work.createPrivateFile(nbk, &error)) {
            outcome = failed(error);
            return;
        }
        const ProcessResult backup = m_tools.gbakBackup(gbak, database, nbk);
        if (!backup.succeeded()) {
            const QString why = Tools::failure(QStringLiteral("Sauvegarde de la base"), backup);
            outcome = failed(fileWriteFailure(nbk, why, why));
            return;
        }
        progress.setStep(QStringLiteral("Compression de l'archive : %1").arg(QFileInfo(zip).fileName()));
        // An empty owner-only file: libzip writes its temporary file with the mode of the one it replaces.
        if (!work.createPrivateFile(packing, &error) || !m_tools.pack(packing, nbk, &error, fraction(progress))) {
            outcome = failed(fileWriteFailure(packing, error, QStringLiteral("Compression de l'archive : %1").arg(error)));
            return;
        }
        QFile::remove(nbk);
        outcome = publishWithoutReplacing(packing, zip, &error) ? BackupOutcome{true, {}, zip}
                                                                 : failed(error);
    }, &jobError);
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
    const QString file = freeArchiveName(folder, *name, backupTimeStamp(now()), QStringLiteral(".ghbak"));
    // The procedure takes 150 characters: a longer path would be cut to another file.
    const QString problem = !isFileDirectlyIn(file, folder) ? outsideFolder(file)
                            : file.size() > 150
                                ? QStringLiteral("Nom d'archive refusé : le chemin %1 dépasse 150 caractères.").arg(file)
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
    const bool ran = m_data.runJob(QStringLiteral("Sauvegarde de la base"), [&](const DbRef& db, JobProgress& progress) {
        progress.setStep(QStringLiteral("Sauvegarde de la base %1").arg(base));
        QSqlQuery query(db.db);
        execSql(query, QStringLiteral("EXEC Sauvgarder_base @base = ?, @To_File = ?"), {base, fileName.left(150)},
                &error, "ARCHIVER_sql_server");
    }, &jobError, false);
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
    return restoreArchive(QStringLiteral("Création de la base vide"), folder.emptyDatabaseZip(),
                          QStringLiteral("VIDE.nbk"), LocalServer, target);
}

BackupOutcome DatabaseBackup::restoreArchive(const QString& what, const QString& zipFile, const QString& entry,
                                             const QString& server, const QString& targetFile)
{
    // Never a bare "gbak" that PATH would resolve.
    const QString gbak = m_tools.findGbak();
    if (gbak.isEmpty())
        return failed(QStringLiteral("Install FireBird"));
    // The archive is unpacked in a private folder beside it; the database is restored beside
    // the target and renamed once complete, so that a restore cut short leaves no half
    // database under the target's name, and the clean-up finds the partial file.
    WorkFolder work;
    QString error;
    if (!work.create(QFileInfo(zipFile).absolutePath(), &error))
        return failed(error);
    const QString nbk = work.filePath(entry);
    const QString partial = targetFile + QStringLiteral(".restoring");
    QString failure;
    QString jobError;
    const bool ran = runTools(what, [&](JobProgress& progress) {
        progress.setStep(QStringLiteral("Décompression de l'archive : %1").arg(QFileInfo(zipFile).fileName()));
        if (!m_tools.unpack(zipFile, entry, nbk, &error, fraction(progress))) {
            failure = QStringLiteral("Décompression de l'archive : %1").arg(error);
            return;
        }
        progress.setStep(QStringLiteral("Restauration de la base (gbak)"));
        if (!work.recordOutsideFile(partial, &error)) {
            failure = error;
            return;
        }
        QFile::remove(partial);
        const ProcessResult restored = m_tools.gbakRestore(gbak, nbk, server + QStringLiteral("/3050:") + partial);
        QFile::remove(nbk);
        if (!restored.succeeded()) {
            failure = Tools::failure(what, restored);
            return;
        }
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(partial).toStdString(), QFile::encodeName(targetFile).toStdString(),
                                ec);
        if (ec)
            failure = QStringLiteral("%1 : %2").arg(what, QString::fromStdString(ec.message()));
    }, &jobError);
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
        return failed(QStringLiteral("Install FireBird"));
    // The shared connection is closed meanwhile and reopened on failure.
    const bool wasConnected = m_data.isConnected();
    const QString server = wasConnected ? m_data.serverName() : LocalServer;
    const QString oldBase = m_data.databaseName();
    m_data.closeConnection();
    const BackupOutcome outcome = restoreArchive(QStringLiteral("Restauration de l'archive"), zip.absoluteFilePath(),
                                                 zip.completeBaseName() + QStringLiteral(".nbk"), server, targetFile);
    if (!outcome.ok && wasConnected)
        m_data.connectFirebird(server, oldBase, nullptr);
    return outcome;
}

QString DatabaseBackup::restoreProcedureFor(const QString& versionText)
{
    return versionText.mid(21, 4).toInt() > 2015 ? QStringLiteral("Restore_base_2016") : QStringLiteral("Restore_base");
}

} // namespace kova
