#include "data/connect/ConnecterWidgets.h"
#include "data/connect/TF_Connecter.h"
#include "data/connect/TF_Liste_Serveur.h"
#include "tests/connect/ConnectTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

using Place = TConnectionMotileThreading::Place;

namespace {

class OneServerBrowser : public ServerBrowser
{
public:
    QList<NetworkServer> sqlServers() override
    {
        return {{u"MSSQL"_s, u"SRV-COMPTA"_s, u"127.0.0.8"_s, u"0A:1B:2C:3D:4E:5F"_s, u"WORKGROUP"_s}};
    }
};

} // namespace

class TestConnecter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensOnTheStoreWithSqlServerChosen();
    void localFirebirdEnablesThisMachineAndAdminLogsIn();
    void loginFollowsThePassword_data();
    void loginFollowsThePassword();
    void loginBeforeAnyConnectionDoesNothing();
    void afterLoginHookDecides_data();
    void afterLoginHookDecides();
    void execAcceptsOnlyAfterLogin();
    void leavingEndsTheProgram_data();
    void leavingEndsTheProgram();
    void functionKeysToggleHiddenCommands_data();
    void functionKeysToggleHiddenCommands();
    void deleteNeedsTwoYes_data();
    void deleteNeedsTwoYes();
    void newLanAddressIsSavedAndProbed();
    void serverListChoiceBecomesTheLanAddress();
    void serverListIsEmptyWithoutBrowser();
    void internetPlaceFromTheRemoteService();

private:
    template <typename T> T* child(const char* name)
    {
        T* w = m_dialog->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qWarning("no control %s", name);
        return w;
    }
    // Shows the dialog on the Firebird kind and clicks "this machine" once it answers.
    bool connectHere();

    std::unique_ptr<ConnecterFixture> m_fx;
    std::unique_ptr<TF_Connecter> m_dialog;
};

void TestConnecter::init()
{
    m_fx = std::make_unique<ConnecterFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    m_dialog = std::make_unique<TF_Connecter>(*m_fx->data, m_fx->store);
    m_dialog->setProgramFile(m_fx->programFile());
}

void TestConnecter::cleanup()
{
    m_dialog.reset();
    QVERIFY2(waitForProbesToEnd(), "a probe thread did not end");
    m_fx.reset();
}

bool TestConnecter::connectHere()
{
    m_dialog->show();
    if (!chooseKind(*m_dialog, u"FB"_s))
        return false;
    auto* pc = child<PlaceButton>("Connection_PC");
    QElapsedTimer clock;
    clock.start();
    while (!pc->isEnabled() && clock.elapsed() < 10000)
        QTest::qWait(20);
    if (!pc->isEnabled())
        return false;
    QTest::mouseClick(pc, Qt::LeftButton);
    return m_fx->data->isConnected();
}

void TestConnecter::opensOnTheStoreWithSqlServerChosen()
{
    LanSettings lan{u"127.0.0.9"_s, u"Usine Nord"_s, u"gerant"_s, u"pw"_s, u"AA:BB:CC:DD:EE:FF"_s};
    QVERIFY(m_fx->store.setLan(lan, nullptr));
    TF_Connecter dialog(*m_fx->data, m_fx->store);
    QCOMPARE(dialog.objectName(), u"F_Connecter"_s);
    QCOMPARE(dialog.size(), QSize(838, 418));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dialog.windowTitle(), u"Connections Vers Usine Nord"_s);
    QCOMPARE(m_fx->data->Mac_Desktop(), u"AA:BB:CC:DD:EE:FF"_s);
    QCOMPARE(dialog.currentKind(), u"MSSQL"_s);
    dialog.selectFirstKind();
    QCOMPARE(dialog.currentKind(), u"FB"_s);
    dialog.findChild<QTableWidget*>(u"G_BASE_DONNEE"_s)->setCurrentCell(1, 0);
    QCOMPARE(dialog.currentKind(), u"MSSQL"_s);
    QCOMPARE(dialog.findChild<QLineEdit*>(u"IP2"_s)->text(), u"127.0.0.9"_s);
    QCOMPARE(dialog.findChild<QComboBox*>(u"S"_s)->count(), 0);
    for (const char* name : {"Connection_PC", "Connection_Lan", "Connection_Net"}) {
        auto* place = dialog.findChild<PlaceButton*>(QString::fromLatin1(name));
        QVERIFY2(place && !place->isEnabled(), name);
        QCOMPARE(place->cursor().shape(), Qt::PointingHandCursor);
    }
    for (const char* name : {"CREE", "DELETE", "REPARE", "CONFIG_SQL", "PC", "B_Connect"})
        QVERIFY2(dialog.findChild<QWidget*>(QString::fromLatin1(name))->isHidden(), name);
    for (const char* name : {"CH", "PASS", "Login"})
        QVERIFY2(!dialog.findChild<QWidget*>(QString::fromLatin1(name))->isEnabled(), name);
    dialog.setProgramFile(m_fx->programFile());
    QCOMPARE(dialog.findChild<QLabel*>(u"Nom_Programme"_s)->text(), u"KOVA ZEVIZEDEZ"_s);
    QCOMPARE(dialog.findChild<QLabel*>(u"Version"_s)->text(), u"Version: 22.0.0.4"_s);
    QVERIFY(!dialog.scanner()); // probes start when the dialog shows

    QVERIFY(chooseKind(dialog, u"FB"_s));
    QCOMPARE(dialog.findChild<QComboBox*>(u"S"_s)->currentText(), m_fx->database.file());
}

