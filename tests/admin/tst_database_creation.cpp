#include "admin/SqlServerStatements.h"
#include "admin/TData_Creation_Messages.h"
#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/RecordingSqlServer.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TsqlCheck.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

const QString Folder = u"D:\\KOVA_ZEVIZEDEZ\\BASE\\"_s;
const QString Collation = u"Arabic_CI_AS"_s;

// The names a user may type, hostile ones included, with their quoted forms.
struct NamedCase
{
    const char* row;
    QString name;
    QString identifier; // [..] with "]" doubled
    QString literal;    // inside N'..', with "'" doubled
};

QList<NamedCase> hostileNames()
{
    return {
        {"plain", u"PAIE_2025"_s, u"[PAIE_2025]"_s, u"PAIE_2025"_s},
        {"quote", u"O'BRIEN"_s, u"[O'BRIEN]"_s, u"O''BRIEN"_s},
        {"closing bracket", u"A]B"_s, u"[A]]B]"_s, u"A]B"_s},
        {"opening bracket", u"A[B"_s, u"[A[B]"_s, u"A[B"_s},
        {"space", u"MA BASE"_s, u"[MA BASE]"_s, u"MA BASE"_s},
        {"semicolon", u"X;DROP DATABASE master;--"_s, u"[X;DROP DATABASE master;--]"_s,
         u"X;DROP DATABASE master;--"_s},
        {"all at once", u"a'];DROP LOGIN sa;--"_s, u"[a']];DROP LOGIN sa;--]"_s, u"a''];DROP LOGIN sa;--"_s}};
}

QString packedScript()
{
    QFile packed(u":/packed/CREE.sql"_s);
    return packed.open(QIODevice::ReadOnly) ? QString::fromUtf8(packed.readAll()) : QString();
}

// The creation script ends with GO: one batch per GO line.
qsizetype packedBatches()
{
    static const QRegularExpression go(u"^[ \\t]*GO[ \\t]*\\r?$"_s,
                                       QRegularExpression::MultilineOption |
                                           QRegularExpression::CaseInsensitiveOption);
    return packedScript().count(go);
}

} // namespace

// Creation, attach, loading and repair of SQL Server databases: every statement recorded,
// checked for its order, its quoting and its parameters, and parsed by the T-SQL checker.
class TestDatabaseCreation : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void createsLoadsAndRepairs_data();
    void createsLoadsAndRepairs();
    void everyStatementParses();
    void refusesNamesBeforeAnythingRuns_data();
    void refusesNamesBeforeAnythingRuns();
    void existingDatabaseIsLeftAlone();
    void leftoverDataFileIsAttachedOnYes_data();
    void leftoverDataFileIsAttachedOnYes();
    void unreachableServerIsReported();
    void repairOfAMissingDatabase();
    void compatibilityLevelFollowsTheVersion_data();
    void compatibilityLevelFollowsTheVersion();
    void splitsBatchesOnGoLines();
    void newDatabaseFromThePackedScript();
    void listNameOfATypedName();

private:
    QString script() const { return m_dir->filePath(u"script.sql"_s); }
    QString folder() const { return m_dir->path() + u'/'; }
    // Answers as a server that holds `m_existing` and gains what is created.
    void serveDatabases();

    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    RecordingSqlServer m_server;
    std::unique_ptr<TData1> m_data;
    std::unique_ptr<TData_Creation_Messages> m_creation;
    QStringList m_existing;
    QString m_lookedUp;
    QString m_version = u"16.0.1000.6"_s;
};

void TestDatabaseCreation::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_platform = RecordingPlatform();
    m_prompt = ScriptedPrompt();
    m_server.connections.clear();
    m_server.statements.clear();
    m_server.passwords.clear();
    m_server.openError.clear();
    m_existing.clear();
    m_version = u"16.0.1000.6"_s;
    serveDatabases();
    m_data = std::make_unique<TData1>(machineSettings(), m_platform, m_prompt, ProgramFolder(m_dir->path()));
    m_creation = std::make_unique<TData_Creation_Messages>(*m_data, m_server);
    QFile file(script());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "-- two batches\nCREATE TABLE dbo.T (A int)\nGO\n  go  \nINSERT INTO dbo.T (A) VALUES (1)\r\nGO\n");
}

void TestDatabaseCreation::cleanup()
{
    QVERIFY(!m_prompt.shown.join(u'\n').contains(machineSettings().sqlServerPassword));
    m_creation.reset();
    m_data.reset();
}

