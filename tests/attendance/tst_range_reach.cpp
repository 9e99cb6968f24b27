// The punches a range keeps past its last day, on the real database: the last night of a
// range is paid, the next month shows nothing until it is downloaded itself, and a month
// downloaded alone gives the rows it gives when downloaded with the next one.
#include "attendance/PunchDownload.h"
#include "attendance/PunchImport.h"
#include "attendance/RangeReach.h"
#include "data/JobProgress.h"
#include "tests/support/AttendanceFixture.h"
#include "tests/support/SheetFiles.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kova;
using namespace kova::test;
using namespace kova::zksim;
using namespace Qt::StringLiterals;

namespace {

// NewYear is the day after the December range, the one whose punches that range still keeps.
const QDate December(2025, 12, 1);
const QDate NewYear(2026, 1, 1);

// Moments are built in UTC so that days and hours compare the same whatever the machine's time
// zone.
QDateTime at(const QDate& day, int hour, int minute, int second = 0)
{
    return QDateTime(day, QTime(hour, minute, second), Qt::UTC);
}

LogEntry entry(const QString& user, const QDateTime& when)
{
    LogEntry e;
    e.userId = user;
    e.time = zk::PackedDateTime::fromDateTime(when);
    return e;
}

// Short limits of 2 and 5 seconds keep a download that gets no answer from holding up the test for
// long.
TimeClockOptions quick()
{
    TimeClockOptions options;
    options.timeoutMs = 2000;
    options.transferTimeoutMs = 5000;
    return options;
}

// Every column of a daily row, as one line.
QString rowText(const DailyRow& r)
{
    // A missing amount becomes "-", so it never equals a real 0.00.
    const auto money = [](const std::optional<double>& v) {
        return v ? QString::number(*v, 'f', 2) : u"-"_s;
    };
    // The order of the fields is fixed, so two rows can be compared as plain text. Amounts are
    // compared to two decimals.
    return QStringList{r.matricule,
                       r.nomTiming,
                       r.mois,
                       r.jour.toString(Qt::ISODate),
                       r.debut.toString(Qt::ISODate),
                       r.fin.toString(Qt::ISODate),
                       hms(r.retardMs),
                       hms(r.breakTimeMs),
                       r.weekend,
                       hms(r.travailMs),
                       money(r.prixH),
                       r.fetes,
                       r.f,
                       r.conge,
                       r.etat,
                       hms(r.tHMs),
                       QString::number(r.sommeBr, 'f', 2),
                       QString::number(r.somme, 'f', 2)}
        .join(u'|');
}

} // namespace

// QtTest calls init() and cleanup() around each data row, so every case starts from a new fixture.
// The night schedule and the clock aren't part of it; the tests that need them add them through
// the helpers below.
class TestRangeReach : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rangeKeepsTheNextDayUpToItsEnd_data();
    void rangeKeepsTheNextDayUpToItsEnd();
    void reachDaysAloneGetPlaceholders_data();
    void reachDaysAloneGetPlaceholders();
    void lastNightOfTheRangeIsPaid_data();
    void lastNightOfTheRangeIsPaid();
    void decemberAloneEqualsDecemberWithJanuary();

private:
    void addNightSchedule();
    void addClock(quint16 port);
    QStringList dailyRowsOf(const QDate& first, const QDate& last);
    QStringList monthlyRowsOf(const QString& mois);
    std::unique_ptr<AttendanceFixture> m_fx;
};

void TestRangeReach::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
}

void TestRangeReach::cleanup()
{
    m_fx.reset();
}

// The schedule runs from 22:00 to 08:00, across midnight, so the punch that closes a night falls
// on the next calendar day. That is why the last night of a range needs punches from beyond it.
// The schedule is added before the type that names it.
void TestRangeReach::addNightSchedule()
{
    QVERIFY(m_fx->addSchedule(Schedule(u"NUIT"_s, QTime(22, 0), QTime(8, 0))));
    QVERIFY(m_fx->addType(u"T_NUIT"_s, {u"NUIT"_s}));
}

