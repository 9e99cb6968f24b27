// TimeClockDevice against the simulator over real TCP on 127.0.0.2: reads, writes,
// the communication key, and every kind of broken device.

#include "devices/TimeClockDevice.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kova;
using namespace kova::zksim;

namespace {

const QHostAddress kAddress(u"127.0.0.2"_s);

QList<zk::UserRecord> someUsers()
{
    QList<zk::UserRecord> users;
    const auto add = [&](quint16 uid, const QString& id, const QString& name) {
        zk::UserRecord user;
        user.uid = uid;
        user.userId = id;
        user.name = name;
        user.group = 1;
        users.append(user);
    };
    add(1, u"1001"_s, u"Ana"_s);
    add(2, u"1002"_s, u"Jean"_s);
    add(5, u"1005"_s, u"Zoé"_s);
    return users;
}

QList<LogEntry> punches(qsizetype count)
{
    return generateLog(count, someUsers(), QDateTime(QDate(2024, 1, 1), QTime(7, 0), Qt::UTC));
}

QString describe(const QString& userId, const zk::PackedDateTime& time, int verify, int state)
{
    return u"%1 %2 v%3 s%4"_s.arg(userId, time.toString()).arg(verify).arg(state);
}

QStringList describe(const QList<LogEntry>& log)
{
    QStringList lines;
    for (const LogEntry& e : log)
        lines.append(describe(e.userId, e.time, e.verifyMode, e.state));
    return lines;
}

QStringList readLog(TimeClockDevice& device)
{
    QStringList lines;
    TimeClockDevice::LogRecord record;
    while (device.nextLogRecord(&record))
        lines.append(describe(record.userId, record.time, record.verifyMode, record.state));
    return lines;
}

QStringList readUsers(TimeClockDevice& device)
{
    QStringList lines;
    TimeClockDevice::User user;
    while (device.nextUser(&user))
        lines.append(u"%1 %2 %3 p%4%5"_s.arg(user.uid)
                         .arg(user.userId, user.name)
                         .arg(user.role())
                         .arg(user.enabled() ? u""_s : u" disabled"_s));
    return lines;
}

QString deviceName(quint16 port)
{
    return u"127.0.0.2:%1"_s.arg(port);
}

TimeClockOptions shortTimeouts()
{
    TimeClockOptions options;
    options.timeoutMs = 1000;
    options.transferTimeoutMs = 1000;
    return options;
}

} // namespace

class TestTimeClockDevice : public QObject
{
    Q_OBJECT

private slots:
    void readsWholeLog_data();
    void readsWholeLog();
    void readsThirtyThousandRecordsInChunks();
    void reportsImpossibleDateAndKeepsTheRest_data();
    void reportsImpossibleDateAndKeepsTheRest();
    void readsUsers_data();
    void readsUsers();
    void writesNewUser_data();
    void writesNewUser();
    void overwritesExistingUserAndKeepsItsUid();
    void deletesOnlyThatUser();
    void reportsRefusedWrite_data();
    void reportsRefusedWrite();
    void checksCommKey_data();
    void checksCommKey();
    void turnsBrokenDeviceIntoError_data();
    void turnsBrokenDeviceIntoError();
    void reportsRefusedConnection();
    void refusesOperationsWithoutSession();
};

void TestTimeClockDevice::readsWholeLog_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("recordSize");
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<bool>("shortSizes");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("40 bytes in one packet") << 10 << 40 << false << false << 0;
    QTest::newRow("40 bytes in chunks") << 2000 << 40 << false << false << 0;
    QTest::newRow("16 bytes") << 300 << 16 << false << false << 0;
    QTest::newRow("8 bytes, user ids from the user list") << 50 << 8 << false << false << 0;
    QTest::newRow("firmware without buffered reads") << 500 << 40 << true << false << 0;
    QTest::newRow("device without counters") << 500 << 40 << false << true << 0;
    QTest::newRow("slow device within the time-out") << 20 << 40 << false << false << 5;
    QTest::newRow("empty log") << 0 << 40 << false << false << 0;
}

