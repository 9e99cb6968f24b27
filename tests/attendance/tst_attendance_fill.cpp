#include "attendance/PunchStore.h"
#include "tests/support/AttendanceFixture.h"

#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// The punch store and the placeholder fill on the real server.
class TestAttendanceFill : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fillsEveryDayWithoutAPunch_data();
    void fillsEveryDayWithoutAPunch();
    void refillKeepsRealPunches();
    void listHidesPlaceholdersAndDatesCountThem();
    void addPunchRefusesBadInput_data();
    void addPunchRefusesBadInput();
    void deletePunchLeavesPlaceholders();
    void listsThePunchesBesideADailyRow();

private:
    int placeholders(const QString& matricule);
    std::unique_ptr<AttendanceFixture> m_fx;
};

void TestAttendanceFill::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
}

void TestAttendanceFill::cleanup()
{
    m_fx.reset();
}

int TestAttendanceFill::placeholders(const QString& matricule)
{
    return m_fx
        ->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE MATRICULE = ? AND POINTAGE1 = 'N' "
                 "AND CAST(TEMPS AS TIME) = TIME '12:00:00'"_s,
                 {matricule})
        .toInt();
}

void TestAttendanceFill::fillsEveryDayWithoutAPunch_data()
{
    QTest::addColumn<QStringList>("punches");  // "MATRICULE yyyy-MM-dd HH:mm"
    QTest::addColumn<QStringList>("expected"); // "MATRICULE count"
    QTest::newRow("a punch on the 3rd leaves 29 days of June")
        << QStringList{u"E1 2025-06-03 08:02"_s} << QStringList{u"E1 29"_s, u"E2 30"_s};
    QTest::newRow("every month holding a punch, leap February included")
        << QStringList{u"E1 2024-02-10 08:00"_s, u"E2 2024-04-30 23:59"_s}
        << QStringList{u"E1 28 + 30"_s, u"E2 29 + 29"_s};
    QTest::newRow("a punch of a number that is not staff counts for nobody")
        << QStringList{u"X9 2025-06-05 08:00"_s} << QStringList{u"E1 30"_s, u"E2 30"_s, u"X9 0"_s};
}

void TestAttendanceFill::fillsEveryDayWithoutAPunch()
{
    QFETCH(QStringList, punches);
    QFETCH(QStringList, expected);
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s));
    QVERIFY(m_fx->addStaff(u"E2"_s, QVariant(), 1)); // blocked and without type: filled too
    for (const QString& p : punches) {
        const QStringList parts = p.split(u' ');
        QVERIFY(m_fx->addPunch(parts[0], QDateTime(QDate::fromString(parts[1], Qt::ISODate),
                                                   QTime::fromString(parts[2], u"HH:mm"_s), Qt::UTC)));
    }
    AttendanceComputation computation(m_fx->adb());
    int added = -1;
    QList<std::pair<int, int>> progress;
    DbError error;
    QVERIFY2(computation.refillPlaceholders(&added, &error,
                                            [&](int done, int total) {
                                                progress.append({done, total});
                                            }),
             qPrintable(error.detail()));
    int total = 0;
    for (const QString& e : expected) {
        const QStringList parts = e.split(u' ');
        int count = parts[1].toInt();
        if (parts.size() > 3)
            count += parts[3].toInt();
        QCOMPARE(placeholders(parts[0]), count);
        total += count;
    }
    QCOMPARE(added, total);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().first, progress.last().second);
}

void TestAttendanceFill::refillKeepsRealPunches()
{
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 3), {u"08:02"_s}));
    AttendanceComputation computation(m_fx->adb());
    int added = 0;
    QVERIFY(computation.refillPlaceholders(&added, nullptr));
    QCOMPARE(added, 29);
    // A punch arrives for a day that had a placeholder; the refill drops that one only.
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 10), {u"07:58"_s}));
    QVERIFY(computation.refillPlaceholders(&added, nullptr));
    QCOMPARE(added, 28);
    QCOMPARE(placeholders(u"E1"_s), 28);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 IS NULL"_s).toInt(), 2);
    QCOMPARE(
        m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE CAST(TEMPS AS DATE) = '2025-06-10'"_s).toInt(), 1);
}

