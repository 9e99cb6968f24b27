// The staff screen's device panel with a pulled clock (simulated on loopback) and a push
// clock (the emulator, calling the receiver): load, write and delete reach both, the push
// clock through its command queue, and one summary reports both.
#include "devices/PushClockUsers.h"
#include "devices/push/PushService.h"
#include "staff/StaffDevicePanel.h"
#include "staff/TF_EFFECTIF.h"
#include "tests/staff/StaffTestSupport.h"
#include "tests/support/PushClockEmulator.h"
#include "tests/support/TsqlCheck.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"
#include "ui/jobs/JobRunner.h"
#include "ui/list/ListScreen.h"

#include <QToolButton>

#include <atomic>
#include <memory>
#include <thread>

using namespace kova;
using namespace kova::test;
using namespace kova::zksim;
using namespace Qt::StringLiterals;

namespace {

const QString Serial = u"CQZ7251000077"_s;

zk::UserRecord user(quint16 uid, const char* id, const QString& name)
{
    zk::UserRecord u;
    u.uid = uid;
    u.userId = QString::fromLatin1(id);
    u.name = name;
    return u;
}

QStringList usersOf(ZkSimulatorThread& device)
{
    return device.call([](ZkSimulator& s) {
        QStringList names;
        for (const zk::UserRecord& u : s.users())
            names << u.userId + u' ' + u.name;
        names.sort();
        return names;
    });
}

QStringList usersOf(const PushClockEmulator& clock)
{
    QStringList names;
    for (auto it = clock.users.cbegin(); it != clock.users.cend(); ++it)
        names << it.key() + u' ' + it.value();
    names.sort();
    return names;
}

} // namespace

class TestStaffPushDevices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void panelReachesPulledAndPushClocks_data();
    void panelReachesPulledAndPushClocks();
    void storesTheUserLinesTheClockUploads();
    void refusedUserListIsReported();
    void userTextsPassTheSqlServerCheck();

private:
    void startReceiver();
    // Clicks `button` while the push clock polls and runs its commands.
    void clickWhileClockPolls(QWidget* screen, const QString& button);

    UsersFixture m_fixture;
    JobRunner m_jobs;
    std::unique_ptr<push::PushService> m_service;
    std::unique_ptr<PushClockEmulator> m_clock;
};

void TestStaffPushDevices::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.restore(&error), qPrintable(error));
}

void TestStaffPushDevices::init()
{
    QString error;
    QVERIFY2(m_fixture.reset(&error), qPrintable(error));
    QVERIFY(resetStaffRows(m_fixture));
    for (const char* table : {"POINTEUS_COMMANDE", "POINTEUS_UTILISATEUR", "POINTEUS_PUSH", "POINTEUS_SANTE"})
        QVERIFY(m_fixture.exec(u"DELETE FROM "_s + QString::fromLatin1(table)));
    m_fixture.data().setEFFECTIF_POINTEUS(true);
    m_fixture.data().setJobHost(&m_jobs);
    startReceiver();
}

void TestStaffPushDevices::cleanup()
{
    m_clock.reset();
    m_service.reset();
}

void TestStaffPushDevices::cleanupTestCase()
{
    m_fixture.data().setJobHost(nullptr);
    m_fixture.release();
}

void TestStaffPushDevices::startReceiver()
{
    PushConfig config;
    config.address = u"127.0.0.1"_s;
    config.port = 0;
    config.sourceConnection = m_fixture.data().C1().connectionName();
    config.dialect = Dialect::Firebird;
    config.timeZone = QTimeZone::systemTimeZone(); // the workstation's, as the settings' default
    m_service = std::make_unique<push::PushService>();
    QString error;
    QVERIFY2(m_service->start(config, &error), qPrintable(error));
    m_clock = std::make_unique<PushClockEmulator>(Serial, quint16(m_service->port()));
}

void TestStaffPushDevices::clickWhileClockPolls(QWidget* screen, const QString& button)
{
    m_fixture.prompt().shown.clear();
    m_fixture.prompt().confirmAnswers = {true, true};
    auto* b = child<QToolButton>(screen, button);
    QVERIFY(b && b->isVisible() && b->isEnabled());
    std::atomic<bool> done = false;
    std::thread polling([this, &done] {
        while (!done) {
            m_clock->runCommands();
            QThread::msleep(50);
        }
    });
    QTest::mouseClick(b, Qt::LeftButton);
    done = true;
    polling.join();
}

