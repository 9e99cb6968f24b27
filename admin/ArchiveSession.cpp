#include "admin/ArchiveSession.h"

#include "admin/ArchiveList.h"
#include "admin/ArchiveName.h"
#include "admin/ServerArchives.h"
#include "admin/SqlServerExecutor.h"
#include "admin/SqlServerStatements.h"
#include "data/TData1.h"
#include "platform/Prompt.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QString LocalServer = u"127.0.0.1"_s;
const QString BannerPrefix = u" Archive ---> "_s;

BackupOutcome failed(const QString& message)
{
    return {false, message, {}};
}

} // namespace

ArchiveSession::ArchiveSession(TData1& data) : m_data(data)
{
    connectSqlServer = [this](const QString& server, const QString& base, DbError* error) {
        return m_data.connectSqlServer(server, base, error);
    };
}

QString ArchiveSession::currentUser() const
{
    return m_data.UTILISATEUR().value(u"UTILISATEUR"_s).toString();
}

QString ArchiveSession::firebirdArchiveFolder() const
{
    // Where the backups of this program are written, so that every backup made is listed.
    if (ServerArchives::appliesTo(m_data))
        return ServerArchives(m_data).folderText();
    return DatabaseBackup(m_data).firebirdArchiveFolder();
}

bool ArchiveSession::listArchives(const QString& folder, const QString& pattern, QList<ArchiveEntry>* entries,
                                  QString* error) const
{
    if (m_data.dialect() == Dialect::Firebird && ServerArchives::appliesTo(m_data))
        return ServerArchives(m_data).list(pattern, entries, error);
    return kova::listArchives(folder, pattern, entries, error);
}

QString ArchiveSession::sqlServerArchiveFolder() const
{
    const QString directory = m_data.IDENTITE().value(u"ARCHIVE_DIRECTORY"_s).toString().trimmed();
    const QString folder =
        m_data.Server_kova() == LocalServer ? directory : networkPath(m_data.Server_kova(), directory);
    return folder + m_data.databaseName() + u'\\';
}

QString ArchiveSession::firebirdCopyFile(const QString& database, const QString& user)
{
    const QString stem = database.endsWith(u".FDB"_s, Qt::CaseInsensitive) ? database.chopped(4) : database;
    return stem + u'_' + user + u".FDB"_s;
}

QString ArchiveSession::sqlServerCopyBase(const QString& base, const QString& user)
{
    return base + u"_Restor_"_s + user;
}

void ArchiveSession::show(const BackupOutcome& outcome) const
{
    if (!outcome.ok && !outcome.message.isEmpty())
        m_data.prompt().error(outcome.message);
}

BackupOutcome ArchiveSession::Restore_base_FB_Archive()
{
    if (!m_data.isConnected() || !chooseArchive)
        return {};
    const QString folder = firebirdArchiveFolder();
    const std::optional<QString> name = chooseArchive(folder, FirebirdArchivePattern);
    if (!name)
        return {};
    const BackupOutcome outcome = openFirebirdArchive(folder, *name);
    show(outcome);
    return outcome;
}

BackupOutcome ArchiveSession::Restore_base_MSSQL()
{
    if (!m_data.isConnected() || !chooseArchive)
        return {};
    const QString folder = sqlServerArchiveFolder();
    const std::optional<QString> name = chooseArchive(folder, SqlServerArchivePattern);
    if (!name)
        return {};
    const BackupOutcome outcome = openSqlServerArchive(folder, *name);
    show(outcome);
    return outcome;
}

BackupOutcome ArchiveSession::openFirebirdArchive(const QString& folder, const QString& name)
{
    if (!m_data.isConnected())
        return {};
    const QString nameProblem = archiveFileNameProblem(name);
    if (!nameProblem.isEmpty())
        return failed(nameProblem);
    const ArchiveEntry entry = readArchiveName(name + u".zip"_s, FirebirdArchivePattern);
    if (!entry.canOpen())
        return failed(entry.problem);
    if (ServerArchives::appliesTo(m_data))
        return openServerArchive(folder, name);
    const QString zip = folder + name + u".zip"_s;
    const QString locationProblem = archiveFileLocationProblem(zip, folder);
    if (!locationProblem.isEmpty())
        return failed(locationProblem);
    Working working;
    QString copy;
    if (const BackupOutcome problem = firebirdCopyTarget(&working, &copy); !problem.ok)
        return problem;

    // The copy is restored beside its final name and replaces it only when complete; the
    // working database is closed meanwhile and reopened on failure.
    const BackupOutcome restored = DatabaseBackup(m_data).restoreFirebirdArchive(zip, copy);
    if (!restored.ok)
        return restored;
    return switchTo(working, Dialect::Firebird, copy, BannerPrefix + folder + name);
}

