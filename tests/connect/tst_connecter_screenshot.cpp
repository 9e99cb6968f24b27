#include "data/connect/ConnecterWidgets.h"
#include "data/connect/TF_Connecter.h"
#include "data/connect/TF_Liste_Serveur.h"
#include "tests/connect/ConnectTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// Pictures of the connection dialog, rendered offscreen, for a person to look at:
// $KOVA_BUILD_DIR/screenshots/*.png.
class TestConnecterScreenshot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void connectionDialog();
    void serverList();

private:
    bool save(QWidget& widget, const QString& name);
    QString m_folder;
};

namespace {

class SampleBrowser : public ServerBrowser
{
public:
    QList<NetworkServer> sqlServers() override
    {
        return {{u"MSSQL"_s, u"SRV-COMPTA"_s, u"127.0.0.8"_s, u"0A:1B:2C:3D:4E:5F"_s, u"WORKGROUP"_s},
                {u"MSSQL"_s, u"POSTE-RH"_s, u"127.0.0.9"_s, QString(), u"WORKGROUP"_s}};
    }
};

} // namespace

void TestConnecterScreenshot::initTestCase()
{
    m_folder = qEnvironmentVariable("KOVA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
    QVERIFY(QDir().mkpath(m_folder));
}

void TestConnecterScreenshot::cleanup()
{
    QVERIFY2(waitForProbesToEnd(), "a probe thread did not end");
}

bool TestConnecterScreenshot::save(QWidget& widget, const QString& name)
{
    const QString file = m_folder + u'/' + name;
    const QPixmap picture = widget.grab();
    if (picture.isNull() || !picture.save(file))
        return false;
    qInfo("%s", qPrintable(file));
    return true;
}

void TestConnecterScreenshot::connectionDialog()
{
    ConnecterFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.error()));
    QVERIFY(fx.store.setLan({u"127.0.0.1"_s, u"Siège Alger"_s, u"gerant"_s, u"-"_s, {}}, nullptr));
    QVERIFY(fx.store.addDatabase(u"FB"_s, u"/srv/kova/ARCHIVE_2025.FDB"_s, nullptr));
    QVERIFY(fx.store.addDatabase(u"MSSQL"_s, u"KOVA_ZEVIZEDEZ"_s, nullptr));
    TF_Connecter dialog(*fx.data, fx.store);
    dialog.setProgramFile(fx.programFile());
    dialog.show();
    QVERIFY(chooseKind(dialog, u"FB"_s));
    auto* bases = dialog.findChild<QComboBox*>(u"S"_s);
    bases->setCurrentIndex(bases->findText(fx.database.file()));
    auto* pc = dialog.findChild<PlaceButton*>(u"Connection_PC"_s);
    auto* lan = dialog.findChild<PlaceButton*>(u"Connection_Lan"_s);
    QTRY_VERIFY_WITH_TIMEOUT(pc->isEnabled() && lan->isEnabled(), 10000);
    QVERIFY(save(dialog, u"F_Connecter.png"_s));

    QTest::mouseClick(pc, Qt::LeftButton);
    QVERIFY(fx.data->isConnected());
    QTest::keyClick(&dialog, Qt::Key_F1);
    QVERIFY(save(dialog, u"F_Connecter_connected.png"_s));
    QCOMPARE(dialog.grab().size(), QSize(838, 418));
}

void TestConnecterScreenshot::serverList()
{
    SampleBrowser browser;
    TF_Liste_Serveur list(browser);
    list.show();
    QVERIFY(save(list, u"F_Liste_Serveur.png"_s));
}

QTEST_MAIN(TestConnecterScreenshot)
#include "tst_connecter_screenshot.moc"
