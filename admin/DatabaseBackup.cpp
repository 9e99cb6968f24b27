#include "DatabaseBackup.h"

#include "Prompt.h"
#include "TData1.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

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

// Shows the busy indicator for the life of the guard.
class BusyGuard
{
public:
    explicit BusyGuard(const std::function<void(bool)>& busy) : m_busy(busy) { m_busy(true); }
    ~BusyGuard() { m_busy(false); }

private:
    const std::function<void(bool)>& m_busy;
};

} // namespace

DatabaseBackup::DatabaseBackup(TData1& data) : m_data(data), m_tools(data.platform(), data.settings()) {}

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
    if (!outcome.ok && !outcome.message.isEmpty())
        m_data.prompt().error(outcome.message);
}

BackupOutcome DatabaseBackup::Sauvgarger_Base_FB()
{
    if (!QDir().mkpath(firebirdArchiveFolder()) || !m_data.isConnected())
        return stopped();
    const auto name = m_data.prompt().askText(QStringLiteral("Sauvegarder Archive"), QStringLiteral("Nom Archive"),
                                              QStringLiteral("ARCHIVE"));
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
    const QString folder = firebirdArchiveFolder();
    if (!QDir().mkpath(folder) || !m_data.isConnected())
        return stopped();
    BusyGuard guard(busy);
    const QString gbak = m_tools.findGbak();
    if (gbak.isEmpty())
        return failed(QStringLiteral("Install FireBird"));

    const QString base = folder + name + backupTimeStamp(now());
    const QString nbk = base + QStringLiteral(".nbk");
    const QString zip = base + QStringLiteral(".zip");
    const ProcessResult backup = m_tools.gbakBackup(gbak, connectionDatabase(), nbk);
    if (!backup.succeeded()) {
        QFile::remove(nbk);
        return failed(Tools::failure(QStringLiteral("Sauvegarde de la base"), backup));
    }
    const ProcessResult packed = m_tools.pack(zip, nbk);
    QFile::remove(nbk);
    if (!packed.succeeded())
        return failed(Tools::failure(QStringLiteral("Compression de l'archive (7-Zip)"), packed));
    return {true, {}, zip};
}

BackupOutcome DatabaseBackup::Sauvgarger_Base_MSSQL(const QString& folder)
{
    QCoreApplication::processEvents();
    if (!m_data.isConnected())
        return stopped();
    const auto name = m_data.prompt().askText(QStringLiteral("Sauvegarder Archive"), QStringLiteral("Nom Archive"),
                                              QStringLiteral("ARCHIVE"));
    if (!name || folder.trimmed().isEmpty())
        return stopped();
    const QString base = folder + *name;
    if (!QDir().mkpath(QFileInfo(base).absolutePath()))
        return stopped();
    const BackupOutcome outcome = ARCHIVER_sql_server(base + backupTimeStamp(now()) + QStringLiteral(".ghbak"));
    show(outcome);
    return outcome;
}

BackupOutcome DatabaseBackup::ARCHIVER_sql_server(const QString& fileName)
{
    BusyGuard guard(busy);
    QSqlQuery query(m_data.C1());
    DbError error;
    if (!execSql(query, QStringLiteral("EXEC Sauvgarder_base @base = ?, @To_File = ?"),
                 {m_data.databaseName().left(100), fileName.left(150)}, &error, "ARCHIVER_sql_server"))
        return failed(error.text);
    return {true, {}, fileName};
}

BackupOutcome DatabaseBackup::Restore_base_VIDE()
{
    const ProgramFolder& folder = m_data.folder();
    if (QFileInfo::exists(folder.databaseFile()))
        return {true, {}, folder.databaseFile()};
    BusyGuard guard(busy);
    const QString nbk = folder.archiveFolder() + QStringLiteral("VIDE.nbk");
    const ProcessResult unpacked = m_tools.unpack(folder.emptyDatabaseZip(), folder.archiveFolder());
    if (!unpacked.succeeded()) {
        QFile::remove(nbk);
        return failed(Tools::failure(QStringLiteral("Décompression de la base vide (7-Zip)"), unpacked));
    }
    QString gbak = m_tools.findGbak();
    if (gbak.isEmpty())
        gbak = QStringLiteral("gbak") + m_data.platform().executableSuffix();
    const ProcessResult restored =
        m_tools.gbakRestore(gbak, nbk, LocalServer + QStringLiteral("/3050:") + folder.databaseFile());
    QFile::remove(nbk);
    if (!restored.succeeded())
        return failed(Tools::failure(QStringLiteral("Création de la base vide"), restored));
    return {true, {}, folder.databaseFile()};
}

BackupOutcome DatabaseBackup::restoreFirebirdArchive(const QString& zipFile, const QString& targetFile)
{
    const QFileInfo zip(zipFile);
    const QString nbk = zip.absolutePath() + u'/' + zip.completeBaseName() + QStringLiteral(".nbk");
    const ProcessResult unpacked = m_tools.unpack(zip.absoluteFilePath(), zip.absolutePath());
    if (!unpacked.succeeded() || !QFileInfo::exists(nbk)) {
        QFile::remove(nbk);
        return failed(Tools::failure(QStringLiteral("Décompression de l'archive (7-Zip)"), unpacked));
    }
    const QString gbak = m_tools.findGbak();
    if (gbak.isEmpty()) {
        QFile::remove(nbk);
        return failed(QStringLiteral("Install FireBird"));
    }

    // Restore beside the target and replace it only once the restore is complete.
    const bool wasConnected = m_data.isConnected();
    const QString server = wasConnected ? m_data.serverName() : LocalServer;
    const QString oldBase = m_data.databaseName();
    m_data.closeConnection();
    BusyGuard guard(busy);
    const QString partial = targetFile + QStringLiteral(".restoring");
    QFile::remove(partial);
    const ProcessResult restored = m_tools.gbakRestore(gbak, nbk, server + QStringLiteral("/3050:") + partial);
    QFile::remove(nbk);
    std::error_code ec;
    if (restored.succeeded())
        std::filesystem::rename(QFile::encodeName(partial).toStdString(),
                                QFile::encodeName(targetFile).toStdString(), ec);
    if (!restored.succeeded() || ec) {
        QFile::remove(partial);
        if (wasConnected)
            m_data.connectFirebird(server, oldBase, nullptr);
        return failed(restored.succeeded()
                          ? QStringLiteral("Restauration : %1").arg(QString::fromStdString(ec.message()))
                          : Tools::failure(QStringLiteral("Restauration de l'archive"), restored));
    }
    return {true, {}, targetFile};
}

QString DatabaseBackup::restoreProcedureFor(const QString& versionText)
{
    return versionText.mid(21, 4).toInt() > 2015 ? QStringLiteral("Restore_base_2016") : QStringLiteral("Restore_base");
}

BackupOutcome DatabaseBackup::restoreSqlServer(const QString& base, const QString& fromFile)
{
    QSqlQuery query(m_data.C1());
    DbError error;
    if (!execSql(query, QStringLiteral("SELECT @@VERSION AS 'SQL Server Version';"), {}, &error, "restoreSqlServer")
        || !query.next())
        return failed(error.text);
    const QString procedure = restoreProcedureFor(query.value(0).toString());
    BusyGuard guard(busy);
    QSqlQuery call(m_data.C1());
    if (!execSql(call, QStringLiteral("EXEC %1 @Base = ?, @From_File = ?").arg(procedure),
                 {base.left(128), fromFile.left(150)}, &error, "restoreSqlServer"))
        return failed(error.text);
    return {true, {}, base};
}

} // namespace kova