void TestStaffPushDevices::panelReachesPulledAndPushClocks_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("onPulled");
    QTest::addColumn<QStringList>("onPush");
    QTest::addColumn<QStringList>("staff");
    const QStringList before{u"100|BENALI|01"_s, u"300|HADDAD|02"_s};
    QTest::newRow("load") << u"B_Chargé_depuis_Pointeus"_s
                          << u"summary: Chargement des matricules : terminé.\n"
                             "Pointeuse 01 : 1 matricule(s) ajouté(s)\n"
                             "Pointeuse 02 : 1 matricule(s) ajouté(s)"_s
                          << QStringList{u"100 Sur Un"_s, u"200 Venu Du Un"_s}
                          << QStringList{u"300 Sur Deux"_s, u"500 Zoé Núñez"_s}
                          << QStringList{u"100|BENALI|01"_s, u"200|Venu Du Un|01"_s, u"300|HADDAD|02"_s,
                                         u"500|Zoé Núñez|02"_s};
    QTest::newRow("transfer") << u"B_Transferé_Effectif_au_Pointeus"_s
                              << u"summary: Transfert de l'effectif : terminé.\n"
                                 "Pointeuse 01 : 2 matricule(s) écrit(s)\n"
                                 "Pointeuse 02 : 2 matricule(s) écrit(s)"_s
                              << QStringList{u"100 BENALI AMINE"_s, u"200 Venu Du Un"_s, u"300 HADDAD SARA"_s}
                              << QStringList{u"100 BENALI AMINE"_s, u"300 HADDAD SARA"_s, u"500 Zoé Núñez"_s}
                              << before;
    // The current row is 300, whose clock is the push one.
    QTest::newRow("remove") << u"B_Supprimé_Un_Matricule_de_Pointeus"_s
                            << u"summary: Suppression du matricule 300 : terminé.\nPointeuse 02 : fait"_s
                            << QStringList{u"100 Sur Un"_s, u"200 Venu Du Un"_s}
                            << QStringList{u"500 Zoé Núñez"_s} << before;
}

void TestStaffPushDevices::panelReachesPulledAndPushClocks()
{
    QFETCH(QString, button);
    QFETCH(QString, summary);
    QFETCH(QStringList, onPulled);
    QFETCH(QStringList, onPush);
    QFETCH(QStringList, staff);
    ZkSimulatorThread pulled;
    QVERIFY(pulled.start({}, {user(1, "100", u"Sur Un"_s), user(2, "200", u"Venu Du Un"_s)}, {},
                         QHostAddress(u"127.0.0.2"_s)));
    QVERIFY(m_fixture.exec(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE, MODELE) VALUES"
                           " ('01', '127.0.0.2', ?, 'ZkTeco', 'K40')"_s,
                           {pulled.port()}));
    QVERIFY(m_fixture.exec(u"INSERT INTO POINTEUS (N_POINTEUS, PROTOCOLE, MODELE, NUMERO_SERIE) VALUES"
                           " ('02', 'ZK PUSH', 'MB20', ?)"_s,
                           {Serial}));
    m_clock->users = {{u"300"_s, u"Sur Deux"_s}, {u"500"_s, u"Zoé Núñez"_s}};
    QVERIFY(addStaff(m_fixture, u"100"_s, u"BENALI"_s, u"AMINE"_s, u"01"_s));
    QVERIFY(addStaff(m_fixture, u"300"_s, u"HADDAD"_s, u"SARA"_s, u"02"_s));

    auto screen = std::make_unique<TF_EFFECTIF>(m_fixture.data());
    TimeClockOptions quick;
    quick.timeoutMs = 1000;
    quick.transferTimeoutMs = 1500;
    screen->devicePanel()->setDeviceOptions(quick);
    screen->resize(1280, 600);
    screen->show();
    QVERIFY(clickRow(screen->staff()->grid(), u"300"_s));
    clickWhileClockPolls(screen.get(), button);

    QCOMPARE(m_fixture.prompt().shown.size(), 3);
    QCOMPARE(m_fixture.prompt().shown.last(), summary);
    QCOMPARE(usersOf(pulled), onPulled);
    QCOMPARE(usersOf(*m_clock), onPush);
    QCOMPARE(
        m_fixture.column(u"SELECT MATRICULE || '|' || NOM || '|' || N_POINTEUS FROM EFFECTIF ORDER BY 1"_s),
        staff);
    // Every command the push clock was given is confirmed.
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM POINTEUS_COMMANDE WHERE ETAT <> 'faite'"_s).toInt(), 0);
}

