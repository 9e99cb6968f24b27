// The device register F_POINTEUS on the real database: its editor, the double
// confirmation of a delete, and the scan of a loopback range with a simulated clock.
#include "devices/U_ZkTeco.h"
#include "devices/screens/DeviceScreens.h"
#include "devices/screens/TF_POINTEUS.h"
#include "tests/devices/DeviceScreenFixture.h"
#include "tests/support/ModalDriver.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"
#include "ui/list/ListScreen.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace kova::zksim;
using namespace Qt::StringLiterals;

namespace {

// Types the fields of the editor (the serial number last, when given) and answers with `button`.
ModalDriver::Action fillEditor(const QStringList& values, const QString& button = u"OK"_s)
{
    return [values, button](QDialog* editor) {
        QCOMPARE(editor->objectName(), u"F_Ajouter_Modifier_POINTEUS"_s);
        const QStringList fields{u"N_POINTEUS"_s, u"IP"_s,     u"PORT"_s,
                                 u"PROTOCOLE"_s,  u"MODELE"_s, u"NUMERO_SERIE"_s};
        for (int i = 0; i < fields.size() && i < values.size(); ++i) {
            auto* edit = child<QLineEdit>(editor, fields.at(i));
            QVERIFY(edit);
            edit->selectAll();
            if (values.at(i).isEmpty())
                QTest::keyClick(edit, Qt::Key_Delete);
            else
                QTest::keyClicks(edit, values.at(i));
        }
        QTest::mouseClick(child<QPushButton>(editor, button), Qt::LeftButton);
    };
}

QStringList gridNumbers(ListScreen* list)
{
    QStringList numbers;
    for (int r = 0; r < list->proxy()->rowCount(); ++r)
        numbers << list->proxy()->index(r, 0).data().toString();
    return numbers;
}

} // namespace

class TestDeviceRegister : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void screenShowsTheRegister();
    void editorSavesOrSaysWhy_data();
    void editorSavesOrSaysWhy();
    void newClockStartsWithTheScanProtocol_data();
    void newClockStartsWithTheScanProtocol();
    void modifyChangesTheCurrentRow();
    void deleteNeedsTwoYes_data();
    void deleteNeedsTwoYes();
    void scanThroughTheScreen_data();
    void scanThroughTheScreen();
    void heardPushClockIsAddedInOneClick();

private:
    std::unique_ptr<TF_POINTEUS> openScreen();
    DeviceScreenFixture m_fixture;
};

void TestDeviceRegister::init()
{
    QString error;
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
}

void TestDeviceRegister::cleanup()
{
    m_fixture.stop();
}

std::unique_ptr<TF_POINTEUS> TestDeviceRegister::openScreen()
{
    auto screen = std::make_unique<TF_POINTEUS>(m_fixture.data());
    // Shown without its modality, so that only the windows it opens are modal.
    screen->setWindowModality(Qt::NonModal);
    screen->show();
    return screen;
}

void TestDeviceRegister::screenShowsTheRegister()
{
    QVERIFY(m_fixture.addDevice(u"02"_s, u"127.0.0.2"_s, 4370));
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.1"_s, 4371, u"ZkTeco"_s, u"iFace"_s));

    // Through the entry point: modal, named, captioned, the shared query open while shown.
    ModalDriver driver;
    bool seen = false;
    driver.expect([&](QDialog* dialog) {
        seen = true;
        QCOMPARE(dialog->objectName(), u"F_POINTEUS"_s);
        QCOMPARE(dialog->windowTitle(), u"F_POINTEUS"_s);
        QVERIFY(dialog->isModal());
        QVERIFY(m_fixture.data().POINTEUS().isOpen());
        QCOMPARE(m_fixture.data().POINTEUS().rowCount(), 2);
        auto* grid = child<QTableView>(dialog, u"G_POINTEUS"_s);
        QStringList headers;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            headers << grid->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers,
                 (QStringList{u"N°"_s, u"IP"_s, u"PORT"_s, u"MODELE"_s, u"PROTOCOLE"_s, u"N° SÉRIE"_s}));
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(grid->model()->index(0, 0).data().toString(), u"01"_s);
        QCOMPARE(grid->model()->index(0, 2).data().toString(), u"4371"_s);
        QCOMPARE(grid->model()->index(0, 3).data().toString(), u"iFace"_s);
        QCOMPARE(child<QLineEdit>(dialog, u"IP1"_s)->text(), u"192.168.1.1"_s);
        QCOMPARE(child<QLineEdit>(dialog, u"IP2"_s)->text(), u"192.168.1.254"_s);
        QVERIFY(child<QLabel>(dialog, u"IP4"_s)->text().isEmpty());
        const QStringList buttons{u"B_Ajoutter_POINTEUS"_s, u"B_Modifier_POINTEUS"_s,
                                  u"B_Suppriner_POINTEUS"_s, u"B_Scan"_s, u"B_Zevizedez_Connecté"_s};
        const QStringList hints{u"Ajouter"_s, u"Modifier"_s, u"Supprimé"_s, u"Ajouter"_s, u"Synchronizer"_s};
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(child<QToolButton>(dialog, buttons.at(i))->toolTip(), hints.at(i));
        dialog->reject();
    });
    showDeviceRegister(m_fixture.data(), nullptr);
    QVERIFY(seen);
    QCOMPARE(driver.leftOpen(), 0);
    QVERIFY(!m_fixture.data().POINTEUS().isOpen());
}

