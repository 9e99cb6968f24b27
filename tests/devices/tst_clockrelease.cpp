// A clock whose transfer breaks is given back: ENABLEDEVICE and EXIT reach the simulator
// after each kind of fault, on the first connection when it is still usable or on a
// fresh one, and the download's summary says whether the clock could be re-enabled.

#include "attendance/PunchDownload.h"
#include "devices/TimeClockDevice.h"
#include "tests/support/AttendanceFixture.h"
#include "tests/support/BatchRun.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace kova::zksim;
using namespace Qt::StringLiterals;

// Lets the test tables carry whole simulator configurations through addColumn() and QFETCH. The
// macro has to stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(kova::zksim::SimulatorConfig)

namespace {

const QHostAddress kAddress(u"127.0.0.2"_s);
// Shared by the device options and by the time bound in saysWhenTheClockCannotBeGivenBack(), so
// the two change together.
constexpr int kReleaseMs = 1500;

// Short limits keep the failing cases quick. The limit for a whole operation is left at its
// default here; the trickling case, which depends on it, sets its own.
TimeClockOptions quick()
{
    TimeClockOptions options;
    options.timeoutMs = 1000;
    options.transferTimeoutMs = 1000;
    options.releaseTimeoutMs = kReleaseMs;
    return options;
}

QList<zk::UserRecord> someUsers()
{
    zk::UserRecord user;
    user.uid = 1;
    user.userId = u"7"_s;
    user.name = u"Ana"_s;
    user.group = 1;
    return {user};
}

// 3000 punches put the faults set at 1500 records in the middle of the transfer, when the clock is
// disabled and part of the log has already arrived.
QList<LogEntry> someLog()
{
    return generateLog(3000, someUsers(), QDateTime(QDate(2025, 3, 2), QTime(7, 0), Qt::UTC));
}

// `reset` chooses between a connection that is closed and one that is reset; `later` says how the
// simulator treats connections made after the fault. By default it answers them, so the clock can
// be given back.
SimulatorConfig dropping(bool reset, AfterFault later = AfterFault::Answer)
{
    SimulatorConfig config;
    config.dropAfterRecords = 1500;
    config.resetOnDrop = reset;
    config.afterFault = later;
    return config;
}

SimulatorConfig spoiling(Malformation malformation)
{
    SimulatorConfig config;
    config.malformation = malformation;
    return config;
}

// What the simulator received after the fault.
QStringList afterFault(ZkSimulatorThread& simulator)
{
    // Only commands from the fault onwards are returned, so the normal start of the session does
    // not appear in the expected lists. faultAt() is empty when no fault took place, and -1 is
    // passed in that case.
    return simulator.call([](ZkSimulator& s) { return s.commandLines(s.faultAt().value_or(-1)); });
}

} // namespace

// The tests compare two independent accounts: what the device object reports through release() and
// lastError(), and what the simulator received and whether it is enabled. A release that is
// claimed but not carried out fails on the second.
class TestClockRelease : public QObject
{
    Q_OBJECT
private slots:
    void givesTheClockBackAfterABrokenTransfer_data();
    void givesTheClockBackAfterABrokenTransfer();
    void saysWhenTheClockCannotBeGivenBack_data();
    void saysWhenTheClockCannotBeGivenBack();
    void downloadSummarySaysWhetherTheClockWasReenabled_data();
    void downloadSummarySaysWhetherTheClockWasReenabled();
};

void TestClockRelease::givesTheClockBackAfterABrokenTransfer_data()
{
    QTest::addColumn<SimulatorConfig>("config");
    QTest::addColumn<QString>("operation"); // log or users
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("after");
    // The leading number is the connection: 1 is the one the transfer ran on, 2 the one opened
    // afterwards. A broken first connection must therefore lead to exactly these three commands on
    // the second.
    const QStringList fresh{u"2 CONNECT"_s, u"2 ENABLEDEVICE"_s, u"2 EXIT"_s};
    SimulatorConfig stalling;
    stalling.stallAfterRecords = 1500;
    SimulatorConfig trickling;
    // Only the interval is set; each packet arrives well inside the per-packet limit, so this case
    // ends by the operation deadline that the test sets.
    trickling.trickleMs = 5;
    const int closed = int(DeviceError::Kind::Closed);
    // After a bad frame, chunk or size the position in the stream can no longer be relied on, so
    // these rows expect a fresh connection even though the first was not cut.
    const int malformed = int(DeviceError::Kind::Malformed);
    QTest::newRow("connection dropped mid-log") << dropping(false) << u"log"_s << closed << fresh;
    QTest::newRow("connection reset mid-log") << dropping(true) << u"log"_s << closed << fresh;
    QTest::newRow("no answer mid-log") << stalling << u"log"_s << int(DeviceError::Kind::Timeout) << fresh;
    QTest::newRow("endless empty packets")
        << trickling << u"log"_s << int(DeviceError::Kind::Timeout) << fresh;
    QTest::newRow("wrong magic") << spoiling(Malformation::Magic) << u"log"_s << malformed << fresh;
    QTest::newRow("impossible frame length")
        << spoiling(Malformation::Length) << u"log"_s << malformed << fresh;
    QTest::newRow("short chunk") << spoiling(Malformation::Chunk) << u"log"_s << malformed << fresh;
    QTest::newRow("impossible table size") << spoiling(Malformation::Size) << u"log"_s << malformed << fresh;
    QTest::newRow("impossible user table size")
        << spoiling(Malformation::Size) << u"users"_s << malformed << fresh;
    // Well-formed packets: the first session is still usable and gives the clock back itself.
    QTest::newRow("table count beyond data")
        << spoiling(Malformation::Table) << u"log"_s << malformed
        << QStringList{u"1 READ_BUFFER"_s, u"1 READ_BUFFER"_s, u"1 FREE_DATA"_s, u"1 ENABLEDEVICE"_s,
                       u"1 EXIT"_s};
}