// The port comes from the running simulator, so call this after clock.start(). The address must
// match the one the simulator listens on.
void TestRangeReach::addClock(quint16 port)
{
    QVERIFY(
        m_fx->exec(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('01', '127.0.0.2', ?, "
                   "'ZkTeco')"_s,
                   {port}));
}

// Both ends are included. Rows keep the order in which the fixture returns them.
QStringList TestRangeReach::dailyRowsOf(const QDate& first, const QDate& last)
{
    QStringList rows;
    for (const DailyRow& row : m_fx->dailyRows())
        if (row.jour >= first && row.jour <= last)
            rows << rowText(row);
    return rows;
}

// Every column of the monthly rows of one month.
QStringList TestRangeReach::monthlyRowsOf(const QString& mois)
{
    // The fixed order lets two results be compared line by line. A failed query returns the single
    // line "error" instead of an empty list, so it can't pass where no rows are expected.
    QSqlQuery q(m_fx->db());
    if (!q.prepare(u"SELECT * FROM RESULT WHERE MOIS = ? ORDER BY MATRICULE, NOM_TIMING"_s))
        return {u"error"_s};
    q.addBindValue(mois);
    if (!q.exec())
        return {u"error"_s};
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        rows << cells.join(u'|');
    }
    return rows;
}

// The window runs from 1 December 00:00:00 to 2 January 00:00:00, both included. The rows sit one
// second on either side of those limits or inside them.
void TestRangeReach::rangeKeepsTheNextDayUpToItsEnd_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<bool>("kept");
    const QDate last(2025, 12, 31);
    QTest::newRow("before the first day") << at(December.addDays(-1), 23, 59, 59) << false;
    QTest::newRow("the first day's midnight") << at(December, 0, 0) << true;
    QTest::newRow("the last day") << at(last, 23, 59, 59) << true;
    QTest::newRow("the next morning") << at(NewYear, 6, 0) << true;
    QTest::newRow("the next evening") << at(NewYear, 23, 59, 59) << true;
    QTest::newRow("the midnight ending the next day") << at(NewYear.addDays(1), 0, 0) << true;
    QTest::newRow("past it") << at(NewYear.addDays(1), 0, 0, 1) << false;
}

void TestRangeReach::rangeKeepsTheNextDayUpToItsEnd()
{
    QFETCH(QDateTime, moment);
    QFETCH(bool, kept);
    QCOMPARE(keptByRange({December, QDate(2025, 12, 31)}, moment), kept);
}

void TestRangeReach::reachDaysAloneGetPlaceholders_data()
{
    QTest::addColumn<QStringList>("punches"); // "yyyy-MM-dd HH:mm state"
    QTest::addColumn<QString>("spans");
    // The stateless punch holds the whole of December, while the S punch adds its own day only.
    QTest::newRow("December and its reach") << QStringList{u"2025-12-15 08:00 -"_s, u"2026-01-01 06:00 S"_s}
                                            << u"2025-12-01/2025-12-31 2026-01-01/2026-01-01"_s;
    // The S punch of 16 December falls in a month already held, so it adds no span.
    QTest::newRow("a reach inside a month held")
        << QStringList{u"2025-12-15 08:00 -"_s, u"2025-12-16 06:00 S"_s} << u"2025-12-01/2025-12-31"_s;
    // An O punch on the same day holds the whole of January, and the one-day span of the S punch
    // disappears into it.
    QTest::newRow("an ordinary punch on the reach day")
        << QStringList{u"2025-12-15 08:00 -"_s, u"2026-01-01 06:00 S"_s, u"2026-01-01 08:00 O"_s}
        << u"2025-12-01/2025-12-31 2026-01-01/2026-01-31"_s;
    // A punch with state R holds its month just as an O punch does, although it falls on the first
    // day.
    QTest::newRow("a typed punch on 1 January")
        << QStringList{u"2026-01-01 06:00 R"_s} << u"2026-01-01/2026-01-31"_s;
}