void TestConnecter::localFirebirdEnablesThisMachineAndAdminLogsIn()
{
    QElapsedTimer clock;
    clock.start();
    m_dialog->show();
    QVERIFY(chooseKind(*m_dialog, u"FB"_s));
    QVERIFY(m_dialog->scanner());
    auto* pc = child<PlaceButton>("Connection_PC");
    QTRY_VERIFY_WITH_TIMEOUT(pc->isEnabled(), 10000);
    qInfo("Connection_PC enabled after %.2f s", clock.elapsed() / 1000.0);

    QTest::mouseClick(pc, Qt::LeftButton);
    QVERIFY(m_fx->data->isConnected());
    QCOMPARE(m_fx->data->Server_kova(), u"127.0.0.1"_s);
    QCOMPARE(m_fx->data->databaseName(), m_fx->database.file());
    auto* ch = child<QComboBox>("CH");
    auto* pass = child<QLineEdit>("PASS");
    QVERIFY(ch->isEnabled() && pass->isEnabled() && child<QToolButton>("Login")->isEnabled());
    QCOMPARE(ch->currentText(), u"admin"_s);

    QTest::mouseClick(child<QToolButton>("Login"), Qt::LeftButton);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QVERIFY(!m_dialog->isVisible());
    QVERIFY(!m_dialog->scanner());
    QCOMPARE(m_fx->data->UTILISATEUR().value(u"UTILISATEUR"_s).toString(), u"admin"_s);
    QCOMPARE(m_fx->prompt.shown, QStringList{});
    QCOMPARE(m_fx->platform.killCount(), 0);
}

void TestConnecter::loginFollowsThePassword_data()
{
    QTest::addColumn<QString>("trigger"); // the control that runs the login
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("picture, empty password") << u"Login"_s << QString() << true;
    QTest::newRow("picture, wrong password") << u"Login"_s << u"faux"_s << false;
    QTest::newRow("Enter in PASS, wrong password") << u"PASS"_s << u"Admin"_s << false;
    QTest::newRow("Enter in PASS, empty password") << u"PASS"_s << QString() << true;
    QTest::newRow("Enter in CH, wrong password") << u"CH"_s << u" "_s << false;
}

void TestConnecter::loginFollowsThePassword()
{
    QFETCH(QString, trigger);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QVERIFY(connectHere());
    auto* pass = child<QLineEdit>("PASS");
    QTest::keyClicks(pass, password);
    QCOMPARE(pass->text(), password);
    if (trigger == u"Login")
        QTest::mouseClick(child<QToolButton>("Login"), Qt::LeftButton);
    else
        QTest::keyClick(m_dialog->findChild<QWidget*>(trigger), Qt::Key_Return);

    QCOMPARE(m_dialog->result() == QDialog::Accepted, accepted);
    QCOMPARE(m_dialog->isVisible(), !accepted);
    if (!accepted)
        QCOMPARE(pass->text(), QString());
    QCOMPARE(m_fx->prompt.shown, QStringList{});
    QCOMPARE(m_fx->platform.killCount(), 0);
}

