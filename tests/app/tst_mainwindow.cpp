#include "LoadingIndicator.h"
#include "RecordingPlatform.h"
#include "Ribbon.h"
#include "ScriptedPrompt.h"
#include "TData1.h"
#include "TF_PRINCIPAL.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QTabBar>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// The main window on a real database: rights, tabs and leaving.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void designedStatesWithoutRights();
    void rightsFollowTheUser_data();
    void rightsFollowTheUser();
    void repairOnlyOnThisMachine();
    void changingUserResetsRightsAndClosesScreens();
    void cancelledChangeKeepsUserAndRights();
    void screenOpensOnceAsATab();
    void leavingAsksAndCanArchive_data();
    void leavingAsksAndCanArchive();
    void screenshot();

private:
    QToolButton* button(const char* name) { return m_window->ribbon()->command(QString::fromLatin1(name)); }
    void sql(const QString& text);
    void applyUser(const QString& user);

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_firebird;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
    std::unique_ptr<TF_PRINCIPAL> m_window;
};

void TestMainWindow::initTestCase()
{
    m_platform.comPaths.insert(QString::fromUtf16(SevenZipClassId), u"C:\\7-Zip\\"_s);
    QVERIFY(QDir(m_firebird.path()).mkpath(u"bin"_s));
    QFile gbak(m_firebird.filePath(u"bin/gbak.exe"_s));
    QVERIFY(gbak.open(QIODevice::WriteOnly));
    m_platform.firebirdRootFolder = m_firebird.path();
}

void TestMainWindow::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_platform.log.clear();
    m_prompt = ScriptedPrompt();
    m_data = std::make_unique<TData1>(m_db->settings(), m_platform, m_prompt, ProgramFolder(m_db->folder()));
    QVERIFY(m_data->connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
    m_window = std::make_unique<TF_PRINCIPAL>(*m_data);
    m_window->setConnectionFields(u"127.0.0.1"_s, m_db->file());
}

void TestMainWindow::cleanup()
{
    m_window.reset();
    m_data.reset();
    m_db.reset();
}

void TestMainWindow::sql(const QString& text)
{
    QSqlQuery q(m_data->C1());
    QVERIFY2(q.exec(text), qPrintable(text));
}

void TestMainWindow::applyUser(const QString& user)
{
    m_data->UTILISATEUR().refresh(m_data->C1());
    QVERIFY(m_data->UTILISATEUR().locate(u"UTILISATEUR"_s, user));
    m_data->UTILISATEUR_TACHE().refresh(m_data->C1());
    m_window->Tache_Open();
}

void TestMainWindow::designedStatesWithoutRights()
{
    sql(u"INSERT INTO UTILISATEUR (UTILISATEUR, PASS) VALUES ('nouveau', '')"_s);
    applyUser(u"nouveau"_s);
    const QHash<QString, bool> designed{
        {u"B_Quitter"_s, true},        {u"B_Changer_Utulisateur"_s, true}, {u"B_Utilisateur"_s, false},
        {u"B_IDENTITE"_s, false},      {u"B_TIMING"_s, true},              {u"B_TYPE_TIMING"_s, true},
        {u"B_JOURS_FERIES"_s, true},   {u"B_GRID_Chargement_Excel"_s, true}, {u"B_POINTEUS"_s, true},
        {u"B_Effectif"_s, false},      {u"B_Pointage"_s, false},           {u"B_Sauvgarger_Base"_s, false},
        {u"B_Restore_base"_s, false},  {u"B_Restore_base_Principal"_s, false}, {u"B_Repare_Base"_s, false},
        {u"B_Telecharger_Mise_a_Jour"_s, true}, {u"B_a_propos"_s, true}};
    QCOMPARE(m_window->ribbon()->commands().size(), size_t(designed.size()));
    for (auto it = designed.constBegin(); it != designed.constEnd(); ++it)
        QVERIFY2(m_window->ribbon()->command(it.key())->isEnabled() == it.value(), qPrintable(it.key()));
    QVERIFY(!m_data->EFFECTIF_POINTEUS());
    QCOMPARE(m_window->windowTitle(), m_db->file() + u"  127.0.0.1  nouveau"_s);
}

void TestMainWindow::rightsFollowTheUser_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("valide"); // -1: no right row
    QTest::addColumn<bool>("enabled");
    QTest::newRow("Effectif refused") << u"B_Effectif"_s << 0 << false;
    QTest::newRow("Effectif granted") << u"B_Effectif"_s << 1 << true;
    QTest::newRow("Timing refused") << u"B_TIMING"_s << 0 << false;
    QTest::newRow("Timing without right") << u"B_TIMING"_s << -1 << true;
    QTest::newRow("Utilisateur without right") << u"B_Utilisateur"_s << -1 << false;
    QTest::newRow("Timing with other value") << u"B_TIMING"_s << 2 << false;
}

void TestMainWindow::rightsFollowTheUser()
{
    QFETCH(QString, task);
    QFETCH(int, valide);
    QFETCH(bool, enabled);
    if (valide < 0)
        sql(u"DELETE FROM UTILISATEUR_TACHE WHERE TACHE = '%1'"_s.arg(task));
    else
        sql(u"UPDATE UTILISATEUR_TACHE SET VALIDE = %1 WHERE TACHE = '%2'"_s.arg(valide).arg(task));
    applyUser(u"admin"_s);
    QCOMPARE(m_window->ribbon()->command(task)->isEnabled(), enabled);
}

