// The connection status dialog F_Zevizedez_Connecté against simulated clocks on
// loopback: state, reason, clock time and drift, the key from the settings, setting the
// clocks' time, its opening from the register, and the pictures of both windows.
#include "devices/screens/DeviceScreens.h"
#include "devices/screens/TF_POINTEUS.h"
#include "devices/screens/TF_Zevizedez_Connecte.h"
#include "tests/devices/DeviceScreenFixture.h"
#include "tests/support/ModalDriver.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"
#include "ui/list/ListScreen.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace kova::zksim;
using namespace Qt::StringLiterals;

namespace {

// A port where nobody listens on the loopback address: one a simulator had and gave back.
quint16 closedPort(const QString& address)
{
    ZkSimulatorThread gone;
    if (!gone.start({}, {}, {}, QHostAddress(address)))
        return 1;
    const quint16 port = gone.port();
    gone.stop();
    return port;
}

QStringList statusLines(const TF_Zevizedez_Connecte& status)
{
    QStringList lines;
    for (const DeviceStatus& row : status.rows())
        lines << u"%1 %2 %3"_s.arg(row.number, row.protocole, row.etat ? u"oui"_s : u"non"_s);
    return lines;
}

// Short waits for each clock.
void quick(TF_Zevizedez_Connecte& status)
{
    status.setTimeouts(800, 4000);
}

// Seconds the simulated clock is ahead of this machine.
qint64 offsetOf(ZkSimulatorThread& clock)
{
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), now.time(), Qt::UTC).secsTo(clock.call([](ZkSimulator& s) {
        return s.clockTime();
    }));
}

QList<zk::UserRecord> staff(int count)
{
    QList<zk::UserRecord> users;
    for (int i = 1; i <= count; ++i) {
        zk::UserRecord user;
        user.uid = quint16(i);
        user.userId = QString::number(100 + i);
        users << user;
    }
    return users;
}

} // namespace

class TestDeviceStatus : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listsEveryDeviceWithItsState_data();
    void listsEveryDeviceWithItsState();
    void rebuiltAtEachShowing();
    void readsKeyedClockWithTheSettingsKey_data();
    void readsKeyedClockWithTheSettingsKey();
    void showsClockTimeDriftAndContents();
    void setsClocksToTheWorkstationTime_data();
    void setsClocksToTheWorkstationTime();
    void openedFromTheRegister();
    void screenshots();

private:
    DeviceScreenFixture m_fixture;
};

void TestDeviceStatus::init()
{
    QString error;
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
}

void TestDeviceStatus::cleanup()
{
    m_fixture.stop();
}

void TestDeviceStatus::listsEveryDeviceWithItsState_data()
{
    QTest::addColumn<QString>("protocole");
    QTest::addColumn<bool>("live"); // a clock answers at the address
    QTest::addColumn<bool>("etat");
    QTest::addColumn<QString>("reason");
    QTest::newRow("answers") << u"ZkTeco"_s << true << true << QString();
    QTest::newRow("lower case, spaces") << u" zk iclock "_s << true << true << QString();
    QTest::newRow("no clock there") << u"ZkTeco"_s << false << false << u"connexion refusée"_s;
    QTest::newRow("not ZK") << u"Suprema"_s << true << false << u"protocole Suprema non ZK"_s;
    QTest::newRow("no family") << QString() << true << false << u"PROTOCOLE vide"_s;
}

