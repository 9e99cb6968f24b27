#include "data/ClockHealthTable.h"
#include "data/PunchIndexes.h"
#include "data/PushTables.h"
#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TsqlCheck.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// The empty database the program restores: its tables, keys and initial rows, and
// what the cascading keys do.
class TestSchemaDb : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void holdsTheTablesWithTheirKeys();
    void holdsTheInitialRows_data();
    void holdsTheInitialRows();
    void cascadesRenamesAndDeletes_data();
    void cascadesRenamesAndDeletes();
    void deletingAScheduleKeepsItsResults();
    void refusesASecondPunchAtTheSameInstant();
    void clockHealthTableIsAddedToAnOlderDatabase();
    void clockHealthTextsPassTheSqlServerCheck();
    void pushTablesAreAddedToAnOlderDatabase();
    void pushTextsPassTheSqlServerCheck();
    void punchTimeIndexIsAddedToAnOlderDatabase();
    void punchTimeIndexTextsPassTheSqlServerCheck();
    void currentDatabaseConnectsWithOneCheck();
    void missingPartRunsTheUpdatesOnce_data();
    void missingPartRunsTheUpdatesOnce();
    void schemaCheckPassesTheSqlServerCheck();

private:
    QVariant scalar(const QString& sql);
    bool exec(const QString& sql, QString* error = nullptr);

    std::unique_ptr<TestDatabase> m_db;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
};

void TestSchemaDb::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_data = std::make_unique<TData1>(m_db->settings(), m_platform, m_prompt, ProgramFolder(m_db->folder()));
    QVERIFY(m_data->connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
}

void TestSchemaDb::cleanup()
{
    m_data.reset();
    m_db.reset();
}

QVariant TestSchemaDb::scalar(const QString& sql)
{
    QSqlQuery q(m_data->C1());
    if (!q.exec(sql) || !q.next()) {
        qWarning() << sql << q.lastError().text();
        return {};
    }
    return q.value(0);
}

bool TestSchemaDb::exec(const QString& sql, QString* error)
{
    QSqlQuery q(m_data->C1());
    const bool ok = q.exec(sql);
    if (!ok && error)
        *error = q.lastError().text();
    return ok;
}

void TestSchemaDb::holdsTheTablesWithTheirKeys()
{
    QStringList tables = m_data->C1().tables(QSql::Tables);
    for (QString& t : tables)
        t = t.toUpper();
    tables.sort();
    const QStringList expected{u"EFFECTIF"_s,
                               u"EFFECTIF_VACANCES"_s,
                               u"GRID_EFFECTIF"_s,
                               u"GRID_POINTAGE"_s,
                               u"IDENTITE"_s,
                               u"JOURS_FERIES"_s,
                               u"MOIS_A_RECALCULER"_s,
                               u"POINTAGE"_s,
                               u"POINTAGE_HISTORIQUE"_s,
                               u"POINTAGE_P"_s,
                               u"POINTEUS"_s,
                               u"POINTEUS_COMMANDE"_s,
                               u"POINTEUS_PUSH"_s,
                               u"POINTEUS_SANTE"_s,
                               u"POINTEUS_UTILISATEUR"_s,
                               u"RESULT"_s,
                               u"TABLE_CHARGEMENT"_s,
                               u"TACHE"_s,
                               u"TIMING"_s,
                               u"TYPE_TIMING"_s,
                               u"TYPE_TIMING_LIG"_s,
                               u"UTILISATEUR"_s,
                               u"UTILISATEUR_TACHE"_s,
                               u"VERROU"_s};
    QCOMPARE(tables, expected);

    QSqlQuery q(m_data->C1());
    QVERIFY(q.exec(u"SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS"
                   " WHERE RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ORDER BY 1"_s));
    int keys = 0;
    while (q.next()) {
        ++keys;
        const QString table = q.value(0).toString();
        if (table != u"TABLE_CHARGEMENT")
            QCOMPARE(q.value(1).toString(), u"PK_"_s + table);
    }
    QCOMPARE(keys, expected.size());

    QVERIFY(q.exec(u"SELECT TRIM(R.RDB$CONSTRAINT_NAME), TRIM(F.RDB$UPDATE_RULE), TRIM(F.RDB$DELETE_RULE)"
                   " FROM RDB$RELATION_CONSTRAINTS R JOIN RDB$REF_CONSTRAINTS F"
                   " ON F.RDB$CONSTRAINT_NAME = R.RDB$CONSTRAINT_NAME ORDER BY 1"_s));
    QStringList foreignKeys;
    while (q.next())
        foreignKeys << q.value(0).toString() + u' ' + q.value(1).toString() + u' ' + q.value(2).toString();
    QCOMPARE(foreignKeys, (QStringList{u"FK_TYPE_TIMING_LIG_1 CASCADE CASCADE"_s,
                                       u"FK_TYPE_TIMING_LIG_2 CASCADE CASCADE"_s,
                                       u"FK_UTILISATEUR_TACHE_1 CASCADE CASCADE"_s,
                                       u"FK_UTILISATEUR_TACHE_2 CASCADE CASCADE"_s}));
}

