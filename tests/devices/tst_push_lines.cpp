#include "devices/push/PushLines.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace kova::push;

class TestPushLines : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryLineForm_data();
    void readsEveryLineForm();
    void rejectsMalformedLines_data();
    void rejectsMalformedLines();
    void readsConfirmations();
    void readsCounters();
    void givesTheZoneInHoursOrMinutes_data();
    void givesTheZoneInHoursOrMinutes();
    void answersTheRegistrationWithItsOptions();
};

void TestPushLines::readsEveryLineForm_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("status");

    QTest::newRow("seven fields") << QByteArray("1452\t2025-03-10 08:01:07\t0\t1\t0\t0\t0\n") << u"1452"_s
                                  << u"2025-03-10 08:01:07"_s << 0;
    QTest::newRow("eleven fields") << QByteArray(
                                          "1452\t2025-03-10 08:01:07\t1\t15\t0\t0\t0\t0\t0\t0\t10881\n")
                                   << u"1452"_s << u"2025-03-10 08:01:07"_s << 1;
    QTest::newRow("ATTLOG word") << QByteArray("ATTLOG\t1452\t2025-03-10 08:01:07\t0\t1\t0\n") << u"1452"_s
                                 << u"2025-03-10 08:01:07"_s << 0;
    QTest::newRow("ATTLOG and device number") << QByteArray("ATTLOG\t7\t1452\t2025-03-10 08:01:07\t0\t1\t0\n")
                                              << u"1452"_s << u"2025-03-10 08:01:07"_s << 0;
    QTest::newRow("key=value") << QByteArray("PIN=1452\tDateTime=2025-03-10 08:01:07\tVerified=1\tStatus=2\n")
                               << u"1452"_s << u"2025-03-10 08:01:07"_s << 2;
    QTest::newRow("lower-case keys") << QByteArray("time=2025-03-10 08:01:07\tpin=1452\tinoutstatus=1\n")
                                     << u"1452"_s << u"2025-03-10 08:01:07"_s << 1;
    QTest::newRow("CRLF, no last LF") << QByteArray("\r\n1452\t2025-03-10 08:01:07\t0\t1\t0\t0\t0\r\n\r\n")
                                      << u"1452"_s << u"2025-03-10 08:01:07"_s << 0;
    QTest::newRow("leading zeros kept")
        << QByteArray("00042\t2025-03-10 08:01:07\t0\t1\n") << u"00042"_s << u"2025-03-10 08:01:07"_s << 0;
    QTest::newRow("extra fields") << QByteArray(
                                         "1452\t2025-03-10 08:01:07\t0\t1\t0\t0\t0\t1\t36.2\t\t+3600\t-\n")
                                  << u"1452"_s << u"2025-03-10 08:01:07"_s << 0;
}

void TestPushLines::readsEveryLineForm()
{
    QFETCH(QByteArray, body);
    const AttLogLines lines = parseAttLog(body);
    QCOMPARE(lines.rejected.size(), 0);
    QCOMPARE(lines.records.size(), 1);
    QFETCH(QString, pin);
    QFETCH(int, status);
    QCOMPARE(lines.records[0].pin, pin);
    QFETCH(QString, time);
    QCOMPARE(lines.records[0].moment, QDateTime(QDate::fromString(time.left(10), u"yyyy-MM-dd"_s),
                                                QTime::fromString(time.mid(11), u"HH:mm:ss"_s), Qt::UTC));
    QCOMPARE(lines.records[0].moment.timeSpec(), Qt::UTC);
    QCOMPARE(lines.records[0].status, status);
}

void TestPushLines::rejectsMalformedLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("reason");

    QTest::newRow("hour 25") << QByteArray("1454\t2025-03-30 25:99:00\t0\t1")
                             << u"date ou heure impossible"_s;
    QTest::newRow("30 February") << QByteArray("1454\t2025-02-30 08:00:00\t0\t1")
                                 << u"date ou heure impossible"_s;
    QTest::newRow("month 13") << QByteArray("1454\t2025-13-01 08:00:00\t0\t1")
                              << u"date ou heure impossible"_s;
    QTest::newRow("empty PIN") << QByteArray("\t2025-03-10 08:00:00\t0\t1") << u"matricule manquant"_s;
    QTest::newRow("time first") << QByteArray("2025-03-10 08:00:00\t0\t1") << u"matricule manquant"_s;
    QTest::newRow("one field") << QByteArray("1454") << u"champs manquants"_s;
    QTest::newRow("cut short") << QByteArray("1454\t2025-03-1") << u"heure manquante ou mal formée"_s;
    QTest::newRow("PIN too long") << QByteArray("123456789012345678901\t2025-03-10 08:00:00\t0")
                                  << u"matricule de plus de 20 caractères"_s;
    QTest::newRow("pairs without time")
        << QByteArray("PIN=1452\tStatus=0") << u"heure manquante ou mal formée"_s;
}

