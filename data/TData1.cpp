#include "data/TData1.h"

#include "data/ClockHealthTable.h"
#include "data/DbWatchdog.h"
#include "data/NightBreaks.h"
#include "data/PendingMonthsTable.h"
#include "data/PunchHistoryTable.h"
#include "data/PunchIndexes.h"
#include "data/PushTables.h"
#include "data/SchemaParts.h"
#include "data/WorkLock.h"
#include "platform/Platform.h"
#include "platform/Prompt.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

QAtomicInt connectionCounter;

// What the first blocks of upgradeSchema() add: two TIMING columns, the first of the RESULT
// columns, two named rights.
// Two texts: RDB$RELATION_FIELDS vs sys.columns.
const SqlText UpgradeChecks[] = {
    {"SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TIMING' AND RDB$FIELD_NAME = "
     "'PRIX_H_C'",
     "SELECT COUNT(*) FROM sys.columns WHERE object_id = OBJECT_ID(N'dbo.TIMING') AND name = N'PRIX_H_C'"},
    {"SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TIMING' AND RDB$FIELD_NAME = "
     "'PRIX_H_B'",
     "SELECT COUNT(*) FROM sys.columns WHERE object_id = OBJECT_ID(N'dbo.TIMING') AND name = N'PRIX_H_B'"},
    {"SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'RESULT'"
     " AND RDB$FIELD_NAME = 'PRIX_H_J_01'",
     "SELECT COUNT(*) FROM sys.columns WHERE object_id = OBJECT_ID(N'dbo.RESULT') AND name = N'Prix_H_J_01'"},
    {"SELECT COUNT(*) FROM TACHE WHERE TACHE = 'EFFECTIF_REMPLACER'"},
    {"SELECT COUNT(*) FROM TACHE WHERE TACHE = 'ACCUEIL_TABLEAU'"},
};

QList<QString> schemaChecks(Dialect dialect)
{
    QList<QString> checks;
    for (const SqlText& check : UpgradeChecks)
        checks.append(check.forDialect(dialect));
    checks.append(WorkLock::presentSql(dialect));
    checks.append(nightBreaksPlacedSql().forDialect(dialect));
    for (const auto parts : {PunchHistoryTable::parts(), PunchIndexes::parts(), ClockHealthTable::parts(),
                             PendingMonthsTable::parts(), PushTables::parts()})
        appendSchemaChecks(checks, dialect, parts);
    return checks;
}

} // namespace

QString TData1::schemaCheckSql(Dialect dialect)
{
    return schemaChecksSql(dialect, schemaChecks(dialect));
}

TData1::TData1(const Settings& settings, Platform& platform, Prompt& prompt, const ProgramFolder& folder,
               QObject* parent)
    : QObject(parent), m_settings(settings), m_platform(platform), m_prompt(prompt), m_folder(folder),
      m_connectionName(u"C1_%1"_s.arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    setObjectName(u"Data1"_s);
    connect(&m_utilisateur, &DataSet::afterScroll, this, [this] {
        reloadRights();
        emit currentUserChanged(m_utilisateur.value(u"UTILISATEUR"_s).toString());
    });
}

TData1::~TData1()
{
    closeConnection();
}

QSqlDatabase TData1::C1() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool TData1::isConnected() const
{
    return QSqlDatabase::contains(m_connectionName) && C1().isOpen();
}