void TestClockRelease::givesTheClockBackAfterABrokenTransfer()
{
    QFETCH(SimulatorConfig, config);
    QFETCH(QString, operation);
    QFETCH(int, kind);
    QFETCH(QStringList, after);
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start(config, someUsers(), someLog(), kAddress));

    TimeClockOptions options = quick();
    options.operationTimeoutMs = 2000; // the trickle ends by this deadline
    TimeClockDevice device(options);
    QVERIFY2(device.openDevice(kAddress.toString(), simulator.port()),
             qPrintable(device.lastError().message));
    // Only the failing operation differs between rows; whichever it is, it must fail before the
    // release is examined.
    QVERIFY(!(operation == u"log" ? device.loadLog() : device.loadUserList()));
    QCOMPARE(int(device.lastError().kind), kind);
    // Closed before the command lists are compared, so that whatever closing sends is part of the
    // list.
    device.closeDevice();

    // The whole list is compared: a missing command, an extra one or a different order fails, for
    // example EXIT sent ahead of ENABLEDEVICE.
    QCOMPARE(afterFault(simulator), after);
    QVERIFY(simulator.call([](ZkSimulator& s) { return s.deviceEnabled(); }));
    QVERIFY(device.release().needed && device.release().enabled);
    // The expected value is derived from the table: a list starting with "2 CONNECT" means a fresh
    // connection, one starting with "1 READ_BUFFER" means that the first was used again.
    QCOMPARE(device.release().freshConnection, after.first().startsWith(u"2 "_s));
    QCOMPARE(device.release().note(), u"pointeuse réactivée"_s);
    // The transfer's own error stays the one reported.
    QVERIFY2(
        device.lastError().message.startsWith(u"Pointeuse 127.0.0.2:%1 (lecture d"_s.arg(simulator.port())),
        qPrintable(device.lastError().message));
}

void TestClockRelease::saysWhenTheClockCannotBeGivenBack_data()
{
    QTest::addColumn<SimulatorConfig>("config");
    QTest::addColumn<QString>("reason"); // empty: any reason
    // Both rows break the transfer and then block the way back: the first closes the new
    // connection at once, the second leaves it without an answer, so the attempt runs into its
    // time limit.
    QTest::newRow("fresh connection closed at once")
        << dropping(false, AfterFault::Refuse) << u"connexion fermée par la pointeuse"_s;
    QTest::newRow("fresh connection never answered") << dropping(true, AfterFault::Ignore) << QString();
}

void TestClockRelease::saysWhenTheClockCannotBeGivenBack()
{
    QFETCH(SimulatorConfig, config);
    QFETCH(QString, reason);
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start(config, someUsers(), someLog(), kAddress));

    TimeClockDevice device(quick());
    QVERIFY2(device.openDevice(kAddress.toString(), simulator.port()),
             qPrintable(device.lastError().message));
    // Covers the load and the closing together, since the attempt to give the clock back may fall
    // in either. The bound is 1500 + 1000 = 2500 ms, so a second full attempt of 1500 ms would
    // exceed it.
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!device.loadLog());
    device.closeDevice();
    // The drop is immediate: what the call took is the attempt to give the clock back.
    QVERIFY2(elapsed.elapsed() < kReleaseMs + 1000, qPrintable(QString::number(elapsed.elapsed())));

    // The kind is still that of the broken transfer; the failed release is reported separately
    // through release() and does not replace it.
    QCOMPARE(int(device.lastError().kind), int(DeviceError::Kind::Closed));
    QVERIFY(device.release().needed && !device.release().enabled && device.release().freshConnection);
    const QString prefix = u"la pointeuse n'a pas pu être réactivée : nouvelle connexion impossible : "_s;
    const QString note = device.release().note();
    // Without an expected reason the note must still say something after the prefix; with one it
    // must match to the last character.
    if (reason.isEmpty())
        QVERIFY2(note.startsWith(prefix) && note.size() > prefix.size(), qPrintable(note));
    else
        QCOMPARE(note, prefix + reason);
    // The simulator confirms the bad news: the clock is still disabled, and the empty list below
    // shows that no command was received from it after the fault.
    QVERIFY(!simulator.call([](ZkSimulator& s) { return s.deviceEnabled(); }));
    QCOMPARE(afterFault(simulator), QStringList());
}

