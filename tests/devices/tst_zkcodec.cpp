// The wire format on its own: checksum, frames, packed time stamps, the key scrambling
// and the record layouts, checked against bytes captured from real devices.

#include "devices/ZkCodec.h"
#include "devices/ZkRecords.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace kova::zk;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

} // namespace

class TestZkCodec : public QObject
{
    Q_OBJECT

private slots:
    void checksumMatchesCaptures_data();
    void checksumMatchesCaptures();
    void encodesFrames_data();
    void encodesFrames();
    void decodesPacketAndFlagsBadChecksum();
    void cutsStreamIntoPackets_data();
    void cutsStreamIntoPackets();
    void refusesBrokenStream_data();
    void refusesBrokenStream();
    void decodesPackedTime_data();
    void decodesPackedTime();
    void refusesUnpackableTime_data();
    void refusesUnpackableTime();
    void scramblesCommKey_data();
    void scramblesCommKey();
    void decodesCapturedAttendanceRecord();
    void attendanceLayoutsRoundTrip_data();
    void attendanceLayoutsRoundTrip();
    void flagsUnusableAttendance_data();
    void flagsUnusableAttendance();
    void encodesUserAsDocumented();
    void userLayoutsRoundTrip_data();
    void userLayoutsRoundTrip();
    void refusesUnwritableUser_data();
    void refusesUnwritableUser();
    void readsTextFields_data();
    void readsTextFields();
    void cutsTextOnCharacterBoundary_data();
    void cutsTextOnCharacterBoundary();
    void splitsTables_data();
    void splitsTables();
    void choosesRecordSize_data();
    void choosesRecordSize();
    void readsFreeSizes_data();
    void readsFreeSizes();
};

void TestZkCodec::checksumMatchesCaptures_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<int>("expected");
    QTest::newRow("connect") << hex("e803 0000 0000 0000") << 0xFC17;
    QTest::newRow("options request with data") << hex("0b00 58ef c5c0 0500 7e4f 5300") << 0xEF58;
    QTest::newRow("odd length") << hex("f401 a7fc 0001 0000 64") << 0xFCA7;
    QTest::newRow("firmware version request")
        << hex("0b00 0000 f38d 0300 5a4b4661636556657273696f6e00") << 0x175A;
    QTest::newRow("ack with one byte") << hex("d007 0000 f38d 0a00 09") << 0x6A29;
    QTest::newRow("carry folded twice") << hex("ffff 0000 ffff 0100") << 0xFFFE;
}

void TestZkCodec::checksumMatchesCaptures()
{
    QFETCH(QByteArray, packet);
    QFETCH(int, expected);
    QCOMPARE(int(checksum(packet)), expected);
}

void TestZkCodec::encodesFrames_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("session");
    QTest::addColumn<int>("replyId");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("connect") << int(cmd::Connect) << 0 << 0 << QByteArray()
                             << hex("5050827d08000000e80317fc00000000");
    QTest::newRow("auth") << int(cmd::Auth) << 0x8DF3 << 1 << hex("6de132f4")
                          << hex("5050827d0c0000004e041c98f38d01006de132f4");
    QTest::newRow("exit") << int(cmd::Exit) << 0x8DF3 << 7 << QByteArray()
                          << hex("5050827d08000000e9031c6ef38d0700");
    QTest::newRow("log table request")
        << int(cmd::PrepareBuffer) << 0x8DF3 << 1 << tableRequest(cmd::AttLogRead, kDataTypeAttLog)
        << hex("5050827d 13000000 df05 2b5f f38d 0100 01 0d00 00000000 00000000");
    QTest::newRow("table size reply") << int(cmd::AckOk) << 0x8DF3 << 1 << tableSizeReply(4004)
                                      << hex("5050827d15000000d0071c22f38d010000a40f0000a40f000000000000");
    QTest::newRow("chunk request") << int(cmd::ReadBuffer) << 0x8DF3 << 2 << chunkRequest(0, 4004)
                                   << hex("5050827d10000000e005865cf38d020000000000a40f0000");
    QTest::newRow("delete user 7") << int(cmd::DeleteUser) << 0x8DF3 << 5 << hex("0700")
                                   << hex("5050827d0a0000001200ee71f38d05000700");
}

