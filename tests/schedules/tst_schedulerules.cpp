#include "schedules/ScheduleRules.h"

#include <QtTest>

using namespace kova;
using namespace kova::schedules;
using namespace Qt::StringLiterals;

class TestScheduleRules : public QObject
{
    Q_OBJECT
private slots:
    void derivesTheWindow_data();
    void derivesTheWindow();
    void numbersDaysPerDatabaseKind_data();
    void numbersDaysPerDatabaseKind();
    void displaysChosenDays_data();
    void displaysChosenDays();
    void weekendTestComparesWholeNumbers_data();
    void weekendTestComparesWholeNumbers();
};

void TestScheduleRules::derivesTheWindow_data()
{
    QTest::addColumn<QTime>("debut");
    QTest::addColumn<QTime>("duree");
    QTest::addColumn<QTime>("breakStart");
    QTest::addColumn<QTime>("breakLength");
    QTest::addColumn<QString>("expected"); // FIN | DEBUT_C | FIN_C | break start | break end
    QTest::newRow("24 hours")
        << QTime(6, 0) << QTime(0, 0) << QTime(0, 0) << QTime(0, 0)
        << u"06:00:00|1899-12-30 06:00:00|1899-12-31 06:00:00|1899-12-30 00:00:00|1899-12-30 00:00:00"_s;
    QTest::newRow("night, break after midnight")
        << QTime(22, 0) << QTime(8, 0) << QTime(2, 0) << QTime(0, 30)
        << u"06:00:00|1899-12-30 22:00:00|1899-12-31 06:00:00|1899-12-31 02:00:00|1899-12-31 02:30:00"_s;
    QTest::newRow("night, break before midnight")
        << QTime(22, 0) << QTime(8, 0) << QTime(23, 45) << QTime(0, 30)
        << u"06:00:00|1899-12-30 22:00:00|1899-12-31 06:00:00|1899-12-30 23:45:00|1899-12-31 00:15:00"_s;
    QTest::newRow("night without break")
        << QTime(22, 0) << QTime(8, 0) << QTime(0, 0) << QTime(0, 0)
        << u"06:00:00|1899-12-30 22:00:00|1899-12-31 06:00:00|1899-12-30 00:00:00|1899-12-30 00:00:00"_s;
    QTest::newRow("24 hours, break before the start")
        << QTime(6, 0) << QTime(0, 0) << QTime(2, 0) << QTime(0, 30)
        << u"06:00:00|1899-12-30 06:00:00|1899-12-31 06:00:00|1899-12-31 02:00:00|1899-12-31 02:30:00"_s;
    QTest::newRow("ends at midnight, break before the start")
        << QTime(16, 0) << QTime(8, 0) << QTime(12, 0) << QTime(0, 30)
        << u"00:00:00|1899-12-30 16:00:00|1899-12-31 00:00:00|1899-12-30 12:00:00|1899-12-30 12:30:00"_s;
    QTest::newRow("day, break before the start")
        << QTime(8, 0) << QTime(9, 0) << QTime(7, 0) << QTime(0, 30)
        << u"17:00:00|1899-12-30 08:00:00|1899-12-30 17:00:00|1899-12-30 07:00:00|1899-12-30 07:30:00"_s;
    QTest::newRow("day with break")
        << QTime(8, 0) << QTime(9, 0) << QTime(12, 0) << QTime(1, 0)
        << u"17:00:00|1899-12-30 08:00:00|1899-12-30 17:00:00|1899-12-30 12:00:00|1899-12-30 13:00:00"_s;
    QTest::newRow("ends at midnight")
        << QTime(16, 0) << QTime(8, 0) << QTime(0, 0) << QTime(0, 0)
        << u"00:00:00|1899-12-30 16:00:00|1899-12-31 00:00:00|1899-12-30 00:00:00|1899-12-30 00:00:00"_s;
    QTest::newRow("empty times")
        << QTime() << QTime() << QTime() << QTime()
        << u"00:00:00|1899-12-30 00:00:00|1899-12-31 00:00:00|1899-12-30 00:00:00|1899-12-30 00:00:00"_s;
}

