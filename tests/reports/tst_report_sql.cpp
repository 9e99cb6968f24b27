#include "ReportFixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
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
    const QString buildDir = qEnvironmentVariable("KOVA_BUILD_DIR");
    const QString sourceDir = qEnvironmentVariable("KOVA_SOURCE_DIR");
    QVERIFY2(!buildDir.isEmpty() && !sourceDir.isEmpty(), "KOVA_BUILD_DIR or KOVA_SOURCE_DIR is not set");
    QTemporaryDir dir;
    QStringList files;
    for (const NamedSql& sql : reportSqlTexts()) {
        QFile file(dir.filePath(sql.name + u".sql"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(sql.sqlServer.toUtf8());
        files << file.fileName();
    }
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    // The checker installs its parser from npm the first time, hence the long wait.
    check.start(u"node"_s,
                QStringList{sourceDir + u"/tools/tsql-check"_s, u"--deps"_s, buildDir + u"/.tsql-deps"_s} +
                    files);
    QVERIFY2(check.waitForStarted(), qPrintable(u"cannot start node: "_s + check.errorString()));
    QVERIFY2(check.waitForFinished(240'000), "tsql-check did not finish");
    const QString output = QString::fromUtf8(check.readAll());
    QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0, qPrintable(output));
}

QTEST_MAIN(TestReportSql)
#include "tst_report_sql.moc"
