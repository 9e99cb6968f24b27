#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

QStringList columnsOf(const QSqlDatabase& db, const QString& table)
{
    QStringList columns;
    const QSqlRecord record = db.record(table);
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i).toUpper();
    return columns;
}

QVariant scalar(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return {};
    return q.value(0);
}

bool exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql);
}

QStringList perDayColumns()
{
    QStringList names;
    for (int n = 1; n <= 31; ++n)
        names << u"PRIX_H_J_%1"_s.arg(n, 2, 10, QLatin1Char('0'));
    return names;
}

} // namespace

class TestData1 : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensAndLoadsTheSharedQueries();
    void schemaUpdateAddsMissingColumnsOnce_data();
    void schemaUpdateAddsMissingColumnsOnce();
    void wrongPasswordEndsWithTheConnectionMessage();
    void choosesDialectByProviderName();
    void sqlServerConnectionStringBracesEveryValue_data();
    void sqlServerConnectionStringBracesEveryValue();
    void filterGoesBeforeTheQueryOrder_data();
    void filterGoesBeforeTheQueryOrder();
    void readsVersionInfo_data();
    void readsVersionInfo();

private:
    std::unique_ptr<TestDatabase> m_db;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
};

void TestData1::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_platform = RecordingPlatform();
    m_prompt = ScriptedPrompt();
    m_data = std::make_unique<TData1>(m_db->settings(), m_platform, m_prompt, ProgramFolder(m_db->folder()));
}

void TestData1::cleanup()
{
    m_data.reset();
    m_db.reset();
}

void TestData1::opensAndLoadsTheSharedQueries()
{
    QSignalSpy users(m_data.get(), &TData1::currentUserChanged);
    QVERIFY(m_data->Params_Connection_FB(u"127.0.0.1"_s, m_db->file()));
    QCOMPARE(m_data->providerName(), u"InterBase"_s);
    QCOMPARE(m_data->dialect(), Dialect::Firebird);
    QVERIFY(m_data->IDENTITE().isOpen());
    QCOMPARE(m_data->IDENTITE().rowCount(), 1);
    QCOMPARE(m_data->IDENTITE().value(u"MOIS_PEREM"_s).toInt(), 6);
    QCOMPARE(m_data->UTILISATEUR().value(u"UTILISATEUR"_s).toString(), u"admin"_s);
    QVERIFY(!users.isEmpty());
    QCOMPARE(users.last().at(0).toString(), u"admin"_s);
    QCOMPARE(m_data->UTILISATEUR_TACHE().rowCount(), 17);
    QVERIFY(m_data->UTILISATEUR_TACHE().locate(u"TACHE"_s, u"EFFECTIF_POINTEUS"_s));
    QCOMPARE(m_data->UTILISATEUR_TACHE().value(u"VALIDE"_s).toInt(), 1);
    QVERIFY(m_data->openPOINTEUS());
    QVERIFY(m_data->POINTEUS().isEmpty());
    QVERIFY(m_prompt.shown.isEmpty());
    QCOMPARE(m_platform.killCount(), 0);
}

void TestData1::schemaUpdateAddsMissingColumnsOnce_data()
{
    QTest::addColumn<bool>("keepFirstPerDay");
    QTest::newRow("old database") << false;
    QTest::newRow("has Prix_H_J_01") << true;
}

