#include "attendance/CollectScope.h"
#include "attendance/Collector.h"
#include "attendance/PunchDownload.h"
#include "data/ClockHealthTable.h"
#include "data/PendingMonthsTable.h"
#include "devices/ClockHealth.h"
#include "tests/support/AttendanceFixture.h"
#include "tests/support/TableStats.h"
#include "tests/support/TsqlCheck.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <csignal>

using namespace kova;
using namespace kova::test;
using namespace kova::zksim;
using namespace Qt::StringLiterals;

// The collector's rounds against simulated clocks on loopback: only new punches, only
// touched days, each clock's health, and the clearing of verified logs.
class TestCollector : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void threeRoundsStoreEachNewPunchOnce();
    void roundWithNothingNewReadsNoLogAndComputesNothing();
    void editsBetweenRoundsGiveTheFullRebuildRows_data();
    void editsBetweenRoundsGiveTheFullRebuildRows();
    void newPunchesGiveTheFullFillAndRebuildRows_data();
    void newPunchesGiveTheFullFillAndRebuildRows();
    void silentClockTurnsOrangeThenRedAndAlertsOnce();
    void nearlyFullLogAlertsOnce();
    void clearsOnlyVerifiedLogs_data();
    void clearsOnlyVerifiedLogs();
    void handReplacementMakesTheNextRoundReadAgain();
    void refusedRecomputationIsDoneByTheNextRound();
    void sqlServerTextsPassTheSyntaxCheck();

private:
    void addClock(const QString& number, int port);
    QStringList realPunches();
    QStringList allPunches();
    QStringList resultRows();
    CollectRound round(int clearAfterDays = 0);
    int logReads(ZkSimulatorThread& clock, qsizetype from);
    std::unique_ptr<AttendanceFixture> m_fx;
};

namespace {

LogEntry entry(const QString& user, const QDateTime& when)
{
    LogEntry e;
    e.userId = user;
    e.time = zk::PackedDateTime::fromDateTime(when);
    return e;
}

QDateTime at(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2025, month, day), QTime(hour, minute), Qt::UTC);
}

// A working day of punches: in at 08:0x, out at 16:0x.
QList<LogEntry> days(const QString& user, int month, int fromDay, int toDay)
{
    QList<LogEntry> log;
    for (int d = fromDay; d <= toDay; ++d)
        log << entry(user, at(month, d, 8, d % 7)) << entry(user, at(month, d, 16, d % 5));
    return log;
}

} // namespace

void TestCollector::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    QVERIFY(m_fx->addSchedule(Schedule(u"MATIN"_s, QTime(8, 0), QTime(8, 0))));
    QVERIFY(m_fx->addType(u"T_MATIN"_s, {u"MATIN"_s}));
    QVERIFY(m_fx->addStaff(u"7"_s, u"T_MATIN"_s));
    QVERIFY(m_fx->addStaff(u"9"_s, u"T_MATIN"_s));
    // The fixture's own set-up marks months; only the rounds' edits count here.
    QVERIFY(m_fx->exec(u"DELETE FROM MOIS_A_RECALCULER"_s));
}

void TestCollector::cleanup()
{
    m_fx.reset();
}

void TestCollector::addClock(const QString& number, int port)
{
    QVERIFY(m_fx->exec(
        u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES (?, '127.0.0.2', ?, 'ZkTeco')"_s,
        {number, port}));
}

QStringList TestCollector::realPunches()
{
    QSqlQuery q(m_fx->db());
    if (!q.exec(u"SELECT MATRICULE, TEMPS FROM POINTAGE WHERE COALESCE(POINTAGE1, '') <> 'N'"_s))
        return {u"error"_s};
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + u' ' + fromDbDateTime(q.value(1)).toString(u"yyyy-MM-dd HH:mm"_s);
    rows.sort();
    return rows;
}

// Every punch, placeholders included, with its state letter.
QStringList TestCollector::allPunches()
{
    QSqlQuery q(m_fx->db());
    if (!q.exec(u"SELECT MATRICULE, TEMPS, POINTAGE1 FROM POINTAGE"_s))
        return {u"error"_s};
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + u' ' + fromDbDateTime(q.value(1)).toString(u"yyyy-MM-dd HH:mm"_s) +
                    u' ' + q.value(2).toString();
    rows.sort();
    return rows;
}

