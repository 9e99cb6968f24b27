// The device panel of the staff screen against simulated time clocks on loopback, and
// a register of 5,000 staff.
#include "staff/StaffDevicePanel.h"
#include "staff/TF_EFFECTIF.h"
#include "tests/staff/StaffTestSupport.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"
#include "ui/jobs/JobRunner.h"
#include "ui/list/GridFooter.h"
#include "ui/list/ListScreen.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QToolButton>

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

QMap<QString, QString> usersOf(ZkSimulatorThread& device)
{
    return device.call([](ZkSimulator& s) {
        QMap<QString, QString> names;
        for (const zk::UserRecord& u : s.users())
            names.insert(u.userId, u.name + (u.enabled() ? QString() : u" (disabled)"_s));
        return names;
    });
}

} // namespace

class TestStaffDevices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void panelFollowsTheRight_data();
    void panelFollowsTheRight();
    void noAtEitherConfirmationDoesNothing_data();
    void noAtEitherConfirmationDoesNothing();
    void loadAddsDeviceUsersOnce();
    void transferWritesEveryRowToEveryDevice();
    void writesListTheNamesShortenedForTheClock_data();
    void writesListTheNamesShortenedForTheClock();
    void removeTakesTheEmployeeOffItsOwnDevice();
    void synchroniseBothWaysAndBlocksASecondStart();
    void statusButtonCallsTheHook();
    void fiveThousandStaffOpenAndFilter();

private:
    void addDevice(const QString& number, const QString& ip, quint16 port);
    std::unique_ptr<TF_EFFECTIF> openStaff();
    void click(QWidget* screen, const QString& button, const QList<bool>& answers);
    UsersFixture m_fixture;
    JobRunner m_jobs;
};

void TestStaffDevices::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.restore(&error), qPrintable(error));
}

void TestStaffDevices::init()
{
    QString error;
    QVERIFY2(m_fixture.reset(&error), qPrintable(error));
    QVERIFY(resetStaffRows(m_fixture));
    m_fixture.data().setEFFECTIF_POINTEUS(true);
    m_fixture.data().setJobHost(&m_jobs);
}

void TestStaffDevices::cleanupTestCase()
{
    m_fixture.data().setJobHost(nullptr);
    m_fixture.release();
}

void TestStaffDevices::addDevice(const QString& number, const QString& ip, quint16 port)
{
    QVERIFY(m_fixture.exec(
        u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE, MODELE) VALUES (?, ?, ?, 'ZkTeco',"
        " 'ZkTeco')"_s,
        {number, ip, port}));
}

std::unique_ptr<TF_EFFECTIF> TestStaffDevices::openStaff()
{
    auto screen = std::make_unique<TF_EFFECTIF>(m_fixture.data());
    TimeClockOptions quick;
    quick.timeoutMs = 1000;
    quick.transferTimeoutMs = 1500;
    screen->devicePanel()->setDeviceOptions(quick);
    screen->resize(1280, 600);
    screen->show();
    return screen;
}

void TestStaffDevices::click(QWidget* screen, const QString& button, const QList<bool>& answers)
{
    m_fixture.prompt().shown.clear();
    m_fixture.prompt().confirmAnswers = answers;
    auto* b = child<QToolButton>(screen, button);
    QVERIFY(b && b->isVisible() && b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
}

void TestStaffDevices::panelFollowsTheRight_data()
{
    QTest::addColumn<bool>("right");
    QTest::newRow("with EFFECTIF_POINTEUS") << true;
    QTest::newRow("without") << false;
}

void TestStaffDevices::panelFollowsTheRight()
{
    QFETCH(bool, right);
    m_fixture.data().setEFFECTIF_POINTEUS(right);
    auto screen = openStaff();
    auto* panel = child<QWidget>(screen.get(), u"EFFECTIF__POINTEUS"_s);
    QVERIFY(panel);
    QCOMPARE(panel->isVisible(), right);
    for (const QString& name :
         {u"B_Synchronizer"_s, u"B_Transferé_Effectif_au_Pointeus"_s, u"B_Chargé_depuis_Pointeus"_s,
          u"B_Supprimé_Un_Matricule_de_Pointeus"_s, u"B_Zevizedez_Connecté"_s})
        QCOMPARE(child<QToolButton>(panel, name)->isVisible(), right);
    // The spreadsheet commands are there for every user.
    QVERIFY(child<QToolButton>(screen.get(), u"B_Import_Excel"_s)->isVisible());
    QVERIFY(child<QToolButton>(screen.get(), u"B_Excel"_s)->isVisible());
}

void TestStaffDevices::noAtEitherConfirmationDoesNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QList<bool>>("answers");
    const QList<bool> no{false};
    const QList<bool> yesNo{true, false};
    QTest::newRow("load, No") << u"B_Chargé_depuis_Pointeus"_s << u"Confirmez le Chargement ?  "_s << no;
    QTest::newRow("load, Yes No") << u"B_Chargé_depuis_Pointeus"_s << u"Confirmez le Chargement ?  "_s
                                  << yesNo;
    QTest::newRow("transfer, Yes No")
        << u"B_Transferé_Effectif_au_Pointeus"_s << u"Confirmez le Transfert ?  "_s << yesNo;
    QTest::newRow("remove, No") << u"B_Supprimé_Un_Matricule_de_Pointeus"_s
                                << u"Confirmez la Suppression ?  100"_s << no;
    QTest::newRow("remove, Yes No") << u"B_Supprimé_Un_Matricule_de_Pointeus"_s
                                    << u"Confirmez la Suppression ?  100"_s << yesNo;
    QTest::newRow("synchronise, Yes No")
        << u"B_Synchronizer"_s << u"Confirmez la Synchronizer ?  "_s << yesNo;
}

