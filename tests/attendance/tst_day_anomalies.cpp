/*
 * Checks the anomaly text given to each computed attendance row. Before each run init() builds a
 * new fixture database with schedules and with types named after them. A test then adds staff and
 * punches, calls compute(), and only afterwards reads rows back, because the rows are the result
 * of that call. One data-driven test covers a single Monday in many variants; the others cover
 * days that share punches, the month filter and the batch command, which reads the same database
 * file.
 */
#include "attendance/DayAnomalies.h"
#include "tests/support/AttendanceFixture.h"
#include "tests/support/BatchRun.h"

#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// The batch test spells out dates derived from this one: one day later is 03/06/2025, one month
// later 02/07/2025. Moving it means changing those texts too.
const QDate Monday(2025, 6, 2);

QList<Schedule> extraSchedules()
{
    // The second time is a length, not an end: 22:00 plus 8 h ends at 06:00 the next day, the "+1
    // 06:00" expected when the night's exit is missing.
    Schedule night{u"NUIT"_s, QTime(22, 0), QTime(8, 0)};
    // A margin before the start, not a clock time: arrivals count from 21:00, which takes in the
    // 21:55 punches.
    night.minDebut = QTime(1, 0);
    Schedule weekend{u"LUNDI_OFF"_s, QTime(8, 0), QTime(9, 0)};
    weekend.weekday1 = u"1"_s; // Monday on Firebird
    Schedule holidayOff{u"FERIE_OFF"_s, QTime(8, 0), QTime(9, 0)};
    // This flag makes an unworked holiday a day off. The same day on JOUR is expected to be an
    // absence.
    holidayOff.joursFeriesInclu = 1;
    return {night, weekend, holidayOff};
}

} // namespace

// Anomalies named from the real punches of days computed on the real server.
class TestDayAnomalies : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dayIsNamed_data();
    void dayIsNamed();
    void twoSchedulesShareTheDay();
    void lastNightsExitIsNoPunchOfTheMorning();
    void monthListsOnlyRowsWithAnAnomaly();
    void batchListsAnomaliesAndCounts_data();
    void batchListsAnomaliesAndCounts();

private:
    // Made anew for each test function and each data row, so every run can use staff number 100
    // again.
    std::unique_ptr<AttendanceFixture> m_fx;
};

void TestDayAnomalies::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    // Schedules go in before the types, whose lines refer to them by name.
    for (const Schedule& s : extraSchedules())
        QVERIFY(m_fx->addSchedule(s));
    // dayIsNamed() builds the staff member's type from the same "T_" prefix, so a schedule newly
    // used in its data must also be listed here.
    for (const QString& s : {u"JOUR"_s, u"NUIT"_s, u"LUNDI_OFF"_s, u"FERIE_OFF"_s})
        QVERIFY(m_fx->addType(u"T_"_s + s, {s}));
    // One type with two schedules gives two rows for the same day, which twoSchedulesShareTheDay()
    // relies on.
    QVERIFY(m_fx->addType(u"T_MS"_s, {u"Matin"_s, u"Soire"_s}));
}

void TestDayAnomalies::cleanup()
{
    m_fx.reset();
}

