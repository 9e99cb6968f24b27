// TimeClockDevice against the simulator on 127.0.0.161: the clock's time read and set,
// its counters, and the overall deadline that ends a transfer trickled out by a clock.

#include "devices/TimeClockDevice.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace kova;
using namespace kova::zksim;

namespace {

const QHostAddress kAddress(u"127.0.0.161"_s);

QDateTime now()
{
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

QList<LogEntry> punches(qsizetype count)
{
    return generateLog(count, {}, QDateTime(QDate(2024, 1, 1), QTime(7, 0), Qt::UTC));
}

QList<zk::UserRecord> users(int count)
{
    QList<zk::UserRecord> list;
    for (int i = 1; i <= count; ++i) {
        zk::UserRecord user;
        user.uid = quint16(i);
        user.userId = QString::number(1000 + i);
        user.name = u"Salarié %1"_s.arg(i);
        list << user;
    }
    return list;
}

// Seconds between two times, whichever comes first.
qint64 apart(const QDateTime& a, const QDateTime& b)
{
    return qAbs(a.secsTo(b));
}

} // namespace

class TestClockOperations : public QObject
{
    Q_OBJECT

private slots:
    void readsTheClockTime_data();
    void readsTheClockTime();
    void setTimeIsReadBack();
    void refusesTimeTheClockCannotHold();
    void readsWhatTheClockHolds();
    void trickledTransferEndsWithTimeout_data();
    void trickledTransferEndsWithTimeout();
    void deadlineStartsWithEachOperation();
};

void TestClockOperations::readsTheClockTime_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::newRow("on time") << qint64(0);
    QTest::newRow("an hour and some ahead") << qint64(3725);
    QTest::newRow("a day behind") << qint64(-90061);
}

void TestClockOperations::readsTheClockTime()
{
    QFETCH(qint64, offset);
    SimulatorConfig config;
    config.clockOffsetSecs = offset;
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start(config, {}, {}, kAddress));
    TimeClockDevice device;
    QVERIFY2(device.openDevice(kAddress.toString(), simulator.port()),
             qPrintable(device.lastError().message));
    const QDateTime before = now();
    const std::optional<QDateTime> time = device.readTime();
    QVERIFY2(time, qPrintable(device.lastError().message));
    QCOMPARE(time->timeSpec(), Qt::UTC); // zone-less, as the clock keeps it
    // Whole seconds on the clock: within a second or two of this machine's time plus the offset.
    QVERIFY2(apart(*time, before.addSecs(offset)) <= 2, qPrintable(time->toString(Qt::ISODate)));
}

void TestClockOperations::setTimeIsReadBack()
{
    SimulatorConfig config;
    config.clockOffsetSecs = -5000;
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start(config, {}, {}, kAddress));
    TimeClockDevice device;
    QVERIFY(device.openDevice(kAddress.toString(), simulator.port()));
    const QDateTime wanted(QDate(2031, 7, 14), QTime(9, 15, 30), Qt::UTC);
    QVERIFY2(device.setTime(wanted), qPrintable(device.lastError().message));
    const std::optional<QDateTime> time = device.readTime();
    QVERIFY(time);
    QVERIFY2(*time >= wanted && wanted.secsTo(*time) <= 2, qPrintable(time->toString(Qt::ISODate)));
    // The clock keeps it for the next session too.
    device.closeDevice();
    const QDateTime kept = simulator.call([](ZkSimulator& s) { return s.clockTime(); });
    QVERIFY(apart(kept, wanted) <= 2);
}

void TestClockOperations::refusesTimeTheClockCannotHold()
{
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start({}, {}, {}, kAddress));
    TimeClockDevice device;
    QVERIFY(device.openDevice(kAddress.toString(), simulator.port()));
    QVERIFY(!device.setTime(QDateTime(QDate(1999, 12, 31), QTime(23, 0), Qt::UTC)));
    QCOMPARE(device.lastError().kind, DeviceError::Kind::InvalidArgument);
    QVERIFY(!device.setTime(QDateTime()));
    QVERIFY(device.isOpen()); // refused before anything was sent
    const QDateTime kept = simulator.call([](ZkSimulator& s) { return s.clockTime(); });
    QVERIFY(apart(kept, now()) <= 2);
}

void TestClockOperations::readsWhatTheClockHolds()
{
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start({}, users(3), punches(42), kAddress));
    TimeClockDevice device;
    QVERIFY(device.openDevice(kAddress.toString(), simulator.port()));
    const std::optional<zk::FreeSizes> counters = device.readCounters();
    QVERIFY2(counters, qPrintable(device.lastError().message));
    QCOMPARE(counters->users, std::optional<quint32>(3));
    QCOMPARE(counters->records, std::optional<quint32>(42));

    SimulatorConfig shortSizes;
    shortSizes.shortFreeSizes = true;
    simulator.call([&](ZkSimulator& s) { s.setConfig(shortSizes); });
    const std::optional<zk::FreeSizes> unknown = device.readCounters();
    QVERIFY(unknown);
    QVERIFY(!unknown->users && !unknown->records);
}

void TestClockOperations::trickledTransferEndsWithTimeout_data()
{
    QTest::addColumn<int>("trickleBytes");
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<bool>("usersTable");
    QTest::newRow("empty packets") << 0 << false << false;
    QTest::newRow("one byte a packet") << 1 << false << false;
    QTest::newRow("empty packets, older firmware") << 0 << true << false;
    QTest::newRow("user table, a few bytes a packet") << 3 << false << true;
}

void TestClockOperations::trickledTransferEndsWithTimeout()
{
    QFETCH(int, trickleBytes);
    QFETCH(bool, legacy);
    QFETCH(bool, usersTable);
    SimulatorConfig config;
    config.trickleMs = 20; // far inside the per-packet time-out
    config.trickleBytes = trickleBytes;
    config.legacyOnly = legacy;
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start(config, users(40), punches(3000), kAddress));

    TimeClockOptions options;
    options.timeoutMs = 1000;
    options.transferTimeoutMs = 1000;
    options.operationTimeoutMs = 1500;
    TimeClockDevice device(options);
    QVERIFY(device.openDevice(kAddress.toString(), simulator.port()));
    QVERIFY(usersTable ? !device.loadUserList() : !device.loadLog());
    const DeviceError error = device.lastError();
    QCOMPARE(error.kind, DeviceError::Kind::Timeout);
    const QString operation = usersTable ? u"lecture des utilisateurs"_s : u"lecture du journal"_s;
    QVERIFY2(
        error.message.startsWith(u"Pointeuse 127.0.0.161:%1 (%2) : "_s.arg(simulator.port()).arg(operation)),
        qPrintable(error.message));
    QVERIFY2(error.message.contains(u"délai global de 1500 ms"_s), qPrintable(error.message));
    QVERIFY(!device.isOpen());
}

void TestClockOperations::deadlineStartsWithEachOperation()
{
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start({}, users(2), punches(10), kAddress));
    TimeClockOptions options;
    options.operationTimeoutMs = 1000;
    TimeClockDevice device(options);
    QVERIFY(device.openDevice(kAddress.toString(), simulator.port()));
    QTest::qWait(1200); // idle past one deadline: the next operation has its own
    QVERIFY2(device.loadLog(), qPrintable(device.lastError().message));
    QTest::qWait(1200);
    QVERIFY2(device.readTime(), qPrintable(device.lastError().message));
}

QTEST_GUILESS_MAIN(TestClockOperations)
#include "tst_clockoperations.moc"