void TestSchemaDb::holdsTheInitialRows_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("identite")
        << u"SELECT COUNT(*) || ' ' || MAX(MOIS_PEREM) || ' ' || MAX(ARCHIVE_DIRECTORY) FROM IDENTITE"_s
        << u"1 6 D:\\KOVA_POINTAGE\\ARCHIVE\\"_s;
    QTest::newRow("tasks") << u"SELECT COUNT(*) FROM TACHE"_s << u"17"_s;
    QTest::newRow("admin rights")
        << u"SELECT COUNT(*) FROM UTILISATEUR_TACHE WHERE UTILISATEUR = 'admin' AND VALIDE = 1"_s << u"17"_s;
    QTest::newRow("admin password") << u"SELECT '[' || COALESCE(PASS, 'NULL') || ']' FROM UTILISATEUR"_s
                                    << u"[]"_s;
    QTest::newRow("schedules")
        << u"SELECT LIST(NOM_TIMING, ',') FROM (SELECT NOM_TIMING FROM TIMING ORDER BY 1)"_s
        << u"JOUR,Matin,Soire"_s;
    QTest::newRow("JOUR derived")
        << u"SELECT DEBUT_C || ' ' || FIN_C || ' ' || DEBUT_BREAK_TIME_C || ' ' || FIN_BREAK_TIME_C"
           " FROM TIMING WHERE NOM_TIMING = 'JOUR'"_s
        << u"1899-12-30 08:00:00.0000 1899-12-30 17:00:00.0000 1899-12-30 12:00:00.0000 1899-12-30 13:00:00.0000"_s;
    QTest::newRow("JOUR rates")
        << u"SELECT PRIX_H || ' ' || PRIX_H_C || ' ' || PRIX_H_B FROM TIMING WHERE NOM_TIMING = 'JOUR'"_s
        << u"200.0000000000000 250.0000000000000 100.0000000000000"_s;
    QTest::newRow("Soire")
        << u"SELECT MIN_DEBUT || ' ' || DEBUT || ' ' || FIN || ' ' || DUREE || ' ' || WEEKDAY1 || ' '"
           " || JOURS_FERIES_INCLU FROM TIMING WHERE NOM_TIMING = 'Soire'"_s
        << u"01:00:00.0000 13:00:00.0000 17:00:00.0000 04:00:00.0000 6,7 1"_s;
    QTest::newRow("type lines") << u"SELECT LIST(L, ';') FROM (SELECT TYPE_TIMING1 || '/' || NOM_TIMING || "
                                   u"'/' || DEBUT || '/' || FIN AS L"
                                   " FROM TYPE_TIMING_LIG ORDER BY 1)"_s
                                << u"JOUR/JOUR/2000-01-01/3000-01-01;Matin_Soire/Matin/2000-01-01/3000-01-01;"
                                   "Matin_Soire/Soire/2000-01-01/3000-01-01"_s;
    QTest::newRow("grid staff")
        << u"SELECT MATRICULE || ETABLISSEMENT || DEPARTEMENT || N_POINTEUS || NOM || PRENOM || FONCTION1 FROM GRID_EFFECTIF"_s
        << u"42315611"_s;
    QTest::newRow("grid punches")
        << u"SELECT MATRICULE || ' ' || DATE_TEMPS || ' ' || DATE1 || ' ' || TIME1 FROM GRID_POINTAGE"_s
        << u"1 2 255 255"_s;
    QTest::newRow("loading list")
        << u"SELECT COUNT(*) || ' ' || MAX(CASE WHEN NUM = 7 THEN ATABLES || '|' || ACONDITIONS END) FROM TABLE_CHARGEMENT"_s
        << u"10 UTILISATEUR_TACHE| where utilisateur in ('Admin','admin')"_s;
}