void TestDeviceStatus::listsEveryDeviceWithItsState()
{
    QFETCH(QString, protocole);
    QFETCH(bool, live);
    QFETCH(bool, etat);
    QFETCH(QString, reason);
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {}, {}, QHostAddress(u"127.0.0.44"_s)));
    const quint16 port = live ? clock.port() : closedPort(u"127.0.0.45"_s);
    const QString ip = live ? u"127.0.0.44"_s : u"127.0.0.45"_s;
    // The device under test between two that answer.
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.44"_s, clock.port()));
    QVERIFY(m_fixture.addDevice(u"02"_s, ip, port, protocole, u"MB360"_s));
    QVERIFY(m_fixture.addDevice(u"03"_s, u"127.0.0.44"_s, clock.port()));

    TF_Zevizedez_Connecte status(m_fixture.data());
    quick(status);
    QAbstractItemModelTester tester(status.grid()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy rebuilt(&status, &TF_Zevizedez_Connecte::rebuilt);
    status.show();
    QVERIFY(rebuilt.wait(10000));
    QCOMPARE(statusLines(status),
             (QStringList{u"01 ZkTeco oui"_s, u"02 %1 %2"_s.arg(protocole, etat ? u"oui"_s : u"non"_s),
                          u"03 ZkTeco oui"_s}));
    QCOMPARE(m_fixture.prompt().shown, QStringList()); // no message for a device left out
    QVERIFY(!m_fixture.data().POINTEUS().isOpen());    // read, then closed

    QAbstractItemModel* model = status.grid()->model();
    QCOMPARE(status.grid()->objectName(), u"G_POINTEUS"_s);
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{u"N°"_s, u"IP"_s, u"PORT"_s, u"MODELE"_s, u"PROTOCOLE"_s, u"Etat"_s,
                                   u"Heure pointeuse"_s, u"Écart"_s, u"Utilisateurs"_s, u"Pointages"_s,
                                   u"Motif"_s, u"Capacité"_s, u"Dernière lecture"_s, u"Échecs"_s,
                                   u"Ajoutés"_s, u"Santé"_s, u"Dernier contact"_s}));
    QCOMPARE(model->index(1, 1).data().toString(), ip);
    QCOMPARE(model->index(1, 2).data().toString(), QString::number(port));
    QCOMPARE(model->index(1, 3).data().toString(), u"MB360"_s);
    QCOMPARE(model->index(1, 5).data(Qt::CheckStateRole).toInt(), int(etat ? Qt::Checked : Qt::Unchecked));
    // The reason of a clock left out or silent, its time when it answered.
    QCOMPARE(model->index(1, DeviceStatusModel::Reason).data().toString(), reason);
    QCOMPARE(model->index(1, DeviceStatusModel::ClockTime).data().toString().isEmpty(), !etat);
    // Unreachable rows in Style_Etat_Non_Valider_0, the others as every grid.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QVariant background = model->index(r, c).data(Qt::BackgroundRole);
            if (r == 1 && !etat) {
                QCOMPARE(background.value<QColor>(), QColor(255, 221, 221));
                const QFont font = model->index(r, c).data(Qt::FontRole).value<QFont>();
                QCOMPARE(font.family(), u"Arial"_s);
                QCOMPARE(font.pixelSize(), 15);
                QVERIFY(!font.bold());
            } else {
                QVERIFY(!background.isValid());
            }
        }
    }
}

void TestDeviceStatus::rebuiltAtEachShowing()
{
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {}, {}, QHostAddress(u"127.0.0.46"_s)));
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.46"_s, clock.port()));
    TF_Zevizedez_Connecte status(m_fixture.data());
    quick(status);
    QSignalSpy rebuilt(&status, &TF_Zevizedez_Connecte::rebuilt);
    status.show();
    QVERIFY(rebuilt.wait(10000));
    QCOMPARE(statusLines(status), QStringList{u"01 ZkTeco oui"_s});
    status.hide();

    clock.stop();
    QVERIFY(m_fixture.addDevice(u"02"_s, u"127.0.0.46"_s, 4370, u"Anviz"_s));
    status.show();
    QVERIFY(rebuilt.wait(10000));
    QCOMPARE(statusLines(status), (QStringList{u"01 ZkTeco non"_s, u"02 Anviz non"_s}));
}

void TestDeviceStatus::readsKeyedClockWithTheSettingsKey_data()
{
    QTest::addColumn<QString>("settingsKey");
    QTest::addColumn<bool>("etat");
    QTest::addColumn<QString>("reason");
    QTest::newRow("key of the settings") << u"97531"_s << true << QString();
    QTest::newRow("another key") << u"97532"_s << false << u"clé de communication refusée"_s;
    QTest::newRow("no key set") << QString() << false
                                << u"la pointeuse exige une clé de communication, aucune n'est configurée"_s;
}