void TestTimeClockDevice::readsWholeLog()
{
    QFETCH(int, records);
    QFETCH(int, recordSize);
    QFETCH(bool, legacy);
    QFETCH(bool, shortSizes);
    QFETCH(int, delayMs);
    SimulatorConfig config;
    config.logRecordSize = recordSize;
    config.legacyOnly = legacy;
    config.shortFreeSizes = shortSizes;
    config.delayMs = delayMs;
    const QList<LogEntry> log = punches(records);
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start(config, someUsers(), log, kAddress));

    TimeClockDevice device;
    QVERIFY2(device.openDevice(kAddress.toString(), simulator.port()),
             qPrintable(device.lastError().message));
    QVERIFY2(device.loadLog(), qPrintable(device.lastError().message));
    QCOMPARE(readLog(device), describe(log));
    QVERIFY(device.logIssues().isEmpty());
    QVERIFY(!device.lastError().isError());
    device.closeDevice();

    QVERIFY(simulator.call([](ZkSimulator& s) { return s.deviceEnabled(); }));
    QCOMPARE(simulator.call([](ZkSimulator& s) { return s.checksumErrors(); }), 0);
}

void TestTimeClockDevice::readsThirtyThousandRecordsInChunks()
{
    const QList<LogEntry> log = punches(30000);
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start({}, someUsers(), log, kAddress));

    TimeClockDevice device;
    QList<qint64> received;
    qint64 announced = 0;
    device.setProgressHandler([&](qint64 done, qint64 total) {
        received.append(done);
        announced = total;
    });
    QVERIFY2(device.openDevice(kAddress.toString(), simulator.port()),
             qPrintable(device.lastError().message));
    QVERIFY2(device.loadLog(), qPrintable(device.lastError().message));
    QCOMPARE(readLog(device), describe(log));

    // 1,200,004 bytes come in chunks of at most 65,472 bytes.
    QCOMPARE(announced, 4 + 30000 * 40);
    QCOMPARE(received.size(), 19);
    QVERIFY(std::is_sorted(received.cbegin(), received.cend()));
    QCOMPARE(received.last(), announced);
}

void TestTimeClockDevice::reportsImpossibleDateAndKeepsTheRest_data()
{
    QTest::addColumn<zk::PackedDateTime>("badTime");
    QTest::addColumn<QString>("reason");
    QTest::newRow("30 February") << zk::PackedDateTime{2025, 2, 30, 21, 12, 20} << u"2025-02-30 21:12:20"_s;
    QTest::newRow("31 June") << zk::PackedDateTime{2024, 6, 31, 8, 0, 0} << u"2024-06-31 08:00:00"_s;
    QTest::newRow("empty time stamp") << zk::PackedDateTime{} << u"2000-01-01 00:00:00"_s;
}

void TestTimeClockDevice::reportsImpossibleDateAndKeepsTheRest()
{
    QFETCH(zk::PackedDateTime, badTime);
    QFETCH(QString, reason);
    QList<LogEntry> log = punches(2000);
    LogEntry bad = log.at(1500);
    bad.time = badTime;
    log.insert(1500, bad);
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start({}, someUsers(), log, kAddress));

    TimeClockDevice device;
    QVERIFY(device.openDevice(kAddress.toString(), simulator.port()));
    QVERIFY2(device.loadLog(), qPrintable(device.lastError().message));
    QList<LogEntry> good = log;
    good.removeAt(1500);
    QCOMPARE(readLog(device), describe(good));

    QCOMPARE(device.logIssues().size(), 1);
    const TimeClockDevice::LogIssue& issue = device.logIssues().first();
    QCOMPARE(issue.position, 1500);
    QCOMPARE(issue.record.userId, bad.userId);
    QCOMPARE(issue.record.time, badTime);
    QVERIFY2(issue.message.contains(deviceName(simulator.port())), qPrintable(issue.message));
    QVERIFY2(issue.message.contains(reason), qPrintable(issue.message));
    QVERIFY2(issue.message.contains(bad.userId), qPrintable(issue.message));
}

void TestTimeClockDevice::readsUsers_data()
{
    QTest::addColumn<int>("recordSize");
    QTest::addColumn<bool>("legacy");
    QTest::newRow("72 bytes") << 72 << false;
    QTest::newRow("28 bytes") << 28 << false;
    QTest::newRow("firmware without buffered reads") << 72 << true;
}

void TestTimeClockDevice::readsUsers()
{
    QFETCH(int, recordSize);
    QFETCH(bool, legacy);
    SimulatorConfig config;
    config.userRecordSize = recordSize;
    config.legacyOnly = legacy;
    QList<zk::UserRecord> users = someUsers();
    users[1].privilege = 14 | 1; // a disabled administrator
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start(config, users, {}, kAddress));

    TimeClockDevice device;
    QVERIFY(device.openDevice(kAddress.toString(), simulator.port()));
    QVERIFY2(device.loadUserList(), qPrintable(device.lastError().message));
    QCOMPARE(readUsers(device),
             QStringList({u"1 1001 Ana p0"_s, u"2 1002 Jean p14 disabled"_s, u"5 1005 Zoé p0"_s}));
}