void TestMainWindow::repairOnlyOnThisMachine()
{
    applyUser(u"admin"_s);
    QVERIFY(button("B_Repare_Base")->isEnabled());
    QVERIFY(!button("B_Repare_Base")->isVisible());
    m_data->setServer_kova(u"127.0.0.2"_s);
    m_window->Tache_Open();
    QVERIFY(!button("B_Repare_Base")->isEnabled());
    QVERIFY(button("B_Sauvgarger_Base")->isEnabled());
}

void TestMainWindow::changingUserResetsRightsAndClosesScreens()
{
    sql(u"INSERT INTO UTILISATEUR (UTILISATEUR, PASS) VALUES ('saisie', '')"_s);
    sql(u"INSERT INTO UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES ('saisie', 'B_Pointage', 1)"_s);
    sql(u"INSERT INTO UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES ('saisie', 'EFFECTIF_POINTEUS', 0)"_s);
    applyUser(u"admin"_s);
    QVERIFY(button("B_Effectif")->isEnabled());
    QVERIFY(m_data->EFFECTIF_POINTEUS());
    m_window->Form_To_cxpagecontrol(u"EFFECTIF"_s, [] { return new QWidget; });
    QCOMPARE(m_window->pages()->count(), 2);

    m_window->changeUser = [this] { return m_data->UTILISATEUR().locate(u"UTILISATEUR"_s, u"saisie"_s); };
    m_window->show();
    QTest::mouseClick(button("B_Changer_Utulisateur"), Qt::LeftButton);
    QVERIFY(!button("B_Effectif")->isEnabled());
    QVERIFY(button("B_Pointage")->isEnabled());
    QVERIFY(!button("B_Utilisateur")->isEnabled());
    QVERIFY(!m_data->EFFECTIF_POINTEUS());
    QCOMPARE(m_window->pages()->count(), 1);
    QVERIFY(m_window->windowTitle().endsWith(u"  saisie"_s));
    QCOMPARE(m_window->findChild<QLineEdit*>(u"Utilisateur"_s)->text(), u"saisie"_s);
}

void TestMainWindow::cancelledChangeKeepsUserAndRights()
{
    applyUser(u"admin"_s);
    m_window->Form_To_cxpagecontrol(u"TIMING"_s, [] { return new QWidget; });
    m_window->changeUser = [] { return false; };
    m_window->show();
    QTest::mouseClick(button("B_Changer_Utulisateur"), Qt::LeftButton);
    QVERIFY(button("B_Effectif")->isEnabled());
    QCOMPARE(m_data->UTILISATEUR().value(u"UTILISATEUR"_s).toString(), u"admin"_s);
    QCOMPARE(m_window->pages()->count(), 2);
}

void TestMainWindow::screenOpensOnceAsATab()
{
    int created = 0;
    bool loadingShown = false;
    auto make = [&] {
        ++created;
        loadingShown = currentLoadingIndicator() && currentLoadingIndicator()->isVisible();
        return new QWidget;
    };
    QWidget* first = m_window->Form_To_cxpagecontrol(u"EFFECTIF"_s, make);
    m_window->Form_To_cxpagecontrol(u"TIMING"_s, make);
    QWidget* again = m_window->Form_To_cxpagecontrol(u"EFFECTIF"_s, make);
    QCOMPARE(created, 2);
    QCOMPARE(again, first);
    QVERIFY(loadingShown); // shown while the screen is made, gone afterwards
    QVERIFY(!currentLoadingIndicator());
    QTabWidget* pages = m_window->pages();
    QCOMPARE(pages->currentWidget(), first);
    QCOMPARE(pages->tabText(0), u"  ACCUEIL  "_s);
    QCOMPARE(pages->tabText(1), u"EFFECTIF"_s);
    QCOMPARE(pages->tabText(2), u"TIMING"_s);
    QVERIFY(!pages->tabBar()->tabButton(0, QTabBar::RightSide));
    QVERIFY(pages->tabBar()->tabButton(1, QTabBar::RightSide));
    emit pages->tabCloseRequested(0);
    emit pages->tabCloseRequested(1);
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->tabText(1), u"TIMING"_s);
}

void TestMainWindow::leavingAsksAndCanArchive_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("archived");
    QTest::newRow("Non") << int(TF_Confirmer::Cancel) << false << false;
    QTest::newRow("Oui") << int(TF_Confirmer::Yes) << true << false;
    QTest::newRow("Archiver et Quiter") << int(TF_Confirmer::ArchiveAndQuit) << true << true;
}

void TestMainWindow::leavingAsksAndCanArchive()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, archived);
    int asked = 0;
    m_window->askExit = [&] {
        ++asked;
        return TF_Confirmer::Answer(answer);
    };
    m_window->show();
    QCOMPARE(m_window->close(), closed);
    QCOMPARE(asked, 1);
    bool packed = false;
    for (const QString& line : m_platform.log)
        packed |= line.contains(u"7z.exe a -tzip -mem=AES256"_s) && line.contains(u"ARCHIVE__"_s);
    QCOMPARE(packed, archived);

    // With an archive open, the window closes without asking.
    m_window->show();
    m_window->archiveBanner()->show();
    QVERIFY(m_window->close());
    QCOMPARE(asked, 1);
}

void TestMainWindow::screenshot()
{
    applyUser(u"admin"_s);
    m_window->resize(1280, 760);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QString dir = qEnvironmentVariable("KOVA_BUILD_DIR") + u"/screenshots"_s;
    QDir().mkpath(dir);
    QVERIFY(m_window->grab().save(dir + u"/F_PRINCIPAL.png"_s));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
