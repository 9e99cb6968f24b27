#include "tests/support/AttendanceFixture.h"
#include "tests/support/BatchRun.h"

#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// kova-batch compute as a user runs it.
class TestAttendanceBatch : public QObject
{
    Q_OBJECT
private slots:
    void computePrintsTheRowCounts_data();
    void computePrintsTheRowCounts();
    void failsWithAClearMessage_data();
    void failsWithAClearMessage();

private:
};

void TestAttendanceBatch::computePrintsTheRowCounts_data()
{
    QTest::addColumn<bool>("byFolder");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("database, with the fill")
        << false << true
        << QStringList{u"Pointages de remplissage : 58"_s, u"Lignes journalières : 90"_s,
                       u"Lignes mensuelles : 3"_s};
    QTest::newRow("folder, without the fill")
        << true << false << QStringList{u"Lignes journalières : 3"_s, u"Lignes mensuelles : 3"_s};
}

void TestAttendanceBatch::computePrintsTheRowCounts()
{
    QFETCH(bool, byFolder);
    QFETCH(bool, fill);
    QFETCH(QStringList, lines);
    AttendanceFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.error()));
    QVERIFY(fx.addStaff(u"E1"_s, u"JOUR"_s));
    QVERIFY(fx.addStaff(u"E2"_s, u"Matin_Soire"_s));
    QVERIFY(fx.addPunches(u"E1"_s, QDate(2025, 6, 2), {u"08:00"_s, u"17:00"_s}));
    QVERIFY(fx.addPunches(u"E2"_s, QDate(2025, 6, 2), {u"08:00"_s, u"12:00"_s, u"13:00"_s, u"17:00"_s}));

    QStringList arguments{u"compute"_s};
    if (byFolder)
        arguments << u"--folder"_s << fx.database().folder();
    else
        arguments << u"--database"_s << u"127.0.0.1:"_s + fx.database().file();
    if (fill)
        arguments << u"--fill"_s;
    const BatchRun run = runKovaBatch(arguments);
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QVERIFY2(run.out.startsWith(u"Connexion : 127.0.0.1:"_s), qPrintable(run.out));
    for (const QString& line : lines)
        QVERIFY2(run.out.contains(line + u'\n'), qPrintable(run.out));
    QCOMPARE(run.out.contains(u"remplissage"_s), fill);
    QCOMPARE(fx.scalar(u"SELECT COUNT(*) FROM RESULT"_s).toInt(), 3);
}

void TestAttendanceBatch::failsWithAClearMessage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code"); // 2: refused command line, 1: failed work
    QTest::addColumn<QString>("message");
    QTest::newRow("no database") << QStringList{u"compute"_s} << 2 << u"--folder ou --database"_s;
    QTest::newRow("both targets") << QStringList{u"compute"_s, u"--folder"_s, u"/tmp"_s, u"--database"_s,
                                                 u"h:/x"_s}
                                  << 2 << u"--folder ou --database"_s;
    QTest::newRow("unknown option") << QStringList{u"compute"_s, u"--folder"_s, u"/tmp"_s, u"--vite"_s} << 2
                                    << u"option inconnue : --vite"_s;
    QTest::newRow("database without a path")
        << QStringList{u"compute"_s, u"--database"_s, u"127.0.0.1"_s} << 2 << u"HOTE:CHEMIN"_s;
    QTest::newRow("missing database")
        << QStringList{u"compute"_s, u"--database"_s, u"127.0.0.1:/nowhere/x.fdb"_s} << 1
        << u"Erreur de connection a la base : /nowhere/x.fdb"_s;
}

void TestAttendanceBatch::failsWithAClearMessage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    const BatchRun run = runKovaBatch(arguments);
    QCOMPARE(run.code, code);
    QVERIFY2(run.err.startsWith(u"kova-batch: "_s), qPrintable(run.err));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(!run.out.contains(u"Lignes"_s));
}

QTEST_GUILESS_MAIN(TestAttendanceBatch)
#include "tst_attendance_batch.moc"
