#include "attendance/PunchDownload.h"
#include "devices/PushCommandQueue.h"
#include "devices/PushRegister.h"
#include "devices/U_ZkTeco.h"
#include "devices/push/PushService.h"
#include "devices/push/PushStore.h"
#include "tests/support/AttendanceFixture.h"
#include "tests/support/BatchRun.h"
#include "tests/support/PushClockEmulator.h"
#include "tests/support/TsqlCheck.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using namespace kova;
using namespace kova::test;

namespace {

const QString Serial = u"CQZ7251000042"_s;

QDateTime at(const char* text)
{
    return QDateTime(QDate::fromString(QString::fromLatin1(text).left(10), u"yyyy-MM-dd"_s),
                     QTime::fromString(QString::fromLatin1(text).mid(11), u"HH:mm:ss"_s), Qt::UTC);
}

QByteArray line(const char* pin, const QByteArray& time)
{
    return QByteArray(pin) + '\t' + time + "\t0\t1\t0\t0\t0";
}

} // namespace

class TestPushReceiver : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answersTheRegistrationWithItsOptions();
    void storesEveryLineForm_data();
    void storesEveryLineForm();
    void refusedBatchIsStoredWhenResent();
    void resentBatchStoresNothingTwice();
    void dropsAndNamesMalformedLines();
    void keepsOldHistoryOutOnFirstContact();
    void refusesAnUnknownSerial();
    void sendsCommandsAndRecordsTheirConfirmations();
    void staffPanelWritesAndDeletesThroughTheQueue();
    void asksForTheMissedPeriodAfterAnOutage();
    void boundsBadRequestsAndServesTheOthers();
    void refusesAFloodFromOneAddress();
    void pushedAndPulledClockGivesEachPunchOnce();
    void pushServeRunsTheReceiverFromTheCommandLine();
    void storeTextsPassTheSqlServerCheck();

private:
    void startService(int burst = 60, double refill = 50);
    QStringList punches();
    QVariantMap health(const QString& key);
    PushClockEmulator clock(const QString& source = u"127.0.0.1"_s) const
    {
        return PushClockEmulator(Serial, quint16(m_service->port()), source);
    }

    std::unique_ptr<AttendanceFixture> m_f;
    std::unique_ptr<push::PushService> m_service;
    QStringList m_log;
};

void TestPushReceiver::init()
{
    m_f = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_f->isValid(), qPrintable(m_f->error()));
    QVERIFY(m_f->exec(u"INSERT INTO POINTEUS (N_POINTEUS, PROTOCOLE, MODELE, NUMERO_SERIE)"
                      " VALUES ('1', 'ZK PUSH', 'MB20', ?)"_s,
                      {Serial}));
    m_log.clear();
}

void TestPushReceiver::cleanup()
{
    m_service.reset();
    m_f.reset();
}

void TestPushReceiver::startService(int burst, double refill)
{
    PushConfig config;
    config.address = u"127.0.0.1"_s;
    config.port = 0;
    config.acceptFrom = QDate(2025, 3, 1);
    config.timeZone = QTimeZone("Europe/Paris");
    config.maxBodyBytes = 64 * 1024;
    config.maxLines = 500;
    config.readTimeoutSeconds = 2;
    config.burst = burst;
    config.refillPerSecond = refill;
    config.sourceConnection = m_f->db().connectionName();
    config.dialect = Dialect::Firebird;
    m_service = std::make_unique<push::PushService>();
    m_service->log = [this](const QString& l) { m_log << l; };
    QString error;
    QVERIFY2(m_service->start(config, &error), qPrintable(error));
}

QStringList TestPushReceiver::punches()
{
    QSqlQuery q(m_f->db());
    q.exec(u"SELECT MATRICULE, TEMPS FROM POINTAGE WHERE POINTAGE1 IS NULL OR POINTAGE1 <> 'N'"
           " ORDER BY TEMPS, MATRICULE"_s);
    QStringList out;
    while (q.next())
        out << q.value(0).toString().trimmed() + u' ' +
                   q.value(1).toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    return out;
}

