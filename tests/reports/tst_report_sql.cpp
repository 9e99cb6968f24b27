#include "tests/reports/ReportFixture.h"
#include "tests/support/TsqlCheck.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace kova;
using namespace kova::reports;
using namespace kova::test;
using namespace Qt::StringLiterals;

// The statements the reports send, for both database kinds: each Firebird text runs on
// the real server with its parameters, each SQL Server text passes the syntax check.
class TestReportSql : public QObject
{
    Q_OBJECT
private slots:
    void firebirdTextsRun_data();
    void firebirdTextsRun();
    void sqlServerTextsPassTheSyntaxCheck();
};

void TestReportSql::firebirdTextsRun_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("sqlServer");
    for (const NamedSql& sql : reportSqlTexts())
        QTest::newRow(qPrintable(sql.name)) << sql.firebird << sql.sqlServer;
}

void TestReportSql::firebirdTextsRun()
{
    QFETCH(QString, sql);
    QFETCH(QString, sqlServer);
    ReportFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.error()));
    QVERIFY(fx.makeCompany());
    // A value longer than any column is no error: it matches nothing.
    QVariantList values;
    const qsizetype marks = sql.count(u'?');
    QCOMPARE(sqlServer.count(u'?'), marks);
    for (qsizetype i = 0; i < marks; ++i)
        values << QString(300, u'x');
    QSqlQuery q(fx.db());
    DbError error;
    QVERIFY2(execSql(q, sql, values, &error, "test"), qPrintable(error.text));
    QVERIFY(!q.next());
}

void TestReportSql::sqlServerTextsPassTheSyntaxCheck()
{
    QList<std::pair<QString, QString>> texts;
    for (const NamedSql& sql : reportSqlTexts())
        texts.append({sql.name, sql.sqlServer});
    QString output;
    QVERIFY2(checkSqlServerTexts(texts, &output), qPrintable(output));
}

QTEST_MAIN(TestReportSql)
#include "tst_report_sql.moc"