BackupOutcome ArchiveSession::firebirdCopyTarget(Working* working, QString* copy) const
{
    const QString user = currentUser();
    if (user.isEmpty() || !archiveNameProblem(user).isEmpty())
        return failed(
            u"Le nom de l'utilisateur « %1 » ne peut pas nommer la copie de l'archive."_s.arg(user));
    *working =
        m_working.value_or(Working{m_data.dialect(), m_data.serverName(), m_data.databaseName(), user});
    *copy = firebirdCopyFile(working->database, user);
    if (*copy == working->database)
        return failed(u"La copie de l'archive serait la base ouverte : %1"_s.arg(*copy));
    return {true, {}, {}};
}

BackupOutcome ArchiveSession::openServerArchive(const QString& folder, const QString& name)
{
    Working working;
    QString copy;
    if (const BackupOutcome problem = firebirdCopyTarget(&working, &copy); !problem.ok)
        return problem;
    // The server restores the copy beside the working database, which stays open.
    const BackupOutcome restored = ServerArchives(m_data).restore(name, copy);
    if (!restored.ok)
        return restored;
    return switchTo(working, Dialect::Firebird, copy, BannerPrefix + folder + name);
}

BackupOutcome ArchiveSession::openSqlServerArchive(const QString& folder, const QString& name)
{
    if (!m_data.isConnected())
        return {};
    const QString nameProblem = archiveFileNameProblem(name);
    if (!nameProblem.isEmpty())
        return failed(nameProblem);
    const ArchiveEntry entry = readArchiveName(name + u".ghbak"_s, SqlServerArchivePattern);
    if (!entry.canOpen())
        return failed(entry.problem);
    if (!sqlServer)
        return failed(u"Pas d'accès au serveur SQL Server."_s);
    const QString user = currentUser();
    const Working working =
        m_working.value_or(Working{m_data.dialect(), m_data.serverName(), m_data.databaseName(), user});
    const QString copy = sqlServerCopyBase(working.database, user);
    const QString problem = databaseIdentifierProblem(copy);
    if (user.isEmpty() || !problem.isEmpty())
        return failed(u"La copie de l'archive ne peut pas être nommée %1. %2"_s.arg(copy, problem));
    const QString file = folder + name + u".ghbak"_s;
    if (file.size() > 150)
        return failed(u"Le chemin de l'archive dépasse 150 caractères : %1"_s.arg(file));

    const SqlServerTarget target{m_data.serverName(), m_data.databaseName(), m_data.settings().sqlServerUser,
                                 m_data.settings().sqlServerPassword};
    QString error;
    JobOptions options;
    options.title = u"Restauration de l'archive"_s;
    options.cancellable = false;
    options.needsDatabase = false;
    const bool ran = m_data.jobs().run(
        options,
        [&](const DbRef&, JobProgress& progress) {
            SqlServerSession session(*sqlServer);
            SqlRows rows;
            progress.setStep(u"Version du serveur"_s);
            if (!session.open(target, &error) || !session.exec(mssql::VersionText, {}, &rows, &error))
                return;
            const QString procedure = DatabaseBackup::restoreProcedureFor(rows.value(0).value(0).toString());
            progress.setStep(u"Restauration de %1 dans %2"_s.arg(name, copy));
            session.exec(mssql::restoreCall(procedure), {copy, file}, nullptr, &error);
        },
        &error);
    if (!ran || !error.isEmpty())
        return failed(u"Restauration de l'archive : %1"_s.arg(error));
    return switchTo(working, Dialect::SqlServer, copy, BannerPrefix + file);
}

BackupOutcome ArchiveSession::switchTo(const Working& working, Dialect dialect, const QString& copy,
                                       const QString& banner)
{
    DbError error;
    if (!reconnect(dialect, working.server, copy, &error)) {
        DbError back;
        reconnect(working.dialect, working.server, working.database, &back);
        if (!m_working)
            m_banner.clear();
        return failed(u"Ouverture de la copie %1 impossible : %2"_s.arg(copy, error.text));
    }
    m_working = working;
    m_banner = banner;
    return {true, {}, copy};
}

bool ArchiveSession::reconnect(Dialect dialect, const QString& server, const QString& base, DbError* error)
{
    if (dialect == Dialect::SqlServer) {
        m_data.closeConnection();
        return connectSqlServer(server, base, error);
    }
    return m_data.connectFirebird(server, base, error);
}

BackupOutcome ArchiveSession::returnToWorkingDatabase()
{
    if (!m_working)
        return {true, {}, m_data.databaseName()};
    const Working working = *m_working;
    const Dialect copyDialect = m_data.dialect();
    const QString copyServer = m_data.serverName();
    const QString copy = m_data.databaseName();
    DbError error;
    if (!reconnect(working.dialect, working.server, working.database, &error)) {
        DbError back;
        reconnect(copyDialect, copyServer, copy, &back);
        return failed(u"Retour à la base de travail %1 impossible : %2"_s.arg(working.database, error.text));
    }
    m_data.UTILISATEUR().locate(u"UTILISATEUR"_s, working.user);
    m_working.reset();
    m_banner.clear();
    return {true, {}, working.database};
}

} // namespace kova
