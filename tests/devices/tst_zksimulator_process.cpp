// The kova-zk-simulator program itself: its files, its command line and its key, with
// TimeClockDevice as the client over 127.0.0.3.

#include "devices/TimeClockDevice.h"
#include "tools/zk-simulator/SimulatorData.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kova;

namespace {

const QString kAddress = u"127.0.0.3"_s;

QString simulatorPath()
{
    return QString::fromUtf8(KOVA_ZK_SIMULATOR_PATH);
}

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A simulator process that is always ended with the test.
class SimulatorProcess
{
public:
    ~SimulatorProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Starts it and returns the port from its "listening on" line, or 0.
    quint16 start(const QStringList& arguments)
    {
        m_process.start(simulatorPath(), arguments);
        if (!m_process.waitForStarted(10000))
            return 0;
        for (int i = 0; i < 50 && !m_output.contains('\n'); ++i) {
            if (!m_process.waitForReadyRead(10000))
                break;
            m_output += m_process.readAllStandardOutput();
        }
        static const QRegularExpression listening(u"^listening on ([0-9.]+):(\\d+) "_s);
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(m_output));
        if (!match.hasMatch() || match.captured(1) != kAddress)
            return 0;
        return quint16(match.captured(2).toUInt());
    }

    // Everything it printed, once it has been stopped.
    QByteArray stopAndCollect()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
        return m_output + m_process.readAllStandardOutput() + m_process.readAllStandardError();
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

class TestZkSimulatorProcess : public QObject
{
    Q_OBJECT

private slots:
    void servesFilesAndWritesUsersBack();
    void servesGeneratedLog();
    void tracesTheClockGivenBackAfterAFault_data();
    void tracesTheClockGivenBackAfterAFault();
    void refusesBadStart_data();
    void refusesBadStart();
};

void TestZkSimulatorProcess::servesFilesAndWritesUsersBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString users = dir.filePath(u"users.txt"_s);
    const QString log = dir.filePath(u"log.txt"_s);
    const QString key = dir.filePath(u"key.txt"_s);
    QVERIFY(writeFile(users, "# uid;user id;privilege;password;card;group;name\n"
                             "1;1001;0;;0;1;Ana Perez\n"
                             "2;1002;0;;0;1;Jean; dit Jeannot\n"));
    QVERIFY(writeFile(log, "1001;2024-03-15 08:30:45;1;0;0\n"
                           "1002;2025-02-30 21:12:20;1;0\n"
                           "\n"
                           "1002;2024-03-15 17:02:00;1;1\n"
                           "1001;2024-03-16 08:01:02\n"));
    QVERIFY(writeFile(key, "4242\n"));

    SimulatorProcess simulator;
    const quint16 port = simulator.start({u"--address"_s, kAddress, u"--port"_s, u"0"_s, u"--users"_s, users,
                                          u"--log"_s, log, u"--key-file"_s, key});
    QVERIFY(port != 0);

    TimeClockDevice withoutKey;
    QVERIFY(!withoutKey.openDevice(kAddress, port));
    QCOMPARE(withoutKey.lastError().kind, DeviceError::Kind::Unauthorized);

    TimeClockOptions options;
    options.commKey = 4242;
    TimeClockDevice device(options);
    QVERIFY2(device.openDevice(kAddress, port), qPrintable(device.lastError().message));
    QVERIFY2(device.loadLog(), qPrintable(device.lastError().message));
    QStringList punches;
    TimeClockDevice::LogRecord record;
    while (device.nextLogRecord(&record))
        punches.append(record.userId + u' ' + record.time.toString());
    QCOMPARE(punches, QStringList({u"1001 2024-03-15 08:30:45"_s, u"1002 2024-03-15 17:02:00"_s,
                                   u"1001 2024-03-16 08:01:02"_s}));
    QCOMPARE(device.logIssues().size(), 1);
    QCOMPARE(device.logIssues().first().record.time.toString(), u"2025-02-30 21:12:20"_s);

    QVERIFY(device.loadUserList());
    TimeClockDevice::User user;
    QVERIFY(device.nextUser(&user));
    QVERIFY(device.nextUser(&user));
    QCOMPARE(user.name, u"Jean; dit Jeannot"_s);
    QVERIFY2(device.writeUser(u"1003"_s, u"NOUVEL Employé"_s), qPrintable(device.lastError().message));
    QVERIFY2(device.deleteUser(u"1001"_s), qPrintable(device.lastError().message));
    device.closeDevice();

    // The users file now holds what the device holds.
    QList<zk::UserRecord> stored;
    QString error;
    QVERIFY2(zksim::loadUsers(users, &stored, &error), qPrintable(error));
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).userId, u"1002"_s);
    QCOMPARE(stored.at(0).name, u"Jean; dit Jeannot"_s);
    QCOMPARE(stored.at(1).userId, u"1003"_s);
    QCOMPARE(stored.at(1).name, u"NOUVEL Employé"_s);
    QCOMPARE(stored.at(1).uid, quint16(3));

    QVERIFY(!simulator.stopAndCollect().contains("4242"));
}