QVariantMap TestPushReceiver::health(const QString& key)
{
    QSqlQuery q(m_f->db());
    q.prepare(u"SELECT N_POINTEUS, NUMERO_SERIE, ETAT, ADRESSE, DERNIER_CONTACT, DERNIERE_ERREUR, ECHECS,"
              " ENREGISTREMENTS, AJOUTES, LIGNES_REJETEES FROM POINTEUS_SANTE WHERE CLE = ?"_s);
    q.addBindValue(key);
    QVariantMap row;
    if (!q.exec() || !q.next())
        return row;
    for (int i = 0; i < q.record().count(); ++i)
        row.insert(q.record().fieldName(i), q.value(i));
    return row;
}

void TestPushReceiver::answersTheRegistrationWithItsOptions()
{
    startService();
    const HttpReply reply = clock().registration();
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.headers.value("date").endsWith(" GMT"));
    const QList<QByteArray> lines = reply.body.split('\n');
    QCOMPARE(lines.first(), "GET OPTION FROM: " + Serial.toUtf8());
    for (const char* expected :
         {"ATTLOGStamp=None", "Realtime=1", "Delay=10", "ErrorDelay=30", "TransInterval=1"})
        QVERIFY2(lines.contains(QByteArray(expected)), expected);
    const int offset = QTimeZone("Europe/Paris").offsetFromUtc(QDateTime::currentDateTimeUtc()) / 3600;
    QVERIFY(lines.contains("TimeZone=" + QByteArray::number(offset)));

    const QVariantMap row = health(u"1"_s);
    QCOMPARE(row.value(u"ETAT"_s).toString(), u"push"_s);
    QCOMPARE(row.value(u"NUMERO_SERIE"_s).toString(), Serial);
    QCOMPARE(row.value(u"ADRESSE"_s).toString(), u"127.0.0.1"_s);
    QVERIFY(row.value(u"DERNIER_CONTACT"_s).toDateTime().isValid());

    // The stamp committed last is where the clock resumes.
    QCOMPARE(clock().uploadLines({line("1452", "2025-03-10 08:01:07")}, u"792061323"_s).status, 200);
    QVERIFY(clock().registration().body.split('\n').contains("ATTLOGStamp=792061323"));
    QCOMPARE(clock().uploadLines({line("1452", "2025-03-10 08:01:08")}, u"792061000"_s).status, 200);
    QVERIFY(clock().registration().body.split('\n').contains("ATTLOGStamp=792061323"));
}

void TestPushReceiver::storesEveryLineForm_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");
    const QStringList two = {u"1452 2025-03-10 08:01:07"_s, u"1453 2025-03-10 08:01:12"_s};
    QTest::newRow("seven fields") << QByteArray("1452\t2025-03-10 08:01:07\t0\t1\t0\t0\t0\n"
                                                "1453\t2025-03-10 08:01:12\t0\t15\t0\t0\t0\n")
                                  << two;
    QTest::newRow("eleven fields") << QByteArray("1452\t2025-03-10 08:01:07\t0\t1\t0\t0\t0\t0\t0\t0\t10881\n"
                                                 "1453\t2025-03-10 08:01:12\t0\t1\t0\t0\t0\t0\t0\t0\t10882\n")
                                   << two;
    QTest::newRow("ATTLOG word") << QByteArray("ATTLOG\t1452\t2025-03-10 08:01:07\t0\t1\t0\n"
                                               "ATTLOG\t7\t1453\t2025-03-10 08:01:12\t0\t1\t0\n")
                                 << two;
    QTest::newRow("key=value") << QByteArray(
                                      "PIN=1452\tDateTime=2025-03-10 08:01:07\tVerified=1\tStatus=0\r\n"
                                      "PIN=1453\tDateTime=2025-03-10 08:01:12\tVerified=1\tStatus=0\r\n")
                               << two;
    QTest::newRow("one real-time punch")
        << QByteArray("1452\t2025-03-10 08:01:07\t0\t1\t0\t0\t0\n") << QStringList{two.first()};
}