void TestStaffDevices::noAtEitherConfirmationDoesNothing()
{
    QFETCH(QString, button);
    QFETCH(QString, question);
    QFETCH(QList<bool>, answers);
    ZkSimulatorThread device;
    QVERIFY(device.start({}, {user(1, "100", u"Sur Pointeuse"_s), user(2, "900", u"Inconnu"_s)}, {},
                         QHostAddress(u"127.0.0.2"_s)));
    addDevice(u"01"_s, u"127.0.0.2"_s, device.port());
    QVERIFY(addStaff(m_fixture, u"100"_s, u"BENALI"_s, u"AMINE"_s, u"01"_s));
    auto screen = openStaff();
    click(screen.get(), button, answers);
    QCOMPARE(m_fixture.prompt().shown, QStringList(int(answers.size()), u"confirm: "_s + question));
    QCOMPARE(m_fixture.column(u"SELECT MATRICULE FROM EFFECTIF"_s), QStringList{u"100"_s});
    const auto onDevice = usersOf(device);
    QCOMPARE(onDevice.keys(), (QStringList{u"100"_s, u"900"_s}));
    QCOMPARE(onDevice.value(u"100"_s), u"Sur Pointeuse"_s);
}

void TestStaffDevices::loadAddsDeviceUsersOnce()
{
    ZkSimulatorThread first;
    QVERIFY(first.start({}, {user(1, "100", u"Autre Nom"_s), user(2, "200", u"Nouveau Venu"_s)}, {},
                        QHostAddress(u"127.0.0.2"_s)));
    ZkSimulatorThread second;
    QVERIFY(second.start({}, {user(1, "300", u"Troisieme"_s)}, {}, QHostAddress(u"127.0.0.3"_s)));
    addDevice(u"01"_s, u"127.0.0.2"_s, first.port());
    addDevice(u"02"_s, u"127.0.0.3"_s, second.port());
    addDevice(u"03"_s, u"127.0.0.4"_s, 1); // nothing listens: the others are loaded, the summary says why
    QVERIFY(addStaff(m_fixture, u"100"_s, u"BENALI"_s, u"AMINE"_s, u"01"_s));
    auto screen = openStaff();
    for (int run = 0; run < 2; ++run) {
        click(screen.get(), u"B_Chargé_depuis_Pointeus"_s, {true, true});
        const QStringList shown = m_fixture.prompt().shown;
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.mid(0, 2), QStringList(2, u"confirm: Confirmez le Chargement ?  "_s));
        QVERIFY2(
            shown.last().startsWith(u"summary: Chargement des matricules : terminé avec des problèmes."_s),
            qPrintable(shown.last()));
        QVERIFY2(shown.last().contains(u"Pointeuse 01 : %1 matricule(s) ajouté(s)"_s.arg(run == 0 ? 1 : 0)),
                 qPrintable(shown.last()));
        QVERIFY2(shown.last().contains(u"Pointeuse 03 : ne répond pas — "_s), qPrintable(shown.last()));
        QCOMPARE(m_fixture.column(
                     u"SELECT MATRICULE || '|' || NOM || '|' || COALESCE(PRENOM, '-') || '|' ||"
                     " N_POINTEUS || '|' || TYPE_TIMING1 || '|' || BLOQUE FROM EFFECTIF ORDER BY 1"_s),
                 (QStringList{u"100|BENALI|AMINE|01|Matin_Soire|0"_s, u"200|Nouveau Venu||01|Matin_Soire|0"_s,
                              u"300|Troisieme||02|Matin_Soire|0"_s}));
    }
    // The grid shows the added rows.
    QCOMPARE(columnTexts(screen->staff()->grid(), 0), (QStringList{u"100"_s, u"200"_s, u"300"_s}));
}