void TestDatabaseCreation::serveDatabases()
{
    m_server.answer = [this](const QString& sql, const QVariantList& values, SqlRows* rows, QString*) {
        if (sql == mssql::FindDatabase) {
            m_lookedUp = values.value(0).toString();
            if (m_existing.contains(m_lookedUp))
                rows->append(QVariantList{m_lookedUp});
        }
        if (sql == mssql::ProductVersion)
            rows->append(QVariantList{m_version});
        if (sql.startsWith(u"CREATE DATABASE"_s))
            m_existing << m_lookedUp;
        return true;
    };
}

void TestDatabaseCreation::createsLoadsAndRepairs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("literal");
    for (const NamedCase& c : hostileNames())
        QTest::newRow(c.row) << c.name << c.identifier << c.literal;
}

void TestDatabaseCreation::createsLoadsAndRepairs()
{
    QFETCH(QString, name);
    QFETCH(QString, identifier);
    QFETCH(QString, literal);
    QVERIFY(m_creation->CREATE_DATABASE(name, Folder, Collation, script()));
    QCOMPARE(m_prompt.shown, (QStringList{u"message: Base de données Reparé: "_s + name,
                                          u"message: Base de données Creé: "_s + name}));

    const QString user = machineSettings().sqlServerUser;
    const QString master = u"open 127.0.0.1/master as "_s + user;
    QCOMPARE(m_server.connections,
             (QStringList{master, u"close"_s, master, u"close"_s,
                          u"open 127.0.0.1/%1 as %2"_s.arg(name, user), u"close"_s, master, u"close"_s}));
    const QString n = u"N'"_s + literal + u'\'';
    const QString log = u"N'"_s + literal + u"_log'"_s;
    const QString alter = u"ALTER DATABASE "_s + identifier;
    const QStringList expected{mssql::FindDatabase,
                               mssql::ProductVersion,
                               u"CREATE DATABASE %1 ON PRIMARY (NAME = %2, FILENAME = "
                               u"N'D:\\KOVA_ZEVIZEDEZ\\BASE\\%3.mdf', SIZE = 100MB, "
                               "FILEGROWTH = 10MB) LOG ON (NAME = %4, FILENAME = "
                               "N'D:\\KOVA_ZEVIZEDEZ\\BASE\\%3_log.ldf', SIZE = 20MB, "
                               "FILEGROWTH = 10%)"_s.arg(identifier, n, literal, log),
                               alter + u" COLLATE Arabic_CI_AS"_s,
                               alter + u" SET COMPATIBILITY_LEVEL = 160"_s,
                               alter + u" SET RECOVERY SIMPLE"_s,
                               alter + u" SET MULTI_USER"_s,
                               alter + u" SET AUTO_CLOSE OFF"_s,
                               alter + u" SET PAGE_VERIFY CHECKSUM"_s,
                               alter + u" SET READ_WRITE"_s,
                               u"-- two batches\nCREATE TABLE dbo.T (A int)"_s,
                               u"INSERT INTO dbo.T (A) VALUES (1)"_s,
                               mssql::FindDatabase,
                               alter + u" SET SINGLE_USER WITH ROLLBACK IMMEDIATE"_s,
                               alter + u" SET EMERGENCY"_s,
                               u"DBCC CHECKDB (%1)"_s.arg(identifier),
                               u"DBCC CHECKDB (%1, REPAIR_ALLOW_DATA_LOSS)"_s.arg(identifier),
                               alter + u" SET MULTI_USER"_s,
                               alter + u" SET RECOVERY SIMPLE"_s,
                               u"USE "_s + identifier,
                               u"DBCC SHRINKFILE (%1, 1)"_s.arg(log),
                               u"CHECKPOINT"_s,
                               u"DBCC SHRINKFILE (%1, 1)"_s.arg(n),
                               u"DBCC SHRINKFILE (%1, 1)"_s.arg(log),
                               u"USE [master]"_s};
    QCOMPARE(m_server.texts(), expected);
    // The name reaches the server as a parameter or in its quoted forms only.
    for (const RecordingSqlServer::Statement& s : std::as_const(m_server.statements)) {
        QString rest = s.sql;
        rest.remove(identifier).remove(literal);
        QVERIFY2(!rest.contains(name), qPrintable(s.sql));
        QVERIFY(s.values.isEmpty() || s.values == QVariantList{name});
    }
    QCOMPARE(m_server.statements.at(0).values, QVariantList{name});
    QCOMPARE(m_server.statements.at(10).database, name);
}