// The USER lines of an operation log upload are kept per clock without their passwords;
// the other records of the upload are acknowledged and left.
void TestStaffPushDevices::storesTheUserLinesTheClockUploads()
{
    QVERIFY(m_fixture.exec(
        u"INSERT INTO POINTEUS (N_POINTEUS, PROTOCOLE, NUMERO_SERIE) VALUES ('02', 'ZK PUSH', ?)"_s,
        {Serial}));
    const QByteArray body = "OPLOG 4\t14\t2025-03-10 10:22:34\t0\t0\t0\t0\n"
                            "USER PIN=1452\tName=Ana Perez\tPri=14\tPasswd=4321\tCard=[15CD5B07]\tGrp=1\r\n"
                            "FP PIN=1452\tFID=6\tSize=4\tValid=1\tTMP=AAAA\n"
                            "USER PIN=0007\tName=Zoé\tPri=0\tPasswd=\tCard=\n"
                            "USER Name=sans numéro\n";
    const HttpReply reply =
        m_clock->request("POST", "/iclock/cdata?SN=" + Serial.toUtf8() + "&table=OPERLOG&Stamp=42", body);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArray("OK: 5"));
    QCOMPARE(m_fixture.column(
                 u"SELECT PIN || '|' || COALESCE(NOM, '-') || '|' || COALESCE(PRIVILEGE, -1) || '|' ||"
                 " COALESCE(CARTE, '-') FROM POINTEUS_UTILISATEUR WHERE NUMERO_SERIE = ? ORDER BY PIN"_s,
                 {Serial}),
             (QStringList{u"0007|Zoé|0|-"_s, u"1452|Ana Perez|14|[15CD5B07]"_s}));
    // A changed user replaces its row.
    QCOMPARE(m_clock
                 ->request("POST", "/iclock/cdata?SN=" + Serial.toUtf8() + "&table=OPERLOG&Stamp=43",
                           "USER PIN=1452\tName=Ana Pérez\tPri=0\n")
                 .status,
             200);
    QCOMPARE(m_fixture.column(u"SELECT PIN || '|' || NOM FROM POINTEUS_UTILISATEUR ORDER BY PIN"_s),
             (QStringList{u"0007|Zoé"_s, u"1452|Ana Pérez"_s}));
}

// A clock that refuses the query: the summary says so and nothing is added.
void TestStaffPushDevices::refusedUserListIsReported()
{
    QVERIFY(m_fixture.exec(
        u"INSERT INTO POINTEUS (N_POINTEUS, PROTOCOLE, NUMERO_SERIE) VALUES ('02', 'ZK PUSH', ?)"_s,
        {Serial}));
    auto screen = std::make_unique<TF_EFFECTIF>(m_fixture.data());
    screen->show();
    m_fixture.prompt().shown.clear();
    m_fixture.prompt().confirmAnswers = {true, true};
    std::atomic<bool> done = false;
    std::thread refusing([this, &done] {
        while (!done) {
            const QList<PushClockEmulator::Command> commands =
                PushClockEmulator::commandsOf(m_clock->poll().body);
            QList<std::pair<QString, int>> results;
            for (const PushClockEmulator::Command& command : commands)
                results.append({command.id, -1002});
            if (!results.isEmpty())
                m_clock->confirm(results);
            QThread::msleep(50);
        }
    });
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Chargé_depuis_Pointeus"_s), Qt::LeftButton);
    done = true;
    refusing.join();
    QCOMPARE(m_fixture.prompt().shown.size(), 3);
    QCOMPARE(
        m_fixture.prompt().shown.last(),
        u"summary: Chargement des matricules : terminé avec des problèmes.\n"
        "Pointeuse 02 : interrompue après 0 matricule(s) ajouté(s) — liste des utilisateurs refusée par la "
        "pointeuse (code -1002)"_s);
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM EFFECTIF"_s).toInt(), 0);
}

void TestStaffPushDevices::userTextsPassTheSqlServerCheck()
{
    const auto texts = pushClockUsersSqlServerTexts();
    QCOMPARE(texts.size(), 4);
    QString output;
    QVERIFY2(checkSqlServerTexts(texts, &output), qPrintable(output));
}

QTEST_MAIN(TestStaffPushDevices)
#include "tst_staff_push_devices.moc"