void TestZkCodec::encodesFrames()
{
    QFETCH(int, command);
    QFETCH(int, session);
    QFETCH(int, replyId);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, frame);
    QCOMPARE(encodeTcpFrame(quint16(command), quint16(session), quint16(replyId), data).toHex(),
             frame.toHex());
}

void TestZkCodec::decodesPacketAndFlagsBadChecksum()
{
    const QByteArray packet = hex("dc058a5cf38d0200a40f000000000000");
    std::optional<Packet> decoded = decodePacket(packet);
    QVERIFY(decoded);
    QCOMPARE(decoded->command, cmd::PrepareData);
    QCOMPARE(decoded->sessionId, quint16(0x8DF3));
    QCOMPARE(decoded->replyId, quint16(2));
    QCOMPARE(readU32(decoded->data, 0), 4004u);
    QVERIFY(decoded->checksumValid);

    QByteArray damaged = packet;
    damaged[9] = 0x10;
    decoded = decodePacket(damaged);
    QVERIFY(decoded);
    QVERIFY(!decoded->checksumValid);

    QString error;
    QVERIFY(!decodePacket(packet.first(7), &error));
    QVERIFY(!error.isEmpty());
}

void TestZkCodec::cutsStreamIntoPackets_data()
{
    QTest::addColumn<QList<QByteArray>>("segments");
    QTest::addColumn<int>("packets");
    const QByteArray a = encodeTcpFrame(cmd::PrepareData, 1, 2, chunkRequest(3, 0));
    const QByteArray b = encodeTcpFrame(cmd::Data, 1, 2, QByteArray(3000, 'x'));
    const QByteArray c = encodeTcpFrame(cmd::AckOk, 1, 2);
    const QByteArray all = a + b + c;
    QTest::newRow("one segment each") << QList<QByteArray>{a, b, c} << 3;
    QTest::newRow("all in one segment") << QList<QByteArray>{all} << 3;
    QList<QByteArray> bytes;
    for (char ch : all)
        bytes.append(QByteArray(1, ch));
    QTest::newRow("byte by byte") << bytes << 3;
    QTest::newRow("cut inside the wrapper") << QList<QByteArray>{all.first(5), all.sliced(5)} << 3;
    QTest::newRow("last frame incomplete") << QList<QByteArray>{all.chopped(1)} << 2;
}

void TestZkCodec::cutsStreamIntoPackets()
{
    QFETCH(QList<QByteArray>, segments);
    QFETCH(int, packets);
    FrameReader reader;
    int count = 0;
    QByteArray packet;
    for (const QByteArray& segment : segments) {
        reader.append(segment);
        FrameReader::Status status;
        while ((status = reader.next(&packet)) == FrameReader::Status::Packet) {
            ++count;
            QVERIFY(decodePacket(packet)->checksumValid);
        }
        QCOMPARE(status, FrameReader::Status::NeedMore);
    }
    QCOMPARE(count, packets);
}

void TestZkCodec::refusesBrokenStream_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fails");
    QTest::newRow("wrong magic") << hex("5051827d08000000e80317fc00000000") << true;
    QTest::newRow("wrong magic seen early") << hex("5151") << true;
    QTest::newRow("length below header") << hex("5050827d04000000e80317fc") << true;
    QTest::newRow("length beyond limit") << hex("5050827dffffffff") << true;
    QTest::newRow("length only partly known") << hex("505082") << false;
}

void TestZkCodec::refusesBrokenStream()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fails);
    FrameReader reader(1024 * 1024);
    reader.append(bytes);
    QByteArray packet;
    const FrameReader::Status status = reader.next(&packet);
    QCOMPARE(status, fails ? FrameReader::Status::Error : FrameReader::Status::NeedMore);
    QCOMPARE(reader.errorString().isEmpty(), !fails);
    if (fails) {
        reader.append(encodeTcpFrame(cmd::AckOk, 0, 0));
        QCOMPARE(reader.next(&packet), FrameReader::Status::Error); // no resynchronisation
    }
}