void TestAttendanceFill::listHidesPlaceholdersAndDatesCountThem()
{
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 15), {u"08:00"_s, u"17:00"_s}));
    QVERIFY(m_fx->addPunch(u"X9"_s, QDateTime(QDate(2025, 6, 16), QTime(9, 0), Qt::UTC), u"R"_s));
    AttendanceComputation computation(m_fx->adb());
    QVERIFY(computation.refillPlaceholders(nullptr, nullptr));

    PunchStore store(m_fx->adb());
    DbError error;
    const auto list = store.punchList(&error);
    QVERIFY2(list, qPrintable(error.detail()));
    QCOMPARE(list->size(), 3);
    QCOMPARE(list->at(0).matricule, u"E1"_s);
    QCOMPARE(list->at(0).nomPrenom, u"NOM_E1 Prenom"_s);
    QCOMPARE(list->at(0).nPointeus, u"1"_s);
    QCOMPARE(list->at(0).mois, u"2025-06"_s);
    QCOMPARE(list->at(0).date1, QDate(2025, 6, 15));
    QCOMPARE(list->at(0).time1, QTime(8, 0));
    QCOMPARE(list->at(1).temps, QDateTime(QDate(2025, 6, 15), QTime(17, 0), Qt::UTC));
    QCOMPARE(list->at(2).matricule, u"X9"_s);
    QVERIFY(list->at(2).nomPrenom.isEmpty());
    QVERIFY(list->at(2).nPointeus.isEmpty());
    QCOMPARE(list->at(2).pointage1, u"R"_s);

    QDate first, last;
    QVERIFY(store.minMaxDates(&first, &last, &error));
    QCOMPARE(first, QDate(2025, 6, 1));
    QCOMPARE(last, QDate(2025, 6, 30));
}

void TestAttendanceFill::addPunchRefusesBadInput_data()
{
    QTest::addColumn<QString>("matricule");
    QTest::addColumn<QDateTime>("temps");
    QTest::addColumn<bool>("stored");
    const QDateTime existing(QDate(2025, 6, 2), QTime(8, 0), Qt::UTC);
    QTest::newRow("new punch") << u"E1"_s << existing.addSecs(60) << true;
    QTest::newRow("number not on staff is stored") << u"X9"_s << existing << true;
    QTest::newRow("existing number and time") << u"E1"_s << existing << false;
    QTest::newRow("empty number") << u"  "_s << existing.addSecs(60) << false;
    QTest::newRow("no time") << u"E1"_s << QDateTime() << false;
}

void TestAttendanceFill::addPunchRefusesBadInput()
{
    QFETCH(QString, matricule);
    QFETCH(QDateTime, temps);
    QFETCH(bool, stored);
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 2), {u"08:00"_s}));
    PunchStore store(m_fx->adb());
    DbError error;
    QCOMPARE(store.addPunch(matricule, temps, &error), stored);
    QCOMPARE(error.isSet(), !stored);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE"_s).toInt(), stored ? 2 : 1);
    if (stored)
        QCOMPARE(m_fx->scalar(u"SELECT POINTAGE1 FROM POINTAGE WHERE MATRICULE = ? AND TEMPS = ?"_s,
                              {matricule, toDbDateTime(temps)})
                     .toString(),
                 u"R"_s);
}

void TestAttendanceFill::deletePunchLeavesPlaceholders()
{
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s));
    const QDateTime noon(QDate(2025, 6, 2), QTime(12, 0), Qt::UTC);
    QVERIFY(m_fx->addPunch(u"E1"_s, noon, u"N"_s));
    QVERIFY(m_fx->addPunch(u"E1"_s, noon.addSecs(60), u"R"_s));
    PunchStore store(m_fx->adb());
    DbError error;
    QVERIFY(store.deletePunch(u"E1"_s, noon, &error));
    QVERIFY(store.deletePunch(u"E1"_s, noon.addSecs(60), &error));
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE"_s).toInt(), 1);
    QVERIFY(store.deletePlaceholders(&error));
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE"_s).toInt(), 0);
}

void TestAttendanceFill::listsThePunchesBesideADailyRow()
{
    // A night row started on the 2nd and ended on the 3rd lists both days, midnight of the
    // 4th included, placeholders excluded.
    const QDate day(2025, 6, 2);
    QVERIFY(m_fx->addPunches(
        u"E1"_s, day, {u"-1 23:59"_s, u"N"_s, u"21:55"_s, u"+1 06:05"_s, u"+2 00:00"_s, u"+2 00:00:01"_s}));
    QVERIFY(m_fx->addPunches(u"E2"_s, day, {u"22:00"_s}));
    PunchStore store(m_fx->adb());
    DbError error;
    const auto rows = store.punchesOf(u"E1"_s, day, day.addDays(1), &error);
    QVERIFY2(rows, qPrintable(error.detail()));
    QStringList got;
    for (const PunchRow& row : *rows)
        got << row.date1.toString(Qt::ISODate) + u' ' + row.time1.toString(u"HH:mm:ss"_s);
    QCOMPARE(got,
             (QStringList{u"2025-06-02 21:55:00"_s, u"2025-06-03 06:05:00"_s, u"2025-06-04 00:00:00"_s}));
}

QTEST_GUILESS_MAIN(TestAttendanceFill)
#include "tst_attendance_fill.moc"