void TestSchemaDb::holdsTheInitialRows()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(scalar(sql).toString(), expected);
}

void TestSchemaDb::cascadesRenamesAndDeletes_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("check");
    QTest::addColumn<int>("expected");
    QTest::newRow("rename schedule")
        << u"UPDATE TIMING SET NOM_TIMING = 'MATIN 2' WHERE NOM_TIMING = 'Matin'"_s
        << u"SELECT COUNT(*) FROM TYPE_TIMING_LIG WHERE NOM_TIMING = 'MATIN 2'"_s << 1;
    QTest::newRow("rename type")
        << u"UPDATE TYPE_TIMING SET TYPE_TIMING1 = 'MS' WHERE TYPE_TIMING1 = 'Matin_Soire'"_s
        << u"SELECT COUNT(*) FROM TYPE_TIMING_LIG WHERE TYPE_TIMING1 = 'MS'"_s << 2;
    QTest::newRow("delete type") << u"DELETE FROM TYPE_TIMING WHERE TYPE_TIMING1 = 'Matin_Soire'"_s
                                 << u"SELECT COUNT(*) FROM TYPE_TIMING_LIG"_s << 1;
    QTest::newRow("delete schedule") << u"DELETE FROM TIMING WHERE NOM_TIMING = 'JOUR'"_s
                                     << u"SELECT COUNT(*) FROM TYPE_TIMING_LIG"_s << 2;
    QTest::newRow("rename user")
        << u"UPDATE UTILISATEUR SET UTILISATEUR = 'root' WHERE UTILISATEUR = 'admin'"_s
        << u"SELECT COUNT(*) FROM UTILISATEUR_TACHE WHERE UTILISATEUR = 'root'"_s << 17;
    QTest::newRow("delete user") << u"DELETE FROM UTILISATEUR WHERE UTILISATEUR = 'admin'"_s
                                 << u"SELECT COUNT(*) FROM UTILISATEUR_TACHE"_s << 0;
    QTest::newRow("rename task") << u"UPDATE TACHE SET TACHE = 'B_STAFF' WHERE TACHE = 'B_Effectif'"_s
                                 << u"SELECT COUNT(*) FROM UTILISATEUR_TACHE WHERE TACHE = 'B_STAFF'"_s << 1;
    QTest::newRow("delete task") << u"DELETE FROM TACHE WHERE TACHE = 'B_Effectif'"_s
                                 << u"SELECT COUNT(*) FROM UTILISATEUR_TACHE"_s << 16;
}

void TestSchemaDb::cascadesRenamesAndDeletes()
{
    QFETCH(QString, change);
    QFETCH(QString, check);
    QFETCH(int, expected);
    QString error;
    QVERIFY2(exec(change, &error), qPrintable(error));
    QCOMPARE(scalar(check).toInt(), expected);
}