void TestConnecter::afterLoginHookDecides_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("answer"); // of the hook
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right password, hook lets in") << QString() << true << QStringList{u"admin"_s} << true;
    QTest::newRow("right password, hook refuses") << QString() << false << QStringList{u"admin"_s} << false;
    QTest::newRow("wrong password, hook not asked") << u"faux"_s << true << QStringList{} << false;
}

void TestConnecter::afterLoginHookDecides()
{
    QFETCH(QString, password);
    QFETCH(bool, answer);
    QFETCH(QStringList, asked);
    QFETCH(bool, accepted);
    QStringList users;
    m_dialog->afterLogin = [&](const QString& user) {
        users << user;
        return answer;
    };
    QVERIFY(connectHere());
    auto* pass = child<QLineEdit>("PASS");
    QTest::keyClicks(pass, password);
    QTest::mouseClick(child<QToolButton>("Login"), Qt::LeftButton);
    QCOMPARE(users, asked);
    QCOMPARE(m_dialog->result() == QDialog::Accepted, accepted);
    QCOMPARE(m_dialog->isVisible(), !accepted);
    if (!accepted)
        QCOMPARE(pass->text(), QString());
    QCOMPARE(m_fx->platform.killCount(), 0);
}

void TestConnecter::loginBeforeAnyConnectionDoesNothing()
{
    m_dialog->show();
    QVERIFY(chooseKind(*m_dialog, u"FB"_s));
    auto* login = child<QToolButton>("Login");
    QVERIFY(!login->isEnabled());
    QTest::mouseClick(login, Qt::LeftButton);
    m_dialog->LoginClick(); // even when the handler runs, nothing happens without a connection
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), 0);
    QVERIFY(!m_fx->data->isConnected());
    QCOMPARE(m_fx->prompt.shown, QStringList{});
    QCOMPARE(m_fx->platform.killCount(), 0);
}

void TestConnecter::execAcceptsOnlyAfterLogin()
{
    QVERIFY(chooseKind(*m_dialog, u"FB"_s));
    // Drives the modal loop: connect once "this machine" answers, then log in. Bounded:
    // after 20 s the dialog is rejected so the test cannot hang.
    int ticks = 0;
    QTimer driver;
    driver.setInterval(50);
    connect(&driver, &QTimer::timeout, this, [&] {
        auto* pc = child<PlaceButton>("Connection_PC");
        if (++ticks > 400)
            m_dialog->reject();
        else if (!m_fx->data->isConnected() && pc->isEnabled())
            QTest::mouseClick(pc, Qt::LeftButton);
        else if (m_fx->data->isConnected())
            QTest::mouseClick(child<QToolButton>("Login"), Qt::LeftButton);
    });
    driver.start();
    const int result = m_dialog->exec();
    driver.stop();
    QCOMPARE(result, int(QDialog::Accepted));
    qInfo("exec() accepted after %d ticks of 50 ms", ticks);
}

void TestConnecter::leavingEndsTheProgram_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("Fermer") << u"Fermer"_s;
    QTest::newRow("exit picture") << u"Quitter"_s;
}

void TestConnecter::leavingEndsTheProgram()
{
    QFETCH(QString, control);
    m_dialog->show();
    QTest::mouseClick(m_dialog->findChild<QAbstractButton*>(control), Qt::LeftButton);
    QCOMPARE(m_fx->platform.killCount(), 1);
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QVERIFY(!m_dialog->isVisible());
    QVERIFY(!m_dialog->scanner());
}

void TestConnecter::functionKeysToggleHiddenCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("toggled");
    QTest::addColumn<QStringList>("untouched");
    QTest::newRow("F1") << int(Qt::Key_F1) << QStringList{u"CREE"_s, u"DELETE"_s, u"REPARE"_s}
                        << QStringList{u"CONFIG_SQL"_s, u"PC"_s, u"B_Connect"_s};
    QTest::newRow("F11") << int(Qt::Key_F11) << QStringList{u"CONFIG_SQL"_s}
                         << QStringList{u"CREE"_s, u"DELETE"_s, u"REPARE"_s, u"PC"_s, u"B_Connect"_s};
}