// The same faults go through both ways of running a download, and the user-facing line must be the
// same in each. A failed release changes only the note at its end, not the reason why the clock
// was not read.
void TestClockRelease::downloadSummarySaysWhetherTheClockWasReenabled_data()
{
    QTest::addColumn<SimulatorConfig>("config");
    QTest::addColumn<bool>("batch"); // through kova-batch, else the job the window runs
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("note");
    const QString cut = u"connexion coupée pendant le transfert"_s;
    const QString reenabled = u"pointeuse réactivée"_s;
    const QString notReenabled =
        u"la pointeuse n'a pas pu être réactivée : nouvelle connexion impossible : connexion fermée par la pointeuse"_s;
    QTest::newRow("dropped, job") << dropping(false) << false << cut << reenabled;
    QTest::newRow("reset, kova-batch") << dropping(true) << true << cut << reenabled;
    QTest::newRow("impossible table size, job")
        << spoiling(Malformation::Size) << false << u"réponse malformée"_s << reenabled;
    QTest::newRow("fresh connection refused, job")
        << dropping(false, AfterFault::Refuse) << false << cut << notReenabled;
    QTest::newRow("fresh connection refused, kova-batch")
        << dropping(false, AfterFault::Refuse) << true << cut << notReenabled;
}

void TestClockRelease::downloadSummarySaysWhetherTheClockWasReenabled()
{
    QFETCH(SimulatorConfig, config);
    QFETCH(bool, batch);
    QFETCH(QString, reason);
    QFETCH(QString, note);
    AttendanceFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.error()));
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start(config, someUsers(), someLog(), kAddress));
    // The download finds its clocks in this table, so the simulator's address and its port, known
    // only once it has started, are registered before either run.
    QVERIFY(fx.exec(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('01', ?, ?, 'ZkTeco')"_s,
                    {kAddress.toString(), simulator.port()}));
    // The port fills %1 first; reason and note then fill %2 and %3 in a single call, so a percent
    // sign inside the reason would not be taken for a place marker.
    const QString line =
        u"Pointeuse 01 (127.0.0.2:%1) : non lue (%2), %3"_s.arg(simulator.port()).arg(reason, note);

    if (batch) {
        // The command line gives no time limits, so unlike the job below this run does not use
        // those of quick().
        const BatchRun run =
            runKovaBatch({u"download"_s, u"--database"_s, u"127.0.0.1:"_s + fx.database().file(), u"--from"_s,
                          u"2025-03-01"_s, u"--to"_s, u"2025-03-31"_s});
        // Exit code 3 is expected in each batch row, including the one where the clock was
        // re-enabled: giving the clock back does not turn the unread clock into a success.
        QVERIFY2(run.code == 3, qPrintable(run.out + run.err));
        // The output is split so that the line must match as a whole; extra text before or after
        // it would fail.
        QVERIFY2(run.out.split(u'\n').contains(line), qPrintable(line + u"\n---\n"_s + run.out));
    } else {
        // The period of March 2025 contains the start of the generated log, 2 March at 07:00.
        DownloadRequest request{QDate(2025, 3, 1), QDate(2025, 3, 31),   true,
                                quick(),           {u"test"_s, u"P1"_s}, 0};
        JobProgress progress;
        const DownloadReport report = runPunchDownload(fx.adb(), request, progress);
        QVERIFY2(report.summaryLines().contains(line), qPrintable(report.summaryLines().join(u'\n')));
    }
    // Whether the clock should be enabled follows from the expected note, so the sentence shown to
    // the user is checked against the simulator's real state.
    QCOMPARE(simulator.call([](ZkSimulator& s) { return s.deviceEnabled(); }),
             note == u"pointeuse réactivée");
}

QTEST_GUILESS_MAIN(TestClockRelease)
#include "tst_clockrelease.moc"
