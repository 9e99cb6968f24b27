// The home page's counts for a day come from the daily view's rows.
#include "attendance/DayAnomalies.h"
#include "attendance/HomeBoard.h"
#include "tests/support/AttendanceFixture.h"
#include "tests/support/TsqlCheck.h"

#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

const QDate Monday(2025, 6, 9);
const QDateTime TenOClock(Monday, QTime(10, 0), Qt::UTC);

} // namespace

class TestHomeBoard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void countsAreTheDailyViewsCounts();
    void eachCountListsItsRows_data();
    void eachCountListsItsRows();
    void monthChartsFollowTheDailyRows();
    void laterInTheDayNobodyIsStillDue();
    void sqlServerTextsParse();

private:
    std::unique_ptr<AttendanceFixture> m_fx;
};

void TestHomeBoard::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    QVERIFY(m_fx->addSchedule(Schedule{u"APRES"_s, QTime(14, 0), QTime(6, 0)}));
    QVERIFY(m_fx->addType(u"T_JOUR"_s, {u"JOUR"_s}));
    QVERIFY(m_fx->addType(u"T_APRES"_s, {u"APRES"_s}));
    struct Staff
    {
        QString matricule, type, etablissement, departement;
        QStringList punches;
    };
    const QList<Staff> staff{
        {u"A001"_s, u"T_JOUR"_s, u"Usine"_s, u"Production"_s, {u"07:55"_s, u"17:10"_s}}, // on time
        {u"A002"_s, u"T_JOUR"_s, u"Usine"_s, u"Production"_s, {u"08:40"_s, u"17:05"_s}}, // late
        {u"A003"_s, u"T_JOUR"_s, u"Usine"_s, u"Production"_s, {u"N"_s}},                 // absent
        {u"A004"_s, u"T_JOUR"_s, u"Siège"_s, u"Bureau"_s, {u"N"_s}},                     // on leave
        {u"A005"_s, u"T_APRES"_s, u"Siège"_s, u"Bureau"_s, {u"N"_s}},                    // due at 14:00
        {u"A006"_s, u"T_JOUR"_s, u"Siège"_s, u"Bureau"_s, {u"07:50"_s, u"17:00"_s}},     // on time
        {u"A007"_s, u"T_JOUR"_s, u"Usine"_s, u"Production"_s, {u"07:58"_s}},             // in, not out yet
    };
    for (const Staff& s : staff) {
        QVERIFY(m_fx->addStaff(s.matricule, s.type));
        QVERIFY(m_fx->exec(u"UPDATE EFFECTIF SET ETABLISSEMENT = ?, DEPARTEMENT = ? WHERE MATRICULE = ?"_s,
                           {s.etablissement, s.departement, s.matricule}));
        QVERIFY(m_fx->addPunches(s.matricule, Monday, s.punches));
        // The Friday before, everyone came on time: the month has more than one day.
        if (s.type == u"T_JOUR")
            QVERIFY(m_fx->addPunches(s.matricule, Monday.addDays(-3), {u"07:58"_s, u"17:02"_s}));
    }
    QVERIFY(m_fx->addLeave(u"A004"_s, Monday, Monday));
    QVERIFY(m_fx->compute());
}

void TestHomeBoard::cleanup()
{
    m_fx.reset();
}

void TestHomeBoard::countsAreTheDailyViewsCounts()
{
    DbError error;
    const auto board = readHomeBoard(m_fx->adb(), Monday, TenOClock, &error);
    QVERIFY2(board, qPrintable(error.text));
    // The daily view's rows of the day, counted by their state, leave and anomaly.
    BoardGroup view;
    for (const DailyRow& row : m_fx->dailyRows()) {
        if (row.jour != Monday)
            continue;
        // Present: on time, late, or in with a lone punch.
        if (row.etat == u"P" || row.etat == u"R" || !row.punches.isEmpty())
            ++view.present;
        if (row.etat == u"R") {
            ++view.late;
            view.lateMs += row.retardMs;
        } else if (row.etat == u"A" && row.punches.isEmpty() && row.conge == u"C") {
            ++view.onLeave;
        } else if (row.etat == u"A" && row.punches.isEmpty() &&
                   anomalyKindOf(row.anomalie) == AnomalyKind::AbsentWorkday) {
            // Not yet due when the schedule starts after ten.
            ++(row.nomTiming == u"APRES" ? view.notYetDue : view.absent);
        }
    }
    const BoardGroup total = board->total();
    QCOMPARE(total.present, view.present);
    QCOMPARE(total.late, view.late);
    QCOMPARE(total.lateMs, view.lateMs);
    QCOMPARE(total.absent, view.absent);
    QCOMPARE(total.onLeave, view.onLeave);
    QCOMPARE(total.notYetDue, view.notYetDue);
    // And what the fixture set up.
    QCOMPARE(total.present, 4);
    QCOMPARE(total.late, 1);
    QVERIFY(total.lateMs > 0);
    QCOMPARE(total.absent, 1);
    QCOMPARE(total.onLeave, 1);
    QCOMPARE(total.notYetDue, 1);
    // By establishment and department.
    QCOMPARE(board->groups.size(), 2);
    QCOMPARE(board->groups.at(0).etablissement, u"Siège"_s);
    QCOMPARE(board->groups.at(0).departement, u"Bureau"_s);
    QCOMPARE(board->groups.at(0).present, 1);
    QCOMPARE(board->groups.at(0).onLeave, 1);
    QCOMPARE(board->groups.at(0).notYetDue, 1);
    QCOMPARE(board->groups.at(1).departement, u"Production"_s);
    QCOMPARE(board->groups.at(1).present, 3);
    QCOMPARE(board->groups.at(1).late, 1);
    QCOMPARE(board->groups.at(1).absent, 1);
}