void TestSchemaDb::deletingAScheduleKeepsItsResults()
{
    QVERIFY(exec(
        u"INSERT INTO POINTAGE_P (MATRICULE, NOM_TIMING, MOIS, JOUR) VALUES ('7', 'JOUR', '2025-03', '2025-03-07')"_s));
    QVERIFY(exec(
        u"INSERT INTO RESULT (MATRICULE, MOIS, NOM_TIMING, J_01) VALUES ('7', '2025-03', 'JOUR', 'A')"_s));
    QVERIFY(exec(u"DELETE FROM TIMING WHERE NOM_TIMING = 'JOUR'"_s));
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM POINTAGE_P WHERE NOM_TIMING = 'JOUR'"_s).toInt(), 1);
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM RESULT WHERE NOM_TIMING = 'JOUR'"_s).toInt(), 1);
}

void TestSchemaDb::refusesASecondPunchAtTheSameInstant()
{
    QVERIFY(exec(
        u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('12', '2025-03-07 08:01:00', '')"_s));
    QString error;
    QVERIFY(!exec(
        u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('12', '2025-03-07 08:01:00', 'R')"_s,
        &error));
    QVERIFY2(error.contains(u"PK_POINTAGE"_s), qPrintable(error));
    QVERIFY(exec(
        u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('12', '2025-03-07 08:01:01', 'R')"_s));
    QVERIFY(exec(
        u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('13', '2025-03-07 08:01:00', '')"_s));
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM POINTAGE"_s).toInt(), 3);
}

namespace {

// A table's columns as the server holds them: name, type, length, not null, default.
QStringList describeColumns(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    if (!q.exec(u"SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH,"
                " RF.RDB$NULL_FLAG, CAST(RF.RDB$DEFAULT_SOURCE AS VARCHAR(100)) FROM RDB$RELATION_FIELDS RF"
                " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
                " WHERE RF.RDB$RELATION_NAME = '"_s +
                table + u"' ORDER BY RF.RDB$FIELD_POSITION"_s))
        return {u"error: "_s + q.lastError().text()};
    QStringList lines;
    while (q.next())
        lines << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString(), q.value(4).toString()}
                     .join(u'|');
    return lines;
}

} // namespace

// A database made before the table gains it on connect, the same as the schema script's.
void TestSchemaDb::clockHealthTableIsAddedToAnOlderDatabase()
{
    const QStringList fresh = describeColumns(m_data->C1(), u"POINTEUS_SANTE"_s);
    QCOMPARE(fresh.size(), 19);
    QVERIFY(exec(u"DROP TABLE POINTEUS_SANTE"_s));
    QVERIFY(describeColumns(m_data->C1(), u"POINTEUS_SANTE"_s).isEmpty());

    m_data = std::make_unique<TData1>(m_db->settings(), m_platform, m_prompt, ProgramFolder(m_db->folder()));
    QVERIFY(m_data->connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
    QCOMPARE(describeColumns(m_data->C1(), u"POINTEUS_SANTE"_s), fresh);
    QVERIFY(exec(u"INSERT INTO POINTEUS_SANTE (CLE, N_POINTEUS) VALUES ('1', '1')"_s));
    DbError error;
    QVERIFY2(ClockHealthTable::ensure(m_data->db(), &error), qPrintable(error.text));
    QCOMPARE(scalar(u"SELECT N_POINTEUS FROM POINTEUS_SANTE WHERE CLE = '1'"_s).toString(), u"1"_s);
}

void TestSchemaDb::clockHealthTextsPassTheSqlServerCheck()
{
    const auto texts = ClockHealthTable::sqlServerTexts();
    QCOMPARE(texts.size(), 2);
    QString output;
    QVERIFY2(checkSqlServerTexts(texts, &output), qPrintable(output));
}

// The serial column and the push tables come on connect, the same as the schema script's.
void TestSchemaDb::pushTablesAreAddedToAnOlderDatabase()
{
    const QStringList register_ = describeColumns(m_data->C1(), u"POINTEUS"_s);
    const QStringList stamps = describeColumns(m_data->C1(), u"POINTEUS_PUSH"_s);
    const QStringList commands = describeColumns(m_data->C1(), u"POINTEUS_COMMANDE"_s);
    const QStringList users = describeColumns(m_data->C1(), u"POINTEUS_UTILISATEUR"_s);
    QVERIFY(register_.last().startsWith(u"NUMERO_SERIE|37|50|"_s));
    QCOMPARE(stamps.size(), 6);
    QCOMPARE(commands.size(), 9);
    QCOMPARE(users.size(), 6);
    QVERIFY(exec(u"DROP TABLE POINTEUS_PUSH"_s));
    QVERIFY(exec(u"DROP TABLE POINTEUS_COMMANDE"_s));
    QVERIFY(exec(u"DROP TABLE POINTEUS_UTILISATEUR"_s));
    QVERIFY(exec(u"ALTER TABLE POINTEUS DROP NUMERO_SERIE"_s));
    QVERIFY(exec(u"DROP INDEX IX_POINTAGE_TEMPS"_s));
    QVERIFY(exec(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT) VALUES ('1', '10.0.0.1', 4370)"_s));

    m_data = std::make_unique<TData1>(m_db->settings(), m_platform, m_prompt, ProgramFolder(m_db->folder()));
    QVERIFY(m_data->connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
    QCOMPARE(describeColumns(m_data->C1(), u"POINTEUS"_s), register_);
    QCOMPARE(describeColumns(m_data->C1(), u"POINTEUS_PUSH"_s), stamps);
    QCOMPARE(describeColumns(m_data->C1(), u"POINTEUS_COMMANDE"_s), commands);
    QCOMPARE(describeColumns(m_data->C1(), u"POINTEUS_UTILISATEUR"_s), users);
    QCOMPARE(scalar(u"SELECT IP FROM POINTEUS WHERE N_POINTEUS = '1'"_s).toString(), u"10.0.0.1"_s);
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_POINTAGE_TEMPS'"_s).toInt(),
             1);
    DbError error;
    QVERIFY2(PushTables::ensure(m_data->db(), &error), qPrintable(error.text));
}

void TestSchemaDb::pushTextsPassTheSqlServerCheck()
{
    const auto texts = PushTables::sqlServerTexts();
    QCOMPARE(texts.size(), 8);
    QString output;
    QVERIFY2(checkSqlServerTexts(texts, &output), qPrintable(output));
}

// The index on TEMPS comes on connect, on the punches already stored; the schema
// script's database has it already.
void TestSchemaDb::punchTimeIndexIsAddedToAnOlderDatabase()
{
    const QString segments =
        u"SELECT LIST(TRIM(S.RDB$FIELD_NAME)) FROM RDB$INDICES I"
        " JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
        " WHERE I.RDB$INDEX_NAME = 'IX_POINTAGE_TEMPS' AND I.RDB$RELATION_NAME = 'POINTAGE'"_s;
    QCOMPARE(scalar(segments).toString(), u"TEMPS"_s);
    QVERIFY(exec(u"DROP INDEX IX_POINTAGE_TEMPS"_s));
    QVERIFY(exec(u"INSERT INTO POINTAGE (MATRICULE, TEMPS) VALUES ('1', '2025-03-04 08:00:00')"_s));
    QVERIFY(scalar(segments).isNull());

    m_data = std::make_unique<TData1>(m_db->settings(), m_platform, m_prompt, ProgramFolder(m_db->folder()));
    QVERIFY(m_data->connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
    QCOMPARE(scalar(segments).toString(), u"TEMPS"_s);
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE TEMPS >= '2025-03-04' AND TEMPS < '2025-03-05'"_s)
                 .toInt(),
             1);
    DbError error;
    QVERIFY2(PunchIndexes::ensure(m_data->db(), &error), qPrintable(error.text));
}

void TestSchemaDb::punchTimeIndexTextsPassTheSqlServerCheck()
{
    const auto texts = PunchIndexes::sqlServerTexts();
    QCOMPARE(texts.size(), 2); // the descending index has no SQL Server text
    QString output;
    QVERIFY2(checkSqlServerTexts(texts, &output), qPrintable(output));
}

// A database that has every part answers one statement on connect and runs no update.
void TestSchemaDb::currentDatabaseConnectsWithOneCheck()
{
    QVERIFY(!m_data->upgradedOnConnect());
    QSqlQuery q(m_data->C1());
    QVERIFY2(q.exec(TData1::schemaCheckSql(Dialect::Firebird)), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QVERIFY(q.record().count() > 20);
    for (int i = 0; i < q.record().count(); ++i)
        QVERIFY2(q.value(i).toInt() > 0, qPrintable(QString::number(i)));
}

void TestSchemaDb::missingPartRunsTheUpdatesOnce_data()
{
    QTest::addColumn<QStringList>("older");
    QTest::addColumn<QString>("restored");
    QTest::newRow("table")
        << QStringList{u"DROP TABLE POINTEUS_SANTE"_s}
        << u"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'POINTEUS_SANTE'"_s;
    QTest::newRow("index") << QStringList{u"DROP INDEX IX_POINTAGE_DESC"_s}
                           << u"SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_POINTAGE_DESC'"_s;
    QTest::newRow("trigger") << QStringList{u"DROP TRIGGER JOURS_FERIES_A_RECALCULER"_s}
                             << u"SELECT COUNT(*) FROM RDB$TRIGGERS"
                                " WHERE RDB$TRIGGER_NAME = 'JOURS_FERIES_A_RECALCULER'"_s;
    QTest::newRow("column") << QStringList{u"ALTER TABLE TIMING DROP PRIX_H_B"_s}
                            << u"SELECT COUNT(*) FROM RDB$RELATION_FIELDS"
                               " WHERE RDB$RELATION_NAME = 'TIMING' AND RDB$FIELD_NAME = 'PRIX_H_B'"_s;
    QTest::newRow("right") << QStringList{u"DELETE FROM UTILISATEUR_TACHE WHERE TACHE = 'ACCUEIL_TABLEAU'"_s,
                                          u"DELETE FROM TACHE WHERE TACHE = 'ACCUEIL_TABLEAU'"_s}
                           << u"SELECT COUNT(*) FROM UTILISATEUR_TACHE WHERE TACHE = 'ACCUEIL_TABLEAU'"_s;
    QTest::newRow("lock row") << QStringList{u"DELETE FROM VERROU WHERE TRAVAIL = 'CALCUL'"_s}
                              << u"SELECT COUNT(*) FROM VERROU WHERE TRAVAIL = 'CALCUL'"_s;
}

// Whatever part is missing, the connection runs the updates, and the next one finds the
// database current again.
void TestSchemaDb::missingPartRunsTheUpdatesOnce()
{
    QFETCH(QStringList, older);
    QFETCH(QString, restored);
    for (const QString& sql : older) {
        QString error;
        QVERIFY2(exec(sql, &error), qPrintable(error));
    }
    QCOMPARE(scalar(restored).toInt(), 0);

    for (bool upgraded : {true, false}) {
        m_data =
            std::make_unique<TData1>(m_db->settings(), m_platform, m_prompt, ProgramFolder(m_db->folder()));
        QVERIFY(m_data->connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
        QCOMPARE(m_data->upgradedOnConnect(), upgraded);
        QVERIFY(scalar(restored).toInt() > 0);
    }
    QVERIFY(m_prompt.shown.isEmpty());
}

void TestSchemaDb::schemaCheckPassesTheSqlServerCheck()
{
    QString output;
    QVERIFY2(checkSqlServerTexts({{u"schema_check"_s, TData1::schemaCheckSql(Dialect::SqlServer)}}, &output),
             qPrintable(output));
}

QTEST_GUILESS_MAIN(TestSchemaDb)
#include "tst_schema_db.moc"