void TData1::closeConnection()
{
    m_utilisateurTache.close();
    m_utilisateur.close();
    m_identite.close();
    m_pointeus.close();
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            DbWatchdog::abortIfServerLost(db);
            DbWatchdog watchdog(db, m_settings.statementTimeoutSeconds);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

bool TData1::open(const QString& driver, const QString& provider, const QString& server, const QString& base,
                  DbError* error)
{
    closeConnection();
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_connectionName);
    m_providerName = provider;
    m_server = server;
    m_database = base;
    if (provider == ProviderSqlServer) {
        db.setDatabaseName(
            sqlServerConnectionString(server, base, m_settings.sqlServerUser, m_settings.sqlServerPassword));
        // The driver's own bounds on a server that does not answer.
        db.setConnectOptions(u"SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1"_s.arg(
            m_settings.statementTimeoutSeconds));
    } else {
        // "host/port", as Firebird writes a server on another port.
        const qsizetype slash = server.indexOf(u'/');
        db.setHostName(slash < 0 ? server : server.left(slash));
        db.setPort(slash < 0 ? 3050 : server.mid(slash + 1).toInt());
        db.setDatabaseName(base);
        db.setUserName(m_settings.firebirdUser);
        db.setPassword(m_settings.firebirdPassword);
        QString options = u"ISC_DPB_LC_CTYPE=UTF8"_s;
        if (!m_settings.firebirdRole.isEmpty())
            options += u";ISC_DPB_SQL_ROLE_NAME="_s + m_settings.firebirdRole;
        db.setConnectOptions(options);
        QString silent;
        if (!DbWatchdog::serverAnswers(db, m_settings.statementTimeoutSeconds, &silent)) {
            if (error)
                *error = {silent, base, u"TData1::open"_s};
            return false;
        }
    }
    if (!db.open()) {
        if (error)
            *error = {db.lastError().text(), base, u"TData1::open"_s};
        return false;
    }
    DbWatchdog watchdog(db, m_settings.statementTimeoutSeconds);
    C1AfterConnect();
    if (watchdog.fired()) {
        if (error)
            *error = {watchdog.message(), base, u"TData1::open"_s};
        closeConnection();
        return false;
    }
    return true;
}

bool TData1::connectFirebird(const QString& server, const QString& base, DbError* error)
{
    return open(u"QIBASE"_s, ProviderFirebird, server, base, error);
}

bool TData1::connectSqlServer(const QString& server, const QString& base, DbError* error)
{
    return open(u"QODBC"_s, ProviderSqlServer, server, base, error);
}

bool TData1::Params_Connection_FB(const QString& Server1, const QString& Base1)
{
    DbError error;
    if (connectFirebird(Server1, Base1, &error))
        return true;
    m_prompt.error(u"Erreur de connection a la base : "_s + Base1, error.text);
    Killer_PID();
    return false;
}

bool TData1::Params_Connection_MSSQL(const QString& Server1, const QString& Base1)
{
    DbError error;
    if (connectSqlServer(Server1, Base1, &error))
        return true;
    m_prompt.error(u"Erreur de connection a la base : "_s + Base1, error.text);
    Killer_PID();
    return false;
}

void TData1::upgradeSchema()
{
    QSqlDatabase db = C1();
    const bool mssql = dialect() == Dialect::SqlServer;
    auto run = [&db](const QString& sql) {
        QSqlQuery q(db);
        return q.exec(sql);
    };
    // Each block stops at its first error (usually: the column exists already).
    if (run(mssql ? u"Alter TABLE TIMING  ADD PRIX_H_C float"_s
                  : u"Alter TABLE TIMING  ADD PRIX_H_C DOUBLE PRECISION"_s))
        run(u"Update TIMING  SET PRIX_H_C=PRIX_H"_s);
    if (run(mssql ? u"Alter TABLE TIMING  ADD PRIX_H_B float"_s
                  : u"Alter TABLE TIMING  ADD PRIX_H_B DOUBLE PRECISION"_s))
        run(u"Update TIMING  SET PRIX_H_B=0"_s);
    for (int n = 1; n <= 31; ++n) {
        const QString sql = mssql ? u"ALTER TABLE RESULT ADD Prix_H_J_%1 float;"_s
                                  : u"ALTER TABLE RESULT ADD Prix_H_J_%1 DOUBLE PRECISION;"_s;
        if (!run(sql.arg(n, 2, 10, QLatin1Char('0'))))
            break;
    }
    // A named right added since the first databases: every user gets its row, granted to
    // "admin" only; a database that has the task keeps its rows as they are.
    if (run(u"INSERT INTO TACHE (TACHE, BUTTON_AR) VALUES ('EFFECTIF_REMPLACER', '')"_s))
        run(u"INSERT INTO UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) SELECT UTILISATEUR,"
            " 'EFFECTIF_REMPLACER', CASE WHEN UTILISATEUR = 'admin' THEN 1 ELSE 0 END"
            " FROM UTILISATEUR"_s);
    if (run(u"INSERT INTO TACHE (TACHE, BUTTON_AR) VALUES ('ACCUEIL_TABLEAU', '')"_s))
        run(u"INSERT INTO UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) SELECT UTILISATEUR,"
            " 'ACCUEIL_TABLEAU', CASE WHEN UTILISATEUR = 'admin' THEN 1 ELSE 0 END"
            " FROM UTILISATEUR"_s);
    WorkLock::ensureTable(this->db());
    // These two change what is paid and what is audited: a failure is said, not skipped.
    DbError upgrade;
    if (placeNightBreaks(this->db(), &upgrade) < 0)
        m_prompt.error(u"Les pauses après minuit des horaires de nuit n'ont pas pu être placées sur le "
                       "lendemain : elles ne sont pas comptées tant que cette mise à jour de la base n'a "
                       "pas réussi."_s,
                       upgrade.text);
    if (!PunchHistoryTable::ensure(this->db(), &upgrade))
        m_prompt.error(u"L'historique des pointages (POINTAGE_HISTORIQUE) n'a pas pu être ajouté à la "
                       "base : les pointages saisis ou supprimés à la main sont refusés tant qu'il manque."_s,
                       upgrade.text);
    if (!PunchIndexes::ensure(this->db(), &upgrade))
        m_prompt.error(u"Les index des pointages (IX_POINTAGE_DESC, IX_POINTAGE_TEMPS) n'ont pas pu être "
                       "ajoutés à la base : les calculs et la collecte automatique restent justes mais plus "
                       "lents tant qu'ils manquent."_s,
                       upgrade.text);
    if (!ClockHealthTable::ensure(this->db(), &upgrade))
        m_prompt.error(u"La table de l'état des pointeuses (POINTEUS_SANTE) n'a pas pu être ajoutée à la "
                       "base : l'état des pointeuses n'est pas tenu tant qu'elle manque."_s,
                       upgrade.text);
    if (!PendingMonthsTable::ensure(this->db(), &upgrade))
        m_prompt.error(u"La table des mois à recalculer (MOIS_A_RECALCULER) n'a pas pu être ajoutée à la "
                       "base : la collecte automatique ne recalcule pas les mois des horaires, jours fériés "
                       "ou congés modifiés tant qu'elle manque."_s,
                       upgrade.text);
    if (!PushTables::ensure(this->db(), &upgrade))
        m_prompt.error(
            u"Les tables des pointeuses en mode push (POINTEUS_PUSH, POINTEUS_COMMANDE) n'ont pas "
            "pu être ajoutées à la base : ces pointeuses ne sont pas servies tant qu'elles manquent."_s,
            upgrade.text);
}