void TestDayAnomalies::dayIsNamed_data()
{
    QTest::addColumn<QString>("schedule");
    // A leading "+1" dates the punch on the next day.
    QTest::addColumn<QStringList>("punches"); // on Monday; "N" is the placeholder
    QTest::addColumn<QString>("day");         // "holiday", "leave" or empty
    QTest::addColumn<QString>("anomaly");
    // The placeholder is left out, so a day holding only "N" shows nothing.
    QTest::addColumn<QString>("shown");     // the day's real punches
    // The start of the schedule, unless the exit is what is missing; then its end, 17:00 for JOUR.
    QTest::addColumn<QString>("missingAt"); // relative to Monday

    const QStringList clean{u"07:55"_s, u"17:10"_s};
    QTest::newRow("clean day") << u"JOUR"_s << clean << QString() << QString() << u"07:55:00, 17:10:00"_s
                               << u"08:00"_s;
    QTest::newRow("clean night") << u"NUIT"_s << QStringList{u"21:55"_s, u"+1 06:05"_s} << QString()
                                 << QString() << u"21:55:00, 06:05:00 (+1)"_s << u"22:00"_s;
    // 09:30 is past the arrival window, which closes at 08:15, but it is the punch taken as the
    // start, so it is not reported as outside the windows.
    QTest::newRow("late arrival is a state, not an anomaly")
        << u"JOUR"_s << QStringList{u"09:30"_s, u"17:00"_s} << QString() << QString()
        << u"09:30:00, 17:00:00"_s << u"08:00"_s;
    // A single punch is judged by the reference it is nearer to: 08:05 belongs to 08:00, so the
    // exit is missing; 17:05 in the next row belongs to 17:00.
    QTest::newRow("lone arrival") << u"JOUR"_s << QStringList{u"08:05"_s} << QString()
                                  << u"sortie manquante"_s << u"08:05:00"_s << u"17:00"_s;
    QTest::newRow("lone departure") << u"JOUR"_s << QStringList{u"17:05"_s} << QString()
                                    << u"entrée manquante"_s << u"17:05:00"_s << u"08:00"_s;
    // The punches are one minute apart, yet the missing exit is named: a row carries one anomaly,
    // and this one comes before close punches.
    QTest::newRow("arrival badged twice counts once")
        << u"JOUR"_s << QStringList{u"07:58"_s, u"07:59"_s} << QString() << u"sortie manquante"_s
        << u"07:58:00, 07:59:00"_s << u"17:00"_s;
    // 07:55 is the nearest punch to 08:00 and also to 17:00. One punch cannot be both ends, so the
    // exit counts as missing.
    QTest::newRow("start and end from the same punch")
        << u"JOUR"_s << QStringList{u"06:10"_s, u"07:55"_s} << QString() << u"sortie manquante"_s
        << u"06:10:00, 07:55:00"_s << u"17:00"_s;
    QTest::newRow("night without its exit") << u"NUIT"_s << QStringList{u"21:55"_s} << QString()
                                            << u"sortie manquante"_s << u"21:55:00"_s << u"+1 06:00"_s;
    // "N" gives Monday a punch of its own date. The exit is dated Tuesday, and a day without a
    // dated punch gets no row.
    QTest::newRow("night without its entry") << u"NUIT"_s << QStringList{u"N"_s, u"+1 06:05"_s} << QString()
                                             << u"entrée manquante"_s << u"06:05:00 (+1)"_s << u"22:00"_s;
    // 10:30 falls between the arrival window (to 08:15) and the break (from 12:00), and is neither
    // end of the day.
    QTest::newRow("punch outside every window")
        << u"JOUR"_s << QStringList{u"07:55"_s, u"10:30"_s, u"17:10"_s} << QString()
        << u"pointage hors fenêtres"_s << u"07:55:00, 10:30:00, 17:10:00"_s << u"08:00"_s;
    QTest::newRow("out and back in during the break")
        << u"JOUR"_s << QStringList{u"07:55"_s, u"12:05"_s, u"12:58"_s, u"17:10"_s} << QString() << QString()
        << u"07:55:00, 12:05:00, 12:58:00, 17:10:00"_s << u"08:00"_s;
    QTest::newRow("punch just after the break")
        << u"JOUR"_s << QStringList{u"07:55"_s, u"13:20"_s, u"17:10"_s} << QString()
        << u"pointage hors fenêtres"_s << u"07:55:00, 13:20:00, 17:10:00"_s << u"08:00"_s;
    // 119 seconds apart is close, while the 120 seconds of the next row are not: the limit itself
    // is excluded.
    QTest::newRow("two punches within 2 minutes")
        << u"JOUR"_s << QStringList{u"07:55"_s, u"17:10:00"_s, u"17:11:59"_s} << QString()
        << u"pointages rapprochés"_s << u"07:55:00, 17:10:00, 17:11:59"_s << u"08:00"_s;
    QTest::newRow("two punches 2 minutes apart are not close")
        << u"JOUR"_s << QStringList{u"07:55"_s, u"17:10:00"_s, u"17:12:00"_s} << QString() << QString()
        << u"07:55:00, 17:10:00, 17:12:00"_s << u"08:00"_s;
    QTest::newRow("holiday worked") << u"JOUR"_s << clean << u"holiday"_s << u"jour férié travaillé"_s
                                    << u"07:55:00, 17:10:00"_s << u"08:00"_s;
    QTest::newRow("absent on a working day")
        << u"JOUR"_s << QStringList{u"N"_s} << QString() << u"absent un jour ouvré sans congé"_s << QString()
        << u"08:00"_s;
    QTest::newRow("absent on a night") << u"NUIT"_s << QStringList{u"N"_s} << QString()
                                       << u"absent un jour ouvré sans congé"_s << QString() << u"22:00"_s;
    QTest::newRow("absent on a holiday that is a working day")
        << u"JOUR"_s << QStringList{u"N"_s} << u"holiday"_s << u"absent un jour ouvré sans congé"_s
        << QString() << u"08:00"_s;
    QTest::newRow("holiday off without punch")
        << u"FERIE_OFF"_s << QStringList{u"N"_s} << u"holiday"_s << QString() << QString() << u"08:00"_s;
    QTest::newRow("leave without punch")
        << u"JOUR"_s << QStringList{u"N"_s} << u"leave"_s << QString() << QString() << u"08:00"_s;
    QTest::newRow("weekend without punch")
        << u"LUNDI_OFF"_s << QStringList{u"N"_s} << QString() << QString() << QString() << u"08:00"_s;
}