void TestScheduleRules::derivesTheWindow()
{
    QFETCH(QTime, debut);
    QFETCH(QTime, duree);
    QFETCH(QTime, breakStart);
    QFETCH(QTime, breakLength);
    QFETCH(QString, expected);
    const DerivedTimes d = derive(debut, duree, breakStart, breakLength);
    const QString format = u"yyyy-MM-dd HH:mm:ss"_s;
    QCOMPARE(QStringList({d.fin.toString(u"HH:mm:ss"_s), d.debutC.toString(format), d.finC.toString(format),
                          d.debutBreakC.toString(format), d.finBreakC.toString(format)})
                 .join(u'|'),
             expected);
}

void TestScheduleRules::numbersDaysPerDatabaseKind_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QString>("all");
    QTest::addColumn<QString>("friSat");
    QTest::newRow("Firebird") << int(Dialect::Firebird) << u"7,1,2,3,4,5,6"_s << u"5,6"_s;
    QTest::newRow("SQL Server") << int(Dialect::SqlServer) << u"1,2,3,4,5,6,7"_s << u"6,7"_s;
}

void TestScheduleRules::numbersDaysPerDatabaseKind()
{
    QFETCH(int, dialect);
    QFETCH(QString, all);
    QFETCH(QString, friSat);
    QList<WeekendDay> days = dayList(Dialect(dialect));
    QCOMPARE(days.size(), 7);
    QCOMPARE(days.first().jour, u"Dimanche"_s);
    QCOMPARE(weekday1From(days), QString());
    for (WeekendDay& d : days)
        d.select1 = true;
    QCOMPARE(weekday1From(days), all);
    for (WeekendDay& d : days)
        d.select1 = d.jour == u"Vendredi" || d.jour == u"Samedi";
    QCOMPARE(weekday1From(days), friSat);
    markDays(days, friSat);
    QCOMPARE(weekday1From(days), friSat);
}

void TestScheduleRules::displaysChosenDays_data()
{
    QTest::addColumn<QString>("weekday1");
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QString>("display");
    QTest::newRow("5,6 Firebird") << u"5,6"_s << int(Dialect::Firebird) << u"Vendredi , Samedi"_s;
    QTest::newRow("5,6 SQL Server") << u"5,6"_s << int(Dialect::SqlServer) << u"Jeudi , Vendredi"_s;
    QTest::newRow("Sunday and Friday") << u"7,5"_s << int(Dialect::Firebird) << u"Dimanche , Vendredi"_s;
    QTest::newRow("none") << QString() << int(Dialect::Firebird) << QString();
}

void TestScheduleRules::displaysChosenDays()
{
    QFETCH(QString, weekday1);
    QFETCH(int, dialect);
    QFETCH(QString, display);
    QCOMPARE(weekdayDisplay(weekday1, Dialect(dialect)), display);
}

void TestScheduleRules::weekendTestComparesWholeNumbers_data()
{
    QTest::addColumn<QString>("weekday1");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("weekend");
    QTest::newRow("first") << u"5,6"_s << 5 << true;
    QTest::newRow("last") << u"5,6"_s << 6 << true;
    QTest::newRow("absent") << u"5,6"_s << 7 << false;
    QTest::newRow("part of a number") << u"15"_s << 5 << false;
    QTest::newRow("empty") << QString() << 1 << false;
}

void TestScheduleRules::weekendTestComparesWholeNumbers()
{
    QFETCH(QString, weekday1);
    QFETCH(int, day);
    QFETCH(bool, weekend);
    QCOMPARE(isWeekend(weekday1, day), weekend);
}

QTEST_GUILESS_MAIN(TestScheduleRules)
#include "tst_schedulerules.moc"