void TestDatabaseCreation::everyStatementParses()
{
    for (const NamedCase& c : hostileNames()) {
        m_existing.clear();
        QVERIFY(m_creation->CREATE_DATABASE(c.name, Folder, Collation, script()));
        m_existing << c.name;
        QVERIFY(m_creation->SHRINK_DATABASE(c.name));
        m_existing.clear();
        QVERIFY(m_creation->ATACHE_DATABASE(c.name, Folder + c.name + u".mdf"_s));
    }
    QList<std::pair<QString, QString>> texts;
    for (const auto& [name, text] : m_server.namedTexts(u"creation"_s)) {
        // The checker's grammar lacks CHECKPOINT and the FOR ATTACH clauses; those texts are
        // compared whole in the tests above.
        if (text != u"CHECKPOINT" && !text.contains(u") FOR ATTACH_REBUILD_LOG"_s))
            texts.append({name, text});
    }
    QVERIFY(texts.size() > 150);
    QString output;
    QVERIFY2(checkSqlServerTexts(texts, &output), qPrintable(output));
}

void TestDatabaseCreation::refusesNamesBeforeAnythingRuns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << QString() << u"le nom est vide"_s;
    QTest::newRow("blanks") << u"   "_s << u"le nom est vide"_s;
    QTest::newRow("blank around") << u" PAIE"_s << u"commence ou finit par un blanc"_s;
    QTest::newRow("new line") << u"PAIE\nGO"_s << u"caractère de contrôle"_s;
    QTest::newRow("nul") << u"A"_s + QChar(0) + u"B"_s << u"caractère de contrôle"_s;
    QTest::newRow("slash") << u"a/b"_s << u"caractère /"_s;
    QTest::newRow("climbing") << u"..\\x"_s << u"caractère \\"_s;
    QTest::newRow("drive") << u"C:x"_s << u"caractère :"_s;
    QTest::newRow("double quote") << u"a\"b"_s << u"caractère \""_s;
    QTest::newRow("wildcard") << u"a*"_s << u"caractère *"_s;
    QTest::newRow("trailing dot") << u"PAIE."_s << u"finit par un point"_s;
    QTest::newRow("device") << u"CON"_s << u"nom réservé"_s;
    QTest::newRow("too long") << QString(125, u'B') << u"dépasse 124 caractères"_s;
}

void TestDatabaseCreation::refusesNamesBeforeAnythingRuns()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QVERIFY(!m_creation->CREATE_DATABASE(name, Folder, Collation, script()));
    QVERIFY(!m_creation->ATACHE_DATABASE(name, Folder + u"x.mdf"_s));
    QVERIFY(!m_creation->CHARGER_DATABASE(name, script()));
    QVERIFY(!m_creation->SHRINK_DATABASE(name));
    QVERIFY(!m_creation->createNewDatabase(name, folder()));
    QCOMPARE(m_prompt.shown.size(), 5);
    for (const QString& shown : std::as_const(m_prompt.shown)) {
        QVERIFY2(shown.startsWith(u"error: Nom de base refusé : "_s), qPrintable(shown));
        QVERIFY2(shown.contains(reason), qPrintable(shown));
    }
    QVERIFY(m_server.connections.isEmpty());
    QVERIFY(!QFileInfo::exists(m_data->folder().docFolder()));
    QCOMPARE(databaseNameProblem(QString(124, u'B')), QString());
}

void TestDatabaseCreation::existingDatabaseIsLeftAlone()
{
    m_existing << u"PAIE"_s;
    QVERIFY(!m_creation->CREATE_DATABASE(u"PAIE"_s, Folder, Collation, script()));
    QCOMPARE(m_prompt.shown, QStringList{u"message: La base de données existe : PAIE"_s});
    QCOMPARE(m_server.texts(), QStringList{mssql::FindDatabase});
}

void TestDatabaseCreation::leftoverDataFileIsAttachedOnYes_data()
{
    QTest::addColumn<bool>("attach");
    QTest::newRow("Yes: attached") << true;
    QTest::newRow("No: created as usual") << false;
}

void TestDatabaseCreation::leftoverDataFileIsAttachedOnYes()
{
    QFETCH(bool, attach);
    const QString mdf = folder() + u"PAIE.mdf"_s;
    QFile leftover(mdf);
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    m_prompt.confirmAnswers = {attach};
    m_creation->CREATE_DATABASE(u"PAIE"_s, folder(), Collation, script());
    QCOMPARE(m_prompt.shown.first(), u"confirm: Il existe une BASE Non ATACHER "_s + mdf + u" ?"_s);
    const QStringList texts = m_server.texts();
    if (attach) {
        QCOMPARE(texts, (QStringList{mssql::FindDatabase, mssql::FindDatabase,
                                     u"CREATE DATABASE [PAIE] ON (FILENAME = N'%1') "
                                     "FOR ATTACH_REBUILD_LOG"_s.arg(mdf),
                                     u"ALTER DATABASE [PAIE] SET NEW_BROKER WITH ROLLBACK IMMEDIATE"_s}));
        QCOMPARE(m_prompt.shown.size(), 1);
    } else {
        QVERIFY(texts.size() > 3);
        QVERIFY(texts.at(2).startsWith(u"CREATE DATABASE [PAIE] ON PRIMARY"_s));
    }
}