void TestRangeReach::reachDaysAloneGetPlaceholders()
{
    QFETCH(QStringList, punches);
    QFETCH(QString, spans);
    for (const QString& punch : punches) {
        const QStringList parts = punch.split(u' ');
        QDateTime moment = QDateTime::fromString(parts[0] + u' ' + parts[1], u"yyyy-MM-dd HH:mm"_s);
        moment.setTimeSpec(Qt::UTC);
        // "-" in the data stands for a punch without a state and is passed on as a null string.
        QVERIFY(m_fx->addPunch(u"7"_s, moment, parts[2] == u"-" ? QVariant(QString()) : QVariant(parts[2])));
    }
    // Placeholders never hold a month.
    QVERIFY(m_fx->addPunch(u"7"_s, at(NewYear.addMonths(1).addDays(9), 12, 0), u"N"_s));
    DbError error;
    // The result is tested before it is dereferenced, and the error text explains a missing one.
    const auto got = placeholderSpans(m_fx->adb(), &error);
    QVERIFY2(got, qPrintable(error.text));
    QStringList shown;
    for (const DayRange& span : *got)
        shown << span.first.toString(Qt::ISODate) + u'/' + span.last.toString(Qt::ISODate);
    QCOMPARE(shown.join(u' '), spans);
}

void TestRangeReach::lastNightOfTheRangeIsPaid_data()
{
    QTest::addColumn<QString>("source"); // "download" or "import"
    QTest::newRow("download Au 31/12") << u"download"_s;
    QTest::newRow("import Au 31/12") << u"import"_s;
}