void TestConnecter::functionKeysToggleHiddenCommands()
{
    QFETCH(int, key);
    QFETCH(QStringList, toggled);
    QFETCH(QStringList, untouched);
    m_dialog->show();
    // The window sees the key first, whichever control has the focus.
    for (QWidget* target : {static_cast<QWidget*>(m_dialog.get()), m_dialog->findChild<QWidget*>(u"IP2"_s)}) {
        QTest::keyClick(target, Qt::Key(key));
        for (const QString& name : toggled)
            QVERIFY2(m_dialog->findChild<QWidget*>(name)->isVisible(), qPrintable(name));
        for (const QString& name : untouched)
            QVERIFY2(!m_dialog->findChild<QWidget*>(name)->isVisible(), qPrintable(name));
        QTest::keyClick(target, Qt::Key(key));
        for (const QString& name : toggled)
            QVERIFY2(!m_dialog->findChild<QWidget*>(name)->isVisible(), qPrintable(name));
    }
    m_dialog->CREEClick(); // not available yet: nothing happens
    m_dialog->REPAREClick();
    m_dialog->CONFIG_SQLClick();
    QCOMPARE(m_fx->prompt.shown, QStringList{});
}

void TestConnecter::deleteNeedsTwoYes_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("removed");
    QTest::newRow("No") << QList<bool>{false} << false;
    QTest::newRow("Yes then No") << QList<bool>{true, false} << false;
    QTest::newRow("Yes twice") << QList<bool>{true, true} << true;
}

void TestConnecter::deleteNeedsTwoYes()
{
    QFETCH(QList<bool>, answers);
    QFETCH(bool, removed);
    const QString other = u"/srv/kova/AUTRE.FDB"_s;
    QVERIFY(m_fx->store.addDatabase(u"FB"_s, other, nullptr));
    m_dialog->show();
    QVERIFY(chooseKind(*m_dialog, u"FB"_s));
    auto* s = child<QComboBox>("S");
    s->setCurrentIndex(s->findText(m_fx->database.file()));
    QVERIFY(s->currentIndex() >= 0);

    QTest::keyClick(m_dialog.get(), Qt::Key_F1);
    m_fx->prompt.confirmAnswers = answers;
    QTest::mouseClick(child<QPushButton>("DELETE"), Qt::LeftButton);

    const QString question = u"confirm: Confirmez la Suppression ?"_s;
    QCOMPARE(m_fx->prompt.shown, QStringList(answers.size(), question));
    QCOMPARE(m_fx->prompt.unscripted, 0);
    const QStringList left = m_fx->store.databases(u"FB"_s);
    QCOMPARE(left.contains(m_fx->database.file()), !removed);
    QVERIFY(left.contains(other));
    QCOMPARE(s->count(), left.size());
    QVERIFY(s->currentText() == (removed ? other : m_fx->database.file()));
}

void TestConnecter::newLanAddressIsSavedAndProbed()
{
    m_dialog->show();
    QVERIFY(chooseKind(*m_dialog, u"FB"_s));
    const TMotileThread* pc = m_dialog->scanner()->thread(Place::PC);
    auto* ip2 = child<QLineEdit>("IP2");
    ip2->clear();
    QTest::keyClicks(ip2, u"127.0.0.6"_s);
    QTest::keyClick(ip2, Qt::Key_Return);

    LanSettings lan;
    QVERIFY(m_fx->store.lan(&lan, nullptr));
    QCOMPARE(lan.lan, u"127.0.0.6"_s);
    QCOMPARE(m_dialog->scanner()->thread(Place::Lan)->host(), u"127.0.0.6"_s);
    QCOMPARE(m_dialog->scanner()->thread(Place::PC), pc);
    QVERIFY(!child<PlaceButton>("Connection_Lan")->isEnabled());

    // An empty address stops probing the local network.
    ip2->clear();
    QTest::keyClick(ip2, Qt::Key_Return);
    QVERIFY(!m_dialog->scanner()->thread(Place::Lan));
}

