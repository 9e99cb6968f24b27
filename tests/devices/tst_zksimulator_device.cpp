// The simulator answers as a clock does, seen from a raw ZK connection and from
// TimeClockDevice on 127.0.0.162: whole name fields, user ids kept unique by refusal,
// records that carry their user's uid, and each reply sent in one piece.

#include "devices/TimeClockDevice.h"
#include "devices/ZkConnection.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kova;
using namespace kova::zksim;

namespace {

const QHostAddress kAddress(u"127.0.0.162"_s);

zk::UserRecord user(quint16 uid, const QString& id, const QString& name)
{
    zk::UserRecord u;
    u.uid = uid;
    u.userId = id;
    u.name = name;
    u.group = 1;
    return u;
}

QStringList readUsers(quint16 port)
{
    TimeClockDevice device;
    if (!device.openDevice(kAddress.toString(), port) || !device.loadUserList())
        return {device.lastError().message};
    QStringList lines;
    TimeClockDevice::User u;
    while (device.nextUser(&u))
        lines << u"%1 %2 %3"_s.arg(u.uid).arg(u.userId, u.name);
    return lines;
}

// A 72-byte record whose name field is filled to its 24 bytes, with no NUL.
QByteArray fullNameRecord(const zk::UserRecord& u, const QByteArray& name)
{
    QByteArray record = zk::encodeUser(u, 72).value_or(QByteArray());
    record.replace(11, 24, name);
    return record;
}

// A raw session on the simulator: connected, and the session id taken.
bool rawSession(zk::ZkConnection& connection, quint16 port)
{
    if (!connection.open(kAddress.toString(), port, 2000))
        return false;
    const std::optional<zk::Packet> reply = connection.request(zk::cmd::Connect, {}, 2000);
    if (!reply || reply->command != zk::cmd::AckOk)
        return false;
    connection.setSessionId(reply->sessionId);
    return true;
}

} // namespace

class TestZkSimulatorDevice : public QObject
{
    Q_OBJECT

private slots:
    void nameFieldIsReadWhole_data();
    void nameFieldIsReadWhole();
    void refusesUserIdThatAnotherUidHolds();
    void recordsCarryTheirUsersUid_data();
    void recordsCarryTheirUsersUid();
    void chunkReplyLeavesInOnePiece();
};

void TestZkSimulatorDevice::nameFieldIsReadWhole_data()
{
    QTest::addColumn<QString>("name"); // 24 bytes in UTF-8
    QTest::addColumn<bool>("writtenRaw");
    QTest::newRow("held by the clock") << u"ABCDEFGHIJKLMNOPQRSTUVWX"_s << false;
    QTest::newRow("accents, held by the clock") << u"Zoé Benali-Haddad Amina"_s << false;
    QTest::newRow("written whole by a client") << u"ABCDEFGHIJKLMNOPQRSTUVWX"_s << true;
}

void TestZkSimulatorDevice::nameFieldIsReadWhole()
{
    QFETCH(QString, name);
    QFETCH(bool, writtenRaw);
    QCOMPARE(name.toUtf8().size(), 24);
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start({}, {user(1, u"1001"_s, writtenRaw ? u"Ana"_s : name)}, {}, kAddress));
    if (writtenRaw) {
        zk::ZkConnection connection;
        QVERIFY(rawSession(connection, simulator.port()));
        const std::optional<zk::Packet> reply = connection.request(
            zk::cmd::UserWrite, fullNameRecord(user(1, u"1001"_s, {}), name.toUtf8()), 2000);
        QVERIFY(reply);
        QCOMPARE(reply->command, zk::cmd::AckOk);
    }
    QCOMPARE(readUsers(simulator.port()), QStringList{u"1 1001 "_s + name});
}