// A night worker works 31/12 22:00 to 01/01 06:00; a day worker also works on 01/01.
void TestRangeReach::lastNightOfTheRangeIsPaid()
{
    QFETCH(QString, source);
    addNightSchedule();
    QVERIFY(m_fx->addStaff(u"N1"_s, u"T_NUIT"_s));
    QVERIFY(m_fx->addStaff(u"J1"_s, u"JOUR"_s));
    const QDate last(2025, 12, 31);
    // These eight punches fall inside the kept window. N1 works two nights, the second ending on 1
    // January at 06:00; J1 works on 31 December and 1 January.
    QList<Punch> punches{{u"N1"_s, at(last.addDays(-1), 21, 58)},
                         {u"N1"_s, at(last, 6, 4)},
                         {u"N1"_s, at(last, 22, 0)},
                         {u"N1"_s, at(NewYear, 6, 0)},
                         {u"J1"_s, at(last, 7, 55)},
                         {u"J1"_s, at(last, 17, 5)},
                         {u"J1"_s, at(NewYear, 7, 58)},
                         {u"J1"_s, at(NewYear, 17, 1)}};
    // These two fall on 2 January after midnight, past the window, and must not be stored.
    punches << Punch{u"J1"_s, at(NewYear.addDays(1), 7, 59)} << Punch{u"N1"_s, at(NewYear.addDays(1), 6, 2)};

    const DayRange range{December, last};
    QList<LogEntry> log;
    for (const Punch& p : punches)
        log << entry(p.matricule, p.moment);
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {}, log, QHostAddress(u"127.0.0.2"_s)));
    // A download counts as done only when all of it was delivered and the fill and the computation
    // both succeeded.
    const auto download = [&](const DayRange& days, bool replace) {
        JobProgress progress;
        const DownloadRequest request{days.first, days.last, replace, quick(), {}, 0};
        const DownloadReport report = runPunchDownload(m_fx->adb(), request, progress);
        return report.allDelivered() && report.filled && report.computed;
    };
    if (source == u"download") {
        // Only this path registers the clock; the import reads the same punches from a workbook,
        // and both then face the same checks.
        addClock(clock.port());
        QVERIFY(download(range, true));
    } else {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"pointages.xlsx"_s);
        QList<QVariantList> rows{{u"MATRICULE"_s, u"TEMPS"_s}};
        for (const Punch& p : punches)
            rows << QVariantList{p.matricule, p.moment};
        QVERIFY(writeXlsx(file, rows));
        // The range is set before reading, so that the two punches of 2 January are reported as
        // outside the period.
        PunchImport import(file);
        import.setRange(range);
        JobProgress progress;
        QVERIFY2(import.read(m_fx->adb(), progress), qPrintable(import.report().error));
        QVERIFY2(import.store(m_fx->adb(), true, batchHolder(), 0, progress),
                 qPrintable(import.report().error));
        QVERIFY(import.report().complete());
        const QString lines = import.report().summaryLines().join(u'\n');
        QVERIFY2(lines.contains(u"pointage J1 02/01/2026 07:59:00 hors de la période"_s), qPrintable(lines));
        QVERIFY2(lines.contains(u"pointage N1 02/01/2026 06:02:00 hors de la période"_s), qPrintable(lines));
    }

    // The next day is kept up to its end, nothing past it, for the last night only.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE COALESCE(POINTAGE1, '') <> 'N'"_s).toInt(),
             8);
    // The three S punches are N1 at 06:00 and J1 at 07:58 and 17:01, all on 1 January.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'S' AND TEMPS >= ?"_s,
                          {toDbDateTime(at(NewYear, 0, 0))})
                 .toInt(),
             3);
    // The night belongs to 31 December, the day it starts, though its exit punch is dated 1
    // January. From 22:00 to 06:00 is 8 hours, and at 250 an hour the sum is 2000.
    const auto night = m_fx->dailyRow(u"N1"_s, u"NUIT"_s, last);
    QVERIFY(night);
    QCOMPARE(night->debut, at(last, 22, 0));
    QCOMPARE(night->fin, at(NewYear, 6, 0));
    QCOMPARE(night->etat, u"P"_s);
    QCOMPARE(hms(night->tHMs), u"08:00:00"_s);
    QCOMPARE(night->somme, 8 * 250.0);
    const auto day = m_fx->dailyRow(u"J1"_s, u"JOUR"_s, last);
    QVERIFY(day);
    QCOMPARE(day->etat, u"P"_s);
    // January shows nothing until it is downloaded itself: no daily or monthly row, and
    // placeholders on its first day only (the one the last night reaches).
    QCOMPARE(dailyRowsOf(NewYear, NewYear.addMonths(2)), QStringList());
    QCOMPARE(monthlyRowsOf(u"2026-01"_s), QStringList());
    // December must have monthly rows, which shows that the empty result for January isn't a sign
    // that nothing was computed.
    QVERIFY(!monthlyRowsOf(u"2025-12"_s).isEmpty());
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'N' AND TEMPS >= ?"_s,
                          {toDbDateTime(at(NewYear.addDays(1), 0, 0))})
                 .toInt(),
             0);
    // The rest needs the registered clock, so the import case ends here.
    if (source != u"download")
        return;

    // January downloaded in its turn: its first day's punches become ordinary ones.
    QVERIFY(download({NewYear, NewYear.addDays(30)}, false));
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'S'"_s).toInt(), 0);
    // The punch that ends the December night has changed state, yet the night must still be found
    // complete.
    QCOMPARE(m_fx->dailyRow(u"N1"_s, u"NUIT"_s, last)->etat, u"P"_s);
    const auto newYear = m_fx->dailyRow(u"J1"_s, u"JOUR"_s, NewYear);
    QVERIFY(newYear);
    QCOMPARE(newYear->etat, u"P"_s);
}