void TestDeviceStatus::readsKeyedClockWithTheSettingsKey()
{
    QFETCH(QString, settingsKey);
    QFETCH(bool, etat);
    QFETCH(QString, reason);
    m_fixture.stop();
    QString error;
    QVERIFY2(m_fixture.start(&error, [&](Settings& s) { s.deviceCommKey = settingsKey; }), qPrintable(error));
    SimulatorConfig keyed;
    keyed.commKey = 97531;
    ZkSimulatorThread clock;
    QVERIFY(clock.start(keyed, staff(4), {}, QHostAddress(u"127.0.0.166"_s)));
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.166"_s, clock.port()));

    TF_Zevizedez_Connecte status(m_fixture.data());
    quick(status);
    QSignalSpy rebuilt(&status, &TF_Zevizedez_Connecte::rebuilt);
    status.show();
    QVERIFY(rebuilt.wait(10000));
    QCOMPARE(status.rows().size(), 1);
    const DeviceStatus row = status.rows().first();
    QCOMPARE(row.etat, etat);
    QCOMPARE(shortReason(row.reason), reason);
    QCOMPARE(row.users, etat ? std::optional<quint32>(4) : std::nullopt);
    QVERIFY(!row.reason.contains(u"97531"_s) && !row.reason.contains(u"97532"_s));
    QCOMPARE(m_fixture.prompt().shown, QStringList());
}

void TestDeviceStatus::showsClockTimeDriftAndContents()
{
    SimulatorConfig ahead;
    ahead.clockOffsetSecs = 125;
    ZkSimulatorThread clock;
    QVERIFY(clock.start(ahead, staff(3),
                        generateLog(17, staff(3), QDateTime(QDate(2025, 5, 5), QTime(8, 0), Qt::UTC)),
                        QHostAddress(u"127.0.0.167"_s)));
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.167"_s, clock.port()));
    TF_Zevizedez_Connecte status(m_fixture.data());
    quick(status);
    QSignalSpy rebuilt(&status, &TF_Zevizedez_Connecte::rebuilt);
    status.show();
    QVERIFY(rebuilt.wait(10000));
    const DeviceStatus row = status.rows().value(0);
    QVERIFY(row.etat);
    QVERIFY(row.drift && (*row.drift == 125 || *row.drift == 124));
    QAbstractItemModel* model = status.grid()->model();
    const QString drift = model->index(0, DeviceStatusModel::Drift).data().toString();
    QVERIFY2(drift == u"+2 min 05 s"_s || drift == u"+2 min 04 s"_s, qPrintable(drift));
    QVERIFY(model->index(0, DeviceStatusModel::Drift)
                .data(Qt::ForegroundRole)
                .isValid()); // more than a minute off
    QCOMPARE(model->index(0, DeviceStatusModel::Users).data().toString(), u"3"_s);
    QCOMPARE(model->index(0, DeviceStatusModel::Records).data().toString(), u"17"_s);
    const QDateTime shown = QDateTime::fromString(
        model->index(0, DeviceStatusModel::ClockTime).data().toString(), u"dd/MM/yyyy HH:mm:ss"_s);
    QCOMPARE(shown.date(), row.clockTime.date());
    QCOMPARE(shown.time(), row.clockTime.time());
    QVERIFY(child<QLabel>(&status, u"Heure_Poste"_s)->text().startsWith(u"Heure du poste : "_s));
}

void TestDeviceStatus::setsClocksToTheWorkstationTime_data()
{
    QTest::addColumn<QList<int>>("selected"); // grid rows
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QList<bool>>("set"); // for clocks 01 and 02
    QTest::addColumn<QString>("summary");
    QTest::newRow("no selection: every clock that answers")
        << QList<int>{} << u"À mettre à l'heure : toutes celles qui répondent (01, 02)"_s
        << QList<bool>{true, true}
        << u"summary: Pointeuses mises à l'heure du poste.\nPointeuse 01 : mise à l'heure.\n"
           "Pointeuse 02 : mise à l'heure."_s;
    QTest::newRow("one selected")
        << QList<int>{1} << u"À mettre à l'heure : la sélection (02)"_s << QList<bool>{false, true}
        << u"summary: Pointeuses mises à l'heure du poste.\nPointeuse 02 : mise à l'heure."_s;
    QTest::newRow("a silent one selected")
        << QList<int>{0, 2} << u"À mettre à l'heure : la sélection (01, 03)"_s << QList<bool>{true, false}
        << u"summary: Certaines pointeuses n'ont pas été mises à l'heure.\nPointeuse 01 : mise à l'heure.\n"
           "Pointeuse 03 : non mise à l'heure, Pointeuse 127.0.0.170:%1 (connexion) : connexion refusée"_s;
}