void TestPushReceiver::storesEveryLineForm()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    startService();
    QCOMPARE(clock().registration().status, 200);
    const HttpReply reply =
        clock().request("POST", "/iclock/cdata?SN=" + Serial.toUtf8() + "&table=ATTLOG&Stamp=1", body);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, "OK: " + QByteArray::number(expected.size()));
    QCOMPARE(punches(), expected);
    const QVariantMap row = health(u"1"_s);
    QCOMPARE(row.value(u"AJOUTES"_s).toInt(), expected.size());
    QCOMPARE(row.value(u"LIGNES_REJETEES"_s).toInt(), 0);
    QVERIFY(row.value(u"DERNIERE_ERREUR"_s).isNull());
}

void TestPushReceiver::refusedBatchIsStoredWhenResent()
{
    // The database refuses every new punch while REFUS_TEST holds a row.
    QVERIFY(m_f->exec(u"CREATE TABLE REFUS_TEST (X INTEGER)"_s));
    QVERIFY(m_f->exec(u"CREATE EXCEPTION E_REFUS_TEST 'disque plein (essai)'"_s));
    QVERIFY(m_f->exec(u"CREATE TRIGGER POINTAGE_REFUS_TEST FOR POINTAGE BEFORE INSERT AS BEGIN"
                      " IF (EXISTS (SELECT 1 FROM REFUS_TEST)) THEN EXCEPTION E_REFUS_TEST; END"_s));
    QVERIFY(m_f->exec(u"INSERT INTO REFUS_TEST (X) VALUES (1)"_s));
    startService();
    const QList<QByteArray> batch = {line("1453", "2025-03-10 08:02:20"),
                                     line("1454", "2025-03-30 25:99:00")};
    const HttpReply refused = clock().uploadLines(batch, u"792061400"_s);
    QCOMPARE(refused.status, 503);
    QVERIFY(punches().isEmpty());
    QVariantMap row = health(u"1"_s);
    QCOMPARE(row.value(u"ECHECS"_s).toInt(), 1);
    QVERIFY2(row.value(u"DERNIERE_ERREUR"_s).toString().contains(u"disque plein (essai)"_s),
             qPrintable(row.value(u"DERNIERE_ERREUR"_s).toString()));
    QVERIFY(
        m_f->scalar(u"SELECT ATTLOG_STAMP FROM POINTEUS_PUSH WHERE NUMERO_SERIE = ?"_s, {Serial}).isNull());

    QVERIFY(m_f->exec(u"DELETE FROM REFUS_TEST"_s));
    const HttpReply resent = clock().uploadLines(batch, u"792061400"_s);
    QCOMPARE(resent.status, 200);
    QCOMPARE(resent.body, QByteArray("OK: 1"));
    QCOMPARE(punches(), QStringList{u"1453 2025-03-10 08:02:20"_s});
    row = health(u"1"_s);
    QCOMPARE(row.value(u"ECHECS"_s).toInt(), 0);
    QCOMPARE(row.value(u"LIGNES_REJETEES"_s).toInt(), 1);
    QCOMPARE(
        m_f->scalar(u"SELECT ATTLOG_STAMP FROM POINTEUS_PUSH WHERE NUMERO_SERIE = ?"_s, {Serial}).toString(),
        u"792061400"_s);
}

void TestPushReceiver::resentBatchStoresNothingTwice()
{
    startService();
    const QList<QByteArray> batch = {line("1001", "2025-03-03 07:58:12"),
                                     line("1002", "2025-03-03 08:02:40")};
    QCOMPARE(clock().uploadLines(batch).body, QByteArray("OK: 2"));
    QCOMPARE(health(u"1"_s).value(u"AJOUTES"_s).toInt(), 2);
    const HttpReply again =
        clock().uploadLines(batch + QList<QByteArray>{line("1003", "2025-03-03 08:03:00")});
    QCOMPARE(again.status, 200);
    QCOMPARE(again.body, QByteArray("OK: 3"));
    QCOMPARE(punches(), (QStringList{u"1001 2025-03-03 07:58:12"_s, u"1002 2025-03-03 08:02:40"_s,
                                     u"1003 2025-03-03 08:03:00"_s}));
    QCOMPARE(health(u"1"_s).value(u"AJOUTES"_s).toInt(), 1);
}

