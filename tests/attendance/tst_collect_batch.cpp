#include "tests/support/AttendanceFixture.h"
#include "tests/support/BatchRun.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>

using namespace kova;
using namespace kova::test;
using namespace kova::zksim;
using namespace Qt::StringLiterals;

// kova-batch collect as a process: its lines and exit codes, beside hand downloads, and
// stopped by SIGTERM or killed by SIGKILL.
class TestCollectBatch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void onceSaysEachClockAndTheStaffDays();
    void collectorAndTwoHandDownloadsLoseAndDoubleNothing();
    void killedRoundLeavesTheRestForTheNextOnce();
    void sigtermEndsItBetweenClocks();
    void sigtermEndsTheWaitBetweenRounds();

private:
    void addClock(const QString& number, int port);
    QStringList realPunches();
    QString batch() const { return qEnvironmentVariable("KOVA_BUILD_DIR") + u"/cli/kova-batch"_s; }
    QString database() const { return u"127.0.0.1:"_s + m_fx->database().file(); }
    std::unique_ptr<AttendanceFixture> m_fx;
};

namespace {

const QDateTime Start(QDate(2025, 3, 3), QTime(7, 0), Qt::UTC);

QStringList punchesOf(const QList<LogEntry>& log)
{
    QStringList rows;
    for (const LogEntry& e : log)
        rows << e.userId + u' ' + e.time.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    rows.sort();
    rows.removeDuplicates();
    return rows;
}

// Waits until the clock has received a request.
bool reached(ZkSimulatorThread& clock, QProcess& process)
{
    for (int i = 0; i < 600 && process.state() == QProcess::Running; ++i) {
        if (clock.call([](ZkSimulator& s) { return s.commands().size(); }) > 0)
            return true;
        QTest::qWait(50);
    }
    return false;
}

} // namespace

void TestCollectBatch::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
}

void TestCollectBatch::cleanup()
{
    m_fx.reset();
}

void TestCollectBatch::addClock(const QString& number, int port)
{
    QVERIFY(m_fx->exec(
        u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES (?, '127.0.0.2', ?, 'ZkTeco')"_s,
        {number, port}));
}

QStringList TestCollectBatch::realPunches()
{
    QSqlQuery q(m_fx->db());
    if (!q.exec(u"SELECT MATRICULE, TEMPS FROM POINTAGE WHERE COALESCE(POINTAGE1, '') <> 'N'"_s))
        return {u"error"_s};
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + u' ' + fromDbDateTime(q.value(1)).toString(u"yyyy-MM-dd HH:mm:ss"_s);
    rows.sort();
    return rows;
}

