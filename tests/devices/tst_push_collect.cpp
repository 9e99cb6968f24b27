/*
 * Sends punches from emulated push clocks over HTTP to the receiver, run inside the test or by a
 * kova-batch process, and checks the outcome with SQL counts. init fills a new fixture with twenty
 * clocks and ten staff members; the receiver is then started on that fixture's connection and has
 * to be released before it. Two expectations recur: a punch sent again is listed once, and the
 * daily rows the receiver leaves equal those of a full compute(). MOIS_A_RECALCULER holds the
 * months still to be computed, so its count returns to the starting one when no work is due.
 */
#include "devices/push/PushService.h"
#include "tests/support/AttendanceFixture.h"
#include "tests/support/PushClockEmulator.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace kova;
using namespace kova::test;

namespace {

constexpr int Clocks = 20;

// Pads the index to five digits: 0 gives CQZ7251000000 and 19 gives CQZ7251000019. The index
// starts at 0 but the register numbers at 1, so serialOf(0) belongs to clock '1'.
QString serialOf(int clock)
{
    return u"CQZ72510%1"_s.arg(clock, 5, 10, QLatin1Char('0'));
}

QByteArray line(const QString& pin, const QDateTime& moment)
{
    return PushClockEmulator::line({pin, moment});
}

// Daily rows as text, to compare the receiver's computation with a full one.
QStringList dailyText(AttendanceFixture& f)
{
    // The first arg() call fills %1 to %5 with texts and the second puts the delay in %6, the
    // lowest placeholder left. The lines are sorted so that two computations compare equal
    // whatever order their rows come in.
    QStringList out;
    for (const DailyRow& row : f.dailyRows())
        out << u"%1 %2 %3 %4 %5 %6"_s
                   .arg(row.matricule, row.nomTiming, row.jour.toString(Qt::ISODate),
                        row.debut.toString(Qt::ISODate), row.fin.toString(Qt::ISODate))
                   .arg(row.retardMs);
    out.sort();
    return out;
}

} // namespace

class TestPushCollect : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void twentyClocksAtOnceStoreEveryPunchOnce();
    void refusedBatchLeavesNothingBehind_data();
    void refusedBatchLeavesNothingBehind();
    void collectorHostsTheReceiverAndStopsOnSigterm();

private:
    void startService();
    int count(const QString& sql) { return m_f->scalar(sql).toInt(); }

    std::unique_ptr<AttendanceFixture> m_f;
    std::unique_ptr<push::PushService> m_service;
    QDate m_day;
    int m_marked = 0; // the months the fixture's edits marked
};

void TestPushCollect::init()
{
    m_f = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_f->isValid(), qPrintable(m_f->error()));
    QVERIFY(m_f->addSchedule(Schedule(u"MATIN"_s, QTime(8, 0), QTime(8, 0))));
    QVERIFY(m_f->addType(u"T_MATIN"_s, {u"MATIN"_s}));
    for (int staff = 0; staff < 10; ++staff)
        QVERIFY(m_f->addStaff(QString::number(1000 + staff), u"T_MATIN"_s));
    for (int c = 0; c < Clocks; ++c)
        QVERIFY(m_f->exec(
            u"INSERT INTO POINTEUS (N_POINTEUS, PROTOCOLE, NUMERO_SERIE) VALUES (?, 'ZK PUSH', ?)"_s,
            {QString::number(c + 1), serialOf(c)}));
    // Within the history a first contact accepts by default.
    m_day = QDate::currentDate().addDays(-1);
    // Counted last, after all the edits above, because adding schedules and staff may mark months
    // by itself. Tests that check for leftover marks compare with this number, not with 0.
    m_marked = count(u"SELECT COUNT(*) FROM MOIS_A_RECALCULER"_s);
}

void TestPushCollect::cleanup()
{
    m_service.reset();
    m_f.reset();
}