void TestDayAnomalies::dayIsNamed()
{
    QFETCH(QString, schedule);
    QFETCH(QStringList, punches);
    QFETCH(QString, day);
    QFETCH(QString, anomaly);
    QFETCH(QString, shown);
    QFETCH(QString, missingAt);

    QVERIFY(m_fx->addStaff(u"100"_s, u"T_"_s + schedule));
    QVERIFY(m_fx->addPunches(u"100"_s, Monday, punches));
    if (day == u"holiday")
        QVERIFY(m_fx->addHoliday(Monday, u"Fête"_s));
    // The leave runs from 30 May to 5 June, so Monday lies well inside it and not on an edge.
    if (day == u"leave")
        QVERIFY(m_fx->addLeave(u"100"_s, Monday.addDays(-3), Monday.addDays(3)));
    QVERIFY(m_fx->compute());

    const auto row = m_fx->dailyRow(u"100"_s, schedule, Monday);
    // An absence has a row as well; this also guards the dereferences that follow.
    QVERIFY(row);
    QCOMPARE(row->anomalie, anomaly);
    QCOMPARE(punchesText(*row), shown);
    QCOMPARE(row->missingAt, AttendanceFixture::instant(Monday, missingAt));
    // An end before the start is never shown without its anomaly.
    if (row->fin < row->debut)
        QVERIFY(!row->anomalie.isEmpty());
}

// The morning's exit is Matin's and the afternoon's entry Soire's: both rows are clean; with
// the afternoon missing, Soire is an absence (Matin's exit is no punch of it).
void TestDayAnomalies::twoSchedulesShareTheDay()
{
    QVERIFY(m_fx->addStaff(u"100"_s, u"T_MS"_s));
    QVERIFY(m_fx->addStaff(u"101"_s, u"T_MS"_s));
    QVERIFY(m_fx->addPunches(u"100"_s, Monday, {u"07:58"_s, u"12:01"_s, u"12:58"_s, u"17:02"_s}));
    // The morning is the same as that of staff member 100, so only the missing 12:58 and 17:02 can
    // explain a different Soire row.
    QVERIFY(m_fx->addPunches(u"101"_s, Monday, {u"07:58"_s, u"12:01"_s}));
    QVERIFY(m_fx->compute());
    QCOMPARE(m_fx->dailyRow(u"100"_s, u"Matin"_s, Monday)->anomalie, QString());
    QCOMPARE(m_fx->dailyRow(u"100"_s, u"Soire"_s, Monday)->anomalie, QString());
    QCOMPARE(m_fx->dailyRow(u"101"_s, u"Matin"_s, Monday)->anomalie, QString());
    QCOMPARE(m_fx->dailyRow(u"101"_s, u"Soire"_s, Monday)->anomalie, u"absent un jour ouvré sans congé"_s);
}

// A night worker off on Tuesday night: Tuesday's row has only Monday night's exit, which is
// Monday's punch, so Tuesday is an absence and Monday is clean.
void TestDayAnomalies::lastNightsExitIsNoPunchOfTheMorning()
{
    QVERIFY(m_fx->addStaff(u"100"_s, u"T_NUIT"_s));
    // The exit is dated 3 June, and that alone gives Tuesday a row to look at.
    QVERIFY(m_fx->addPunches(u"100"_s, Monday, {u"21:55"_s, u"+1 06:05"_s}));
    QVERIFY(m_fx->compute());
    QCOMPARE(m_fx->dailyRow(u"100"_s, u"NUIT"_s, Monday)->anomalie, QString());
    const auto tuesday = m_fx->dailyRow(u"100"_s, u"NUIT"_s, Monday.addDays(1));
    QVERIFY(tuesday);
    QCOMPARE(tuesday->anomalie, u"absent un jour ouvré sans congé"_s);
    QCOMPARE(punchesText(*tuesday), QString());
}