void TestData1::schemaUpdateAddsMissingColumnsOnce()
{
    QFETCH(bool, keepFirstPerDay);
    // Make the database look like one of an earlier version.
    QVERIFY(m_data->connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
    QSqlDatabase db = m_data->C1();
    QVERIFY(exec(db, u"UPDATE TIMING SET PRIX_H = 321.5 WHERE NOM_TIMING = 'Matin'"_s));
    QVERIFY(exec(db, u"ALTER TABLE TIMING DROP PRIX_H_C, DROP PRIX_H_B"_s));
    QStringList drop;
    for (const QString& c : perDayColumns().mid(keepFirstPerDay ? 1 : 0))
        drop << u"DROP "_s + c;
    QVERIFY(exec(db, u"ALTER TABLE RESULT "_s + drop.join(u", "_s)));
    m_data->closeConnection();

    for (int round = 0; round < 2; ++round) {
        QVERIFY(m_data->Params_Connection_FB(u"127.0.0.1"_s, m_db->file()));
        db = m_data->C1();
        const QStringList timing = columnsOf(db, u"TIMING"_s);
        QVERIFY(timing.contains(u"PRIX_H_C"_s));
        QVERIFY(timing.contains(u"PRIX_H_B"_s));
        QCOMPARE(timing.count(u"PRIX_H_C"_s), 1);
        QCOMPARE(scalar(db, u"SELECT PRIX_H_C FROM TIMING WHERE NOM_TIMING = 'Matin'"_s).toDouble(), 321.5);
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM TIMING WHERE PRIX_H_C IS DISTINCT FROM PRIX_H"_s).toInt(),
                 0);
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM TIMING WHERE PRIX_H_B IS DISTINCT FROM 0"_s).toInt(), 0);
        const QStringList result = columnsOf(db, u"RESULT"_s);
        int present = 0;
        for (const QString& c : perDayColumns())
            present += result.count(c);
        QCOMPARE(present, keepFirstPerDay ? 1 : 31);
        // The rest of the table is untouched.
        QCOMPARE(result.first(), u"MATRICULE"_s);
        QVERIFY(result.contains(u"RETARD"_s));
        m_data->closeConnection();
    }
    QCOMPARE(m_platform.killCount(), 0);
}

void TestData1::wrongPasswordEndsWithTheConnectionMessage()
{
    Settings wrong = m_db->settings();
    wrong.firebirdPassword = u"not-the-password"_s;
    TData1 data(wrong, m_platform, m_prompt, ProgramFolder(m_db->folder()));
    QVERIFY(!data.Params_Connection_FB(u"127.0.0.1"_s, m_db->file()));
    QCOMPARE(m_prompt.shown, QStringList{u"error: Erreur de connection a la base : "_s + m_db->file()});
    QCOMPARE(m_platform.killCount(), 1);
    QVERIFY(!data.isConnected());
}

void TestData1::choosesDialectByProviderName()
{
    QCOMPARE(dialectOfProvider(u"SQL Server"_s), Dialect::SqlServer);
    QCOMPARE(dialectOfProvider(u"InterBase"_s), Dialect::Firebird);
    QCOMPARE(dialectOfProvider(u"sql server"_s), Dialect::Firebird);
    QCOMPARE(dialectOfProvider(QString()), Dialect::Firebird);
}

void TestData1::sqlServerConnectionStringBracesEveryValue_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    const QString tail = u";TDS_Version=7.4;ClientCharset=UTF-8"_s;
    QTest::newRow("plain") << u"srv"_s << u"pw"_s
                           << u"DRIVER={FreeTDS};SERVER={srv};PORT=1433;DATABASE={KOVA};UID={sa};PWD={pw}"_s +
                                  tail;
    QTest::newRow("a keyword in a value") << u"srv;DATABASE=master"_s << u"a;UID=b"_s
                                          << u"DRIVER={FreeTDS};SERVER={srv;DATABASE=master};PORT=1433;"
                                             "DATABASE={KOVA};UID={sa};PWD={a;UID=b}"_s +
                                                 tail;
    QTest::newRow("closing brace doubled")
        << u"srv"_s << u"x}y"_s
        << u"DRIVER={FreeTDS};SERVER={srv};PORT=1433;DATABASE={KOVA};UID={sa};"
           "PWD={x}}y}"_s +
               tail;
}

void TestData1::sqlServerConnectionStringBracesEveryValue()
{
    QFETCH(QString, server);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QCOMPARE(sqlServerConnectionString(server, u"KOVA"_s, u"sa"_s, password), expected);
}