void TestStaffDevices::transferWritesEveryRowToEveryDevice()
{
    ZkSimulatorThread first;
    QVERIFY(first.start({}, {user(1, "100", u"Ancien Nom"_s)}, {}, QHostAddress(u"127.0.0.2"_s)));
    ZkSimulatorThread second;
    QVERIFY(second.start({}, {}, {}, QHostAddress(u"127.0.0.3"_s)));
    addDevice(u"01"_s, u"127.0.0.2"_s, first.port());
    addDevice(u"02"_s, u"127.0.0.3"_s, second.port());
    QVERIFY(addStaff(m_fixture, u"100"_s, u"BENALI"_s, u"AMINE"_s, u"01"_s));
    QVERIFY(addStaff(m_fixture, u"200"_s, u"HADDAD"_s, u"SARA"_s, u"02"_s, 1));
    auto screen = openStaff();
    click(screen.get(), u"B_Transferé_Effectif_au_Pointeus"_s, {true, true});
    const QMap<QString, QString> expected{{u"100"_s, u"BENALI AMINE"_s}, {u"200"_s, u"HADDAD SARA"_s}};
    QCOMPARE(usersOf(first), expected);
    QCOMPARE(usersOf(second), expected);
    QCOMPARE(m_fixture.prompt().shown.size(), 3);
    QCOMPARE(m_fixture.prompt().shown.last(), u"summary: Transfert de l'effectif : terminé.\n"
                                              "Pointeuse 01 : 2 matricule(s) écrit(s)\n"
                                              "Pointeuse 02 : 2 matricule(s) écrit(s)"_s);
}

void TestStaffDevices::writesListTheNamesShortenedForTheClock_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("recordSize"); // bytes of a user record: 23-byte names in 72, 8-byte names in 28
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("onDevice");
    // The clock holds one user already, so that its record layout is known.
    const QString transfer =
        u"summary: Transfert de l'effectif : terminé.\nPointeuse 01 : 3 matricule(s) écrit(s)\n"_s;
    const QString longName =
        u"    Nom raccourci (matricule 200) : BENSALEM MOHAMED-ABDELKADER → BENSALEM MOHAMED-ABDELK"_s;
    QTest::newRow("transfer, long names")
        << u"B_Transferé_Effectif_au_Pointeus"_s << 72 << transfer + longName
        << QStringList{u"BENALI AMINE"_s, u"BENSALEM MOHAMED-ABDELK"_s, u"SEUL"_s, u"AUTRE"_s};
    QTest::newRow("transfer, short names")
        << u"B_Transferé_Effectif_au_Pointeus"_s << 28
        << transfer + u"    Nom raccourci (matricule 100) : BENALI AMINE → BENALI A\n"
                      "    Nom raccourci (matricule 200) : BENSALEM MOHAMED-ABDELKADER → BENSALEM"_s
        << QStringList{u"BENALI A"_s, u"BENSALEM"_s, u"SEUL"_s, u"AUTRE"_s};
    QTest::newRow("synchronisation")
        << u"B_Synchronizer"_s << 72
        << u"summary: Synchronisation : terminé.\nPointeuse 01 : 4 matricule(s) écrit(s)\n"_s + longName
        << QStringList{u"BENALI AMINE"_s, u"BENSALEM MOHAMED-ABDELK"_s, u"SEUL"_s, u"AUTRE"_s};
}

void TestStaffDevices::writesListTheNamesShortenedForTheClock()
{
    QFETCH(QString, button);
    QFETCH(int, recordSize);
    QFETCH(QString, summary);
    QFETCH(QStringList, onDevice);
    SimulatorConfig config;
    config.userRecordSize = recordSize;
    ZkSimulatorThread device;
    QVERIFY(device.start(config, {user(1, "900", u"AUTRE"_s)}, {}, QHostAddress(u"127.0.0.2"_s)));
    addDevice(u"01"_s, u"127.0.0.2"_s, device.port());
    QVERIFY(addStaff(m_fixture, u"100"_s, u"BENALI"_s, u"AMINE"_s, u"01"_s));
    QVERIFY(addStaff(m_fixture, u"200"_s, u"BENSALEM"_s, u"MOHAMED-ABDELKADER"_s, u"01"_s));
    QVERIFY(addStaff(m_fixture, u"300"_s, u"SEUL"_s));
    auto screen = openStaff();
    click(screen.get(), button, {true, true});
    QCOMPARE(m_fixture.prompt().unscripted, 0);
    QCOMPARE(m_fixture.prompt().shown.size(), 3);
    QCOMPARE(m_fixture.prompt().shown.last(), summary);
    QCOMPARE(usersOf(device).values(), onDevice);
    // The register keeps the full names.
    QCOMPARE(
        m_fixture.scalar(u"SELECT NOM || ' ' || PRENOM FROM EFFECTIF WHERE MATRICULE = '200'"_s).toString(),
        u"BENSALEM MOHAMED-ABDELKADER"_s);
}