// 50 staff, half on the day schedule, half at night, with absences, forgotten punches
// and punches outside the windows, over December and January.
void TestRangeReach::decemberAloneEqualsDecemberWithJanuary()
{
    addNightSchedule();
    // The seed is new on each run unless KOVA_SEED sets it. Failure messages carry it so that the
    // same punches can be generated again.
    const quint32 seed = qEnvironmentVariableIsSet("KOVA_SEED")
                             ? quint32(qEnvironmentVariableIntValue("KOVA_SEED"))
                             : QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    // bounded() excludes its upper limit, so the + 1 lets the value "to" be drawn as well.
    const auto minutes = [&random](int from, int to) { return int(random.bounded(from, to + 1)); };
    const auto chance = [&random](double p) { return random.generateDouble() < p; };
    QList<LogEntry> log;
    const auto punch = [&](const QString& who, const QDateTime& when) {
        // Adds 0 to 59 seconds, so punches don't all fall on whole minutes.
        log << entry(who, when.addSecs(random.bounded(60)));
    };
    for (int n = 1; n <= 50; ++n) {
        const bool nightWorker = n % 2 == 0;
        const QString who = u"E%1"_s.arg(n, 2, 10, QLatin1Char('0'));
        QVERIFY(m_fx->addStaff(who, nightWorker ? u"T_NUIT"_s : u"JOUR"_s));
        for (QDate day = December; day < QDate(2026, 2, 1); day = day.addDays(1)) {
            // Night workers miss 15% of days. Day workers miss 90% of Fridays and Saturdays (days
            // 5 and 6 in Qt, where Monday is 1) and 8% of the others.
            if (chance(nightWorker ? 0.15 : (day.dayOfWeek() >= 5 && day.dayOfWeek() <= 6 ? 0.9 : 0.08)))
                continue;
            // A day shift runs from 08:00 to 17:00, a night shift from 22:00 to 06:00 on the
            // following day.
            const QDateTime start = at(day, nightWorker ? 22 : 8, 0);
            const QDateTime end = start.addSecs(nightWorker ? 8 * 3600 : 9 * 3600);
            // The entry is missing in 4% of shifts; otherwise it falls from 50 minutes early to 40
            // late, for a day worker 07:10 to 08:40.
            if (!chance(0.04))
                punch(who, start.addSecs(60 * minutes(-50, 40)));
            // One shift in twenty gets an extra punch 3 to 5 hours after its start.
            if (chance(0.05))
                punch(who, start.addSecs(60 * minutes(180, 300)));
            // The exit is missing in 6% of shifts; otherwise it falls from 90 minutes early to 150
            // late, which for a night worker is 04:30 to 08:30.
            if (!chance(0.06))
                punch(who, end.addSecs(60 * minutes(-90, 150)));
        }
    }
    // The clock holds both months for both downloads, so the last day asked for is the only thing
    // that differs between them.
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {}, log, QHostAddress(u"127.0.0.2"_s)));
    addClock(clock.port());
    const auto download = [&](const QDate& last) {
        JobProgress progress;
        // Both downloads start on 1 December and replace, so the second rebuilds December instead
        // of adding to it.
        const DownloadRequest request{December, last, true, quick(), {}, 0};
        const DownloadReport report = runPunchDownload(m_fx->adb(), request, progress);
        return report.allDelivered() && report.filled && report.computed;
    };
    const QString why = u"seed %1 (KOVA_SEED=%1 repeats it)"_s.arg(seed);

    QVERIFY2(download(QDate(2025, 12, 31)), qPrintable(why));
    // The rows are copied now because the next download rewrites them.
    const QStringList alone = dailyRowsOf(December, QDate(2025, 12, 31));
    const QStringList aloneMonthly = monthlyRowsOf(u"2025-12"_s);
    QCOMPARE(dailyRowsOf(NewYear, QDate(2026, 12, 31)), QStringList());
    QVERIFY2(download(QDate(2026, 1, 31)), qPrintable(why));
    const QStringList withJanuary = dailyRowsOf(December, QDate(2025, 12, 31));
    // Without January rows the second download would be no different from the first, and the
    // comparison would prove nothing.
    QVERIFY(!dailyRowsOf(NewYear, QDate(2026, 1, 31)).isEmpty());

    // At least 1001 rows must exist, so two nearly empty results can't pass as equal.
    QVERIFY2(alone.size() > 50 * 20, qPrintable(why));
    // The loop runs to the longer list, and value() gives an empty text past the end of the
    // shorter one. A row missing on either side therefore shows up as a difference.
    for (qsizetype i = 0; i < qMax(alone.size(), withJanuary.size()); ++i)
        QVERIFY2(alone.value(i) == withJanuary.value(i),
                 qPrintable(u"%1: December alone %2, with January %3"_s.arg(why, alone.value(i),
                                                                            withJanuary.value(i))));
    // The monthly rows are read again after the second download and compared with the copy taken
    // after the first.
    QVERIFY2(aloneMonthly == monthlyRowsOf(u"2025-12"_s), qPrintable(why));
}

QTEST_GUILESS_MAIN(TestRangeReach)
#include "tst_range_reach.moc"