void TestTimeClockDevice::writesNewUser_data()
{
    QTest::addColumn<int>("recordSize");
    QTest::addColumn<QString>("storedName");
    QTest::newRow("72 bytes") << 72 << u"DUPONT Marie-Hélène"_s;
    QTest::newRow("28 bytes, name cut to 8 bytes") << 28 << u"DUPONT M"_s;
}

void TestTimeClockDevice::writesNewUser()
{
    QFETCH(int, recordSize);
    QFETCH(QString, storedName);
    SimulatorConfig config;
    config.userRecordSize = recordSize;
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start(config, someUsers(), {}, kAddress));

    TimeClockDevice device;
    QVERIFY(device.openDevice(kAddress.toString(), simulator.port()));
    QVERIFY2(device.writeUser(u"1010"_s, u"DUPONT Marie-Hélène"_s), qPrintable(device.lastError().message));

    const QList<zk::UserRecord> stored = simulator.call([](ZkSimulator& s) { return s.users(); });
    QCOMPARE(stored.size(), 4);
    const zk::UserRecord& added = stored.last();
    QCOMPARE(added.userId, u"1010"_s);
    QCOMPARE(added.uid, quint16(6)); // after the highest uid
    QCOMPARE(added.name, storedName);
    QCOMPARE(added.password, QString());
    QCOMPARE(added.privilege, quint8(0));
    QCOMPARE(added.group, quint8(1));

    QVERIFY(device.loadUserList());
    QCOMPARE(readUsers(device).last(), u"6 1010 %1 p0"_s.arg(storedName));
    device.closeDevice();
    QVERIFY(simulator.call([](ZkSimulator& s) { return s.deviceEnabled(); }));
    QCOMPARE(simulator.call([](ZkSimulator& s) { return s.checksumErrors(); }), 0);
}

void TestTimeClockDevice::overwritesExistingUserAndKeepsItsUid()
{
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start({}, someUsers(), {}, kAddress));
    TimeClockDevice device;
    QVERIFY(device.openDevice(kAddress.toString(), simulator.port()));
    QVERIFY(device.writeUser(u"1002"_s, u"MARTIN Jean"_s));
    QVERIFY(device.writeUser(u"1020"_s, u"NOUVEAU Paul"_s));
    QVERIFY(device.writeUser(u"1021"_s, u"NOUVEAU Luc"_s));
    QVERIFY(device.loadUserList());
    QCOMPARE(readUsers(device),
             QStringList({u"1 1001 Ana p0"_s, u"2 1002 MARTIN Jean p0"_s, u"5 1005 Zoé p0"_s,
                          u"6 1020 NOUVEAU Paul p0"_s, u"7 1021 NOUVEAU Luc p0"_s}));
}

void TestTimeClockDevice::deletesOnlyThatUser()
{
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start({}, someUsers(), {}, kAddress));
    TimeClockDevice device;
    QVERIFY(device.openDevice(kAddress.toString(), simulator.port()));
    QVERIFY2(device.deleteUser(u"1002"_s), qPrintable(device.lastError().message));
    QVERIFY2(device.deleteUser(u"9999"_s),
             qPrintable(device.lastError().message)); // not there: nothing to do
    QVERIFY(device.loadUserList());
    QCOMPARE(readUsers(device), QStringList({u"1 1001 Ana p0"_s, u"5 1005 Zoé p0"_s}));
    QCOMPARE(simulator.call([](ZkSimulator& s) { return s.users().size(); }), 2);
}

void TestTimeClockDevice::reportsRefusedWrite_data()
{
    QTest::addColumn<bool>("refuseWrites");
    QTest::addColumn<int>("recordSize");
    QTest::addColumn<QString>("employee");
    QTest::addColumn<int>("kind");
    QTest::newRow("device refuses") << true << 72 << u"1010"_s << int(DeviceError::Kind::Rejected);
    QTest::newRow("text id on a 28-byte device")
        << false << 28 << u"A10"_s << int(DeviceError::Kind::InvalidArgument);
    QTest::newRow("id longer than the field")
        << false << 72 << u"123456789012345678901234"_s << int(DeviceError::Kind::InvalidArgument);
    QTest::newRow("empty id") << false << 72 << QString() << int(DeviceError::Kind::InvalidArgument);
}