void TestStaffDevices::removeTakesTheEmployeeOffItsOwnDevice()
{
    const QList<zk::UserRecord> users{user(1, "100", u"A"_s), user(2, "200", u"B"_s)};
    ZkSimulatorThread first;
    QVERIFY(first.start({}, users, {}, QHostAddress(u"127.0.0.2"_s)));
    ZkSimulatorThread second;
    QVERIFY(second.start({}, users, {}, QHostAddress(u"127.0.0.3"_s)));
    addDevice(u"01"_s, u"127.0.0.2"_s, first.port());
    addDevice(u"02"_s, u"127.0.0.3"_s, second.port());
    QVERIFY(addStaff(m_fixture, u"100"_s, u"A"_s, {}, u"02"_s));
    QVERIFY(addStaff(m_fixture, u"200"_s, u"B"_s, {}, u"09"_s));
    auto screen = openStaff();
    QVERIFY(clickRow(screen->staff()->grid(), u"100"_s));
    click(screen.get(), u"B_Supprimé_Un_Matricule_de_Pointeus"_s, {true, true});
    QCOMPARE(usersOf(first).keys(), (QStringList{u"100"_s, u"200"_s}));
    QCOMPARE(usersOf(second).keys(), QStringList{u"200"_s});
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM EFFECTIF"_s).toInt(), 2);

    // A device number that names no registered device: no clock is touched, and the summary says why.
    QVERIFY(clickRow(screen->staff()->grid(), u"200"_s));
    click(screen.get(), u"B_Supprimé_Un_Matricule_de_Pointeus"_s, {true, true});
    QCOMPARE(m_fixture.prompt().shown,
             (QStringList{u"confirm: Confirmez la Suppression ?  200"_s,
                          u"confirm: Confirmez la Suppression ?  200"_s,
                          u"summary: Suppression du matricule 200 : terminé.\n"
                          "La pointeuse de ce matricule n'est pas dans le registre."_s}));
    QCOMPARE(usersOf(first).keys(), (QStringList{u"100"_s, u"200"_s}));
    QCOMPARE(usersOf(second).keys(), QStringList{u"200"_s});
}

void TestStaffDevices::synchroniseBothWaysAndBlocksASecondStart()
{
    ZkSimulatorThread first;
    QVERIFY(first.start({}, {user(1, "500", u"Venu Du Un"_s)}, {}, QHostAddress(u"127.0.0.2"_s)));
    ZkSimulatorThread second;
    QVERIFY(second.start({}, {user(1, "600", u"Venu Du Deux"_s)}, {}, QHostAddress(u"127.0.0.3"_s)));
    addDevice(u"01"_s, u"127.0.0.2"_s, first.port());
    addDevice(u"02"_s, u"127.0.0.3"_s, second.port());
    QVERIFY(addStaff(m_fixture, u"100"_s, u"BENALI"_s, u"AMINE"_s, u"01"_s));
    auto screen = openStaff();

    // While the job goes over the devices the window keeps processing events: the
    // commands are disabled then, and a second start is ignored.
    QStringList disabled;
    int questionsDuringRun = -1;
    QMetaObject::Connection during = connect(&m_jobs, &JobRunner::started, screen.get(), [&] {
        for (auto* b : screen->devicePanel()->findChildren<QToolButton*>())
            if (!b->isEnabled())
                disabled << b->objectName();
        const int before = int(m_fixture.prompt().shown.size());
        screen->devicePanel()->B_SynchronizerClick();
        screen->devicePanel()->B_Chargé_depuis_PointeusClick();
        questionsDuringRun = int(m_fixture.prompt().shown.size()) - before;
    });
    click(screen.get(), u"B_Synchronizer"_s, {true, true});
    disconnect(during);
    QCOMPARE(disabled.size(), 5);
    QCOMPARE(questionsDuringRun, 0);
    QVERIFY(!screen->devicePanel()->isRunning());
    QVERIFY(child<QToolButton>(screen.get(), u"B_Synchronizer"_s)->isEnabled());

    QCOMPARE(m_fixture.column(u"SELECT MATRICULE FROM EFFECTIF ORDER BY MATRICULE"_s),
             (QStringList{u"100"_s, u"500"_s, u"600"_s}));
    // Device 01 was handled before 600 came from device 02; the next run catches it up.
    QCOMPARE(usersOf(first).keys(), (QStringList{u"100"_s, u"500"_s}));
    QCOMPARE(usersOf(second).keys(), (QStringList{u"100"_s, u"500"_s, u"600"_s}));
    QCOMPARE(usersOf(second).value(u"100"_s), u"BENALI AMINE"_s);
    click(screen.get(), u"B_Synchronizer"_s, {true, true});
    QCOMPARE(usersOf(first).keys(), (QStringList{u"100"_s, u"500"_s, u"600"_s}));
    QCOMPARE(m_fixture.prompt().shown.size(), 3);
}

