#include "RecordingPlatform.h"
#include "ScriptedPrompt.h"
#include "TData1.h"
#include "TestDatabase.h"
#include "U_ZkTeco.h"
#include "ZkSimulatorThread.h"

#include <QSqlQuery>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace kova::zksim;
using namespace Qt::StringLiterals;

namespace {

LogEntry entry(const char* user, const QString& when)
{
    const QDateTime t = QDateTime::fromString(when, u"yyyy-MM-dd HH:mm:ss"_s);
    LogEntry e;
    e.userId = QString::fromLatin1(user);
    e.time = {t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), t.time().second()};
    return e;
}

zk::UserRecord user(quint16 uid, const char* id, const QString& name)
{
    zk::UserRecord u;
    u.uid = uid;
    u.userId = QString::fromLatin1(id);
    u.name = name;
    return u;
}

} // namespace

// The device routines against simulated time clocks on loopback and the real database.
class TestZkTeco : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void zkTest_data();
    void zkTest();
    void downloadTakesWholeDaysOnceEach();
    void downloadSkipsDevicesItCannotUse_data();
    void downloadSkipsDevicesItCannotUse();
    void brokenTransferKeepsWhatWasStored();
    void impossibleDateIsReportedAndSkipped();
    void staffLoadsOnceAndWritesTheRegisterNames();
    void deleteRemovesFromThatDeviceOnly();

private:
    void addDevice(const QString& number, const QString& ip, const QVariant& port, const QString& protocole = u"ZkTeco"_s);
    void sql(const QString& text);
    int count(const QString& text);
    TimeClockOptions quick() const;

    std::unique_ptr<TestDatabase> m_db;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
};

void TestZkTeco::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_prompt = ScriptedPrompt();
    m_data = std::make_unique<TData1>(m_db->settings(), m_platform, m_prompt, ProgramFolder(m_db->folder()));
    QVERIFY(m_data->connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
}

void TestZkTeco::cleanup()
{
    m_data.reset();
    m_db.reset();
}

TimeClockOptions TestZkTeco::quick() const
{
    TimeClockOptions options;
    options.timeoutMs = 1000;
    options.transferTimeoutMs = 1500;
    return options;
}

void TestZkTeco::sql(const QString& text)
{
    QSqlQuery q(m_data->C1());
    QVERIFY2(q.exec(text), qPrintable(text));
}

int TestZkTeco::count(const QString& text)
{
    QSqlQuery q(m_data->C1());
    return q.exec(text) && q.next() ? q.value(0).toInt() : -1;
}