void TestData1::filterGoesBeforeTheQueryOrder_data()
{
    QTest::addColumn<SqlFilter>("filter");
    QTest::addColumn<int>("clause");
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QVariantList>("values");
    const QString fb = u"CAST(? AS VARCHAR(320))"_s;
    const QString ss = u"CAST(? AS nvarchar(320))"_s;
    const int where = int(SqlFilter::Clause::Where);
    const int andClause = int(SqlFilter::Clause::And);
    QTest::newRow("none") << SqlFilter() << where << int(Dialect::Firebird)
                          << u"SELECT X.* FROM T X\nORDER BY X.A"_s << QVariantList{};
    QTest::newRow("one value, Firebird")
        << SqlFilter().add(u"A"_s, {u"1"_s}) << where << int(Dialect::Firebird)
        << u"SELECT X.* FROM T X\nWHERE X.A = %1\nORDER BY X.A"_s.arg(fb) << QVariantList{u"1"_s};
    QTest::newRow("several values, null as empty, SQL Server")
        << SqlFilter().add(u"A"_s, {u"1"_s}).add(u"B"_s, {u"x"_s, QString()}, true) << where
        << int(Dialect::SqlServer)
        << u"SELECT X.* FROM T X\nWHERE X.A = %1 AND COALESCE(X.B, '') IN (%1, %1)\nORDER BY X.A"_s.arg(ss)
        << QVariantList{u"1"_s, u"x"_s, QString()};
    QTest::newRow("onto the query's own WHERE")
        << SqlFilter().add(u"A"_s, {u"1"_s}).add(u"B"_s, {u"2"_s}) << andClause << int(Dialect::Firebird)
        << u"SELECT X.* FROM T X WHERE X.C = 0\n  AND (X.A = %1 AND X.B = %1)\nORDER BY X.A"_s.arg(fb)
        << QVariantList{u"1"_s, u"2"_s};
    QTest::newRow("no value selects nothing")
        << SqlFilter().add(u"A"_s, {}) << where << int(Dialect::Firebird)
        << u"SELECT X.* FROM T X\nWHERE 1 = 0\nORDER BY X.A"_s << QVariantList{};
}

void TestData1::filterGoesBeforeTheQueryOrder()
{
    QFETCH(SqlFilter, filter);
    QFETCH(int, clause);
    QFETCH(int, dialect);
    QFETCH(QString, expected);
    QFETCH(QVariantList, values);
    const auto how = SqlFilter::Clause(clause);
    const QString sql = how == SqlFilter::Clause::And ? u"SELECT X.* FROM T X WHERE X.C = 0\nORDER BY X.A"_s
                                                      : u"SELECT X.* FROM T X\nORDER BY X.A"_s;
    QCOMPARE(filter.appliedTo(sql, Dialect(dialect), u"X"_s, how), expected);
    QCOMPARE(filter.values(), values);
}

void TestData1::readsVersionInfo_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("lv");
    QTest::addColumn<QString>("result");
    QTest::newRow("whole") << u"22.0.0.4"_s << u"22.0.0.4"_s << 0 << u"22.0.0.4"_s;
    QTest::newRow("two parts") << u"22.0.0.4"_s << u"22.0.0.4"_s << 2 << u"22.0"_s;
    QTest::newRow("file version") << QString() << u"1.2.3.4"_s << 0 << u"1.2.3.4"_s;
    QTest::newRow("no version") << QString() << QString() << 2 << QString();
}

void TestData1::readsVersionInfo()
{
    QFETCH(QString, product);
    QFETCH(QString, file);
    QFETCH(int, lv);
    QFETCH(QString, result);
    VersionInfo info;
    info.productVersion = product;
    info.fileVersion = file;
    if (!file.isEmpty())
        info.strings.insert(u"MAJ"_s, u"07/03/2025"_s);
    m_platform.versions.insert(u"C:\\KOVA_ZEVIZEDEZ.exe"_s, info);
    QString desc, got;
    m_data->ReadVerInfo(u"C:\\KOVA_ZEVIZEDEZ.exe"_s, desc, got, {}, lv);
    QCOMPARE(got, result);
    QCOMPARE(desc, file.isEmpty() ? QString() : u"07/03/2025"_s);
}

QTEST_GUILESS_MAIN(TestData1)
#include "tst_data1.moc"