void TestStaffDevices::statusButtonCallsTheHook()
{
    auto screen = openStaff();
    int calls = 0;
    // Without a hook the button does nothing.
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Zevizedez_Connecté"_s), Qt::LeftButton);
    screen->showDeviceStatus = [&] { ++calls; };
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Zevizedez_Connecté"_s), Qt::LeftButton);
    QCOMPARE(calls, 1);
    QVERIFY(m_fixture.prompt().shown.isEmpty());
}

void TestStaffDevices::fiveThousandStaffOpenAndFilter()
{
    const int count = 5000;
    const QStringList names{u"BENALI"_s, u"HADDAD"_s, u"BENSALEM"_s, u"MEZIANE"_s, u"KACI"_s,
                            u"BOUZID"_s, u"CHERIF"_s, u"DJABRI"_s,   u"FERHAT"_s,  u"SAIDI"_s};
    {
        QSqlDatabase db = m_fixture.db();
        QVERIFY(db.transaction());
        QSqlQuery q(db);
        QVERIFY(
            q.prepare(u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, FONCTION1, ETABLISSEMENT, DEPARTEMENT,"
                      " N_POINTEUS, BLOQUE, TYPE_TIMING1) VALUES (?, ?, ?, 'AGENT', 'SIEGE', ?, '01', ?,"
                      " 'Matin_Soire')"_s));
        for (int i = 0; i < count; ++i) {
            q.addBindValue(u"%1"_s.arg(10000 + i));
            q.addBindValue(names.at(i % names.size()));
            q.addBindValue(u"PRENOM%1"_s.arg(i));
            q.addBindValue(u"SERVICE %1"_s.arg(i % 40));
            q.addBindValue(i % 17 == 0 ? 1 : 0);
            QVERIFY(q.exec());
        }
        QVERIFY(db.commit());
    }
    QElapsedTimer clock;
    clock.start();
    auto screen = openStaff();
    QTableView* grid = screen->staff()->grid();
    QCoreApplication::processEvents();
    const qint64 openMs = clock.elapsed();
    QCOMPARE(grid->model()->rowCount(), count);
    QCOMPARE(screen->staff()->footer()->text(0), QString::number(count));

    clock.restart();
    QScrollBar* bar = grid->verticalScrollBar();
    for (int step = 0; step <= 20; ++step) {
        bar->setValue(bar->maximum() * step / 20);
        grid->viewport()->repaint();
    }
    const qint64 scrollMs = clock.elapsed();
    QCOMPARE(bar->value(), bar->maximum());

    auto* find = child<QLineEdit>(screen.get(), u"RECH_EFFECTIF"_s);
    QList<qint64> keyMs;
    const QString typed = u"bensalem"_s;
    for (const QChar c : typed) {
        clock.restart();
        QTest::keyClick(find, c.toLatin1());
        grid->viewport()->repaint();
        keyMs << clock.elapsed();
    }
    QCOMPARE(grid->model()->rowCount(), count / names.size());
    QCOMPARE(screen->staff()->footer()->text(0), QString::number(count / names.size()));
    clock.restart();
    find->clear();
    const qint64 clearMs = clock.elapsed();
    QCOMPARE(grid->model()->rowCount(), count);

    QStringList perKey;
    for (qint64 ms : keyMs)
        perKey << QString::number(ms);
    qInfo("%d staff: open and first paint %lld ms, 21 scroll steps with repaint %lld ms, "
          "find per typed key [%s] ms, clearing the find %lld ms",
          count, openMs, scrollMs, qPrintable(perKey.join(u", "_s)), clearMs);
}

QTEST_MAIN(TestStaffDevices)
#include "tst_staff_devices.moc"