void TestDatabaseCreation::unreachableServerIsReported()
{
    m_server.openError = u"Login failed for user 'tuk'."_s;
    QVERIFY(!m_creation->CREATE_DATABASE(u"PAIE"_s, Folder, Collation, script()));
    QVERIFY(!m_creation->ATACHE_DATABASE(u"PAIE"_s, Folder + u"PAIE.mdf"_s));
    QVERIFY(!m_creation->SHRINK_DATABASE(u"PAIE"_s));
    QVERIFY(!m_creation->CHARGER_DATABASE(u"PAIE"_s, script()));
    QCOMPARE(m_prompt.shown,
             (QStringList{u"error: Erreur  base : Login failed for user 'tuk'."_s,
                          u"error: Install SQL SERVER"_s, u"error: Login failed for user 'tuk'."_s,
                          u"error: Erreur base : Login failed for user 'tuk'."_s}));
    QVERIFY(m_server.statements.isEmpty());
    for (const QString& password : std::as_const(m_server.passwords))
        QVERIFY(!m_prompt.shown.join(u'\n').contains(password));
}

void TestDatabaseCreation::repairOfAMissingDatabase()
{
    QVERIFY(!m_creation->SHRINK_DATABASE(u"ABSENTE"_s));
    QCOMPARE(m_prompt.shown, QStringList{u"message: La base de données n'existe pas : ABSENTE"_s});
    QCOMPARE(m_server.texts(), QStringList{mssql::FindDatabase});
    QCOMPARE(m_server.statements.first().values, QVariantList{u"ABSENTE"_s});
}

void TestDatabaseCreation::compatibilityLevelFollowsTheVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("level");
    QTest::newRow("2022") << u"16.0.1000.6"_s << 160;
    QTest::newRow("2019") << u"15.0.2000.5"_s << 150;
    QTest::newRow("2012") << u"11.0.2100.60"_s << 110;
    QTest::newRow("2008 R2") << u"10.50.6000.34"_s << 100;
    QTest::newRow("2005") << u"9.00.5000.00"_s << 100;
    QTest::newRow("unknown") << QString() << 100;
}

void TestDatabaseCreation::compatibilityLevelFollowsTheVersion()
{
    QFETCH(QString, version);
    QFETCH(int, level);
    QCOMPARE(compatibilityLevel(version), level);
    m_version = version;
    m_creation->CREATE_DATABASE(u"PAIE"_s, Folder, Collation, script());
    QVERIFY(m_server.texts().contains(u"ALTER DATABASE [PAIE] SET COMPATIBILITY_LEVEL = %1"_s.arg(level)));
}

void TestDatabaseCreation::splitsBatchesOnGoLines()
{
    QCOMPARE(splitBatches(u"A\nGO\n-- only a comment\nGO\nB\n  Go \nC GO\nGOTO x\n"_s),
             (QStringList{u"A"_s, u"B"_s, u"C GO\nGOTO x"_s}));
    QCOMPARE(splitBatches(packedScript()).size(), packedBatches());
}

void TestDatabaseCreation::newDatabaseFromThePackedScript()
{
    m_platform.processes = {u"init"_s, u"dfserv.EXE"_s};
    QVERIFY(m_creation->createNewDatabase(u"PAIE_2025"_s, folder() + u"BASE/"_s));
    QCOMPARE(m_prompt.shown, (QStringList{u"message: Deep Freeze est actif !"_s,
                                          u"message: Base de données Reparé: PAIE_2025"_s,
                                          u"message: Base de données Creé: PAIE_2025"_s}));
    int loaded = 0;
    for (const RecordingSqlServer::Statement& s : std::as_const(m_server.statements))
        loaded += s.database == u"PAIE_2025" ? 1 : 0;
    QCOMPARE(loaded, packedBatches());
    QVERIFY(QFileInfo(folder() + u"BASE"_s).isDir());
    QVERIFY(!QFileInfo::exists(m_data->folder().docFolder() + u"/Cree.sql"_s));
}

void TestDatabaseCreation::listNameOfATypedName()
{
    QCOMPARE(TData_Creation_Messages::listName(u"  PAIE 2025 \t"_s), u"PAIE_2025"_s);
    QCOMPARE(TData_Creation_Messages::listName(u"A  B"_s), u"A__B"_s);
}

QTEST_GUILESS_MAIN(TestDatabaseCreation)
#include "tst_database_creation.moc"