void TestHomeBoard::eachCountListsItsRows_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("matricules");
    QTest::newRow("present") << int(BoardCount::Present)
                             << QStringList{u"A001"_s, u"A002"_s, u"A006"_s, u"A007"_s};
    QTest::newRow("late") << int(BoardCount::Late) << QStringList{u"A002"_s};
    QTest::newRow("absent") << int(BoardCount::Absent) << QStringList{u"A003"_s};
    QTest::newRow("on leave") << int(BoardCount::OnLeave) << QStringList{u"A004"_s};
    QTest::newRow("not yet due") << int(BoardCount::NotYetDue) << QStringList{u"A005"_s};
}

void TestHomeBoard::eachCountListsItsRows()
{
    QFETCH(int, count);
    QFETCH(QStringList, matricules);
    DbError error;
    const auto board = readHomeBoard(m_fx->adb(), Monday, TenOClock, &error);
    QVERIFY2(board, qPrintable(error.text));
    QStringList listed;
    for (const DailyRow& row : board->rowsOf(BoardCount(count)))
        listed << row.matricule;
    listed.sort();
    QCOMPARE(listed, matricules);
    int inGroups = 0;
    for (const BoardGroup& group : board->groups) {
        QCOMPARE(board->rowsOf(BoardCount(count), &group).size(), group.count(BoardCount(count)));
        inGroups += group.count(BoardCount(count));
    }
    QCOMPARE(inGroups, matricules.size());
}

void TestHomeBoard::monthChartsFollowTheDailyRows()
{
    DbError error;
    const auto board = readHomeBoard(m_fx->adb(), Monday, TenOClock, &error);
    QVERIFY2(board, qPrintable(error.text));
    QCOMPARE(board->days.size(), 30); // June
    double hours = 0;
    double lateHours = 0;
    QHash<QString, int> anomalies;
    for (const DailyRow& row : m_fx->dailyRows()) {
        hours += row.tHMs / 3600000.0;
        lateHours += row.etat == u"R" ? row.retardMs / 3600000.0 : 0;
        if (!row.anomalie.isEmpty())
            ++anomalies[row.anomalie];
    }
    double boardHours = 0;
    double boardLate = 0;
    for (const BoardDay& d : board->days) {
        boardHours += d.hours;
        boardLate += d.lateHours;
    }
    QVERIFY(hours > 0);
    QCOMPARE(boardHours, hours);
    QCOMPARE(boardLate, lateHours);
    double departmentHours = 0;
    for (const BoardDepartment& d : board->departments)
        departmentHours += d.hours;
    QCOMPARE(departmentHours, hours);
    QCOMPARE(board->anomalies.size(), anomalyKinds().size());
    for (const auto& [name, n] : board->anomalies)
        QCOMPARE(n, anomalies.value(name));
    QVERIFY(board->clockTable);
    QVERIFY(board->clocks.isEmpty());
}

void TestHomeBoard::laterInTheDayNobodyIsStillDue()
{
    DbError error;
    const auto board = readHomeBoard(m_fx->adb(), Monday, QDateTime(Monday, QTime(15, 0), Qt::UTC), &error);
    QVERIFY2(board, qPrintable(error.text));
    QCOMPARE(board->total().notYetDue, 0);
    QCOMPARE(board->total().absent, 2);
}

void TestHomeBoard::sqlServerTextsParse()
{
    QString output;
    QVERIFY2(checkSqlServerTexts(homeBoardSqlServerTexts(), &output), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestHomeBoard)
#include "tst_home_board.moc"