void TestPushReceiver::dropsAndNamesMalformedLines()
{
    startService();
    const HttpReply reply =
        clock().uploadLines({line("1453", "2025-03-10 08:02:20"), line("1454", "2025-03-30 25:99:00"),
                             "\t2025-03-10 08:00:00\t0", "1455"});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArray("OK: 1"));
    QCOMPARE(punches(), QStringList{u"1453 2025-03-10 08:02:20"_s});
    const QVariantMap row = health(u"1"_s);
    QCOMPARE(row.value(u"LIGNES_REJETEES"_s).toInt(), 3);
    const QString error = row.value(u"DERNIERE_ERREUR"_s).toString();
    QVERIFY2(error.contains(u"3 ligne(s) rejetée(s)"_s) && error.contains(u"2025-03-30 25:99:00"_s) &&
                 error.contains(u"date ou heure impossible"_s),
             qPrintable(error));
    // A clean batch puts the count back to nothing.
    QCOMPARE(clock().uploadLines({line("1453", "2025-03-10 12:00:00")}).status, 200);
    QCOMPARE(health(u"1"_s).value(u"LIGNES_REJETEES"_s).toInt(), 0);
    QVERIFY(health(u"1"_s).value(u"DERNIERE_ERREUR"_s).isNull());
}

void TestPushReceiver::keepsOldHistoryOutOnFirstContact()
{
    startService();
    QCOMPARE(clock().registration().status, 200);
    QCOMPARE(
        m_f->scalar(u"SELECT ACCEPTE_DEPUIS FROM POINTEUS_PUSH WHERE NUMERO_SERIE = ?"_s, {Serial}).toDate(),
        QDate(2025, 3, 1));
    const HttpReply reply =
        clock().uploadLines({line("1001", "2024-12-31 08:00:00"), line("1001", "2025-02-28 17:00:00"),
                             line("1001", "2025-03-01 08:00:00")});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArray("OK: 3"));
    QCOMPARE(punches(), QStringList{u"1001 2025-03-01 08:00:00"_s});
    QVERIFY(m_log.join(u'\n').contains(u"2 antérieur(s) au 2025-03-01 non enregistré(s)"_s));
}

void TestPushReceiver::refusesAnUnknownSerial()
{
    startService();
    PushClockEmulator stranger(u"AEVX20190001"_s, quint16(m_service->port()), u"127.0.0.3"_s);
    const HttpReply registered = stranger.registration();
    QCOMPARE(registered.status, 200);
    QVERIFY(registered.body.startsWith("GET OPTION FROM: AEVX20190001"));
    QCOMPARE(stranger.uploadLines({line("1001", "2025-03-10 08:00:00")}).status, 403);
    QCOMPARE(stranger
                 .request("POST", "/iclock/cdata?SN=AEVX20190001&table=options",
                          "~DeviceName=SpeedFace-V5L,FWVersion=Ver 8.0.4,TransactionCount=812")
                 .status,
             403);
    QVERIFY(punches().isEmpty());
    QSqlQuery q(m_f->db());
    QVERIFY(q.exec(
        u"SELECT CLE, ETAT, NUMERO_SERIE, ADRESSE, MODELE, ENREGISTREMENTS, N_POINTEUS FROM POINTEUS_SANTE"
        " ORDER BY CLE"_s));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"SN:AEVX20190001"_s);
    QCOMPARE(q.value(1).toString(), u"inconnu"_s);
    QCOMPARE(q.value(2).toString(), u"AEVX20190001"_s);
    QCOMPARE(q.value(3).toString(), u"127.0.0.3"_s);
    QCOMPARE(q.value(4).toString(), u"SpeedFace-V5L"_s);
    QCOMPARE(q.value(5).toInt(), 812);
    QVERIFY(q.value(6).isNull());
    QVERIFY(!q.next());
    QCOMPARE(m_f->scalar(u"SELECT COUNT(*) FROM POINTEUS_PUSH"_s).toInt(), 0);
}