void TestPushLines::rejectsMalformedLines()
{
    QFETCH(QByteArray, line);
    const AttLogLines lines = parseAttLog("1453\t2025-03-10 08:02:20\t0\t1\t0\t0\t0\n" + line + "\n");
    QCOMPARE(lines.records.size(), 1);
    QCOMPARE(lines.records[0].pin, u"1453"_s);
    QCOMPARE(lines.rejected.size(), 1);
    QFETCH(QString, reason);
    QCOMPARE(lines.rejected[0].reason, reason);
    QCOMPARE(lines.rejected[0].text, QString::fromUtf8(line));
}

void TestPushLines::readsConfirmations()
{
    const QList<Confirmation> read = parseConfirmations(
        "ID=101&Return=0&CMD=DATA\nID=102&Return=-10&CMD=DATA\r\nID=105&Return=0&CMD=INFO\n~DeviceName=MB20\n"
        "UserCount=12\nAttLogCount=4410\nID=&Return=0\nID=7&CMD=DATA\n");
    QCOMPARE(read.size(), 3);
    QCOMPARE(read[0].id, u"101"_s);
    QCOMPARE(read[0].code, 0);
    QCOMPARE(read[1].code, -10);
    QCOMPARE(read[2].echo, u"INFO"_s);
}

void TestPushLines::readsCounters()
{
    const ClockCounters info = countersFromInfo(u"Ver 2.0.12,12,20,4410,192.168.1.201,10,7,15,0,11"_s);
    QCOMPARE(info.firmware, u"Ver 2.0.12"_s);
    QCOMPARE(info.records, 4410);
    const ClockCounters options = countersFromPairs("~DeviceName=MB20,FWVersion=Ver 6.60,UserCount=7,"
                                                    "TransactionCount=23");
    QCOMPARE(options.model, u"MB20"_s);
    QCOMPARE(options.records, 23);
    QVERIFY(!countersFromInfo(u"Ver 2.0.12"_s).records);
}

void TestPushLines::givesTheZoneInHoursOrMinutes_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("option");
    QTest::newRow("UTC+1") << 3600 << u"1"_s;
    QTest::newRow("UTC") << 0 << u"0"_s;
    QTest::newRow("UTC-5") << -5 * 3600 << u"-5"_s;
    QTest::newRow("UTC+5:30") << 5 * 3600 + 1800 << u"330"_s;
    QTest::newRow("UTC+5:45") << 5 * 3600 + 2700 << u"345"_s;
}

void TestPushLines::givesTheZoneInHoursOrMinutes()
{
    QFETCH(int, offset);
    QFETCH(QString, option);
    QCOMPARE(timeZoneOption(offset), option);
}

void TestPushLines::answersTheRegistrationWithItsOptions()
{
    OptionsReply reply;
    reply.serial = u"CQZ7251000042"_s;
    reply.offsetSeconds = 3600;
    const QList<QByteArray> lines = optionsText(reply).split('\n');
    QCOMPARE(lines.first(), QByteArray("GET OPTION FROM: CQZ7251000042"));
    for (const char* expected : {"ATTLOGStamp=None", "Delay=10", "ErrorDelay=30", "TransInterval=1",
                                 "Realtime=1", "TimeZone=1", "TransFlag=TransData AttLog\tOpLog"})
        QVERIFY2(lines.contains(QByteArray(expected)), expected);
    reply.attLogStamp = u"792061323"_s;
    QVERIFY(optionsText(reply).split('\n').contains("ATTLOGStamp=792061323"));
}

QTEST_GUILESS_MAIN(TestPushLines)
#include "tst_push_lines.moc"