void TestZkCodec::decodesPackedTime_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("documented example") << 777976245u << u"2024-03-15 08:30:45"_s << true;
    QTest::newRow("captured record") << 0x2368B36Bu << u"2018-06-25 17:50:35"_s << true;
    QTest::newRow("first second") << 1u << u"2000-01-01 00:00:01"_s << true;
    QTest::newRow("30 February") << encodeTime({2025, 2, 30, 21, 12, 20}).value() << u"2025-02-30 21:12:20"_s
                                 << false;
    QTest::newRow("31 April") << encodeTime({2024, 4, 31, 0, 0, 0}).value() << u"2024-04-31 00:00:00"_s
                              << false;
    QTest::newRow("29 February, leap year")
        << encodeTime({2024, 2, 29, 12, 0, 0}).value() << u"2024-02-29 12:00:00"_s << true;
    QTest::newRow("last storable second")
        << encodeTime({2099, 12, 31, 23, 59, 59}).value() << u"2099-12-31 23:59:59"_s << true;
    QTest::newRow("largest value") << 0xFFFFFFFFu << u"2133-08-18 06:28:15"_s << false;
}

void TestZkCodec::decodesPackedTime()
{
    QFETCH(quint32, value);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const PackedDateTime time = decodeTime(value);
    QCOMPARE(time.toString(), text);
    QCOMPARE(time.isValid(), valid);
    QCOMPARE(time.toDateTime().isValid(), valid);
    if (valid) {
        QCOMPARE(time.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s), text);
        QCOMPARE(PackedDateTime::fromDateTime(time.toDateTime()), time);
    }
    if (time.year <= 2099)
        QCOMPARE(encodeTime(time), std::optional<quint32>(value));
}

void TestZkCodec::refusesUnpackableTime_data()
{
    QTest::addColumn<PackedDateTime>("time");
    QTest::newRow("before 2000") << PackedDateTime{1999, 12, 31, 23, 59, 59};
    QTest::newRow("after 2099") << PackedDateTime{2100, 1, 1, 0, 0, 0};
    QTest::newRow("month 13") << PackedDateTime{2024, 13, 1, 0, 0, 0};
    QTest::newRow("day 32") << PackedDateTime{2024, 1, 32, 0, 0, 0};
    QTest::newRow("day 0") << PackedDateTime{2024, 1, 0, 0, 0, 0};
    QTest::newRow("hour 24") << PackedDateTime{2024, 1, 1, 24, 0, 0};
}

void TestZkCodec::refusesUnpackableTime()
{
    QFETCH(PackedDateTime, time);
    QVERIFY(!encodeTime(time));
}

void TestZkCodec::scramblesCommKey_data()
{
    QTest::addColumn<quint32>("key");
    QTest::addColumn<int>("session");
    QTest::addColumn<int>("tick");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("documented key") << 12345u << 0x8DF3 << 50 << hex("6de132f4");
    QTest::newRow("key 0") << 0u << 0x8DF3 << 50 << hex("617d32f4");
    QTest::newRow("sum wraps") << 1048575u << 0x1000 << 50 << hex("617d3279");
    QTest::newRow("other tick") << 12345u << 0x8DF3 << 0 << hex("5fd300c6");
}

void TestZkCodec::scramblesCommKey()
{
    QFETCH(quint32, key);
    QFETCH(int, session);
    QFETCH(int, tick);
    QFETCH(QByteArray, expected);
    QCOMPARE(scrambleCommKey(key, quint16(session), quint8(tick)).toHex(), expected.toHex());
}

void TestZkCodec::decodesCapturedAttendanceRecord()
{
    const QByteArray captured = hex("0d 00 39 39 39 31 31 31 33 33 33 00 00 00 00 00"
                                    "00 00 00 00 00 00 00 00 00 00 01 6b b3 68 23 00"
                                    "00 00 00 00 ff 00 00 00");
    const std::optional<AttendanceRecord> record = decodeAttendance(captured);
    QVERIFY(record);
    QCOMPARE(record->serial, quint16(13));
    QCOMPARE(record->userId, u"999111333"_s);
    QCOMPARE(record->verifyMode, quint8(1));
    QCOMPARE(record->time.toString(), u"2018-06-25 17:50:35"_s);
    QCOMPARE(record->state, quint8(0));
    QCOMPARE(record->workCode, 0u);
    QVERIFY(record->problem().isEmpty());
    QCOMPARE(encodeAttendance(*record, 40).toHex(), captured.toHex());
}

