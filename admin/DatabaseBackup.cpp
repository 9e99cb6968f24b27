#include "DatabaseBackup.h"

#include "ArchiveName.h"
#include "Prompt.h"
#include "TData1.h"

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
    if (outcome.ok)
        m_data.prompt().message(doneText(outcome.file));
    else if (!outcome.message.isEmpty())
        m_data.prompt().error(outcome.message);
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

BackupOutcome DatabaseBackup::backupFirebird(const QString& name)
{
    const QString problem = archiveNameProblem(name);
    if (!problem.isEmpty())
        return failed(problem);
    const QString folder = firebirdArchiveFolder();
    if (!QDir().mkpath(folder) || !m_data.isConnected())
        return stopped();
    const QString gbak = m_tools.findGbak();
    if (gbak.isEmpty())
        return failed(QStringLiteral("Install FireBird"));

    const QString base = folder + name + backupTimeStamp(now());
    const QString nbk = base + QStringLiteral(".nbk");
    const QString zip = base + QStringLiteral(".zip");
    if (!isFileDirectlyIn(nbk, folder) || !isFileDirectlyIn(zip, folder))
        return failed(outsideFolder(zip));
    const QString database = connectionDatabase();
    BackupOutcome outcome;
    QString jobError;
    const bool ran = runTools(QStringLiteral("Sauvegarde de la base"), [&](JobProgress& progress) {
        progress.setStep(QStringLiteral("Sauvegarde de la base (gbak) vers %1").arg(QFileInfo(nbk).fileName()));
        const ProcessResult backup = m_tools.gbakBackup(gbak, database, nbk);
        if (!backup.succeeded()) {
            QFile::remove(nbk);
            outcome = failed(Tools::failure(QStringLiteral("Sauvegarde de la base"), backup));
            return;
        }
        progress.setStep(QStringLiteral("Compression de l'archive : %1").arg(QFileInfo(zip).fileName()));
        QString packError;
        const bool packed = m_tools.pack(zip, nbk, &packError, fraction(progress));
        QFile::remove(nbk);
        outcome = packed ? BackupOutcome{true, {}, zip}
                         : failed(QStringLiteral("Compression de l'archive : %1").arg(packError));
    }, &jobError);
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
    const QString file = base + backupTimeStamp(now()) + QStringLiteral(".ghbak");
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
    // Never a bare "gbak" that PATH would resolve.
    const QString gbak = m_tools.findGbak();
    if (gbak.isEmpty())
        return failed(QStringLiteral("Install FireBird"));
    const QString nbk = folder.archiveFolder() + QStringLiteral("VIDE.nbk");
    // Restored beside the target and renamed once complete, so that a restore cut short
    // leaves no half database under the program's name.
    const QString partial = target + QStringLiteral(".restoring");
    BackupOutcome outcome;
    QString jobError;
    const bool ran = runTools(QStringLiteral("Création de la base vide"), [&](JobProgress& progress) {
        progress.setStep(QStringLiteral("Décompression de la base vide"));
        QString unpackError;
        if (!m_tools.unpack(folder.emptyDatabaseZip(), QStringLiteral("VIDE.nbk"), nbk, &unpackError,
                            fraction(progress))) {
            outcome = failed(QStringLiteral("Décompression de la base vide : %1").arg(unpackError));
            return;
        }
        progress.setStep(QStringLiteral("Restauration de la base vide (gbak)"));
        QFile::remove(partial);
        const ProcessResult restored = m_tools.gbakRestore(gbak, nbk, LocalServer + QStringLiteral("/3050:") + partial);
        QFile::remove(nbk);
        if (!restored.succeeded()) {
            QFile::remove(partial);
            outcome = failed(Tools::failure(QStringLiteral("Création de la base vide"), restored));
            return;
        }
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(partial).toStdString(), QFile::encodeName(target).toStdString(),
                                ec);
        outcome = ec ? failed(QStringLiteral("Création de la base vide : %1").arg(QString::fromStdString(ec.message())))
                     : BackupOutcome{true, {}, target};
    }, &jobError);
    return ran ? outcome : failed(jobError);
}

BackupOutcome DatabaseBackup::restoreFirebirdArchive(const QString& zipFile, const QString& targetFile)
{
    const QFileInfo zip(zipFile);
    const QString nbk = zip.absolutePath() + u'/' + zip.completeBaseName() + QStringLiteral(".nbk");
    const QString gbak = m_tools.findGbak();
    if (gbak.isEmpty())
        return failed(QStringLiteral("Install FireBird"));

    // Restore beside the target and replace it only once the restore is complete.
    const bool wasConnected = m_data.isConnected();
    const QString server = wasConnected ? m_data.serverName() : LocalServer;
    const QString oldBase = m_data.databaseName();
    m_data.closeConnection();
    const QString partial = targetFile + QStringLiteral(".restoring");
    QString failure;
    std::error_code ec;
    ProcessResult restored;
    QString jobError;
    const bool ran = runTools(QStringLiteral("Restauration de l'archive"), [&](JobProgress& progress) {
        progress.setStep(QStringLiteral("Décompression de l'archive : %1").arg(zip.fileName()));
        QString unpackError;
        if (!m_tools.unpack(zip.absoluteFilePath(), QFileInfo(nbk).fileName(), nbk, &unpackError,
                            fraction(progress))) {
            failure = QStringLiteral("Décompression de l'archive : %1").arg(unpackError);
            return;
        }
        progress.setStep(QStringLiteral("Restauration de la base (gbak)"));
        QFile::remove(partial);
        restored = m_tools.gbakRestore(gbak, nbk, server + QStringLiteral("/3050:") + partial);
        QFile::remove(nbk);
        if (restored.succeeded())
            std::filesystem::rename(QFile::encodeName(partial).toStdString(),
                                    QFile::encodeName(targetFile).toStdString(), ec);
        else
            failure = Tools::failure(QStringLiteral("Restauration de l'archive"), restored);
    }, &jobError);
    if (!ran)
        failure = jobError;
    if (!failure.isEmpty() || ec) {
        QFile::remove(partial);
        if (wasConnected)
            m_data.connectFirebird(server, oldBase, nullptr);
        return failed(failure.isEmpty() ? QStringLiteral("Restauration : %1").arg(QString::fromStdString(ec.message()))
                                        : failure);
    }
    return {true, {}, targetFile};
}

QString DatabaseBackup::restoreProcedureFor(const QString& versionText)
{
    return versionText.mid(21, 4).toInt() > 2015 ? QStringLiteral("Restore_base_2016") : QStringLiteral("Restore_base");
}

} // namespace kova