void TestZkTeco::addDevice(const QString& number, const QString& ip, const QVariant& port, const QString& protocole)
{
    QSqlQuery q(m_data->C1());
    QVERIFY(q.prepare(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE, MODELE) VALUES (?, ?, ?, ?, 'ZkTeco')"_s));
    q.addBindValue(number);
    q.addBindValue(ip.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(ip));
    q.addBindValue(port);
    q.addBindValue(protocole);
    QVERIFY(q.exec());
}

void TestZkTeco::zkTest_data()
{
    QTest::addColumn<QString>("protocole");
    QTest::addColumn<bool>("passes");
    QTest::newRow("ZkTeco") << u"ZkTeco"_s << true;
    QTest::newRow("lower case with spaces") << u"  zkteco "_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("other") << u"Suprema"_s << false;
}

void TestZkTeco::zkTest()
{
    QFETCH(QString, protocole);
    QFETCH(bool, passes);
    QCOMPARE(U_ZkTeco::passesZkTest(protocole), passes);
}

void TestZkTeco::downloadTakesWholeDaysOnceEach()
{
    const QList<LogEntry> log{entry("7", u"2025-03-01 00:00:00"_s), entry("7", u"2025-03-31 23:59:59"_s),
                              entry("7", u"2025-02-28 23:59:59"_s), entry("7", u"2025-04-01 00:00:00"_s),
                              entry("8", u"2025-03-10 08:00:00"_s), entry("8", u"2025-03-10 08:00:00"_s),
                              entry("9", u"2025-03-10 17:00:05"_s), entry("UNKNOWN-42", u"2025-03-11 08:00:00"_s)};
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start({}, {}, log, QHostAddress(u"127.0.0.2"_s)));
    addDevice(u"01"_s, u"127.0.0.2"_s, simulator.port());
    sql(u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('9', '2025-03-10 17:00:05', 'R')"_s);

    U_ZkTeco devices(m_data->db(), quick());
    const DeviceResult first = devices.DownloadPunches(u"01"_s, QDate(2025, 3, 1), QDate(2025, 3, 31));
    QVERIFY2(first.connected && first.error.isEmpty(), qPrintable(first.error));
    QCOMPARE(first.added, 4);
    QCOMPARE(count(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = ''"_s), 4);
    QCOMPARE(count(u"SELECT COUNT(*) FROM POINTAGE WHERE MATRICULE = 'UNKNOWN-42'"_s), 1);
    QCOMPARE(count(u"SELECT COUNT(*) FROM POINTAGE WHERE MATRICULE = '9'"_s), 1); // the hand-typed one

    const DeviceResult again = devices.DownloadPunches(u"01"_s, QDate(2025, 3, 1), QDate(2025, 3, 31));
    QVERIFY(again.connected);
    QCOMPARE(again.added, 0);
    const DeviceResult reversed = devices.DownloadPunches(u"01"_s, QDate(2025, 4, 1), QDate(2025, 3, 1));
    QVERIFY(reversed.connected);
    QCOMPARE(reversed.added, 0);
    QCOMPARE(count(u"SELECT COUNT(*) FROM POINTAGE"_s), 5);
}

void TestZkTeco::downloadSkipsDevicesItCannotUse_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("skipped");
    QTest::addColumn<int>("errorKind"); // why a clock that was tried did not answer
    const int none = int(DeviceError::Kind::None);
    QTest::newRow("unknown") << u"99"_s << false << u"pointeuse inconnue"_s << none;
    QTest::newRow("not ZK") << u"02"_s << false << u"protocole Suprema non ZK"_s << none;
    QTest::newRow("no address") << u"03"_s << false << u"IP vide"_s << none;
    QTest::newRow("no port") << u"04"_s << false << u"PORT vide"_s << none;
    QTest::newRow("refuses") << u"05"_s << false << QString() << int(DeviceError::Kind::Closed);
    QTest::newRow("nobody listening") << u"06"_s << false << QString() << int(DeviceError::Kind::Refused);
    QTest::newRow("answers") << u"07"_s << true << QString() << none;
}

void TestZkTeco::downloadSkipsDevicesItCannotUse()
{
    QFETCH(QString, number);
    QFETCH(bool, connected);
    QFETCH(QString, skipped);
    QFETCH(int, errorKind);
    SimulatorConfig refusing;
    refusing.refuseConnections = true;
    ZkSimulatorThread refuser;
    QVERIFY(refuser.start(refusing, {}, {entry("1", u"2025-03-02 08:00:00"_s)}, QHostAddress(u"127.0.0.3"_s)));
    ZkSimulatorThread good;
    QVERIFY(good.start({}, {}, {entry("1", u"2025-03-02 08:00:00"_s)}, QHostAddress(u"127.0.0.4"_s)));
    addDevice(u"02"_s, u"127.0.0.4"_s, good.port(), u"Suprema"_s);
    addDevice(u"03"_s, QString(), good.port());
    addDevice(u"04"_s, u"127.0.0.4"_s, QVariant(QMetaType(QMetaType::Int)));
    addDevice(u"05"_s, u"127.0.0.3"_s, refuser.port());
    addDevice(u"06"_s, u"127.0.0.4"_s, 1); // closed port
    addDevice(u"07"_s, u"127.0.0.4"_s, good.port());

    U_ZkTeco devices(m_data->db(), quick());
    const DeviceResult result = devices.DownloadPunches(number, QDate(2025, 3, 1), QDate(2025, 3, 31));
    QCOMPARE(result.connected, connected);
    QCOMPARE(result.skipped, skipped);
    QCOMPARE(int(result.errorKind), errorKind);
    QCOMPARE(result.error.isEmpty(), errorKind == int(DeviceError::Kind::None));
    QCOMPARE(count(u"SELECT COUNT(*) FROM POINTAGE"_s), connected ? 1 : 0);
}

void TestZkTeco::brokenTransferKeepsWhatWasStored()
{
    QList<LogEntry> log;
    for (int i = 0; i < 3000; ++i)
        log << entry("5", QDateTime(QDate(2025, 3, 1), QTime(6, 0), Qt::UTC).addSecs(i * 60).toString(u"yyyy-MM-dd HH:mm:ss"_s));
    ZkSimulatorThread whole;
    QVERIFY(whole.start({}, {}, log.mid(0, 10), QHostAddress(u"127.0.0.5"_s)));
    SimulatorConfig dropping;
    dropping.dropAfterRecords = 1500;
    ZkSimulatorThread broken;
    QVERIFY(broken.start(dropping, {}, log, QHostAddress(u"127.0.0.6"_s)));
    SimulatorConfig stalling;
    stalling.stallAfterRecords = 1500;
    ZkSimulatorThread stalled;
    QVERIFY(stalled.start(stalling, {}, log, QHostAddress(u"127.0.0.7"_s)));
    addDevice(u"01"_s, u"127.0.0.5"_s, whole.port());
    addDevice(u"02"_s, u"127.0.0.6"_s, broken.port());
    addDevice(u"03"_s, u"127.0.0.7"_s, stalled.port());

    U_ZkTeco devices(m_data->db(), quick());
    QCOMPARE(devices.DownloadPunches(u"01"_s, QDate(2025, 3, 1), QDate(2025, 3, 31)).added, 10);
    for (const QString& number : {u"02"_s, u"03"_s}) {
        const DeviceResult failed = devices.DownloadPunches(number, QDate(2025, 3, 1), QDate(2025, 3, 31));
        QVERIFY(failed.connected);
        QVERIFY2(failed.error.contains(u"127.0.0."_s), qPrintable(failed.error));
        QCOMPARE(count(u"SELECT COUNT(*) FROM POINTAGE"_s), 10);
    }
    // The device works again: the rest arrives, nothing twice.
    broken.call([](ZkSimulator& s) { s.setConfig({}); });
    const DeviceResult retry = devices.DownloadPunches(u"02"_s, QDate(2025, 3, 1), QDate(2025, 3, 31));
    QVERIFY2(retry.error.isEmpty(), qPrintable(retry.error));
    QCOMPARE(retry.added, 2990);
    QCOMPARE(count(u"SELECT COUNT(*) FROM POINTAGE"_s), 3000);
}

void TestZkTeco::impossibleDateIsReportedAndSkipped()
{
    LogEntry bad = entry("5", u"2025-02-27 08:00:00"_s);
    bad.time.day = 30;
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start({}, {}, {entry("5", u"2025-02-27 08:00:00"_s), bad, entry("5", u"2025-02-28 08:00:00"_s)},
                            QHostAddress(u"127.0.0.2"_s)));
    addDevice(u"01"_s, u"127.0.0.2"_s, simulator.port());
    U_ZkTeco devices(m_data->db(), quick());
    const DeviceResult result = devices.DownloadPunches(u"01"_s, QDate(2025, 2, 1), QDate(2025, 3, 31));
    QCOMPARE(result.added, 2);
    QCOMPARE(result.issues.size(), 1);
    QVERIFY2(result.issues.first().contains(u"2025-02-30"_s), qPrintable(result.issues.first()));
}

void TestZkTeco::staffLoadsOnceAndWritesTheRegisterNames()
{
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start({}, {user(1, "100", u"Device Name"_s), user(2, "200", u"Nouveau Venu"_s)}, {},
                            QHostAddress(u"127.0.0.2"_s)));
    addDevice(u"01"_s, u"127.0.0.2"_s, simulator.port());
    sql(u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE, N_POINTEUS) VALUES ('100', ' BENALI ', 'Amine', 1, '02')"_s);
    sql(u"INSERT INTO EFFECTIF (MATRICULE, NOM, BLOQUE) VALUES ('300', 'SEUL', 0)"_s);

    U_ZkTeco devices(m_data->db(), quick());
    QCOMPARE(devices.LoadStaffFromDevice(u"01"_s).added, 1);
    QCOMPARE(devices.LoadStaffFromDevice(u"01"_s).added, 0);
    QSqlQuery q(m_data->C1());
    QVERIFY(q.exec(u"SELECT NOM, PRENOM, N_POINTEUS, TYPE_TIMING1, BLOQUE FROM EFFECTIF WHERE MATRICULE = '200'"_s));
    QVERIFY(q.next());
    QCOMPARE(QStringList({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toString()}),
             (QStringList{u"Nouveau Venu"_s, QString(), u"01"_s, u"Matin_Soire"_s, u"0"_s}));
    QCOMPARE(count(u"SELECT COUNT(*) FROM EFFECTIF WHERE MATRICULE = '100' AND NOM = ' BENALI '"_s), 1);

    const DeviceResult written = devices.WriteStaffToDevice(u"01"_s);
    QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
    QCOMPARE(written.added, 3);
    const auto onDevice = simulator.call([](ZkSimulator& s) {
        QMap<QString, QString> names;
        for (const zk::UserRecord& u : s.users())
            names.insert(u.userId, u.name + (u.enabled() ? QString() : u" (disabled)"_s));
        return names;
    });
    QCOMPARE(onDevice.value(u"100"_s), u"BENALI Amine"_s);
    QCOMPARE(onDevice.value(u"200"_s), u"Nouveau Venu"_s);
    QCOMPARE(onDevice.value(u"300"_s), u"SEUL"_s);
}