// Every column of every daily and monthly row, sorted.
QStringList TestCollector::resultRows()
{
    QStringList rows;
    for (const QString& table : {u"POINTAGE_P"_s, u"RESULT"_s}) {
        QSqlQuery q(m_fx->db());
        if (!q.exec(u"SELECT * FROM "_s + table))
            return {u"error "_s + table};
        while (q.next()) {
            QStringList cells{table};
            for (int c = 0; c < q.record().count(); ++c)
                cells << q.value(c).toString();
            rows << cells.join(u'|');
        }
    }
    rows.sort();
    return rows;
}

CollectRound TestCollector::round(int clearAfterDays)
{
    CollectorOptions options;
    options.device.timeoutMs = 1000;
    options.device.transferTimeoutMs = 1500;
    options.holder = {u"collecteur"_s, u"serveur"_s};
    options.clearAfterDays = clearAfterDays;
    JobProgress progress;
    return Collector({m_fx->db(), Dialect::Firebird}, options).runRound(progress);
}

// Log transfers the clock was asked for since command `from`.
int TestCollector::logReads(ZkSimulatorThread& clock, qsizetype from)
{
    const QList<ReceivedCommand> commands = clock.call([](ZkSimulator& s) { return s.commands(); });
    int reads = 0;
    for (qsizetype i = from; i < commands.size(); ++i)
        if (commands[i].command == zk::cmd::PrepareBuffer || commands[i].command == zk::cmd::AttLogRead)
            ++reads;
    return reads;
}

void TestCollector::threeRoundsStoreEachNewPunchOnce()
{
    ZkSimulatorThread clock;
    QList<LogEntry> log = days(u"7"_s, 3, 3, 5);
    QVERIFY(clock.start({}, {}, log, QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, clock.port());
    QStringList expected;
    auto expect = [&](const QList<LogEntry>& entries) {
        for (const LogEntry& e : entries)
            expected << e.userId + u' ' + e.time.toDateTime().toString(u"yyyy-MM-dd HH:mm"_s);
        expected.sort();
    };
    expect(log);

    const QList<QList<LogEntry>> batches{days(u"9"_s, 3, 4, 6), days(u"7"_s, 4, 1, 2)};
    QList<int> added{6};
    for (const QList<LogEntry>& batch : batches)
        added << int(batch.size());
    for (int r = 0; r < 3; ++r) {
        if (r > 0) {
            log += batches[r - 1];
            expect(batches[r - 1]);
            clock.call([&](ZkSimulator& s) { s.setLog(log); });
        }
        const CollectRound done = round();
        QVERIFY2(done.error.isEmpty(), qPrintable(done.error));
        QCOMPARE(done.exitCode(), 0);
        QCOMPARE(done.added(), added[r]);
        QVERIFY(done.computed);
        QCOMPARE(realPunches(), expected);
    }
    const QStringList collected = resultRows();
    QVERIFY(m_fx->compute());
    QCOMPARE(collected, resultRows());
    const std::optional<ClockHealthRow> health =
        ClockHealth({m_fx->db(), Dialect::Firebird}).read(u"01"_s, nullptr);
    QVERIFY(health);
    QCOMPARE(health->count, std::optional<int>(int(log.size())));
    QCOMPARE(health->added, std::optional<int>(added.last()));
    QCOMPARE(health->newest, at(4, 2, 16, 2));
    QCOMPARE(health->failures, 0);
}

void TestCollector::roundWithNothingNewReadsNoLogAndComputesNothing()
{
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {}, days(u"7"_s, 3, 3, 7), QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, clock.port());
    QCOMPARE(round().added(), 10);
    const QStringList rows = resultRows();
    const qsizetype from = clock.call([](ZkSimulator& s) { return s.commands().size(); });
    QString error;
    const auto before = attachmentTableStats(m_fx->db(), &error);
    QVERIFY2(before, qPrintable(error));

    const CollectRound second = round();
    const auto after = attachmentTableStats(m_fx->db(), &error);
    QVERIFY2(after, qPrintable(error));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(logReads(clock, from), 0);
    // The round's statements touched the register, the health and the lock only: no
    // punch, mark, daily or monthly row read, and nothing written but the health and the
    // lock's row (its update is rolled back when the lock goes).
    QStringList read, written;
    const QMap<QString, TableCounts> moved = tableStatsSince(*before, *after);
    for (auto it = moved.cbegin(); it != moved.cend(); ++it) {
        if (it->reads > 0)
            read << it.key();
        if (it->writes() > 0)
            written << u"%1 +%2 ~%3 -%4"_s.arg(it.key()).arg(it->inserts).arg(it->updates).arg(it->deletes);
    }
    QCOMPARE(read, (QStringList{u"POINTEUS"_s, u"POINTEUS_SANTE"_s, u"VERROU"_s}));
    QCOMPARE(written, (QStringList{u"POINTEUS_SANTE +0 ~1 -0"_s, u"VERROU +0 ~1 -0"_s}));
    QVERIFY(!second.logRead());
    QCOMPARE(second.added(), 0);
    QVERIFY(!second.computed);
    QCOMPARE(second.staffDays, 0);
    QCOMPARE(resultRows(), rows);
    QVERIFY(second.lines().last().startsWith(u"Jours recalculés : 0"_s));
}