void TestDayAnomalies::monthListsOnlyRowsWithAnAnomaly()
{
    QVERIFY(m_fx->addStaff(u"100"_s, u"T_JOUR"_s));
    // Three days: one without anomaly, one with a lone arrival in June, and one absence in July
    // that only the unfiltered reading may return.
    QVERIFY(m_fx->addPunches(u"100"_s, Monday, {u"07:55"_s, u"17:10"_s}));
    QVERIFY(m_fx->addPunches(u"100"_s, Monday.addDays(1), {u"08:02"_s}));
    QVERIFY(m_fx->addPunches(u"100"_s, Monday.addMonths(1), {u"N"_s}));
    QVERIFY(m_fx->compute());
    DbError error;
    const auto june = readAnomalies(m_fx->adb(), u"2025-06"_s, &error);
    QVERIFY2(june, qPrintable(error.detail()));
    QCOMPARE(june->size(), 1);
    QCOMPARE(june->constFirst().jour, Monday.addDays(1));
    QCOMPARE(june->constFirst().anomalie, u"sortie manquante"_s);
    const auto all = readAnomalies(m_fx->adb(), QString(), &error);
    QVERIFY(all);
    QCOMPARE(all->size(), 2);
    // The July row is expected last, so this also depends on the rows coming in date order.
    QCOMPARE(all->constLast().anomalie, u"absent un jour ouvré sans congé"_s);
}

void TestDayAnomalies::batchListsAnomaliesAndCounts_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Whole output lines that must be present; the next column holds dates that may appear
    // nowhere.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("absent");
    // 2 June has no anomaly and 2 July is outside the month. Kinds that did not occur are still
    // printed, with a count of 0.
    QTest::newRow("June")
        << QStringList{u"--month"_s, u"2025-06"_s}
        << QStringList{u"Anomalie : 100 NOM_100 Prenom « JOUR » 03/06/2025 : sortie manquante "
                       u"(pointages 08:02:00)"_s,
                       u"Anomalie : 100 NOM_100 Prenom « JOUR » 04/06/2025 : pointage hors "
                       u"fenêtres (pointages 07:55:00, 10:30:00, 17:10:00)"_s,
                       u"Mois : 2025-06"_s,
                       u"entrée manquante : 0"_s,
                       u"sortie manquante : 1"_s,
                       u"pointage hors fenêtres : 1"_s,
                       u"absent un jour ouvré sans congé : 0"_s,
                       u"Anomalies : 2"_s}
        << QStringList{u"02/06/2025"_s, u"02/07/2025"_s};
    // The two June anomalies plus the July absence make 3.
    QTest::newRow("every month")
        << QStringList{}
        << QStringList{u"Anomalie : 100 NOM_100 Prenom « JOUR » 02/07/2025 : absent un "
                       u"jour ouvré sans congé (aucun pointage)"_s,
                       u"Mois : tous"_s, u"absent un jour ouvré sans congé : 1"_s, u"Anomalies : 3"_s}
        << QStringList{u"02/06/2025"_s};
}

void TestDayAnomalies::batchListsAnomaliesAndCounts()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, absent);
    QVERIFY(m_fx->addStaff(u"100"_s, u"T_JOUR"_s));
    QVERIFY(m_fx->addPunches(u"100"_s, Monday, {u"07:55"_s, u"17:10"_s}));
    QVERIFY(m_fx->addPunches(u"100"_s, Monday.addDays(1), {u"08:02"_s}));
    QVERIFY(m_fx->addPunches(u"100"_s, Monday.addDays(2), {u"07:55"_s, u"10:30"_s, u"17:10"_s}));
    QVERIFY(m_fx->addPunches(u"100"_s, Monday.addMonths(1), {u"N"_s}));
    QVERIFY(m_fx->compute());
    const BatchRun run = runKovaBatch(
        QStringList{u"anomalies"_s, u"--database"_s, u"127.0.0.1:"_s + m_fx->database().file()} + arguments);
    QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
    // Splitting makes each comparison cover a whole line, so "Anomalies : 2" is not satisfied by
    // "Anomalies : 20".
    const QStringList out = run.out.split(u'\n');
    for (const QString& line : std::as_const(lines))
        QVERIFY2(out.contains(line), qPrintable(line + u"\n---\n"_s + run.out));
    for (const QString& day : std::as_const(absent))
        QVERIFY2(!run.out.contains(day), qPrintable(run.out));
}

// Runs on a core application, so no display is needed. The moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDayAnomalies)
#include "tst_day_anomalies.moc"