void TestZkTeco::deleteRemovesFromThatDeviceOnly()
{
    const QList<zk::UserRecord> users{user(1, "100", u"A"_s), user(2, "200", u"B"_s)};
    ZkSimulatorThread first;
    QVERIFY(first.start({}, users, {}, QHostAddress(u"127.0.0.2"_s)));
    ZkSimulatorThread second;
    QVERIFY(second.start({}, users, {}, QHostAddress(u"127.0.0.3"_s)));
    addDevice(u"01"_s, u"127.0.0.2"_s, first.port());
    addDevice(u"02"_s, u"127.0.0.3"_s, second.port());
    sql(u"INSERT INTO EFFECTIF (MATRICULE, NOM) VALUES ('100', 'A')"_s);

    U_ZkTeco devices(m_data->db(), quick());
    const DeviceResult result = devices.DeleteStaffFromDevice(u"100"_s, u"01"_s);
    QVERIFY(result.connected && result.error.isEmpty());
    auto ids = [](ZkSimulator& s) {
        QStringList list;
        for (const zk::UserRecord& u : s.users())
            list << u.userId;
        return list;
    };
    QCOMPARE(first.call(ids), QStringList{u"200"_s});
    QCOMPARE(second.call(ids), (QStringList{u"100"_s, u"200"_s}));
    QCOMPARE(count(u"SELECT COUNT(*) FROM EFFECTIF"_s), 1);
}

QTEST_GUILESS_MAIN(TestZkTeco)
#include "tst_zkteco.moc"