void TestCollector::editsBetweenRoundsGiveTheFullRebuildRows_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("schedule") << u"UPDATE TIMING SET DEBUT = '09:00:00' WHERE NOM_TIMING = 'MATIN'"_s;
    QTest::newRow("holiday") << u"INSERT INTO JOURS_FERIES (DATES, FETES) VALUES ('2025-03-04', 'Fête')"_s;
    QTest::newRow("leave")
        << u"INSERT INTO EFFECTIF_VACANCES (MATRICULE, DEBUT, FIN) VALUES ('7', '2025-03-05', '2025-03-06')"_s;
    QTest::newRow("type line")
        << u"UPDATE TYPE_TIMING_LIG SET DEBUT = '2025-03-05' WHERE TYPE_TIMING1 = 'T_MATIN'"_s;
}

void TestCollector::editsBetweenRoundsGiveTheFullRebuildRows()
{
    QFETCH(QString, edit);
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {}, days(u"7"_s, 3, 3, 7) + days(u"9"_s, 3, 3, 7), QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, clock.port());
    QCOMPARE(round().added(), 20);
    QVERIFY(m_fx->exec(edit));
    QVERIFY(m_fx->scalar(u"SELECT COUNT(*) FROM MOIS_A_RECALCULER"_s).toInt() > 0);

    const CollectRound second = round();
    QVERIFY2(second.error.isEmpty(), qPrintable(second.error));
    QVERIFY(second.computed);
    QCOMPARE(second.markedMonths, 1);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM MOIS_A_RECALCULER"_s).toInt(), 0);
    const QStringList collected = resultRows();
    QVERIFY(m_fx->compute());
    QCOMPARE(collected, resultRows());
    // Taken once: the next round has nothing to do.
    QVERIFY(!round().computed);
}

void TestCollector::newPunchesGiveTheFullFillAndRebuildRows_data()
{
    // The new punches, "staff yyyy-MM-dd HH:mm".
    QTest::addColumn<QStringList>("batch");
    // Staff member 9 has placeholders in March: a day of his, and one at their own instant.
    QTest::newRow("day with a placeholder") << QStringList{u"9 2025-03-05 08:02"_s, u"9 2025-03-05 16:01"_s};
    QTest::newRow("at the placeholder's instant") << QStringList{u"9 2025-03-06 12:00"_s};
    // April holds no punch yet: no placeholder there before the round.
    QTest::newRow("day of a month without any")
        << QStringList{u"7 2025-04-08 08:01"_s, u"7 2025-04-08 16:03"_s};
    QTest::newRow("both months") << QStringList{u"9 2025-03-31 22:00"_s, u"9 2025-04-01 06:00"_s};
}