void TestConnecter::serverListChoiceBecomesTheLanAddress()
{
    OneServerBrowser browser;
    m_dialog->setServerBrowser(&browser);
    m_dialog->show();
    QVERIFY(chooseKind(*m_dialog, u"FB"_s));
    // The list is modal: a bounded timer finds it, checks its row and answers "Oui".
    int tries = 0;
    QString seenMac;
    QTimer driver;
    driver.setInterval(50);
    connect(&driver, &QTimer::timeout, this, [&] {
        auto* list = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (list && list->objectName() == u"F_Liste_Serveur") {
            auto* grid = list->findChild<QTableWidget*>(u"G_Serveur"_s);
            if (grid->rowCount() == 1)
                seenMac = grid->item(0, TF_Liste_Serveur::MAC)->text();
            QTest::mouseClick(list->findChild<QPushButton*>(u"Oui"_s), Qt::LeftButton);
        } else if (++tries > 200 && list) {
            list->reject();
        }
    });
    driver.start();
    child<QToolButton>("PC")->click();
    driver.stop();

    QCOMPARE(seenMac, u"0A:1B:2C:3D:4E:5F"_s);
    LanSettings lan;
    QVERIFY(m_fx->store.lan(&lan, nullptr));
    QCOMPARE(lan.lan, u"127.0.0.8"_s);
    QCOMPARE(child<QLineEdit>("IP2")->text(), u"127.0.0.8"_s);
    QVERIFY(!child<PlaceButton>("Connection_Lan")->isEnabled());
    QCOMPARE(m_dialog->scanner()->thread(Place::Lan)->host(), u"127.0.0.8"_s);
}

void TestConnecter::serverListIsEmptyWithoutBrowser()
{
    NoServerBrowser none;
    TF_Liste_Serveur list(none);
    list.show();
    QCOMPARE(list.windowTitle(), u"Liste des Serveurs En Réseau"_s);
    auto* grid = list.findChild<QTableWidget*>(u"G_Serveur"_s);
    QCOMPARE(grid->rowCount(), 0);
    QCOMPARE(grid->columnCount(), 5);
    QTest::mouseClick(list.findChild<QPushButton*>(u"Oui"_s), Qt::LeftButton);
    QVERIFY(list.isVisible()); // nothing chosen
    QTest::mouseClick(list.findChild<QPushButton*>(u"Anuller"_s), Qt::LeftButton);
    QCOMPARE(list.result(), int(QDialog::Rejected));
    QCOMPARE(list.selectedIp(), QString());
}

void TestConnecter::internetPlaceFromTheRemoteService()
{
    RemoteTable table;
    QVERIFY2(table.isValid(), qPrintable(table.error()));
    // The site's server answers on 127.0.0.1, where the local Firebird listens on 3050.
    QVERIFY(table.addSite(u"Usine"_s, u"gerant"_s, u"s3cret!"_s, u"127.0.0.1"_s, u"KOVA ZEVIZEDEZ"_s,
                          QDateTime(QDate(2026, 3, 14), QTime(8, 30), Qt::UTC)));
    QVERIFY(m_fx->store.setLan({u"127.0.0.9"_s, table.siteName(u"Usine"_s), u"gerant"_s, u"s3cret!"_s, {}},
                               nullptr));
    m_dialog = std::make_unique<TF_Connecter>(*m_fx->data, m_fx->store); // reads the store anew

    QElapsedTimer clock;
    clock.start();
    m_dialog->show();
    QVERIFY(chooseKind(*m_dialog, u"FB"_s));
    auto* net = child<PlaceButton>("Connection_Net");
    QTRY_VERIFY_WITH_TIMEOUT(net->isEnabled(), 10000);
    qInfo("Connection_Net enabled after %.2f s", clock.elapsed() / 1000.0);
    QCOMPARE(child<QLabel>("name")->text(), table.siteName(u"Usine"_s));
    QCOMPARE(child<QLabel>("Logiciel")->text(), u"KOVA ZEVIZEDEZ"_s);
    QCOMPARE(child<QLabel>("temp_entree")->text(), u"14/03/2026 08:30"_s);
    QVERIFY(m_dialog->site().has_value());
    QCOMPARE(m_dialog->site()->ip, u"127.0.0.1"_s);
    QVERIFY(!child<PlaceButton>("Connection_Lan")->isEnabled());
    QCOMPARE(m_fx->prompt.shown, QStringList{});
}

QTEST_MAIN(TestConnecter)
#include "tst_connecter.moc"