void TestTimeClockDevice::reportsRefusedWrite()
{
    QFETCH(bool, refuseWrites);
    QFETCH(int, recordSize);
    QFETCH(QString, employee);
    QFETCH(int, kind);
    SimulatorConfig config;
    config.refuseWrites = refuseWrites;
    config.userRecordSize = recordSize;
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start(config, someUsers(), {}, kAddress));
    TimeClockDevice device;
    QVERIFY(device.openDevice(kAddress.toString(), simulator.port()));

    QVERIFY(!device.writeUser(employee, u"X"_s));
    QCOMPARE(int(device.lastError().kind), kind);
    QVERIFY2(device.lastError().message.contains(deviceName(simulator.port())),
             qPrintable(device.lastError().message));
    QCOMPARE(simulator.call([](ZkSimulator& s) { return s.users().size(); }), 3);
    // The session survives a refused write, with the keypad working again.
    QVERIFY(device.isOpen());
    QVERIFY(simulator.call([](ZkSimulator& s) { return s.deviceEnabled(); }));
    QVERIFY(device.loadUserList());
}

void TestTimeClockDevice::checksCommKey_data()
{
    QTest::addColumn<qint64>("deviceKey"); // -1: none
    QTest::addColumn<qint64>("clientKey"); // -1: none
    QTest::addColumn<bool>("opens");
    QTest::newRow("no key on either side") << qint64(-1) << qint64(-1) << true;
    QTest::newRow("matching key") << qint64(12345) << qint64(12345) << true;
    QTest::newRow("key 0 on the device, none configured") << qint64(0) << qint64(-1) << true;
    QTest::newRow("key configured, device asks none") << qint64(-1) << qint64(777) << true;
    QTest::newRow("key whose scrambled sum wraps") << qint64(1048575) << qint64(1048575) << true;
    QTest::newRow("wrong key") << qint64(12345) << qint64(54321) << false;
    QTest::newRow("key required, none configured") << qint64(12345) << qint64(-1) << false;
}

void TestTimeClockDevice::checksCommKey()
{
    QFETCH(qint64, deviceKey);
    QFETCH(qint64, clientKey);
    QFETCH(bool, opens);
    SimulatorConfig config;
    if (deviceKey >= 0)
        config.commKey = quint32(deviceKey);
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start(config, someUsers(), punches(5), kAddress));
    TimeClockOptions options;
    if (clientKey >= 0)
        options.commKey = quint32(clientKey);
    TimeClockDevice device(options);

    QCOMPARE(device.openDevice(kAddress.toString(), simulator.port()), opens);
    if (opens) {
        QVERIFY2(device.loadLog(), qPrintable(device.lastError().message));
        QCOMPARE(readLog(device).size(), 5);
        return;
    }
    const QString message = device.lastError().message;
    QCOMPARE(device.lastError().kind, DeviceError::Kind::Unauthorized);
    QVERIFY(!device.isOpen());
    QVERIFY2(message.contains(deviceName(simulator.port())), qPrintable(message));
    // The key itself never shows.
    QVERIFY(!message.contains(QString::number(deviceKey)));
    if (clientKey >= 0)
        QVERIFY(!message.contains(QString::number(clientKey)));
}

void TestTimeClockDevice::turnsBrokenDeviceIntoError_data()
{
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("dropAfter"); // -1: no drop
    QTest::addColumn<int>("stallAfter");
    QTest::addColumn<int>("malformation");
    QTest::addColumn<QString>("operation"); // open, log or users
    QTest::addColumn<int>("kind");
    const int none = int(Malformation::None);
    QTest::newRow("closed on arrival")
        << true << 0 << -1 << -1 << none << u"open"_s << int(DeviceError::Kind::Closed);
    QTest::newRow("silent device") << false << 5000 << -1 << -1 << none << u"open"_s
                                   << int(DeviceError::Kind::Timeout);
    QTest::newRow("dropped mid-log") << false << 0 << 1500 << -1 << none << u"log"_s
                                     << int(DeviceError::Kind::Closed);
    QTest::newRow("dropped before the first record")
        << false << 0 << 0 << -1 << none << u"log"_s << int(DeviceError::Kind::Closed);
    QTest::newRow("stalled mid-log") << false << 0 << -1 << 1500 << none << u"log"_s
                                     << int(DeviceError::Kind::Timeout);
    QTest::newRow("wrong magic") << false << 0 << -1 << -1 << int(Malformation::Magic) << u"log"_s
                                 << int(DeviceError::Kind::Malformed);
    QTest::newRow("impossible frame length") << false << 0 << -1 << -1 << int(Malformation::Length)
                                             << u"log"_s << int(DeviceError::Kind::Malformed);
    QTest::newRow("short chunk") << false << 0 << -1 << -1 << int(Malformation::Chunk) << u"log"_s
                                 << int(DeviceError::Kind::Malformed);
    QTest::newRow("table count beyond data") << false << 0 << -1 << -1 << int(Malformation::Table) << u"log"_s
                                             << int(DeviceError::Kind::Malformed);
    QTest::newRow("wrong magic in user table") << false << 0 << -1 << -1 << int(Malformation::Magic)
                                               << u"users"_s << int(DeviceError::Kind::Malformed);
}