void TestPushCollect::startService()
{
    PushConfig config;
    config.address = u"127.0.0.1"_s;
    config.port = 0;
    // Twenty clocks with five uploads each make 100 requests in a short time; these two values
    // stand far above that.
    config.burst = 1000;
    config.refillPerSecond = 1000;
    // One thread for each clock that uploads at the same time, and four more.
    config.threads = Clocks + 4;
    config.sourceConnection = m_f->db().connectionName();
    m_service = std::make_unique<push::PushService>();
    QString error;
    QVERIFY2(m_service->start(config, &error), qPrintable(error));
}

// Twenty clocks upload at once, each a batch twice: every request is answered "OK", each
// punch is stored once, and what the computation made afterwards equals a full computation.
void TestPushCollect::twentyClocksAtOnceStoreEveryPunchOnce()
{
    startService();
    constexpr int Batches = 4;
    constexpr int Lines = 10;
    // The threads only count wrong answers; the check itself is made on the main thread once all
    // have been joined.
    std::atomic<int> refused = 0;
    std::vector<std::thread> threads;
    for (int c = 0; c < Clocks; ++c)
        threads.emplace_back([&, c] {
            const PushClockEmulator clock(serialOf(c), quint16(m_service->port()),
                                          u"127.0.2.%1"_s.arg(c + 1));
            for (int b = 0; b < Batches; ++b) {
                QList<QByteArray> batch;
                for (int i = 0; i < Lines; ++i)
                    batch << line(QString::number(1000 + i),
                                  QDateTime(m_day, QTime(6, 0), Qt::UTC).addSecs(c * 600 + b * 60 + i));
                // Only the second batch is sent twice. Both sends must be answered "OK: 10", so
                // the answer counts the lines received and not the punches added.
                for (int send = 0; send < (b == 1 ? 2 : 1); ++send) {
                    const HttpReply reply = clock.uploadLines(batch, QString::number(b + 1));
                    if (reply.status != 200 || reply.body != "OK: " + QByteArray::number(Lines))
                        ++refused;
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    QCOMPARE(refused.load(), 0);
    // COALESCE keeps the rows whose POINTAGE1 is null; a plain comparison with 'N' would drop
    // them.
    const QString listed = u"FROM POINTAGE WHERE COALESCE(POINTAGE1, '') <> 'N'"_s;
    QCOMPARE(count(u"SELECT COUNT(*) "_s + listed), Clocks * Batches * Lines);
    QCOMPARE(count(u"SELECT COUNT(DISTINCT MATRICULE || CAST(TEMPS AS VARCHAR(30))) "_s + listed),
             Clocks * Batches * Lines);
    // AJOUTES holds what the last batch added, 10 for each clock and 200 in all, not a running
    // total of 800.
    QCOMPARE(count(u"SELECT SUM(AJOUTES) FROM POINTEUS_SANTE"_s), Clocks * Lines);
    QCOMPARE(count(u"SELECT COUNT(*) FROM POINTEUS_PUSH WHERE ATTLOG_STAMP = '4'"_s), Clocks);

    // Stopping computes what is still due; the marks go once computed.
    m_service->stop();
    QCOMPARE(count(u"SELECT COUNT(*) FROM MOIS_A_RECALCULER"_s), m_marked);
    // Read before compute(), otherwise the full computation would be compared with itself. The
    // check that it is not empty keeps two empty lists from passing as equal.
    const QStringList computed = dailyText(*m_f);
    QVERIFY(!computed.isEmpty());
    QVERIFY(m_f->compute());
    QCOMPARE(computed, dailyText(*m_f));
}

void TestPushCollect::refusedBatchLeavesNothingBehind_data()
{
    // Each trigger refuses only while REFUS_TEST has a row, so the test can end the refusal by
    // emptying that table, with the receiver still running. The stamp's trigger also requires the
    // stamp to change, which lets other updates of the row through; IS DISTINCT FROM counts a
    // change from null as well.
    QTest::addColumn<QString>("trigger");
    QTest::newRow("the punches")
        << u"CREATE TRIGGER REFUS_TEST_T FOR POINTAGE BEFORE INSERT AS BEGIN"
           " IF (EXISTS (SELECT 1 FROM REFUS_TEST)) THEN EXCEPTION E_REFUS_TEST; END"_s;
    QTest::newRow("the stamp")
        << u"CREATE TRIGGER REFUS_TEST_T FOR POINTEUS_PUSH BEFORE UPDATE AS BEGIN"
           " IF (NEW.ATTLOG_STAMP IS DISTINCT FROM OLD.ATTLOG_STAMP"
           " AND EXISTS (SELECT 1 FROM REFUS_TEST)) THEN EXCEPTION E_REFUS_TEST; END"_s;
    QTest::newRow("the marks")
        << u"CREATE TRIGGER REFUS_TEST_T FOR MOIS_A_RECALCULER BEFORE INSERT AS BEGIN"
           " IF (EXISTS (SELECT 1 FROM REFUS_TEST)) THEN EXCEPTION E_REFUS_TEST; END"_s;
}

// Whatever part of a batch the database refuses, nothing of it stays and the clock hears
// no "OK"; the batch sent again is stored once, with its stamp.
void TestPushCollect::refusedBatchLeavesNothingBehind()
{
    QFETCH(QString, trigger);
    // The table and the exception must exist before the trigger that names them. The row inserted
    // last switches the refusal on.
    QVERIFY(m_f->exec(u"CREATE TABLE REFUS_TEST (X INTEGER)"_s));
    QVERIFY(m_f->exec(u"CREATE EXCEPTION E_REFUS_TEST 'refus de la base (essai)'"_s));
    QVERIFY(m_f->exec(trigger));
    QVERIFY(m_f->exec(u"INSERT INTO REFUS_TEST (X) VALUES (1)"_s));
    startService();
    const PushClockEmulator clock(serialOf(0), quint16(m_service->port()));
    const QList<QByteArray> batch = {line(u"1001"_s, QDateTime(m_day, QTime(8, 1), Qt::UTC))};

    QCOMPARE(clock.uploadLines(batch, u"792061400"_s).status, 503);
    QCOMPARE(count(u"SELECT COUNT(*) FROM POINTAGE"_s), 0);
    QCOMPARE(count(u"SELECT COUNT(*) FROM MOIS_A_RECALCULER"_s), m_marked);
    QCOMPARE(count(u"SELECT COUNT(*) FROM POINTEUS_PUSH WHERE ATTLOG_STAMP IS NOT NULL"_s), 0);
    // The failure count and its reason must outlive the batch, although everything the batch
    // itself wrote is undone.
    QCOMPARE(count(u"SELECT ECHECS FROM POINTEUS_SANTE WHERE CLE = '1'"_s), 1);
    const QString reason =
        m_f->scalar(u"SELECT DERNIERE_ERREUR FROM POINTEUS_SANTE WHERE CLE = '1'"_s).toString();
    QVERIFY2(reason.contains(u"refus de la base (essai)"_s), qPrintable(reason));

    QVERIFY(m_f->exec(u"DELETE FROM REFUS_TEST"_s));
    const HttpReply resent = clock.uploadLines(batch, u"792061400"_s);
    QCOMPARE(resent.status, 200);
    QCOMPARE(resent.body, QByteArray("OK: 1"));
    // A third send of the same batch is still answered "OK: 1", while the count below stays at one
    // punch.
    QCOMPARE(clock.uploadLines(batch, u"792061400"_s).body, QByteArray("OK: 1"));
    QCOMPARE(
        count(u"SELECT COUNT(*) FROM POINTAGE WHERE MATRICULE = '1001' AND COALESCE(POINTAGE1, '') <> 'N'"_s),
        1);
    QCOMPARE(m_f->scalar(u"SELECT ATTLOG_STAMP FROM POINTEUS_PUSH"_s).toString(), u"792061400"_s);
    // An accepted batch sets the failure count back to 0.
    QCOMPARE(count(u"SELECT ECHECS FROM POINTEUS_SANTE WHERE CLE = '1'"_s), 0);
}

// kova-batch collect --push: one process reads the pulled clocks and receives the pushed
// ones; a clock both pulled and pushed (one serial) gives each punch once, the pushed
// punches are computed, and SIGTERM ends both cleanly.
void TestPushCollect::collectorHostsTheReceiverAndStopsOnSigterm()
{
    const QDateTime morning(m_day, QTime(8, 0), Qt::UTC);
    QList<zksim::LogEntry> log;
    // Gives the pulled clock two punches, at 08:00 and 12:00.
    for (int minutes : {0, 240}) {
        zksim::LogEntry entry;
        entry.userId = u"1001"_s;
        entry.time = zk::PackedDateTime::fromDateTime(morning.addSecs(minutes * 60));
        log << entry;
    }
    zksim::ZkSimulatorThread simulator;
    QString error;
    QVERIFY2(simulator.start({}, {}, log, QHostAddress(u"127.0.0.9"_s), 0, &error), qPrintable(error));
    // Clock 1 becomes a pulled one but keeps its serial, which is how its later pushes are matched
    // to the same clock.
    QVERIFY(m_f->exec(
        u"UPDATE POINTEUS SET IP = '127.0.0.9', PORT = ?, PROTOCOLE = 'ZkTeco' WHERE N_POINTEUS = '1'"_s,
        {int(simulator.port())}));

    // Listening on port 0 finds a free port. It is closed again before the process starts so that
    // the receiver can take it.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress(u"127.0.0.1"_s), 0));
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess collect;
    collect.start(qEnvironmentVariable("KOVA_BUILD_DIR") + u"/cli/kova-batch"_s,
                  {u"collect"_s, u"--folder"_s, m_f->database().folder(), u"--every"_s, u"60"_s, u"--push"_s,
                   u"--push-port"_s, QString::number(port), u"--push-address"_s, u"127.0.0.1"_s});
    QByteArray printed;
    // Reads until the first round is reported, or gives up after 60 s without output. The round
    // must be over before the push, so that two of the three pushed punches are already stored.
    while (!printed.contains("Tour de collecte") && collect.waitForReadyRead(60000))
        printed += collect.readAllStandardOutput();
    QVERIFY2(printed.contains("Récepteur push à l'écoute sur 127.0.0.1:" + QByteArray::number(port)),
             printed.constData());
    QVERIFY2(printed.contains("2 pointage(s) ajouté(s)"), printed.constData());

    // The pulled clock pushes the punches the round stored, and one more.
    const PushClockEmulator clock(serialOf(0), port);
    QCOMPARE(clock
                 .uploadLines({line(u"1001"_s, morning), line(u"1001"_s, morning.addSecs(240 * 60)),
                               line(u"1001"_s, morning.addSecs(540 * 60))})
                 .body,
             QByteArray("OK: 3"));
    // Three lines were accepted but only the one at 17:00, 540 minutes after 08:00, was new.
    QCOMPARE(count(u"SELECT AJOUTES FROM POINTEUS_SANTE WHERE CLE = '1'"_s), 1);

    ::kill(pid_t(collect.processId()), SIGTERM);
    QVERIFY(collect.waitForFinished(60000));
    printed += collect.readAllStandardOutput();
    // A process ended by the signal itself would give CrashExit; a normal exit with code 0 shows
    // that SIGTERM was handled.
    QCOMPARE(collect.exitStatus(), QProcess::NormalExit);
    QCOMPARE(collect.exitCode(), 0);
    QVERIFY2(printed.contains("Récepteur push arrêté") && printed.contains("Collecte arrêtée"),
             printed.constData());
    QCOMPARE(count(u"SELECT COUNT(*) FROM POINTAGE WHERE COALESCE(POINTAGE1, '') <> 'N'"_s), 3);
    // The round computed the months the edits marked, the receiver its own.
    QCOMPARE(count(u"SELECT COUNT(*) FROM MOIS_A_RECALCULER"_s), 0);
    const QStringList computed = dailyText(*m_f);
    // Makes sure the day was computed for this person before the comparison, which two empty
    // results would also pass.
    QVERIFY(computed.join(u'\n').contains(u"1001 MATIN "_s + m_day.toString(Qt::ISODate)));
    QVERIFY(m_f->compute());
    QCOMPARE(computed, dailyText(*m_f));
}

QTEST_GUILESS_MAIN(TestPushCollect)
#include "tst_push_collect.moc"