void TestCollectBatch::onceSaysEachClockAndTheStaffDays()
{
    ZkSimulatorThread good;
    const QList<LogEntry> log = generateLog(40, {}, Start);
    QVERIFY(good.start({}, {}, log, QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, good.port());
    BatchRun run = runKovaBatch({u"collect"_s, u"--database"_s, database(), u"--once"_s});
    QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
    QVERIFY2(run.out.contains(u"Pointeuse 01 (127.0.0.2:%1) : 40 pointage(s) ajouté(s)"_s.arg(good.port())),
             qPrintable(run.out));
    QVERIFY2(run.out.trimmed().split(u'\n').last().startsWith(u"Jours recalculés : "_s), qPrintable(run.out));

    // A second round reads no log; a clock that does not answer gives 3.
    addClock(u"02"_s, 1); // nothing listens there
    run = runKovaBatch({u"collect"_s, u"--database"_s, database(), u"--once"_s});
    QCOMPARE(run.code, 3);
    QVERIFY2(run.out.contains(u"Pointeuse 01 (127.0.0.2:%1) : rien de nouveau"_s.arg(good.port())),
             qPrintable(run.out));
    QVERIFY2(run.out.contains(u"Pointeuse 02 (127.0.0.2:1) : non lue ("_s), qPrintable(run.out));
    QVERIFY2(run.out.contains(u"Jours recalculés : 0"_s), qPrintable(run.out));
    QCOMPARE(realPunches(), punchesOf(log));

    // kova-batch clocks prints what the rounds kept.
    run = runKovaBatch({u"clocks"_s, u"--database"_s, database()});
    QVERIFY2(run.out.contains(u"  état bon : dernier contact "_s), qPrintable(run.out));
    QVERIFY2(run.out.contains(u"échecs 0, enregistrements 40 sur 200000"_s), qPrintable(run.out));
    QVERIFY2(run.out.contains(u"  état à surveiller : dernier contact jamais"_s), qPrintable(run.out));
    QVERIFY2(run.out.contains(u"échecs 1, "_s), qPrintable(run.out));
}

void TestCollectBatch::collectorAndTwoHandDownloadsLoseAndDoubleNothing()
{
    ZkSimulatorThread clock;
    const QList<LogEntry> log = generateLog(3000, {}, Start);
    QVERIFY(clock.start({}, {}, log, QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, clock.port());
    QList<std::shared_ptr<QProcess>> processes;
    const QStringList download{u"download"_s, u"--database"_s, database(),  u"--from"_s, u"2025-01-01"_s,
                               u"--to"_s,     u"2025-12-31"_s, u"--wait"_s, u"300"_s};
    const QList<QStringList> commands{
        {u"collect"_s, u"--database"_s, database(), u"--once"_s, u"--wait"_s, u"300"_s}, download, download};
    for (const QStringList& arguments : commands) {
        auto process = std::make_shared<QProcess>();
        process->start(batch(), arguments);
        QVERIFY(process->waitForStarted());
        processes << process;
    }
    for (const auto& process : processes) {
        QVERIFY(process->waitForFinished(300000));
        QVERIFY2(process->exitCode() == 0, qPrintable(QString::fromUtf8(process->readAllStandardOutput() +
                                                                        process->readAllStandardError())));
    }
    QCOMPARE(realPunches(), punchesOf(log));
}

void TestCollectBatch::killedRoundLeavesTheRestForTheNextOnce()
{
    ZkSimulatorThread first, slow;
    const QList<LogEntry> firstLog = generateLog(200, {}, Start);
    const QList<LogEntry> slowLog = generateLog(200, {}, Start.addDays(20));
    SimulatorConfig delayed;
    delayed.delayMs = 400;
    QVERIFY(first.start({}, {}, firstLog, QHostAddress(u"127.0.0.2"_s)));
    QVERIFY(slow.start(delayed, {}, slowLog, QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, first.port());
    addClock(u"02"_s, slow.port());

    QProcess process;
    process.start(batch(), {u"collect"_s, u"--database"_s, database(), u"--once"_s});
    QVERIFY(process.waitForStarted());
    QVERIFY(reached(slow, process)); // the first clock is read, the round goes on
    ::kill(pid_t(process.processId()), SIGKILL);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(realPunches(), QStringList());

    slow.call([](ZkSimulator& s) {
        SimulatorConfig config = s.config();
        config.delayMs = 0;
        s.setConfig(config);
    });
    const BatchRun next = runKovaBatch({u"collect"_s, u"--database"_s, database(), u"--once"_s});
    QVERIFY2(next.code == 0, qPrintable(next.out + next.err));
    QCOMPARE(realPunches(), punchesOf(firstLog + slowLog));
    const BatchRun again = runKovaBatch({u"collect"_s, u"--database"_s, database(), u"--once"_s});
    QCOMPARE(again.code, 0);
    QCOMPARE(realPunches(), punchesOf(firstLog + slowLog));
}

void TestCollectBatch::sigtermEndsItBetweenClocks()
{
    ZkSimulatorThread first, slow, last;
    SimulatorConfig delayed;
    delayed.delayMs = 300;
    QVERIFY(first.start({}, {}, generateLog(50, {}, Start), QHostAddress(u"127.0.0.2"_s)));
    QVERIFY(slow.start(delayed, {}, generateLog(50, {}, Start.addDays(10)), QHostAddress(u"127.0.0.2"_s)));
    QVERIFY(last.start({}, {}, generateLog(50, {}, Start.addDays(20)), QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, first.port());
    addClock(u"02"_s, slow.port());
    addClock(u"03"_s, last.port());

    QProcess process;
    process.start(batch(), {u"collect"_s, u"--database"_s, database(), u"--every"_s, u"60"_s});
    QVERIFY(process.waitForStarted());
    QVERIFY(reached(slow, process));
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(u"Collecte arrêtée entre deux pointeuses"_s), qPrintable(output));
    // It ended before the next clock, and the round stored nothing.
    QCOMPARE(last.call([](ZkSimulator& s) { return s.commands().size(); }), qsizetype(0));
    QCOMPARE(realPunches(), QStringList());
}

void TestCollectBatch::sigtermEndsTheWaitBetweenRounds()
{
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {}, generateLog(10, {}, Start), QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, clock.port());
    QProcess process;
    process.start(batch(), {u"collect"_s, u"--database"_s, database(), u"--every"_s, u"60"_s});
    QVERIFY(process.waitForStarted());
    QString output;
    while (!output.contains(u"Tour de collecte"_s) && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        output += QString::fromUtf8(process.readAllStandardOutput());
    }
    QVERIFY2(output.contains(u"Tour de collecte : 1 pointeuse(s), 0 en échec, 10 pointage(s) ajouté(s)"_s),
             qPrintable(output));
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(QString::fromUtf8(process.readAllStandardOutput()).contains(u"Collecte arrêtée"_s));
}

QTEST_GUILESS_MAIN(TestCollectBatch)
#include "tst_collect_batch.moc"