void TestZkCodec::attendanceLayoutsRoundTrip_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<quint16>("serial");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<quint32>("workCode");
    QTest::newRow("40 bytes, text id") << 40 << quint16(7) << u"A-1001"_s << 3u;
    QTest::newRow("40 bytes, longest id") << 40 << quint16(65535) << u"123456789012345678901234"_s << 0u;
    QTest::newRow("16 bytes, numeric id") << 16 << quint16(0) << u"4294967295"_s << 77u;
    QTest::newRow("8 bytes, uid") << 8 << quint16(300) << u"300"_s << 0u;
}

void TestZkCodec::attendanceLayoutsRoundTrip()
{
    QFETCH(int, size);
    QFETCH(quint16, serial);
    QFETCH(QString, userId);
    QFETCH(quint32, workCode);
    AttendanceRecord record;
    record.serial = serial;
    record.userId = userId;
    record.verifyMode = 15;
    record.state = 5;
    record.workCode = workCode;
    record.time = {2031, 7, 4, 23, 5, 9};
    record.rawTime = encodeTime(record.time).value();
    const QByteArray bytes = encodeAttendance(record, size);
    QCOMPARE(bytes.size(), size);
    const std::optional<AttendanceRecord> back = decodeAttendance(bytes);
    QVERIFY(back);
    QCOMPARE(back->userId, userId);
    QCOMPARE(back->serial, serial);
    QCOMPARE(back->verifyMode, quint8(15));
    QCOMPARE(back->state, quint8(5));
    QCOMPARE(back->workCode, workCode);
    QCOMPARE(back->time, record.time);
    QVERIFY(!decodeAttendance(bytes.chopped(1)));
}

void TestZkCodec::flagsUnusableAttendance_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<PackedDateTime>("time");
    QTest::addColumn<QString>("problem");
    QTest::newRow("usable") << u"1001"_s << PackedDateTime{2024, 3, 15, 8, 30, 45} << QString();
    QTest::newRow("30 February") << u"1001"_s << PackedDateTime{2025, 2, 30, 21, 12, 20}
                                 << u"date impossible 2025-02-30 21:12:20"_s;
    QTest::newRow("empty record") << u"1001"_s << PackedDateTime{}
                                  << u"horodatage vide (2000-01-01 00:00:00)"_s;
    QTest::newRow("no user id") << QString() << PackedDateTime{2024, 3, 15, 8, 30, 45} << u"matricule vide"_s;
}

void TestZkCodec::flagsUnusableAttendance()
{
    QFETCH(QString, userId);
    QFETCH(PackedDateTime, time);
    QFETCH(QString, problem);
    AttendanceRecord record;
    record.userId = userId;
    record.rawTime = encodeTime(time).value();
    const std::optional<AttendanceRecord> back = decodeAttendance(encodeAttendance(record, 40));
    QVERIFY(back);
    QCOMPARE(back->time, time);
    QCOMPARE(back->problem(), problem);
}

void TestZkCodec::encodesUserAsDocumented()
{
    UserRecord user;
    user.uid = 7;
    user.name = u"Ana Perez"_s;
    user.group = 1;
    user.userId = u"1001"_s;
    const std::optional<QByteArray> bytes = encodeUser(user, 72);
    QVERIFY(bytes);
    const QByteArray expected = hex("07 00 00 00 00 00 00 00 00 00 00 41 6e 61 20 50"
                                    "65 72 65 7a 00 00 00 00 00 00 00 00 00 00 00 00"
                                    "00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00"
                                    "31 30 30 31 00 00 00 00 00 00 00 00 00 00 00 00"
                                    "00 00 00 00 00 00 00 00");
    QCOMPARE(bytes->toHex(), expected.toHex());
    QCOMPARE(encodeTcpFrame(cmd::UserWrite, 0x8DF3, 3, *bytes).first(16).toHex(),
             hex("5050827d5000000008003f30f38d0300").toHex());
}