void TestPushReceiver::sendsCommandsAndRecordsTheirConfirmations()
{
    startService();
    PushClockEmulator emulated = clock();
    emulated.users.insert(u"1007"_s, u"Ana Perez"_s);
    push::PushStore store(m_f->adb());
    DbError error;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QCOMPARE(store.queue(Serial,
                         u"DATA UPDATE USERINFO PIN=2001\tName=Zoé Núñez\tPri=0\tPasswd=\tCard=\tGrp=1"_s,
                         u"écriture"_s, now, &error),
             std::optional<int>(1));
    QCOMPARE(store.queue(Serial, u"DATA DELETE USERINFO PIN=1007"_s, u"suppression"_s, now, &error),
             std::optional<int>(2));
    QCOMPARE(store.queue(Serial, u"DATA DELETE USERINFO PIN=9999"_s, u"suppression"_s, now, &error),
             std::optional<int>(3));

    const QList<PushClockEmulator::Command> ran = emulated.runCommands();
    QCOMPARE(ran.size(), 3);
    QCOMPARE(ran[0].id, u"1"_s);
    QCOMPARE(emulated.users.value(u"2001"_s), u"Zoé Núñez"_s);
    QVERIFY(!emulated.users.contains(u"1007"_s));
    QSqlQuery q(m_f->db());
    QVERIFY(q.exec(u"SELECT ID, ETAT, CODE FROM POINTEUS_COMMANDE ORDER BY ID"_s));
    QStringList states;
    while (q.next())
        states << u"%1 %2 %3"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    QCOMPARE(states, (QStringList{u"1 faite 0"_s, u"2 faite 0"_s, u"3 échec -10"_s}));
    // Nothing is sent twice once confirmed.
    QCOMPARE(clock().poll().body, QByteArray("OK"));
}

// The staff screen's device routines reach a push clock through the queue and report
// what the clock confirmed, as for a pulled clock.
void TestPushReceiver::staffPanelWritesAndDeletesThroughTheQueue()
{
    startService();
    QVERIFY(m_f->addStaff(u"1001"_s, QVariant()));
    QVERIFY(m_f->addStaff(u"1002"_s, QVariant()));
    QVERIFY(m_f->exec(u"UPDATE EFFECTIF SET NOM = 'Perez', PRENOM = 'Ana' WHERE MATRICULE = '1001'"_s));
    PushClockEmulator emulated = clock();
    emulated.users.insert(u"1002"_s, u"B"_s);
    U_ZkTeco devices(m_f->adb());
    devices.pushConfirmSeconds = 20;

    auto clockSide = [&emulated](int rounds) {
        return std::thread([&emulated, rounds]() mutable {
            for (int i = 0; i < 200 && rounds > 0; ++i) {
                if (!emulated.runCommands().isEmpty())
                    --rounds;
                QThread::msleep(50);
            }
        });
    };
    std::thread polling = clockSide(1);
    const DeviceResult written = devices.WriteStaffToDevice(u"1"_s);
    polling.join();
    QVERIFY2(written.connected && written.error.isEmpty(), qPrintable(written.error));
    QCOMPARE(written.added, 2);
    QVERIFY(written.issues.isEmpty());
    QCOMPARE(emulated.users.value(u"1001"_s), u"Perez Ana"_s);

    polling = clockSide(1);
    const DeviceResult deleted = devices.DeleteStaffFromDevice(u"1002"_s, u"1"_s);
    polling.join();
    QCOMPARE(deleted.added, 1);
    QVERIFY(!emulated.users.contains(u"1002"_s));
    polling = clockSide(1);
    const DeviceResult unknown = devices.DeleteStaffFromDevice(u"1002"_s, u"1"_s);
    polling.join();
    QCOMPARE(unknown.added, 0);
    QCOMPARE(unknown.issues, QStringList{u"Matricule 1002 : refusé par la pointeuse (code -10)"_s});

    // A clock that does not poll in time: the command stays queued and the summary says so.
    devices.pushConfirmSeconds = 1;
    const DeviceResult silent = devices.DeleteStaffFromDevice(u"1001"_s, u"1"_s);
    QVERIFY(!silent.connected);
    QVERIFY2(silent.error.startsWith(u"1 commande(s) sans confirmation après 1 s"_s),
             qPrintable(silent.error));
    QCOMPARE(m_f->scalar(u"SELECT COUNT(*) FROM POINTEUS_COMMANDE WHERE ETAT = 'attente'"_s).toInt(), 1);
    // Pulled-clock routines leave a push clock out with the reason.
    QCOMPARE(devices.ReadClockStatus(u"1"_s).result.skipped,
             u"pointeuse push, ses pointages arrivent d'eux-mêmes"_s);
}

