// The connection status dialog F_Zevizedez_Connecté against simulated clocks on
// loopback, its opening from the register, and the pictures of both windows.
#include "DeviceScreenFixture.h"
#include "DeviceScreens.h"
#include "ListScreen.h"
#include "ModalDriver.h"
#include "TF_POINTEUS.h"
#include "TF_Zevizedez_Connecte.h"
#include "ZkSimulatorThread.h"

#include <QFont>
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

TimeClockOptions quick()
{
    TimeClockOptions options;
    options.timeoutMs = 800;
    options.transferTimeoutMs = 800;
    return options;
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
    QTest::newRow("answers") << u"ZkTeco"_s << true << true;
    QTest::newRow("lower case, spaces") << u" zk iclock "_s << true << true;
    QTest::newRow("no clock there") << u"ZkTeco"_s << false << false;
    QTest::newRow("not ZK") << u"Suprema"_s << true << false;
    QTest::newRow("no family") << QString() << true << false;
}

void TestDeviceStatus::listsEveryDeviceWithItsState()
{
    QFETCH(QString, protocole);
    QFETCH(bool, live);
    QFETCH(bool, etat);
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {}, {}, QHostAddress(u"127.0.0.44"_s)));
    const quint16 port = live ? clock.port() : closedPort(u"127.0.0.45"_s);
    const QString ip = live ? u"127.0.0.44"_s : u"127.0.0.45"_s;
    // The device under test between two that answer.
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.44"_s, clock.port()));
    QVERIFY(m_fixture.addDevice(u"02"_s, ip, port, protocole, u"MB360"_s));
    QVERIFY(m_fixture.addDevice(u"03"_s, u"127.0.0.44"_s, clock.port()));

    TF_Zevizedez_Connecte status(m_fixture.data());
    status.setDeviceOptions(quick());
    QSignalSpy rebuilt(&status, &TF_Zevizedez_Connecte::rebuilt);
    status.show();
    QVERIFY(rebuilt.wait(10000));
    QCOMPARE(statusLines(status), (QStringList{u"01 ZkTeco oui"_s, u"02 %1 %2"_s.arg(protocole, etat ? u"oui"_s : u"non"_s),
                                               u"03 ZkTeco oui"_s}));
    QCOMPARE(m_fixture.prompt().shown, QStringList()); // no message for a device left out
    QVERIFY(!m_fixture.data().POINTEUS().isOpen());   // read, then closed

    QAbstractItemModel* model = status.grid()->model();
    QCOMPARE(status.grid()->objectName(), u"G_POINTEUS"_s);
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{u"N°"_s, u"IP"_s, u"PORT"_s, u"MODELE"_s, u"PROTOCOLE"_s, u"Etat"_s}));
    QCOMPARE(model->index(1, 1).data().toString(), ip);
    QCOMPARE(model->index(1, 2).data().toString(), QString::number(port));
    QCOMPARE(model->index(1, 3).data().toString(), u"MB360"_s);
    QCOMPARE(model->index(1, 5).data(Qt::CheckStateRole).toInt(), int(etat ? Qt::Checked : Qt::Unchecked));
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
    status.setDeviceOptions(quick());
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
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {}, {}, QHostAddress(u"127.0.0.48"_s), 4370));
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
    ip2->setText(u"127.0.0.48"_s);
    QTest::mouseClick(child<QToolButton>(&screen, u"B_Scan"_s), Qt::LeftButton);
    QCOMPARE(m_fixture.prompt().shown, QStringList{u"message: Terminer."_s});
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
    status.setDeviceOptions(quick());
    QSignalSpy rebuilt(&status, &TF_Zevizedez_Connecte::rebuilt);
    status.show();
    QVERIFY(rebuilt.wait(10000));
    QCOMPARE(statusLines(status).size(), 5);
    QVERIFY(status.grab().save(folder + u"/F_Zevizedez_Connecte.png"_s));
}

QTEST_MAIN(TestDeviceStatus)
#include "tst_device_status.moc"