void TestDeviceStatus::setsClocksToTheWorkstationTime()
{
    QFETCH(QList<int>, selected);
    QFETCH(QString, scope);
    QFETCH(QList<bool>, set);
    QFETCH(QString, summary);
    SimulatorConfig behind;
    behind.clockOffsetSecs = -600;
    SimulatorConfig ahead;
    ahead.clockOffsetSecs = 3 * 3600;
    ZkSimulatorThread first;
    ZkSimulatorThread second;
    QVERIFY(first.start(behind, {}, {}, QHostAddress(u"127.0.0.168"_s)));
    QVERIFY(second.start(ahead, {}, {}, QHostAddress(u"127.0.0.169"_s)));
    const quint16 dead = closedPort(u"127.0.0.170"_s);
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.168"_s, first.port()));
    QVERIFY(m_fixture.addDevice(u"02"_s, u"127.0.0.169"_s, second.port()));
    QVERIFY(m_fixture.addDevice(u"03"_s, u"127.0.0.170"_s, dead));

    TF_Zevizedez_Connecte status(m_fixture.data());
    quick(status);
    QSignalSpy rebuilt(&status, &TF_Zevizedez_Connecte::rebuilt);
    status.show();
    QVERIFY(rebuilt.wait(10000));
    QCOMPARE(statusLines(status), (QStringList{u"01 ZkTeco oui"_s, u"02 ZkTeco oui"_s, u"03 ZkTeco non"_s}));
    QTableView* grid = status.grid();
    for (int row : std::as_const(selected))
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(child<QLabel>(&status, u"Portee"_s)->text(), scope);

    QTest::mouseClick(child<QPushButton>(&status, u"B_Mettre_a_l_heure"_s), Qt::LeftButton);
    QCOMPARE(rebuilt.size(), 2); // asked again afterwards
    QCOMPARE(m_fixture.prompt().shown, QStringList{summary.contains(u"%1"_s) ? summary.arg(dead) : summary});
    ZkSimulatorThread* clocks[] = {&first, &second};
    const qint64 before[] = {-600, 3 * 3600};
    for (int i = 0; i < 2; ++i) {
        const qint64 offset = offsetOf(*clocks[i]);
        if (set.at(i))
            QVERIFY2(qAbs(offset) <= 2, qPrintable(QString::number(offset)));
        else
            QVERIFY2(qAbs(offset - before[i]) <= 2, qPrintable(QString::number(offset)));
        const std::optional<qint64> drift = status.rows().at(i).drift;
        QVERIFY(drift && (set.at(i) ? qAbs(*drift) <= 2 : qAbs(*drift - before[i]) <= 2));
    }
}

void TestDeviceStatus::openedFromTheRegister()
{
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {}, {}, QHostAddress(u"127.0.0.47"_s)));
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.47"_s, clock.port()));
    TF_POINTEUS screen(m_fixture.data());
    screen.setWindowModality(Qt::NonModal);
    screen.show();
    QVERIFY(m_fixture.data().POINTEUS().isOpen());

    ModalDriver driver;
    bool seen = false;
    driver.expect([&](QDialog* dialog) {
        seen = true;
        QCOMPARE(dialog->objectName(), u"F_Zevizedez_Connecté"_s);
        QCOMPARE(dialog->windowTitle(), u"F_Zevizedez_Connecté"_s);
        QVERIFY(dialog->isModal());
        dialog->reject();
    });
    QTest::mouseClick(child<QToolButton>(&screen, u"B_Zevizedez_Connecté"_s), Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(driver.leftOpen(), 0);
    // The dialog closed the shared query; the register opened it again.
    QVERIFY(m_fixture.data().POINTEUS().isOpen());
    QCOMPARE(screen.devices()->proxy()->rowCount(), 1);

    // The entry point of the staff screen: the same dialog, alone.
    driver.expect([&](QDialog* dialog) {
        QCOMPARE(dialog->objectName(), u"F_Zevizedez_Connecté"_s);
        dialog->reject();
    });
    showDeviceStatus(m_fixture.data(), &screen);
    QCOMPARE(driver.handled(), 2);
    QCOMPARE(driver.leftOpen(), 0);
}