void TestTimeClockDevice::turnsBrokenDeviceIntoError()
{
    QFETCH(bool, refuse);
    QFETCH(int, delayMs);
    QFETCH(int, dropAfter);
    QFETCH(int, stallAfter);
    QFETCH(int, malformation);
    QFETCH(QString, operation);
    QFETCH(int, kind);
    SimulatorConfig config;
    config.refuseConnections = refuse;
    config.delayMs = delayMs;
    if (dropAfter >= 0)
        config.dropAfterRecords = dropAfter;
    if (stallAfter >= 0)
        config.stallAfterRecords = stallAfter;
    config.malformation = Malformation(malformation);
    const QList<LogEntry> log = punches(3000);
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start(config, someUsers(), log, kAddress));

    TimeClockDevice device(shortTimeouts());
    bool succeeded = device.openDevice(kAddress.toString(), simulator.port());
    if (succeeded && operation == u"log")
        succeeded = device.loadLog();
    else if (succeeded && operation == u"users")
        succeeded = device.loadUserList();
    QVERIFY(!succeeded);
    const DeviceError error = device.lastError();
    QCOMPARE(int(error.kind), kind);
    QVERIFY2(error.message.startsWith(u"Pointeuse %1 ("_s.arg(deviceName(simulator.port()))),
             qPrintable(error.message));
    // A bad table arrives in well-formed packets: only then is the session still usable.
    QCOMPARE(device.isOpen(), Malformation(malformation) == Malformation::Table);
    device.closeDevice();

    // Once the device behaves again, a new session reads everything.
    simulator.call([](ZkSimulator& s) { s.setConfig({}); });
    TimeClockDevice again;
    QVERIFY2(again.openDevice(kAddress.toString(), simulator.port()), qPrintable(again.lastError().message));
    QVERIFY2(again.loadLog(), qPrintable(again.lastError().message));
    QCOMPARE(readLog(again), describe(log));
}

void TestTimeClockDevice::reportsRefusedConnection()
{
    QTcpServer probe;
    QVERIFY(probe.listen(kAddress));
    const quint16 port = probe.serverPort();
    probe.close(); // nothing listens there any more

    TimeClockDevice device;
    QVERIFY(!device.openDevice(kAddress.toString(), port));
    QCOMPARE(device.lastError().kind, DeviceError::Kind::Refused);
    QCOMPARE(device.lastError().message,
             u"Pointeuse %1 (connexion) : connexion refusée"_s.arg(deviceName(port)));
    QVERIFY(!device.isOpen());
}

void TestTimeClockDevice::refusesOperationsWithoutSession()
{
    TimeClockDevice device;
    QVERIFY(!device.openDevice(u" "_s, 4370));
    QCOMPARE(device.lastError().kind, DeviceError::Kind::InvalidArgument);
    QVERIFY(!device.openDevice(kAddress.toString(), 0));
    QCOMPARE(device.lastError().kind, DeviceError::Kind::InvalidArgument);
    QVERIFY(!device.loadLog());
    QCOMPARE(device.lastError().kind, DeviceError::Kind::NotConnected);
    QVERIFY(!device.loadUserList());
    QVERIFY(!device.writeUser(u"1"_s, u"A"_s));
    QVERIFY(!device.deleteUser(u"1"_s));
    QCOMPARE(device.lastError().kind, DeviceError::Kind::NotConnected);
    TimeClockDevice::LogRecord record;
    QVERIFY(!device.nextLogRecord(&record));
    TimeClockDevice::User user;
    QVERIFY(!device.nextUser(&user));
    device.closeDevice();
}

QTEST_GUILESS_MAIN(TestTimeClockDevice)
#include "tst_timeclockdevice.moc"
