#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <ctime>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// Punches are wall-clock values: an instant that the local zone skips when it moves
// its clocks forward is stored and read back unchanged.
class TestWallClock : public QObject
{
    Q_OBJECT
private slots:
    void zoneSkipsAnHour();
    void keepsInstantsInTheSpringForwardGap_data();
    void keepsInstantsInTheSpringForwardGap();
    void closedConnectionGivesAReason();
};

void TestWallClock::zoneSkipsAnHour()
{
    // The fixture is meaningful only if local time really has no 02:30 that day.
    const QDateTime local(QDate(2025, 3, 30), QTime(2, 30));
    QVERIFY(!local.isValid() || local.time() != QTime(2, 30));
}

void TestWallClock::keepsInstantsInTheSpringForwardGap_data()
{
    QTest::addColumn<QDateTime>("instant");
    QTest::newRow("in the gap") << QDateTime(QDate(2025, 3, 30), QTime(2, 30), Qt::UTC);
    QTest::newRow("after the gap") << QDateTime(QDate(2025, 3, 30), QTime(3, 30), Qt::UTC);
    QTest::newRow("repeated hour") << QDateTime(QDate(2025, 10, 26), QTime(2, 30, 15), Qt::UTC);
}

void TestWallClock::keepsInstantsInTheSpringForwardGap()
{
    QFETCH(QDateTime, instant);
    TestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    RecordingPlatform platform;
    ScriptedPrompt prompt;
    TData1 data(db.settings(), platform, prompt, ProgramFolder(db.folder()));
    QVERIFY(data.connectFirebird(u"127.0.0.1"_s, db.file(), nullptr));

    QSqlQuery insert(data.C1());
    DbError error;
    QVERIFY2(execSql(insert, u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES (?, ?, ?)"_s,
                     {u"7"_s, toDbDateTime(instant), u"R"_s}, &error, "test"),
             qPrintable(error.text));

    QSqlQuery read(data.C1());
    QVERIFY(read.exec(u"SELECT TEMPS, CAST(TEMPS AS VARCHAR(30)) FROM POINTAGE"_s));
    QVERIFY(read.next());
    QCOMPARE(read.value(1).toString(), instant.toString(u"yyyy-MM-dd HH:mm:ss.0000"_s));
    QCOMPARE(fromDbDateTime(read.value(0)), instant);
}

int main(int argc, char* argv[])
{
    // A zone with daylight-saving changes, set before Qt reads it.
    qputenv("TZ", "Europe/Paris");
    tzset();
    QCoreApplication app(argc, argv);
    TestWallClock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wallclock.moc" // The driver says nothing when a statement is prepared on a closed connection.
void TestWallClock::closedConnectionGivesAReason()
{
    {
        QSqlDatabase closed = QSqlDatabase::addDatabase(u"QIBASE"_s, u"closed"_s);
        QSqlQuery q(closed);
        DbError error;
        QVERIFY(!execSql(q, u"SELECT 1 FROM RDB$DATABASE"_s, {}, &error, "test"));
        QCOMPARE(error.text, u"la connexion à la base n'est pas ouverte"_s);
    }
    QSqlDatabase::removeDatabase(u"closed"_s);
}