void TData1::C1AfterConnect()
{
    // An up-to-date database answers one statement; an older one is upgraded part by part.
    m_upgradedOnConnect = !schemaChecksPass(db(), schemaChecks(dialect()));
    if (m_upgradedOnConnect)
        upgradeSchema();
    QSqlDatabase db = C1();
    m_identite.open(db, u"SELECT A.* FROM IDENTITE A"_s);
    m_utilisateur.open(db, u"SELECT A.* FROM UTILISATEUR A ORDER BY A.UTILISATEUR"_s);
    m_utilisateur.first();
}

void TData1::reloadRights()
{
    const QVariant user = m_utilisateur.value(u"UTILISATEUR"_s);
    if (user.isNull() || !isConnected()) {
        m_utilisateurTache.close();
        return;
    }
    m_utilisateurTache.open(C1(),
                            u"SELECT A.* FROM UTILISATEUR_TACHE A WHERE A.UTILISATEUR = ?"
                            " ORDER BY A.UTILISATEUR, A.TACHE"_s,
                            {user});
}

bool TData1::openPOINTEUS(DbError* error)
{
    return m_pointeus.open(C1(), u"SELECT A.* FROM POINTEUS A"_s, {}, error);
}

void TData1::ReadVerInfo(const QString& fn, QString& Desc, QString& result, const QString& ky, int lv) const
{
    const VersionInfo info = m_platform.readVersionInfo(fn);
    result = info.productVersion.isEmpty() ? info.fileVersion : info.productVersion;
    if (lv > 0 && !result.isEmpty())
        result = result.split(u'.').mid(0, lv).join(u'.');
    Desc = info.strings.value(ky.isEmpty() ? u"MAJ"_s : ky);
}

bool TData1::runJob(const QString& title, const JobWork& work, QString* error, bool cancellable) const
{
    JobOptions options;
    options.title = title;
    options.cancellable = cancellable;
    options.needsDatabase = true;
    options.sourceConnection = m_connectionName;
    options.dialect = dialect();
    options.statementTimeoutSeconds = m_settings.statementTimeoutSeconds;
    return jobs().run(options, work, error);
}

void TData1::Killer_PID()
{
    m_platform.killProcess();
}

} // namespace kova
