#include "admin/TData_Creation_Messages.h"

#include "admin/SqlServerStatements.h"
#include "data/JobHost.h"
#include "data/TData1.h"
#include "platform/Platform.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QString Master = u"master"_s;
const QString CreationError = u"Erreur  base : "_s;
const QString LoadError = u"Erreur base : "_s;

bool isDeepFreeze(const QString& process)
{
    for (const char* name : {"FrzState2k.exe", "DF5Serv.exe", "DFServ.exe"}) {
        if (process.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool runAll(SqlServerSession& session, const QStringList& statements, QString* error)
{
    for (const QString& sql : statements) {
        if (!session.exec(sql, {}, nullptr, error))
            return false;
    }
    return true;
}

} // namespace

TData_Creation_Messages::TData_Creation_Messages(TData1& data, SqlServerExecutor& executor)
    : m_data(data), m_executor(executor)
{}

QString TData_Creation_Messages::listName(const QString& typed)
{
    QString name = typed.trimmed();
    for (QChar& c : name) {
        if (c.isSpace())
            c = u'_';
    }
    return name;
}

bool TData_Creation_Messages::onServer(const QString& title, const QString& database, const Work& work,
                                       QString* error, bool* opened)
{
    const SqlServerTarget target{Server, database, m_data.settings().sqlServerUser,
                                 m_data.settings().sqlServerPassword};
    JobOptions options;
    options.title = title;
    options.cancellable = false; // a server statement half done is worse than one done
    options.needsDatabase = false;
    bool ok = false;
    bool connected = false;
    const bool ran = m_data.jobs().run(
        options,
        [&](const DbRef&, JobProgress& progress) {
            progress.setStep(u"Connexion à %1 (%2)"_s.arg(Server, database));
            SqlServerSession session(m_executor);
            connected = session.open(target, error);
            ok = connected && work(session, progress, error);
        },
        error);
    if (opened)
        *opened = connected;
    return ran && ok;
}

bool TData_Creation_Messages::findDatabase(SqlServerSession& session, const QString& name, bool* exists,
                                           QString* error)
{
    SqlRows rows;
    if (!session.exec(mssql::FindDatabase, {name}, &rows, error))
        return false;
    *exists = !rows.isEmpty();
    return true;
}

bool TData_Creation_Messages::refuseName(const QString& name)
{
    const QString problem = databaseNameProblem(name);
    if (problem.isEmpty())
        return false;
    m_data.prompt().error(problem);
    return true;
}

bool TData_Creation_Messages::CREATE_DATABASE(const QString& name, const QString& folder,
                                              const QString& collation, const QString& scriptFile)
{
    if (refuseName(name))
        return false;
    const QString problem = !databaseFolderProblem(folder, name).isEmpty()
                                ? databaseFolderProblem(folder, name)
                                : collationProblem(collation);
    if (!problem.isEmpty()) {
        m_data.prompt().error(problem);
        return false;
    }

    bool exists = false;
    QString error;
    if (!onServer(
            u"Création de la base %1"_s.arg(name), Master,
            [&](SqlServerSession& session, JobProgress&, QString* e) {
                return findDatabase(session, name, &exists, e);
            },
            &error)) {
        m_data.prompt().error(CreationError + error);
        return false;
    }
    const QString dataFile = folder + name + u".mdf"_s;
    if (QFileInfo::exists(dataFile) &&
        m_data.prompt().confirm(u"Il existe une BASE Non ATACHER "_s + dataFile + u" ?"_s))
        return ATACHE_DATABASE(name, dataFile);
    if (exists) {
        m_data.prompt().message(u"La base de données existe : "_s + name, Prompt::Kind::Warning);
        return false;
    }

    const bool created = onServer(
        u"Création de la base %1"_s.arg(name), Master,
        [&](SqlServerSession& session, JobProgress& progress, QString* e) {
            SqlRows version;
            if (!session.exec(mssql::ProductVersion, {}, &version, e))
                return false;
            const int level = compatibilityLevel(version.value(0).value(0).toString());
            progress.setStep(u"Création de la base %1 (niveau %2)"_s.arg(name).arg(level));
            return session.exec(mssql::createDatabase(name, folder), {}, nullptr, e) &&
                   runAll(session, mssql::databaseOptions(name, collation, level), e);
        },
        &error);
    if (!created) {
        m_data.prompt().error(CreationError + error);
        return false;
    }
    // A database whose tables could not be loaded is not announced as created.
    if (!CHARGER_DATABASE(name, scriptFile))
        return false;
    SHRINK_DATABASE(name);
    m_data.prompt().message(u"Base de données Creé: "_s + name);
    return true;
}

bool TData_Creation_Messages::ATACHE_DATABASE(const QString& name, const QString& dataFile)
{
    if (refuseName(name))
        return false;
    bool opened = false;
    QString error;
    const bool attached = onServer(
        u"Attache de la base %1"_s.arg(name), Master,
        [&](SqlServerSession& session, JobProgress&, QString* e) {
            bool exists = false;
            if (!findDatabase(session, name, &exists, e))
                return false;
            return exists || runAll(session, mssql::attachDatabase(name, dataFile), e);
        },
        &error, &opened);
    if (!opened) {
        m_data.prompt().error(u"Install SQL SERVER"_s, error);
        return false;
    }
    if (!attached) {
        m_data.prompt().error(CreationError + error);
        return false;
    }
    return true;
}

bool TData_Creation_Messages::CHARGER_DATABASE(const QString& name, const QString& scriptFile)
{
    if (refuseName(name))
        return false;
    QFile file(scriptFile);
    if (!file.open(QIODevice::ReadOnly)) {
        m_data.prompt().error(LoadError + u"%1 : %2"_s.arg(scriptFile, file.errorString()));
        return false;
    }
    const QStringList batches = splitBatches(QString::fromUtf8(file.readAll()));
    QString error;
    const bool loaded = onServer(
        u"Chargement de la base %1"_s.arg(name), name,
        [&](SqlServerSession& session, JobProgress& progress, QString* e) {
            progress.setStep(u"Tables, clés, procédures et lignes de départ"_s, batches.size());
            for (int i = 0; i < batches.size(); ++i) {
                if (!session.exec(batches[i], {}, nullptr, e)) {
                    *e += u"\n(lot %1 sur %2 du script)"_s.arg(i + 1).arg(batches.size());
                    return false;
                }
                progress.setCount(i + 1, batches.size());
            }
            return true;
        },
        &error);
    if (!loaded)
        m_data.prompt().error(LoadError + error);
    return loaded;
}

bool TData_Creation_Messages::SHRINK_DATABASE(const QString& name)
{
    if (refuseName(name))
        return false;
    bool exists = false;
    QString error;
    const bool repaired = onServer(
        u"Réparation de la base %1"_s.arg(name), Master,
        [&](SqlServerSession& session, JobProgress& progress, QString* e) {
            if (!findDatabase(session, name, &exists, e) || !exists)
                return exists;
            const QStringList statements = mssql::repairAndShrink(name);
            progress.setStep(u"Vérification, réparation et réduction de %1"_s.arg(name), statements.size());
            for (int i = 0; i < statements.size(); ++i) {
                if (!session.exec(statements[i], {}, nullptr, e))
                    return false;
                progress.setCount(i + 1, statements.size());
            }
            return true;
        },
        &error);
    if (error.isEmpty() && !exists) {
        m_data.prompt().message(u"La base de données n'existe pas : "_s + name, Prompt::Kind::Warning);
        return false;
    }
    if (!repaired) {
        m_data.prompt().error(error);
        return false;
    }
    m_data.prompt().message(u"Base de données Reparé: "_s + name);
    return true;
}

bool TData_Creation_Messages::createNewDatabase(const QString& name, const QString& folder)
{
    if (refuseName(name))
        return false;
    const QStringList processes = m_data.platform().runningProcesses();
    if (std::any_of(processes.begin(), processes.end(), isDeepFreeze))
        m_data.prompt().message(u"Deep Freeze est actif !"_s, Prompt::Kind::Warning);

    const QString script = m_data.folder().docFolder() + u"/Cree.sql"_s;
    QFile::remove(script);
    if (!QDir().mkpath(m_data.folder().docFolder()) || !QFile::copy(u":/packed/CREE.sql"_s, script)) {
        m_data.prompt().error(CreationError +
                              u"le script de création ne peut pas être écrit dans %1."_s.arg(script));
        return false;
    }
    // The server creates the files; the folder is made here only when it is a path of
    // this machine (a "D:\" path means nothing to a system without drives).
    if (QDir::isAbsolutePath(folder))
        QDir().mkpath(folder);
    const bool created = CREATE_DATABASE(name, folder, Collation, script);
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(script);
    return created;
}

} // namespace kova