void TestDeviceRegister::editorSavesOrSaysWhy_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("shown"); // what a refused save says; the editor then stays open
    const QString kept = u"01 127.0.0.5 4370 ZkTeco ZkTeco"_s;
    QTest::newRow("new device") << QStringList{u"07"_s, u"127.0.0.7"_s, u"5005"_s, u"ZkTeco"_s, u"K40"_s}
                                << u"OK"_s << QStringList{kept, u"07 127.0.0.7 5005 ZkTeco K40"_s}
                                << QString();
    QTest::newRow("no port") << QStringList{u"08"_s, u"127.0.0.8"_s, QString(), u"zk"_s, QString()} << u"OK"_s
                             << QStringList{kept} << u"message: Le champ « PORT » est obligatoire."_s;
    QTest::newRow("letters are no port")
        << QStringList{u"09"_s, u"127.0.0.9"_s, u"ab12"_s, u"zk"_s, u"X"_s} << u"OK"_s
        << QStringList{kept, u"09 127.0.0.9 12 zk X"_s} << QString();
    QTest::newRow("number in use") << QStringList{u"01"_s, u"127.0.0.99"_s, u"1"_s, u"ZkTeco"_s, u"Y"_s}
                                   << u"OK"_s << QStringList{kept} << u"message: « 01 » existe déjà."_s;
    QTest::newRow("no number") << QStringList{QString(), u"127.0.0.99"_s, u"1"_s, u"ZkTeco"_s, u"Y"_s}
                               << u"OK"_s << QStringList{kept}
                               << u"message: Le champ « N° POINTEUS » est obligatoire."_s;
    QTest::newRow("cancelled") << QStringList{u"10"_s, u"127.0.0.10"_s, u"1"_s, u"ZkTeco"_s, u"Y"_s}
                               << u"Annuler"_s << QStringList{kept} << QString();
    // A push clock calls the server: its serial number, no address or port needed.
    QTest::newRow("push clock") << QStringList{u"11"_s,      QString(), QString(),
                                               u"ZK PUSH"_s, u"MB20"_s, u"CQZ7251000042"_s}
                                << u"OK"_s << QStringList{kept, u"11 - - ZK PUSH MB20 CQZ7251000042"_s}
                                << QString();
    QTest::newRow("push clock without serial")
        << QStringList{u"12"_s, QString(), QString(), u"ZK PUSH"_s, u"MB20"_s} << u"OK"_s << QStringList{kept}
        << u"message: Le champ « N° SÉRIE » est obligatoire pour une pointeuse ZK PUSH."_s;
    QTest::newRow("push serial with a space")
        << QStringList{u"12"_s, QString(), QString(), u"ZK PUSH"_s, u"MB20"_s, u"CQZ 72"_s} << u"OK"_s
        << QStringList{kept} << u"message: « CQZ 72 » n'est pas un numéro de série (lettres et chiffres)."_s;
}

void TestDeviceRegister::editorSavesOrSaysWhy()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, button);
    QFETCH(QStringList, stored);
    QFETCH(QString, shown);
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.5"_s, 4370));
    auto screen = openScreen();
    ModalDriver driver;
    driver.expect(fillEditor(typed, button));
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Ajoutter_POINTEUS"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(driver.leftOpen(), shown.isEmpty() ? 0 : 1); // a refused save keeps the editor open
    QCOMPARE(m_fixture.devices(), stored);
    QCOMPARE(m_fixture.prompt().shown, shown.isEmpty() ? QStringList() : QStringList{shown});
    QCOMPARE(screen->devices()->proxy()->rowCount(), stored.size());
}

