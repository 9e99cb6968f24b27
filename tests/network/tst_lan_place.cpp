// Run by tst_company_network inside a workstation's namespace: the connection dialog
// finds the company server in "Réseau local" and logs in to its database.
// KOVA_LAN_SERVER names the server, KOVA_LAN_DATABASE the database file on it and
// KOVA_SETTINGS the workstation's settings; KOVA_LAN_SCREENSHOT, if set, gets a picture.
#include "data/ConnectionStore.h"
#include "data/ProgramFolder.h"
#include "data/Settings.h"
#include "data/TData1.h"
#include "data/connect/ConnecterWidgets.h"
#include "data/connect/TF_Connecter.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

class TestLanPlace : public QObject
{
    Q_OBJECT
private slots:
    void findsTheServerAndLogsIn();
};

void TestLanPlace::findsTheServerAndLogsIn()
{
    const QString server = qEnvironmentVariable("KOVA_LAN_SERVER");
    const QString database = qEnvironmentVariable("KOVA_LAN_DATABASE");
    QVERIFY2(!server.isEmpty() && !database.isEmpty(), "KOVA_LAN_SERVER and KOVA_LAN_DATABASE are not set");
    QString error;
    const std::optional<Settings> settings = Settings::load(Settings::defaultPath(), &error);
    QVERIFY2(settings, qPrintable(error));
    QCOMPARE(settings->firebirdUser, u"KOVA_APP"_s);

    QTemporaryDir folder;
    const QString storeFile = folder.filePath(u"Connection.Kova"_s);
    ConnectionStore store;
    QVERIFY2(ConnectionStore::createInitial(storeFile, settings->storePassword, &error), qPrintable(error));
    QVERIFY2(store.open(storeFile, settings->storePassword, &error), qPrintable(error));
    QVERIFY2(store.addDatabase(u"FB"_s, database, &error), qPrintable(error));
    LanSettings lan;
    QVERIFY(store.lan(&lan, nullptr));
    lan.lan = server;
    QVERIFY(store.setLan(lan, nullptr));

    RecordingPlatform platform;
    ScriptedPrompt prompt;
    TData1 data(*settings, platform, prompt, ProgramFolder(folder.path()));
    TF_Connecter dialog(data, store);
    dialog.selectFirstKind();
    QCOMPARE(dialog.currentKind(), u"FB"_s);
    dialog.show();
    auto* place = dialog.findChild<PlaceButton*>(u"Connection_Lan"_s);
    QVERIFY(place);
    QTRY_VERIFY_WITH_TIMEOUT(place->isEnabled(), 20000);
    QCOMPARE(dialog.findChild<QLineEdit*>(u"IP2"_s)->text(), server);
    QTest::mouseClick(place, Qt::LeftButton);
    QVERIFY2(data.isConnected(), qPrintable(prompt.shown.join(u" | "_s)));
    QCOMPARE(data.Server_kova(), server);
    auto* users = dialog.findChild<QComboBox*>(u"CH"_s);
    QVERIFY(users->findText(u"admin"_s) >= 0);
    users->setCurrentIndex(users->findText(u"admin"_s));
    if (const QString picture = qEnvironmentVariable("KOVA_LAN_SCREENSHOT"); !picture.isEmpty())
        dialog.grab().save(picture);
    QTest::mouseClick(dialog.findChild<QWidget*>(u"Login"_s), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestLanPlace)
#include "tst_lan_place.moc"
