#include "data/TData1.h"
#include "devices/U_ZkTeco.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QSqlQuery>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace kova::zksim;
using namespace Qt::StringLiterals;

namespace {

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
    void routinesSkipDevicesTheyCannotUse_data();
    void routinesSkipDevicesTheyCannotUse();
    void staffLoadsOnceAndWritesTheRegisterNames();
    void deleteRemovesFromThatDeviceOnly();

private:
    void addDevice(const QString& number, const QString& ip, const QVariant& port,
                   const QString& protocole = u"ZkTeco"_s);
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

void TestZkTeco::addDevice(const QString& number, const QString& ip, const QVariant& port,
                           const QString& protocole)
{
    QSqlQuery q(m_data->C1());
    QVERIFY(q.prepare(
        u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE, MODELE) VALUES (?, ?, ?, ?, 'ZkTeco')"_s));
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
    QTest::addColumn<QString>("refusal");
    QTest::newRow("ZkTeco") << u"ZkTeco"_s << true << QString();
    QTest::newRow("lower case with spaces") << u"  zkteco "_s << true << QString();
    QTest::newRow("empty") << QString() << false << u"PROTOCOLE vide"_s;
    QTest::newRow("blanks") << u"   "_s << false << u"PROTOCOLE vide"_s;
    QTest::newRow("other") << u"Suprema"_s << false << u"protocole Suprema non ZK"_s;
    QTest::newRow("other with spaces") << u" Suprema "_s << false << u"protocole Suprema non ZK"_s;
}

void TestZkTeco::zkTest()
{
    QFETCH(QString, protocole);
    QFETCH(bool, passes);
    QFETCH(QString, refusal);
    QCOMPARE(U_ZkTeco::passesZkTest(protocole), passes);
    QCOMPARE(U_ZkTeco::zkRefusal(protocole), refusal);
}

// The frame every routine shares, through the staff load: the register row, the ZK
// test, the address and the connection.
void TestZkTeco::routinesSkipDevicesTheyCannotUse_data()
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

void TestZkTeco::routinesSkipDevicesTheyCannotUse()
{
    QFETCH(QString, number);
    QFETCH(bool, connected);
    QFETCH(QString, skipped);
    QFETCH(int, errorKind);
    SimulatorConfig refusing;
    refusing.refuseConnections = true;
    ZkSimulatorThread refuser;
    QVERIFY(refuser.start(refusing, {user(1, "1", u"Un"_s)}, {}, QHostAddress(u"127.0.0.3"_s)));
    ZkSimulatorThread good;
    QVERIFY(good.start({}, {user(1, "1", u"Un"_s)}, {}, QHostAddress(u"127.0.0.4"_s)));
    addDevice(u"02"_s, u"127.0.0.4"_s, good.port(), u"Suprema"_s);
    addDevice(u"03"_s, QString(), good.port());
    addDevice(u"04"_s, u"127.0.0.4"_s, QVariant(QMetaType(QMetaType::Int)));
    addDevice(u"05"_s, u"127.0.0.3"_s, refuser.port());
    addDevice(u"06"_s, u"127.0.0.4"_s, 1); // closed port
    addDevice(u"07"_s, u"127.0.0.4"_s, good.port());

    U_ZkTeco devices(m_data->db(), quick());
    const DeviceResult result = devices.LoadStaffFromDevice(number);
    QCOMPARE(result.connected, connected);
    QCOMPARE(result.skipped, skipped);
    QCOMPARE(int(result.errorKind), errorKind);
    QCOMPARE(result.error.isEmpty(), errorKind == int(DeviceError::Kind::None));
    QCOMPARE(count(u"SELECT COUNT(*) FROM EFFECTIF"_s), connected ? 1 : 0);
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
    QVERIFY(q.exec(
        u"SELECT NOM, PRENOM, N_POINTEUS, TYPE_TIMING1, BLOQUE FROM EFFECTIF WHERE MATRICULE = '200'"_s));
    QVERIFY(q.next());
    QCOMPARE(QStringList({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                          q.value(3).toString(), q.value(4).toString()}),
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