void TestDeviceRegister::newClockStartsWithTheScanProtocol_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("shown");      // PROTOCOLE as the editor opens
    QTest::addColumn<QStringList>("stored"); // after OK with only number, IP and port typed
    const QString old = u"01 127.0.0.5 4370 - -"_s;
    QTest::newRow("added: the scan's protocol") << u"B_Ajoutter_POINTEUS"_s << U_ZkTeco::zkProtocole()
                                                << QStringList{old, u"07 127.0.0.7 4370 ZkTeco -"_s};
    QTest::newRow("modified: the stored protocol, even empty")
        << u"B_Modifier_POINTEUS"_s << QString() << QStringList{u"07 127.0.0.7 4370 - -"_s};
}

void TestDeviceRegister::newClockStartsWithTheScanProtocol()
{
    QFETCH(QString, button);
    QFETCH(QString, shown);
    QFETCH(QStringList, stored);
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.5"_s, 4370, QString(), QString()));
    QSqlQuery clear(m_fixture.data().C1());
    QVERIFY(clear.exec(u"UPDATE POINTEUS SET PROTOCOLE = NULL, MODELE = NULL"_s));
    auto screen = openScreen();
    ModalDriver driver;
    QString opened;
    driver.expect([&](QDialog* editor) {
        opened = child<QLineEdit>(editor, u"PROTOCOLE"_s)->text();
        QVERIFY(child<QLineEdit>(editor, u"MODELE"_s)->text().isEmpty());
        const QString folder = DeviceScreenFixture::screenshotFolder();
        if (!folder.isEmpty() && button == u"B_Ajoutter_POINTEUS")
            QVERIFY(editor->grab().save(folder + u"/F_Ajouter_POINTEUS_new_clock.png"_s));
        fillEditor({u"07"_s, u"127.0.0.7"_s, u"4370"_s})(editor);
    });
    QTest::mouseClick(child<QToolButton>(screen.get(), button), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(driver.leftOpen(), 0);
    QCOMPARE(opened, shown);
    QCOMPARE(m_fixture.devices(), stored);
    QCOMPARE(m_fixture.prompt().shown, QStringList());
}

void TestDeviceRegister::modifyChangesTheCurrentRow()
{
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.5"_s, 4370));
    QVERIFY(m_fixture.addDevice(u"02"_s, u"127.0.0.6"_s, 4370));
    auto screen = openScreen();
    QTableView* grid = screen->devices()->grid();
    ModalDriver driver;
    driver.expect([](QDialog* editor) {
        QCOMPARE(child<QLineEdit>(editor, u"N_POINTEUS"_s)->text(), u"02"_s);
        QCOMPARE(child<QLineEdit>(editor, u"PORT"_s)->text(), u"4370"_s);
        fillEditor({u"02"_s, u"127.0.0.16"_s, u"4380"_s, u"ZkTeco"_s, u"SpeedFace"_s})(editor);
    });
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Modifier_POINTEUS"_s), Qt::LeftButton);
    // A double click does the same; renaming onto a used number is refused with its reason.
    driver.expect(fillEditor({u"01"_s}));
    const QRect cell = grid->visualRect(grid->model()->index(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(driver.handled(), 2);
    QCOMPARE(m_fixture.devices(),
             (QStringList{u"01 127.0.0.5 4370 ZkTeco ZkTeco"_s, u"02 127.0.0.16 4380 ZkTeco SpeedFace"_s}));
    QCOMPARE(m_fixture.prompt().shown, QStringList{u"message: « 01 » existe déjà."_s});
}

void TestDeviceRegister::deleteNeedsTwoYes_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QStringList>("left");
    const QString first = u"01 127.0.0.5 4370 ZkTeco ZkTeco"_s;
    const QString second = u"02 127.0.0.6 4370 ZkTeco ZkTeco"_s;
    QTest::newRow("no") << 2 << QList<bool>{false} << 1 << QStringList{first, second};
    QTest::newRow("yes then no") << 2 << QList<bool>{true, false} << 2 << QStringList{first, second};
    QTest::newRow("yes twice") << 2 << QList<bool>{true, true} << 2 << QStringList{first};
    QTest::newRow("empty register") << 0 << QList<bool>{} << 0 << QStringList{};
}

void TestDeviceRegister::deleteNeedsTwoYes()
{
    QFETCH(int, devices);
    QFETCH(QList<bool>, answers);
    QFETCH(int, questions);
    QFETCH(QStringList, left);
    if (devices > 0) {
        QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.5"_s, 4370));
        QVERIFY(m_fixture.addDevice(u"02"_s, u"127.0.0.6"_s, 4370));
        QSqlQuery staff(m_fixture.data().C1());
        QVERIFY(
            staff.exec(u"INSERT INTO EFFECTIF (MATRICULE, NOM, N_POINTEUS) VALUES ('7', 'SAADI', '02')"_s));
    }
    auto screen = openScreen();
    QTableView* grid = screen->devices()->grid();
    if (devices > 0)
        grid->setCurrentIndex(grid->model()->index(1, 0));
    m_fixture.prompt().confirmAnswers = answers;
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Suppriner_POINTEUS"_s), Qt::LeftButton);
    // The question says that the staff member naming the clock keeps its number.
    QCOMPARE(m_fixture.prompt().shown,
             QStringList(questions,
                         u"confirm: Confirmez la Suppression ?  02\n\n1 employé(s) gardent le numéro de"
                         " cette pointeuse, qui ne sera plus enregistrée."_s));
    QCOMPARE(m_fixture.prompt().unscripted, 0);
    QCOMPARE(m_fixture.devices(), left);
    QCOMPARE(gridNumbers(screen->devices()).size(), left.size());
    if (devices > 0) {
        QSqlQuery staff(m_fixture.data().C1());
        QVERIFY(staff.exec(u"SELECT N_POINTEUS FROM EFFECTIF WHERE MATRICULE = '7'"_s) && staff.next());
        QCOMPARE(staff.value(0).toString(), u"02"_s); // staff keep the number
    }
}

void TestDeviceRegister::scanThroughTheScreen_data()
{
    QTest::addColumn<int>("registered"); // devices "01".."NN" before the scan, at 127.0.0.101...
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message"); // the range's refusal, or a line of the summary
    QTest::addColumn<QString>("added");   // the new row, or empty
    QTest::addColumn<QString>("lastProbed");
    QTest::newRow("empty register") << 0 << u"127.0.0.40"_s << u" 127.0.0.42 "_s
                                    << u"127.0.0.41 : pointeuse ajoutée sous le numéro 01."_s
                                    << u"01 127.0.0.41 4370 ZkTeco ZkTeco"_s << u"127.0.0.42"_s;
    QTest::newRow("after 09") << 9 << u"127.0.0.41"_s << u"127.0.0.41"_s
                              << u"127.0.0.41 : pointeuse ajoutée sous le numéro 10."_s
                              << u"10 127.0.0.41 4370 ZkTeco ZkTeco"_s << u"127.0.0.41"_s;
    QTest::newRow("nothing answers")
        << 1 << u"127.0.0.42"_s << u"127.0.0.43"_s
        << u"0 pointeuse(s) ajoutée(s), 0 déjà enregistrée(s), 2 adresse(s) sans pointeuse."_s << QString()
        << u"127.0.0.43"_s;
    QTest::newRow("registered address skipped")
        << 1 << u"127.0.0.101"_s << u"127.0.0.101"_s << u"127.0.0.101 : déjà enregistrée (n° 01), ignorée."_s
        << QString() << u"127.0.0.101"_s;
    QTest::newRow("three parts") << 0 << u"127.0.0"_s << u"127.0.0.9"_s << u"IP invalide"_s << QString()
                                 << QString();
    QTest::newRow("other sub-network")
        << 0 << u"127.0.0.1"_s << u"127.0.1.9"_s
        << u"La plage doit être sur le même sous-réseau (ex: 192.168.1.x)"_s << QString() << QString();
    QTest::newRow("end before start")
        << 0 << u"127.0.0.10"_s << u"127.0.0.9"_s << u"Valeur d'IP incorrecte"_s << QString() << QString();
    QTest::newRow("start 0") << 0 << u"127.0.0.0"_s << u"127.0.0.9"_s << u"Valeur d'IP incorrecte"_s
                             << QString() << QString();
    QTest::newRow("end 255") << 0 << u"127.0.0.250"_s << u"127.0.0.255"_s << u"Valeur d'IP incorrecte"_s
                             << QString() << QString();
}

void TestDeviceRegister::scanThroughTheScreen()
{
    QFETCH(int, registered);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    QFETCH(QString, added);
    QFETCH(QString, lastProbed);
    ZkSimulatorThread clock;
    QString error;
    QVERIFY2(clock.start({}, {}, {}, QHostAddress(u"127.0.0.41"_s), 4370, &error), qPrintable(error));
    for (int n = 1; n <= registered; ++n)
        QVERIFY(
            m_fixture.addDevice(u"%1"_s.arg(n, 2, 10, QLatin1Char('0')), u"127.0.0.%1"_s.arg(100 + n), 4370));
    const QStringList before = m_fixture.devices();

    auto screen = openScreen();
    auto* ip1 = child<QLineEdit>(screen.get(), u"IP1"_s);
    auto* ip2 = child<QLineEdit>(screen.get(), u"IP2"_s);
    auto* scan = child<QToolButton>(screen.get(), u"B_Scan"_s);
    auto* ip4 = child<QLabel>(screen.get(), u"IP4"_s);
    ip1->clear();
    QTest::keyClicks(ip1, from);
    ip2->clear();
    QTest::keyClicks(ip2, to);

    // The scan runs as a job: its steps name each address.
    auto* jobs = dynamic_cast<InlineJobHost*>(&m_fixture.data().jobs());
    QVERIFY(jobs);
    QStringList steps;
    jobs->onStep = [&](const QString& step) { steps << step; };
    QTest::mouseClick(scan, Qt::LeftButton);
    jobs->onStep = {};

    const QStringList shown = m_fixture.prompt().shown;
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last(), u"message: Terminer."_s);
    if (lastProbed.isEmpty())
        QCOMPARE(shown.first(), u"message: "_s + message);
    else
        QVERIFY2(shown.first().startsWith(u"summary: Recherche de pointeuses de "_s) &&
                     shown.first().contains(message),
                 qPrintable(shown.first()));
    QVERIFY(scan->isEnabled());
    QVERIFY(!screen->isScanning());
    QCOMPARE(ip4->text(), lastProbed);
    QStringList expected = before;
    if (!added.isEmpty())
        expected << added;
    QCOMPARE(m_fixture.devices(), expected);
    QCOMPARE(screen->devices()->proxy()->rowCount(), expected.size()); // the grid read it again
    if (!lastProbed.isEmpty())
        QCOMPARE(steps.last(), u"Recherche de pointeuses : "_s + lastProbed);
    else
        QVERIFY(steps.isEmpty());
}

// A serial number the push receiver heard and did not find: one click adds it with the
// model and address it came with.
void TestDeviceRegister::heardPushClockIsAddedInOneClick()
{
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.5"_s, 4370));
    QSqlQuery q(m_fixture.data().C1());
    QVERIFY(q.exec(u"INSERT INTO POINTEUS_SANTE (CLE, NUMERO_SERIE, ETAT, MODELE, ADRESSE, DERNIER_CONTACT)"
                   " VALUES ('SN:AEVX20190001', 'AEVX20190001', 'inconnu', 'SpeedFace-V5L', '10.20.0.9',"
                   " '2027-01-02 09:15:00')"_s));
    auto screen = openScreen();
    auto* add = child<QToolButton>(screen.get(), u"B_Ajouter_Push"_s);
    QVERIFY(add->isVisible());
    QCOMPARE(child<QLabel>(screen.get(), u"L_Push"_s)->text(),
             u"Pointeuse push inconnue AEVX20190001 (SpeedFace-V5L, 10.20.0.9, vue le 02/01/2027 09:15)"_s);
    if (const QString folder = DeviceScreenFixture::screenshotFolder(); !folder.isEmpty())
        screen->grab().save(folder + u"/device_register_push.png"_s);

    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(m_fixture.devices(), (QStringList{u"01 127.0.0.5 4370 ZkTeco ZkTeco"_s,
                                               u"02 10.20.0.9 - ZK PUSH SpeedFace-V5L AEVX20190001"_s}));
    QVERIFY(!add->isVisible());
    QCOMPARE(screen->devices()->proxy()->rowCount(), 2);
    QVERIFY(q.exec(u"SELECT COUNT(*) FROM POINTEUS_SANTE"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QVERIFY(m_fixture.prompt().shown.isEmpty());
}

QTEST_MAIN(TestDeviceRegister)
#include "tst_device_register.moc"