void TestZkCodec::userLayoutsRoundTrip_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("storedName");
    QTest::newRow("72 bytes") << 72 << u"E-0042"_s << u"Zoé Noël"_s << u"Zoé Noël"_s;
    QTest::newRow("72 bytes, long name cut")
        << 72 << u"42"_s << u"Abcdefghij Klmnopqrstu Vwxyz"_s << u"Abcdefghij Klmnopqrstu "_s;
    QTest::newRow("28 bytes") << 28 << u"4294967295"_s << u"Ana"_s << u"Ana"_s;
    QTest::newRow("28 bytes, name cut") << 28 << u"12"_s << u"Bernadette"_s << u"Bernadet"_s;
}

void TestZkCodec::userLayoutsRoundTrip()
{
    QFETCH(int, size);
    QFETCH(QString, userId);
    QFETCH(QString, name);
    QFETCH(QString, storedName);
    UserRecord user;
    user.uid = 513;
    user.privilege = 14 | 1;
    user.password = u"123"_s;
    user.name = name;
    user.card = 0xA1B2C3D4;
    user.group = 3;
    user.userId = userId;
    const std::optional<QByteArray> bytes = encodeUser(user, size);
    QVERIFY(bytes);
    QCOMPARE(bytes->size(), size);
    const std::optional<UserRecord> back = decodeUser(*bytes);
    QVERIFY(back);
    QCOMPARE(back->uid, quint16(513));
    QCOMPARE(back->role(), 14);
    QVERIFY(!back->enabled());
    QCOMPARE(back->password, u"123"_s);
    QCOMPARE(back->name, storedName);
    QCOMPARE(back->card, 0xA1B2C3D4u);
    QCOMPARE(back->group, quint8(3));
    QCOMPARE(back->userId, userId);
    QVERIFY(!decodeUser(bytes->chopped(1)));
}

void TestZkCodec::refusesUnwritableUser_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("password");
    QTest::newRow("empty user id") << 72 << QString() << QString();
    QTest::newRow("user id over 23 bytes") << 72 << u"123456789012345678901234"_s << QString();
    QTest::newRow("password over 7 bytes") << 72 << u"1"_s << u"12345678"_s;
    QTest::newRow("text id on 28 bytes") << 28 << u"A12"_s << QString();
    QTest::newRow("leading zero on 28 bytes") << 28 << u"0012"_s << QString();
    QTest::newRow("id beyond 32 bits") << 28 << u"4294967296"_s << QString();
    QTest::newRow("unknown layout") << 40 << u"1"_s << QString();
}

void TestZkCodec::refusesUnwritableUser()
{
    QFETCH(int, size);
    QFETCH(QString, userId);
    QFETCH(QString, password);
    UserRecord user;
    user.uid = 1;
    user.userId = userId;
    user.password = password;
    QString error;
    QVERIFY(!encodeUser(user, size, &error));
    QVERIFY(!error.isEmpty());
}

void TestZkCodec::readsTextFields_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("NUL padded") << QByteArray("444\0\0\0\0\0", 8) << u"444"_s;
    QTest::newRow("junk after NUL") << QByteArray("444\0\x12\xff\x80z", 8) << u"444"_s;
    QTest::newRow("full field without NUL") << QByteArray("ABCDEFGH") << u"ABCDEFGH"_s;
    QTest::newRow("multi-byte") << QByteArray("Zo\xc3\xa9\0", 5) << u"Zoé"_s;
    QTest::newRow("invalid byte replaced") << QByteArray("A\xff", 2) << u"A\uFFFD"_s;
}

void TestZkCodec::readsTextFields()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, text);
    QCOMPARE(decodeText(field, QStringConverter::Utf8), text);
}

void TestZkCodec::cutsTextOnCharacterBoundary_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("kept");
    QTest::newRow("fits") << u"abc"_s << 3 << u"abc"_s;
    QTest::newRow("ascii cut") << u"abcdef"_s << 4 << u"abcd"_s;
    QTest::newRow("before two-byte character") << u"abcé"_s << 4 << u"abc"_s;
    QTest::newRow("before surrogate pair") << u"ab\U0001F600"_s << 5 << u"ab"_s;
    QTest::newRow("surrogate pair fits") << u"ab\U0001F600"_s << 6 << u"ab\U0001F600"_s;
}