void TestZkSimulatorDevice::refusesUserIdThatAnotherUidHolds()
{
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start({}, {user(1, u"1001"_s, u"Ana"_s), user(2, u"1002"_s, u"Jean"_s)}, {}, kAddress));
    zk::ZkConnection connection;
    QVERIFY(rawSession(connection, simulator.port()));
    const std::optional<zk::Packet> reply = connection.request(
        zk::cmd::UserWrite, zk::encodeUser(user(9, u"1001"_s, u"Intrus"_s), 72).value(), 2000);
    QVERIFY(reply);
    QCOMPARE(reply->command, zk::cmd::AckError);
    connection.abort();
    QCOMPARE(readUsers(simulator.port()), (QStringList{u"1 1001 Ana"_s, u"2 1002 Jean"_s}));

    // The holder itself may still be overwritten.
    TimeClockDevice device;
    QVERIFY(device.openDevice(kAddress.toString(), simulator.port()));
    QVERIFY2(device.writeUser(u"1001"_s, u"Ana Perez"_s), qPrintable(device.lastError().message));
    device.closeDevice();
    QCOMPARE(readUsers(simulator.port()), (QStringList{u"1 1001 Ana Perez"_s, u"2 1002 Jean"_s}));
}

void TestZkSimulatorDevice::recordsCarryTheirUsersUid_data()
{
    QTest::addColumn<int>("recordSize");
    QTest::newRow("40-byte records") << 40;
    QTest::newRow("8-byte records") << 8;
}

void TestZkSimulatorDevice::recordsCarryTheirUsersUid()
{
    QFETCH(int, recordSize);
    QList<LogEntry> log;
    for (const char* id : {"1005", "1001", "1005", "77", "1001"}) {
        LogEntry e;
        e.userId = QString::fromLatin1(id);
        e.time = {2025, 3, 3, 8, int(log.size()), 0};
        log << e;
    }
    SimulatorConfig config;
    config.logRecordSize = recordSize;
    ZkSimulatorThread simulator;
    QVERIFY(
        simulator.start(config, {user(3, u"1001"_s, u"A"_s), user(12, u"1005"_s, u"B"_s)}, log, kAddress));
    const QByteArray table = simulator.call([](ZkSimulator& s) { return s.logTable(); });
    QStringList uids;
    for (qsizetype at = 4; at + recordSize <= table.size(); at += recordSize)
        uids << QString::number(zk::readU16(table, at));
    // A user the clock does not know keeps the number of its id.
    QCOMPARE(uids, (QStringList{u"12"_s, u"3"_s, u"12"_s, u"77"_s, u"3"_s}));
}

void TestZkSimulatorDevice::chunkReplyLeavesInOnePiece()
{
    SimulatorConfig config;
    config.directLimit = 0; // every table in chunks
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start(
        config, {}, generateLog(200, {}, QDateTime(QDate(2025, 1, 6), QTime(8, 0), Qt::UTC)), kAddress));
    QTcpSocket socket;
    socket.connectToHost(kAddress, simulator.port());
    QVERIFY(socket.waitForConnected(2000));
    zk::FrameReader reader;
    const auto exchange = [&](quint16 command, quint16 session, quint16 replyId, const QByteArray& data) {
        socket.write(zk::encodeTcpFrame(command, session, replyId, data));
        socket.flush();
        QList<zk::Packet> packets;
        if (!socket.waitForReadyRead(2000))
            return packets;
        // Only what the first read brought: one write on the other side arrives whole.
        reader.append(socket.readAll());
        QByteArray raw;
        while (reader.next(&raw) == zk::FrameReader::Status::Packet)
            packets << zk::decodePacket(raw).value();
        return packets;
    };
    const QList<zk::Packet> connected = exchange(zk::cmd::Connect, 0, 0, {});
    QCOMPARE(connected.size(), 1);
    const quint16 session = connected.first().sessionId;
    const QList<zk::Packet> prepared = exchange(zk::cmd::PrepareBuffer, session, 1,
                                                zk::tableRequest(zk::cmd::AttLogRead, zk::kDataTypeAttLog));
    QCOMPARE(prepared.size(), 1);
    QCOMPARE(prepared.first().command, zk::cmd::AckOk);
    const QList<zk::Packet> chunk = exchange(zk::cmd::ReadBuffer, session, 2, zk::chunkRequest(0, 4000));
    QList<quint16> commands;
    for (const zk::Packet& p : chunk)
        commands << p.command;
    QCOMPARE(commands, (QList<quint16>{zk::cmd::PrepareData, zk::cmd::Data, zk::cmd::AckOk}));
    QCOMPARE(chunk.at(1).data.size(), 4000);
}

QTEST_GUILESS_MAIN(TestZkSimulatorDevice)
#include "tst_zksimulator_device.moc"