void TestZkSimulatorProcess::servesGeneratedLog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(u"log.txt"_s);
    SimulatorProcess simulator;
    const quint16 port = simulator.start({u"--address"_s, kAddress, u"--port"_s, u"0"_s, u"--log"_s, log,
                                          u"--generate-log"_s, u"30000"_s, u"--log-format"_s, u"16"_s});
    QVERIFY(port != 0);

    TimeClockDevice device;
    QVERIFY(device.openDevice(kAddress, port));
    QVERIFY2(device.loadLog(), qPrintable(device.lastError().message));
    int count = 0;
    TimeClockDevice::LogRecord record;
    while (device.nextLogRecord(&record))
        ++count;
    QCOMPARE(count, 30000);
    device.closeDevice();

    QList<zksim::LogEntry> saved;
    QString error;
    QVERIFY2(zksim::loadLog(log, &saved, &error), qPrintable(error));
    QCOMPARE(saved.size(), 30000);
}

void TestZkSimulatorProcess::tracesTheClockGivenBackAfterAFault_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<QStringList>("afterFault"); // the trace lines from the fault on
    const QStringList fresh{u"received 2 CONNECT"_s, u"received 2 ENABLEDEVICE"_s, u"received 2 EXIT"_s};
    QTest::newRow("dropped") << QStringList{u"--drop-after"_s, u"1000"_s} << fresh;
    QTest::newRow("reset") << QStringList{u"--drop-after"_s, u"1000"_s, u"--reset"_s} << fresh;
    QTest::newRow("impossible table size") << QStringList{u"--malformed"_s, u"size"_s} << fresh;
    QTest::newRow("fresh connection refused")
        << QStringList{u"--drop-after"_s, u"1000"_s, u"--after-fault"_s, u"refuse"_s} << QStringList();
}

void TestZkSimulatorProcess::tracesTheClockGivenBackAfterAFault()
{
    QFETCH(QStringList, fault);
    QFETCH(QStringList, afterFault);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimulatorProcess simulator;
    const quint16 port = simulator.start(QStringList{u"--address"_s, kAddress, u"--port"_s, u"0"_s,
                                                     u"--log"_s, dir.filePath(u"log.txt"_s),
                                                     u"--generate-log"_s, u"3000"_s, u"--trace"_s} +
                                         fault);
    QVERIFY(port != 0);

    TimeClockDevice device;
    QVERIFY(device.openDevice(kAddress, port));
    QVERIFY(!device.loadLog());
    device.closeDevice();
    QCOMPARE(device.release().enabled, !afterFault.isEmpty());

    QStringList trace;
    for (const QByteArray& line : simulator.stopAndCollect().split('\n'))
        if (line.startsWith("received "))
            trace << QString::fromUtf8(line);
    // The first session read the log up to the fault; anything after it is the clock given back.
    const qsizetype faultAt = trace.lastIndexOf(fault.contains(u"size"_s) ? u"received 1 PREPARE_BUFFER"_s
                                                                          : u"received 1 READ_BUFFER"_s);
    QVERIFY2(faultAt > 0, qPrintable(trace.join(u'\n')));
    QCOMPARE(trace.mid(faultAt + 1), afterFault);
}

void TestZkSimulatorProcess::refusesBadStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("logFile");
    QTest::addColumn<QString>("message");
    QTest::newRow("any address") << QStringList({u"--address"_s, u"0.0.0.0"_s}) << QByteArray()
                                 << u"not a loopback address"_s;
    QTest::newRow("unknown malformation")
        << QStringList({u"--malformed"_s, u"garbled"_s}) << QByteArray() << u"--malformed"_s;
    QTest::newRow("unknown mode after a fault")
        << QStringList({u"--after-fault"_s, u"wait"_s}) << QByteArray() << u"--after-fault"_s;
    QTest::newRow("unknown log format")
        << QStringList({u"--log-format"_s, u"12"_s}) << QByteArray() << u"--log-format"_s;
    QTest::newRow("date the device cannot hold")
        << QStringList() << QByteArray("1001;2024-13-01 08:00:00\n") << u"ligne 1"_s;
    QTest::newRow("line without a date") << QStringList() << QByteArray("1001\n") << u"ligne 1"_s;
}

void TestZkSimulatorProcess::refusesBadStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, logFile);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(u"log.txt"_s);
    QVERIFY(writeFile(log, logFile));
    if (!arguments.contains(u"--address"_s))
        arguments << u"--address"_s << kAddress;
    arguments << u"--port"_s << u"0"_s << u"--log"_s << log;

    QProcess process;
    process.start(simulatorPath(), arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(errors.contains(message), qPrintable(errors));
    QVERIFY(!process.readAllStandardOutput().contains("listening"));
}

QTEST_GUILESS_MAIN(TestZkSimulatorProcess)
#include "tst_zksimulator_process.moc"