void TestDeviceStatus::screenshots()
{
    const QString folder = DeviceScreenFixture::screenshotFolder();
    if (folder.isEmpty())
        QSKIP("KOVA_BUILD_DIR is not set");
    SimulatorConfig ahead;
    ahead.clockOffsetSecs = 95;
    ZkSimulatorThread clock;
    QVERIFY(clock.start(ahead, staff(12),
                        generateLog(340, staff(12), QDateTime(QDate(2025, 5, 5), QTime(8, 0), Qt::UTC)),
                        QHostAddress(u"127.0.0.48"_s), 4370));
    ZkSimulatorThread found;
    QVERIFY(found.start({}, staff(3), {}, QHostAddress(u"127.0.0.50"_s), 4370));
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.48"_s, clock.port(), u"ZkTeco"_s, u"iFace 302"_s));
    QVERIFY(m_fixture.addDevice(u"02"_s, u"127.0.0.49"_s, 4370, u"ZkTeco"_s, u"K40"_s));
    QVERIFY(m_fixture.addDevice(u"03"_s, u"127.0.0.48"_s, clock.port(), u"ZkTeco"_s, u"SpeedFace V5L"_s));
    QVERIFY(m_fixture.addDevice(u"04"_s, u"127.0.0.49"_s, 4370, u"Suprema"_s, u"BioStation 2"_s));

    TF_POINTEUS screen(m_fixture.data());
    screen.setWindowModality(Qt::NonModal);
    screen.show();
    auto* ip1 = child<QLineEdit>(&screen, u"IP1"_s);
    auto* ip2 = child<QLineEdit>(&screen, u"IP2"_s);
    ip1->setText(u"127.0.0.48"_s);
    ip2->setText(u"127.0.0.50"_s);
    QTest::mouseClick(child<QToolButton>(&screen, u"B_Scan"_s), Qt::LeftButton);
    QCOMPARE(m_fixture.prompt().shown.size(), 2);
    QCOMPARE(m_fixture.prompt().shown.last(), u"message: Terminer."_s);
    QVERIFY(
        m_fixture.prompt().shown.first().contains(u"127.0.0.50 : pointeuse ajoutée sous le numéro 05."_s));
    QTableView* grid = screen.devices()->grid();
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QVERIFY(screen.grab().save(folder + u"/F_POINTEUS.png"_s));

    {
        ModalDriver driver;
        driver.expect([&](QDialog* editor) {
            QVERIFY(editor->grab().save(folder + u"/F_Ajouter_Modifier_POINTEUS.png"_s));
            QTest::mouseClick(child<QPushButton>(editor, u"Annuler"_s), Qt::LeftButton);
        });
        QTest::mouseClick(child<QToolButton>(&screen, u"B_Modifier_POINTEUS"_s), Qt::LeftButton);
        QCOMPARE(driver.handled(), 1);
    }

    TF_Zevizedez_Connecte status(m_fixture.data());
    status.setWindowModality(Qt::NonModal);
    quick(status);
    QSignalSpy rebuilt(&status, &TF_Zevizedez_Connecte::rebuilt);
    status.show();
    QVERIFY(rebuilt.wait(10000));
    QCOMPARE(statusLines(status).size(), 5);
    QCoreApplication::processEvents(); // the labels' new texts laid out
    QVERIFY(status.grab().save(folder + u"/F_Zevizedez_Connecte.png"_s));
    // One clock selected: the button sets that one only.
    status.grid()->selectRow(4);
    QCoreApplication::processEvents();
    QVERIFY(status.grab().save(folder + u"/F_Zevizedez_Connecte_selection.png"_s));
}

QTEST_MAIN(TestDeviceStatus)
#include "tst_device_status.moc"