void TestCollector::newPunchesGiveTheFullFillAndRebuildRows()
{
    QFETCH(QStringList, batch);
    ZkSimulatorThread clock;
    QList<LogEntry> log = days(u"7"_s, 3, 3, 7);
    QVERIFY(clock.start({}, {}, log, QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, clock.port());
    QCOMPARE(round().added(), 10);
    for (const QString& punch : batch)
        log << entry(punch.section(u' ', 0, 0),
                     QDateTime(QDate::fromString(punch.section(u' ', 1, 1), u"yyyy-MM-dd"_s),
                               QTime::fromString(punch.section(u' ', 2, 2), u"HH:mm"_s), Qt::UTC));
    clock.call([&](ZkSimulator& s) { s.setLog(log); });

    const CollectRound second = round();
    QVERIFY2(second.error.isEmpty(), qPrintable(second.error));
    QCOMPARE(second.added(), int(batch.size()));
    QVERIFY(second.computed);
    const QStringList punches = allPunches();
    const QStringList collected = resultRows();
    QVERIFY(m_fx->exec(u"DELETE FROM POINTAGE WHERE POINTAGE1 = 'N'"_s));
    DbError error;
    QVERIFY2(AttendanceComputation(m_fx->adb()).refillPlaceholders(nullptr, &error), qPrintable(error.text));
    QVERIFY(m_fx->compute());
    QCOMPARE(punches, allPunches());
    QCOMPARE(collected, resultRows());
}

void TestCollector::silentClockTurnsOrangeThenRedAndAlertsOnce()
{
    auto clock = std::make_unique<ZkSimulatorThread>();
    QVERIFY(clock->start({}, {}, days(u"7"_s, 3, 3, 4), QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, clock->port());
    QCOMPARE(round().exitCode(), 0);
    ClockHealth health({m_fx->db(), Dialect::Firebird});
    QCOMPARE(healthLevel(*health.read(u"01"_s, nullptr)), HealthLevel::Good);
    clock.reset(); // the clock stops answering

    const QList<HealthLevel> levels{HealthLevel::Watch, HealthLevel::Watch, HealthLevel::Watch,
                                    HealthLevel::Trouble, HealthLevel::Trouble};
    for (qsizetype r = 0; r < levels.size(); ++r) {
        const CollectRound silent = round();
        QCOMPARE(silent.exitCode(), 3);
        const ClockHealthRow row = *health.read(u"01"_s, nullptr);
        QCOMPARE(row.failures, int(r + 1));
        QVERIFY(!row.lastError.isEmpty());
        QCOMPARE(healthLevel(row), levels[r]);
        // The alert is raised by the round that crosses the bound, and only by it.
        QCOMPARE(silent.alerts.size(), r == 3 ? 1 : 0);
        QCOMPARE(alertConditions(row).contains(ClockAlert::Silent), r >= 3);
    }
    // A workstation shows it once: the second claim finds it taken.
    const ClockHealthRow row = *health.read(u"01"_s, nullptr);
    QVERIFY(health.claimAlert(row, ClockAlert::Silent, nullptr));
    QVERIFY(!health.claimAlert(row, ClockAlert::Silent, nullptr));
    QCOMPARE(health.read(u"01"_s, nullptr)->alerts, QStringList{u"silence"_s});

    // Taken out of the register, it leaves the table at the next round.
    QVERIFY(m_fx->exec(u"DELETE FROM POINTEUS"_s));
    QCOMPARE(round().exitCode(), 0);
    QCOMPARE(health.readAll(nullptr)->size(), qsizetype(0));
}

void TestCollector::nearlyFullLogAlertsOnce()
{
    SimulatorConfig config;
    config.recordCapacity = 100;
    ZkSimulatorThread clock;
    QList<LogEntry> log = days(u"7"_s, 1, 1, 31) + days(u"9"_s, 2, 1, 17); // 96 records
    QCOMPARE(log.size(), 96);
    QVERIFY(clock.start(config, {}, log, QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, clock.port());
    const CollectRound first = round();
    QCOMPARE(first.alerts.size(), 1);
    QVERIFY2(first.alerts.first().contains(u"96 %"_s), qPrintable(first.alerts.first()));
    ClockHealth health({m_fx->db(), Dialect::Firebird});
    const ClockHealthRow row = *health.read(u"01"_s, nullptr);
    QCOMPARE(row.records, std::optional<int>(96));
    QCOMPARE(row.capacity, std::optional<int>(100));
    QCOMPARE(healthLevel(row), HealthLevel::Watch);
    QVERIFY(health.claimAlert(row, ClockAlert::Full, nullptr));
    QVERIFY(round().alerts.isEmpty());
    QCOMPARE(health.read(u"01"_s, nullptr)->alerts, QStringList{u"plein"_s});
}

void TestCollector::clearsOnlyVerifiedLogs_data()
{
    QTest::addColumn<QString>("extraUser");
    QTest::addColumn<bool>("refuse"); // the clock refuses the clearing
    QTest::addColumn<bool>("cleared");
    QTest::newRow("every record stored") << QString() << false << true;
    QTest::newRow("one record fails to store") << u"1234567890123456789012"_s << false << false;
    QTest::newRow("the clock refuses") << QString() << true << false;
}

void TestCollector::clearsOnlyVerifiedLogs()
{
    QFETCH(QString, extraUser);
    QFETCH(bool, refuse);
    QFETCH(bool, cleared);
    QList<LogEntry> log = days(u"7"_s, 3, 3, 5);
    if (!extraUser.isEmpty())
        log << entry(extraUser, at(3, 6, 8, 0));
    SimulatorConfig config;
    config.refuseClear = refuse;
    ZkSimulatorThread clock;
    QVERIFY(clock.start(config, {}, log, QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, clock.port());
    const CollectRound done = round(30);
    QCOMPARE(done.clocks.size(), 1);
    QCOMPARE(done.clocks.first().added, 6);
    const qsizetype left = clock.call([](ZkSimulator& s) { return s.log().size(); });
    const ClockHealthRow row = *ClockHealth({m_fx->db(), Dialect::Firebird}).read(u"01"_s, nullptr);
    if (cleared) {
        QCOMPARE(left, qsizetype(0));
        QCOMPARE(done.clocks.first().cleared, std::optional<int>(6));
        QCOMPARE(row.cleared, std::optional<int>(6));
        QCOMPARE(row.count, std::optional<int>(0));
    } else {
        QCOMPARE(left, log.size());
        QVERIFY(!done.clocks.first().cleared);
        QVERIFY(!row.cleared);
        QVERIFY(done.lines().first().contains(u"non effacée"_s));
    }
    QCOMPARE(realPunches().size(), 6);
}

void TestCollector::handReplacementMakesTheNextRoundReadAgain()
{
    ZkSimulatorThread clock;
    const QList<LogEntry> log = days(u"7"_s, 3, 3, 7);
    QVERIFY(clock.start({}, {}, log, QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, clock.port());
    QCOMPARE(round().added(), 10);
    const QStringList all = realPunches();

    // A download by hand of two days replaces every punch with those of its range.
    DownloadRequest request;
    request.first = QDate(2025, 3, 4);
    request.last = QDate(2025, 3, 5);
    request.replacePrevious = true;
    request.device.timeoutMs = 1000;
    request.holder = {u"poste"_s, u"poste"_s};
    JobProgress progress;
    const DownloadReport report = runPunchDownload({m_fx->db(), Dialect::Firebird}, request, progress);
    QVERIFY(report.previousReplaced);
    QVERIFY(report.healthError.isEmpty());
    const qsizetype kept = realPunches().size();
    QVERIFY(kept < all.size());
    const ClockHealthRow row = *ClockHealth({m_fx->db(), Dialect::Firebird}).read(u"01"_s, nullptr);
    QVERIFY(!row.count);
    QCOMPARE(row.added, std::optional<int>(report.added()));

    // The next round reads the log again and brings back the rest.
    const CollectRound next = round();
    QVERIFY(next.logRead());
    QCOMPARE(next.added(), int(all.size() - kept));
    QCOMPARE(realPunches(), all);
}

void TestCollector::refusedRecomputationIsDoneByTheNextRound()
{
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {}, days(u"7"_s, 3, 3, 7) + days(u"9"_s, 4, 1, 3), QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, clock.port());
    {
        // Another workstation computes: the punches are stored, their days not computed.
        QSqlDatabase other = QSqlDatabase::cloneDatabase(m_fx->db(), u"other"_s);
        QVERIFY(other.open());
        {
            WorkLock held({other, Dialect::Firebird}, WorkKind::Computation, {u"Admin"_s, u"PC-1"_s});
            QCOMPARE(held.acquire(nullptr, 0), WorkLock::Outcome::Acquired);
            const CollectRound refused = round();
            QCOMPARE(refused.added(), 16);
            QVERIFY(!refused.computed);
            QVERIFY2(refused.error.contains(u"PC-1"_s), qPrintable(refused.error));
        }
        other.close();
    }
    QSqlDatabase::removeDatabase(u"other"_s);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM MOIS_A_RECALCULER"_s).toInt(), 2);
    const CollectRound next = round(); // nothing new on the clock
    QVERIFY(!next.logRead());
    QVERIFY(next.computed);
    QCOMPARE(next.markedMonths, 2);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM MOIS_A_RECALCULER"_s).toInt(), 0);
    const QStringList collected = resultRows();
    QVERIFY(m_fx->compute());
    QCOMPARE(collected, resultRows());
}

void TestCollector::sqlServerTextsPassTheSyntaxCheck()
{
    QString output;
    QVERIFY2(
        checkSqlServerTexts(PendingMonthsTable::sqlServerTexts() + ClockHealth::sqlServerTexts(), &output),
        qPrintable(output));
}

QTEST_GUILESS_MAIN(TestCollector)
#include "tst_collector.moc"