void TestPushReceiver::asksForTheMissedPeriodAfterAnOutage()
{
    startService();
    PushClockEmulator emulated = clock();
    emulated.log = {{u"1001"_s, at("2025-03-03 08:00:00")}, {u"1002"_s, at("2025-03-03 08:05:00")}};
    QCOMPARE(emulated.uploadLines({PushClockEmulator::line(emulated.log[0])}).status, 200);
    QCOMPARE(emulated.poll().body, QByteArray("OK"));
    // Three hours without a word; the clock stored a punch meanwhile and lost its upload.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-3 * 3600);
    QVERIFY(m_f->exec(u"UPDATE POINTEUS_PUSH SET DERNIERE_REQUETE = ?, DERNIER_ENVOI = ?"_s,
                      {toDbDateTime(QDateTime(before.date(), before.time(), Qt::UTC)),
                       toDbDateTime(at("2025-03-03 07:00:00"))}));
    const QList<PushClockEmulator::Command> ran = emulated.runCommands();
    QCOMPARE(ran.size(), 1);
    QVERIFY2(ran[0].text.startsWith(u"DATA QUERY ATTLOG StartTime=2025-03-03 06:59:00\tEndTime="_s),
             qPrintable(ran[0].text));
    QCOMPARE(punches(), (QStringList{u"1001 2025-03-03 08:00:00"_s, u"1002 2025-03-03 08:05:00"_s}));
    QCOMPARE(
        m_f->scalar(u"SELECT ETAT FROM POINTEUS_COMMANDE WHERE ID = ?"_s, {ran[0].id.toInt()}).toString(),
        u"faite"_s);
    QCOMPARE(
        m_f->scalar(u"SELECT ORIGINE FROM POINTEUS_COMMANDE WHERE ID = ?"_s, {ran[0].id.toInt()}).toString(),
        u"rattrapage"_s);
    // Back in touch: no second query.
    QCOMPARE(emulated.poll().body, QByteArray("OK"));
}