void TestZkCodec::cutsTextOnCharacterBoundary()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QString, kept);
    const QByteArray bytes = encodeText(text, maxBytes, QStringConverter::Utf8);
    QVERIFY(bytes.size() <= maxBytes);
    QCOMPARE(QString::fromUtf8(bytes), kept);
}

void TestZkCodec::splitsTables_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<int>("records"); // -1: refused
    QTest::newRow("empty") << hex("00000000") << 0;
    QTest::newRow("two bytes") << hex("02000000abcd") << 2;
    QTest::newRow("trailing bytes ignored") << hex("01000000abcd") << 1;
    QTest::newRow("count beyond data") << hex("03000000abcd") << -1;
    QTest::newRow("no count") << hex("0200") << -1;
    QTest::newRow("huge count") << hex("ffffffffab") << -1;
}

void TestZkCodec::splitsTables()
{
    QFETCH(QByteArray, table);
    QFETCH(int, records);
    QString error;
    const std::optional<QByteArrayView> split = tableRecords(table, &error);
    QCOMPARE(split.has_value(), records >= 0);
    QCOMPARE(error.isEmpty(), records >= 0);
    if (split)
        QCOMPARE(int(split->size()), records);
}

void TestZkCodec::choosesRecordSize_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<int>("count"); // -1: unknown
    QTest::addColumn<bool>("users");
    QTest::addColumn<int>("size");
    AttendanceRecord a;
    a.userId = u"1001"_s;
    a.rawTime = encodeTime({2024, 3, 15, 8, 30, 45}).value();
    const QByteArray three40 = encodeAttendance(a, 40).repeated(3);
    const QByteArray five16 = encodeAttendance(a, 16).repeated(5);
    const QByteArray five8 = encodeAttendance(a, 8).repeated(5);
    UserRecord u;
    u.uid = 1;
    u.userId = u"1001"_s;
    u.name = u"Ana"_s;
    QTest::newRow("40 by count") << three40 << 3 << false << 40;
    QTest::newRow("40 without count") << three40 << -1 << false << 40;
    QTest::newRow("16 by count") << five16 << 5 << false << 16;
    QTest::newRow("16 without count") << five16 << -1 << false << 16;
    QTest::newRow("8 by count") << five8 << 5 << false << 8;
    QTest::newRow("count disagrees, data decides") << three40 << 7 << false << 40;
    QTest::newRow("no size fits") << QByteArray(41, 'x') << -1 << false << 0;
    QTest::newRow("72 users by count") << encodeUser(u, 72)->repeated(2) << 2 << true << 72;
    QTest::newRow("72 users without count") << encodeUser(u, 72)->repeated(2) << -1 << true << 72;
    QTest::newRow("28 users by count") << encodeUser(u, 28)->repeated(18) << 18 << true << 28;
    QTest::newRow("no user size fits") << QByteArray(73, 'x') << -1 << true << 0;
}

void TestZkCodec::choosesRecordSize()
{
    QFETCH(QByteArray, records);
    QFETCH(int, count);
    QFETCH(bool, users);
    QFETCH(int, size);
    const std::optional<quint32> known = count >= 0 ? std::optional<quint32>(quint32(count)) : std::nullopt;
    QCOMPARE(users ? userRecordSize(records, known) : attendanceRecordSize(records, known), size);
}

void TestZkCodec::readsFreeSizes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("users"); // -1: unknown
    QTest::addColumn<int>("records");
    QTest::newRow("80 bytes") << encodeFreeSizes(3, 58, 5000, 100000) << 3 << 58;
    QTest::newRow("92 bytes") << encodeFreeSizes(3, 58, 5000, 100000) + QByteArray(12, '\0') << 3 << 58;
    QTest::newRow("4 bytes") << QByteArray(4, '\0') << -1 << -1;
    QTest::newRow("empty") << QByteArray() << -1 << -1;
}

void TestZkCodec::readsFreeSizes()
{
    QFETCH(QByteArray, data);
    QFETCH(int, users);
    QFETCH(int, records);
    const FreeSizes sizes = decodeFreeSizes(data);
    QCOMPARE(sizes.users ? int(*sizes.users) : -1, users);
    QCOMPARE(sizes.records ? int(*sizes.records) : -1, records);
}

QTEST_APPLESS_MAIN(TestZkCodec)
#include "tst_zkcodec.moc"