void TestPushReceiver::boundsBadRequestsAndServesTheOthers()
{
    startService();
    const PushClockEmulator emulated = clock(u"127.0.0.4"_s);
    const QByteArray target = "/iclock/cdata?SN=" + Serial.toUtf8() + "&table=ATTLOG&Stamp=1";

    // A slow request holds its connection open while the others are served.
    QTcpSocket slow;
    slow.connectToHost(u"127.0.0.1"_s, quint16(m_service->port()));
    QVERIFY(slow.waitForConnected(5000));
    slow.write("POST " + target + " HTTP/1.1\r\nContent-Length: 1000\r\n\r\n1452\t2025");
    slow.flush();

    // An oversized body.
    QByteArray big;
    while (big.size() < 200 * 1024)
        big += line("1452", "2025-03-10 08:01:07") + '\n';
    const HttpReply oversized = emulated.request("POST", target, big);
    QCOMPARE(oversized.status, 413);

    // An endless body (chunked, never ending): refused once past the bound.
    QTcpSocket endless;
    endless.connectToHost(u"127.0.0.1"_s, quint16(m_service->port()));
    QVERIFY(endless.waitForConnected(5000));
    endless.write("POST " + target + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n");
    const QByteArray chunk = QByteArray::number(4096, 16) + "\r\n" + QByteArray(4096, '1') + "\r\n";
    qint64 sent = 0;
    QByteArray answer;
    while (endless.state() == QAbstractSocket::ConnectedState && sent < 64 * 1024 * 1024 &&
           answer.isEmpty()) {
        sent += endless.write(chunk);
        endless.waitForBytesWritten(50);
        if (endless.bytesAvailable() > 0 || endless.waitForReadyRead(0))
            answer += endless.readAll();
    }
    endless.waitForReadyRead(2000);
    answer += endless.readAll();
    // The answer is written before the connection closes; with the rest of the body
    // unread, the close may reach the sender first and discard it.
    QVERIFY2(answer.startsWith("HTTP/1.1 413") ||
                 (answer.isEmpty() && endless.state() != QAbstractSocket::ConnectedState),
             answer.left(60).constData());
    QVERIFY2(sent < 8 * 1024 * 1024, qPrintable(QString::number(sent)));

    // Bad query strings and paths.
    QCOMPARE(emulated.request("GET", "/iclock/cdata?options=all").status, 400);
    QCOMPARE(emulated.request("GET", "/iclock/cdata?SN=&options=all").status, 400);
    QCOMPARE(emulated.request("GET", "/iclock/cdata?%zz%%=&&&SN").status, 400);
    QCOMPARE(emulated.request("GET", "/iclock/cdata?SN=" + QByteArray(60, 'A') + "&options=all").status, 400);
    QCOMPARE(emulated.request("GET", "/iclock/unknown?SN=" + Serial.toUtf8()).status, 404);
    QCOMPARE(emulated.request("GET", "/other").status, 404);
    QCOMPARE(emulated.request("GET", "/iclock/ping?SN=" + Serial.toUtf8()).body, QByteArray("OK"));

    // Meanwhile a good clock is served as usual.
    const HttpReply good = clock(u"127.0.0.5"_s).uploadLines({line("1452", "2025-03-10 08:01:07")});
    QCOMPARE(good.status, 200);
    QCOMPARE(punches(), QStringList{u"1452 2025-03-10 08:01:07"_s});
}

void TestPushReceiver::refusesAFloodFromOneAddress()
{
    startService(20, 1);
    const PushClockEmulator flooder(u"FLOOD0001"_s, quint16(m_service->port()), u"127.0.0.6"_s);
    int refused = 0;
    for (int i = 0; i < 80; ++i)
        refused += flooder.poll().status == 429 ? 1 : 0;
    QVERIFY2(refused >= 50, qPrintable(QString::number(refused)));
    const PushClockEmulator other = clock(u"127.0.0.7"_s);
    QCOMPARE(other.registration().status, 200);
    QCOMPARE(other.uploadLines({line("1452", "2025-03-10 08:01:07")}).status, 200);
    QCOMPARE(punches(), QStringList{u"1452 2025-03-10 08:01:07"_s});
}

// The same clock both pushes and is read by the download (its serial number on a pulled
// row): each punch is stored once, whichever path brings it first.
void TestPushReceiver::pushedAndPulledClockGivesEachPunchOnce()
{
    QList<zksim::LogEntry> log;
    for (const char* time :
         {"2025-03-10 08:00:00", "2025-03-10 12:00:00", "2025-03-10 13:00:00", "2025-03-10 17:00:00"}) {
        zksim::LogEntry entry;
        entry.userId = u"1452"_s;
        entry.time = zk::PackedDateTime::fromDateTime(at(time));
        log << entry;
    }
    zksim::ZkSimulatorThread simulator;
    QString error;
    QVERIFY2(simulator.start({}, {}, log, QHostAddress(u"127.0.0.9"_s), 0, &error), qPrintable(error));
    QVERIFY(m_f->exec(u"UPDATE POINTEUS SET IP = '127.0.0.9', PORT = ?, PROTOCOLE = 'ZkTeco'"_s,
                      {int(simulator.port())}));
    startService();
    // Two punches pushed before the download, the last one after it.
    QCOMPARE(clock()
                 .uploadLines({line("1452", "2025-03-10 08:00:00"), line("1452", "2025-03-10 12:00:00")})
                 .status,
             200);
    TimeClockOptions options;
    options.timeoutMs = 2000;
    options.transferTimeoutMs = 3000;
    JobProgress progress;
    const DownloadReport report = runPunchDownload(
        m_f->adb(), {QDate(2025, 3, 1), QDate(2025, 3, 31), false, options, {}, 0}, progress);
    QVERIFY2(report.allDelivered(), qPrintable(report.summaryLines().join(u'\n')));
    QCOMPARE(report.added(), 2);
    QCOMPARE(
        clock().uploadLines({line("1452", "2025-03-10 13:00:00"), line("1452", "2025-03-10 17:00:00")}).body,
        QByteArray("OK: 2"));
    QCOMPARE(health(u"1"_s).value(u"AJOUTES"_s).toInt(), 0);
    QCOMPARE(punches(), (QStringList{u"1452 2025-03-10 08:00:00"_s, u"1452 2025-03-10 12:00:00"_s,
                                     u"1452 2025-03-10 13:00:00"_s, u"1452 2025-03-10 17:00:00"_s}));
}

// kova-batch push-serve hosts the receiver until it is stopped; kova-batch clocks lists
// the push clocks with what the receiver heard.
void TestPushReceiver::pushServeRunsTheReceiverFromTheCommandLine()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress(u"127.0.0.1"_s), 0));
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess serve;
    serve.start(qEnvironmentVariable("KOVA_BUILD_DIR") + u"/cli/kova-batch"_s,
                {u"push-serve"_s, u"--folder"_s, m_f->database().folder(), u"--push-port"_s,
                 QString::number(port), u"--push-address"_s, u"127.0.0.1"_s});
    QByteArray printed;
    while (!printed.contains("Récepteur push à l'écoute") && serve.waitForReadyRead(30000))
        printed += serve.readAllStandardOutput();
    QVERIFY2(printed.contains("Récepteur push à l'écoute sur 127.0.0.1:" + QByteArray::number(port)),
             printed.constData());

    // Within the default accepted history: this month.
    const QByteArray today = QDate::currentDate().toString(u"yyyy-MM-dd"_s).toUtf8();
    const PushClockEmulator emulated(Serial, port);
    QCOMPARE(emulated.registration().status, 200);
    QCOMPARE(emulated.uploadLines({line("1452", today + " 08:01:07")}).body, QByteArray("OK: 1"));
    QCOMPARE(punches(), QStringList{u"1452 "_s + QString::fromUtf8(today) + u" 08:01:07"_s});
    PushClockEmulator(u"AEVX20190001"_s, port, u"127.0.0.8"_s).registration();

    const BatchRun clocks = runKovaBatch({u"clocks"_s, u"--folder"_s, m_f->database().folder()});
    QCOMPARE(clocks.code, 0);
    QVERIFY2(clocks.out.contains(u"Pointeuse 1 (push CQZ7251000042) : push, dernier contact "_s) &&
                 clocks.out.contains(u" depuis 127.0.0.1"_s) &&
                 clocks.out.contains(u"Pointeuse push inconnue AEVX20190001 : inconnu, dernier contact "_s),
             qPrintable(clocks.out));

    serve.terminate();
    QVERIFY(serve.waitForFinished(30000));
    QCOMPARE(serve.exitCode(), 0);
    printed += serve.readAllStandardOutput();
    QVERIFY2(printed.contains("Pointeuse 1 : 1 enregistrement(s) reçu(s), 1 pointage(s) ajouté(s)"),
             printed.constData());
    QVERIFY(printed.contains("Récepteur push arrêté"));
}

void TestPushReceiver::storeTextsPassTheSqlServerCheck()
{
    const auto texts =
        push::PushStore::sqlServerTexts() + pushCommandQueueSqlServerTexts() + pushRegisterSqlServerTexts();
    QCOMPARE(texts.size(), 19);
    QString output;
    QVERIFY2(checkSqlServerTexts(texts, &output), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestPushReceiver)
#include "tst_push_receiver.moc"
