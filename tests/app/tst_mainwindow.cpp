#include "app/Ribbon.h"
#include "app/TF_PRINCIPAL.h"
#include "app/users/UsersSql.h"
#include "attendance/screens/HomeBoardPage.h"
#include "data/TData1.h"
#include "devices/ClockHealth.h"
#include "devices/screens/ClockHealthIndicator.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"
#include "ui/LoadingIndicator.h"
#include "ui/jobs/JobRunner.h"
#include "ui/list/ListStore.h"

#include <QGroupBox>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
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
    void newUserHasNothingUntilGranted();
    void rightsFollowTheUser_data();
    void rightsFollowTheUser();
    void namedRightsSetTheFlags_data();
    void namedRightsSetTheFlags();
    void homeShowsTheBoardOnlyWithItsRight_data();
    void homeShowsTheBoardOnlyWithItsRight();
    void olderDatabaseGetsTheBoardRightForAdminOnly();
    void repairOnlyOnThisMachine();
    void changingUserResetsRightsAndClosesScreens();
    void cancelledChangeKeepsUserAndRights();
    void screenOpensOnceAsATab();
    void leavingAsksAndCanArchive_data();
    void leavingAsksAndCanArchive();
    void runningJobHoldsTabsUserAndQuit_data();
    void runningJobHoldsTabsUserAndQuit();
    void quitEndsAtOnce_data();
    void quitEndsAtOnce();
    void statusBarNamesTheUserOnlyAfterLogin();
    void fitsA1366x768Screen();
    void ribbonGroupsNameWhatTheyHold_data();
    void ribbonGroupsNameWhatTheyHold();
    void ribbonIconsAreOneSizeAndGreyWhenDisabled();
    void screenshot();
    void statusBarShowsTheClocksHealth();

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
    // gbak's backup file, as the real one leaves it.
    m_platform.runner = [](const QString&, const QStringList& args) {
        QFile nbk(args.last());
        ProcessResult result;
        result.started = nbk.open(QIODevice::WriteOnly) && nbk.write("backup") > 0;
        result.exitCode = 0;
        return result;
    };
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
    m_data->setJobHost(nullptr);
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
    const QHash<QString, bool> designed{{u"B_Quitter"_s, true},       {u"B_Changer_Utulisateur"_s, true},
                                        {u"B_Utilisateur"_s, false},  {u"B_IDENTITE"_s, false},
                                        {u"B_TIMING"_s, true},        {u"B_TYPE_TIMING"_s, true},
                                        {u"B_JOURS_FERIES"_s, true},  {u"B_GRID_Chargement_Excel"_s, true},
                                        {u"B_POINTEUS"_s, true},      {u"B_Effectif"_s, false},
                                        {u"B_Pointage"_s, false},     {u"B_Sauvgarger_Base"_s, false},
                                        {u"B_Restore_base"_s, false}, {u"B_Restore_base_Principal"_s, false},
                                        {u"B_Repare_Base"_s, false},  {u"B_Telecharger_Mise_a_Jour"_s, true},
                                        {u"B_a_propos"_s, true}};
    QCOMPARE(m_window->ribbon()->commands().size(), size_t(designed.size()));
    for (auto it = designed.constBegin(); it != designed.constEnd(); ++it)
        QVERIFY2(m_window->ribbon()->command(it.key())->isEnabled() == it.value(), qPrintable(it.key()));
    QVERIFY(!m_data->EFFECTIF_POINTEUS());
    QCOMPARE(m_window->windowTitle(), m_db->file() + u"  127.0.0.1  nouveau"_s);
}

void TestMainWindow::newUserHasNothingUntilGranted()
{
    // Created as the users window creates it.
    const ListDefinition users = usersListDefinition();
    ListStore store(users, Dialect::Firebird);
    QSqlRecord row;
    row.append(QSqlField(u"UTILISATEUR"_s, QMetaType(QMetaType::QString)));
    row.append(QSqlField(u"PASS"_s, QMetaType(QMetaType::QString)));
    row.setValue(u"UTILISATEUR"_s, u"nouveau"_s);
    row.setValue(u"PASS"_s, QString());
    DbError error;
    QVERIFY2(store.insert(m_data->C1(), row, &error), qPrintable(error.text));
    applyUser(u"nouveau"_s);
    QSet<QString> tasks;
    QSqlQuery q(m_data->C1());
    QVERIFY(q.exec(u"SELECT TACHE FROM TACHE"_s));
    while (q.next())
        tasks.insert(q.value(0).toString());
    int refused = 0;
    for (const Ribbon::Command& c : m_window->ribbon()->commands()) {
        const bool named = tasks.contains(c.button->objectName());
        refused += named ? 1 : 0;
        QVERIFY2(c.button->isEnabled() == (!named && c.designedEnabled), qPrintable(c.button->objectName()));
    }
    QCOMPARE(refused, 13);
    QVERIFY(!m_data->EFFECTIF_POINTEUS());
    QVERIFY(!m_data->POINTAGE_POINTEUS());

    sql(u"UPDATE UTILISATEUR_TACHE SET VALIDE = 1 WHERE UTILISATEUR = 'nouveau'"
        " AND TACHE IN ('B_TIMING', 'B_Effectif', 'EFFECTIF_POINTEUS')"_s);
    applyUser(u"nouveau"_s);
    QVERIFY(button("B_TIMING")->isEnabled());
    QVERIFY(button("B_Effectif")->isEnabled());
    QVERIFY(!button("B_POINTEUS")->isEnabled());
    QVERIFY(m_data->EFFECTIF_POINTEUS());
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

void TestMainWindow::namedRightsSetTheFlags_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("valide"); // -1: no right row
    QTest::addColumn<bool>("flag");
    for (const QString& task : {u"EFFECTIF_POINTEUS"_s, u"POINTAGE_POINTEUS"_s, u"EFFECTIF_REMPLACER"_s}) {
        QTest::addRow("%s granted", qPrintable(task)) << task << 1 << true;
        QTest::addRow("%s refused", qPrintable(task)) << task << 0 << false;
        QTest::addRow("%s without right", qPrintable(task)) << task << -1 << false;
    }
}

void TestMainWindow::namedRightsSetTheFlags()
{
    QFETCH(QString, task);
    QFETCH(int, valide);
    QFETCH(bool, flag);
    const auto flagOf = [this](const QString& name) {
        return name == u"EFFECTIF_POINTEUS"   ? m_data->EFFECTIF_POINTEUS()
               : name == u"POINTAGE_POINTEUS" ? m_data->POINTAGE_POINTEUS()
                                              : m_data->EFFECTIF_REMPLACER();
    };
    applyUser(u"admin"_s);
    QVERIFY(flagOf(task));
    if (valide < 0)
        sql(u"DELETE FROM UTILISATEUR_TACHE WHERE TACHE = '%1'"_s.arg(task));
    else
        sql(u"UPDATE UTILISATEUR_TACHE SET VALIDE = %1 WHERE TACHE = '%2'"_s.arg(valide).arg(task));
    applyUser(u"admin"_s);
    QCOMPARE(flagOf(task), flag);
}

void TestMainWindow::homeShowsTheBoardOnlyWithItsRight_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("valide"); // admin's ACCUEIL_TABLEAU; -1: no right row
    QTest::addColumn<bool>("board");
    QTest::newRow("granted") << u"admin"_s << 1 << true;
    QTest::newRow("refused") << u"admin"_s << 0 << false;
    QTest::newRow("without right") << u"admin"_s << -1 << false;
    QTest::newRow("another user, after the admin") << u"nouveau"_s << 1 << false;
}

void TestMainWindow::homeShowsTheBoardOnlyWithItsRight()
{
    QFETCH(QString, user);
    QFETCH(int, valide);
    QFETCH(bool, board);
    m_window->createHomeBoard = [this](QWidget* parent) { return new HomeBoardPage(*m_data, parent); };
    sql(u"INSERT INTO UTILISATEUR (UTILISATEUR, PASS) VALUES ('nouveau', '')"_s);
    // The named right is the admin's in a new database.
    applyUser(u"admin"_s);
    QVERIFY(m_data->ACCUEIL_TABLEAU());
    QCOMPARE(m_window->home()->currentWidget()->objectName(), u"F_ACCUEIL_TABLEAU"_s);
    if (valide < 0)
        sql(u"DELETE FROM UTILISATEUR_TACHE WHERE TACHE = 'ACCUEIL_TABLEAU'"_s);
    else
        sql(u"UPDATE UTILISATEUR_TACHE SET VALIDE = %1 WHERE TACHE = 'ACCUEIL_TABLEAU'"_s.arg(valide));
    applyUser(user);
    QCOMPARE(m_data->ACCUEIL_TABLEAU(), board);
    QCOMPARE(m_window->home()->currentWidget()->objectName(),
             board ? u"F_ACCUEIL_TABLEAU"_s : u"ACCUEIL_SPLASH"_s);
    QCOMPARE(m_window->pages()->widget(0), m_window->home());
}

void TestMainWindow::olderDatabaseGetsTheBoardRightForAdminOnly()
{
    sql(u"DELETE FROM TACHE WHERE TACHE = 'ACCUEIL_TABLEAU'"_s); // its rights go with it
    sql(u"INSERT INTO UTILISATEUR (UTILISATEUR, PASS) VALUES ('saisie', '')"_s);
    const auto rights = [this] {
        QSqlQuery q(m_data->C1());
        q.exec(u"SELECT UTILISATEUR || '/' || VALIDE FROM UTILISATEUR_TACHE WHERE TACHE = 'ACCUEIL_TABLEAU'"
               " ORDER BY UTILISATEUR"_s);
        QStringList found;
        while (q.next())
            found << q.value(0).toString();
        return found;
    };
    QVERIFY(rights().isEmpty());
    for (int connection = 0; connection < 2; ++connection) {
        QVERIFY(m_data->connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
        QCOMPARE(rights(), (QStringList{u"admin/1"_s, u"saisie/0"_s}));
    }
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
    QVERIFY(pages->currentWidget()->isAncestorOf(first));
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
    const QStringList archives =
        QDir(m_data->folder().archiveFolder()).entryList({u"ARCHIVE__*.zip"_s}, QDir::Files);
    QCOMPARE(archives.size(), archived ? 1 : 0);

    // With an archive open, the window closes without asking.
    m_window->show();
    m_window->archiveBanner()->show();
    QVERIFY(m_window->close());
    QCOMPARE(asked, 1);
}

void TestMainWindow::ribbonGroupsNameWhatTheyHold_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("buttons"); // of the last group
    QTest::newRow("Fichier") << u"Fichier"_s
                             << QStringList{u"Quiter_Changer"_s, u"Utilisateur"_s, u"Societe"_s}
                             << QStringList{u"B_IDENTITE"_s};
    QTest::newRow("Organisation") << u"Organisation"_s << QStringList{u"Paramètres"_s}
                                  << QStringList{u"B_TIMING"_s, u"B_TYPE_TIMING"_s, u"B_JOURS_FERIES"_s,
                                                 u"B_GRID_Chargement_Excel"_s, u"B_POINTEUS"_s};
    QTest::newRow("Operation") << u"Operation"_s << QStringList{u"Personnel et pointages"_s}
                               << QStringList{u"B_Effectif"_s, u"B_Pointage"_s};
    QTest::newRow("Archive") << u"Archive"_s << QStringList{u"Sauv & Resto"_s}
                             << QStringList{u"B_Sauvgarger_Base"_s, u"B_Restore_base"_s,
                                            u"B_Restore_base_Principal"_s, u"B_Repare_Base"_s};
    QTest::newRow("A Propos") << u"A Propos "_s << QStringList{u"A Propos"_s}
                              << QStringList{u"B_Telecharger_Mise_a_Jour"_s, u"B_a_propos"_s};
}

void TestMainWindow::ribbonGroupsNameWhatTheyHold()
{
    QFETCH(QString, tab);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, buttons);
    Ribbon* ribbon = m_window->ribbon();
    int index = -1;
    for (int i = 0; i < ribbon->count(); ++i) {
        if (ribbon->tabText(i) == tab)
            index = i;
    }
    QVERIFY(index >= 0);
    QCOMPARE(ribbon->groupTitles(index), groups);
    QStringList held;
    const QList<QGroupBox*> boxes =
        ribbon->widget(index)->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
    for (const QToolButton* b : boxes.last()->findChildren<QToolButton*>())
        held << b->objectName();
    QCOMPARE(held, buttons);
}

void TestMainWindow::ribbonIconsAreOneSizeAndGreyWhenDisabled()
{
    sql(u"UPDATE UTILISATEUR_TACHE SET VALIDE = 0 WHERE TACHE IN ('B_Pointage', 'B_Sauvgarger_Base')"_s);
    applyUser(u"admin"_s);
    QVERIFY(!button("B_Pointage")->isEnabled());
    QVERIFY(!button("B_Sauvgarger_Base")->isEnabled());
    const QSize size(32, 32);
    for (const Ribbon::Command& c : m_window->ribbon()->commands()) {
        const QString name = c.button->objectName();
        const QIcon icon = c.button->icon();
        QCOMPARE(c.button->iconSize(), size);
        QVERIFY2(icon.availableSizes() == QList<QSize>{size}, qPrintable(name));
        QVERIFY2(icon.availableSizes(QIcon::Disabled) == QList<QSize>{size}, qPrintable(name));
        const QImage normal = icon.pixmap(size, 1.0, QIcon::Normal).toImage();
        const QImage grey = icon.pixmap(size, 1.0, QIcon::Disabled).toImage();
        QCOMPARE(normal.size(), size);
        QCOMPARE(grey.size(), size);
        QVERIFY2(grey.allGray() && grey != normal, qPrintable(name));
    }
}

void TestMainWindow::screenshot()
{
    applyUser(u"admin"_s);
    m_window->resize(1366, 768);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QString dir = qEnvironmentVariable("KOVA_BUILD_DIR") + u"/screenshots"_s;
    QDir().mkpath(dir);
    QVERIFY(m_window->grab().save(dir + u"/F_PRINCIPAL.png"_s));

    // Each ribbon tab, with refused commands greyed.
    sql(u"UPDATE UTILISATEUR_TACHE SET VALIDE = 0 WHERE TACHE IN ('B_Pointage', 'B_POINTEUS', 'B_Restore_base')"_s);
    applyUser(u"admin"_s);
    Ribbon* ribbon = m_window->ribbon();
    for (int i = 0; i < ribbon->count(); ++i) {
        if (!ribbon->isTabVisible(i))
            continue;
        ribbon->setCurrentIndex(i);
        QVERIFY(ribbon->grab().save(dir + u"/ribbon-%1.png"_s.arg(i)));
    }
}

void TestMainWindow::runningJobHoldsTabsUserAndQuit_data()
{
    QTest::addColumn<bool>("waitForJob");
    QTest::newRow("quit waits for the job") << true;
    QTest::newRow("quit cancels the job") << false;
}

void TestMainWindow::runningJobHoldsTabsUserAndQuit()
{
    QFETCH(bool, waitForJob);
    JobRunner runner(m_window.get());
    m_data->setJobHost(&runner);
    m_window->setJobRunner(&runner);
    m_window->show();
    QPointer<QWidget> screen = m_window->Form_To_cxpagecontrol(u"POINTAGFE"_s, [] { return new QWidget; });
    int userChanges = 0;
    m_window->changeUser = [&] {
        ++userChanges;
        return true;
    };
    int asked = 0;
    m_window->askExit = [&] {
        ++asked;
        return TF_Confirmer::Cancel;
    };
    m_prompt.confirmAnswers = {waitForJob};
    std::atomic<bool> finish = false;
    connect(&runner, &JobRunner::started, this, [&] {
        emit m_window->pages()->tabCloseRequested(1);
        m_window->B_Changer_UtulisateurClick();
        QVERIFY(!m_window->close());
        finish = true;
    });
    bool cancelled = false;
    QVERIFY(m_data->runJob(u"Calcul des pointages"_s, [&](const DbRef&, JobProgress& progress) {
        while (!finish || (!waitForJob && !progress.cancelRequested()))
            QThread::msleep(2);
        cancelled = progress.cancelRequested();
    }));
    QVERIFY(screen);
    QCOMPARE(m_window->pages()->count(), 2);
    QCOMPARE(userChanges, 0);
    QCOMPARE(cancelled, !waitForJob);
    const QString refused =
        u"message: « Calcul des pointages » est en cours : attendez sa fin ou annulez-le."_s;
    QCOMPARE(m_prompt.shown.count(refused), 2);
    QVERIFY(m_prompt.shown.last().startsWith(u"confirm: « Calcul des pointages » est en cours."_s));
    // Once the job has ended, leaving goes on with the usual question.
    QTRY_COMPARE(asked, 1);
    QVERIFY(m_window->isVisible());
    m_window->changeUser = {};
}

void TestMainWindow::quitEndsAtOnce_data()
{
    QTest::addColumn<int>("job"); // 0: none, 1: running and waited for, 2: running and cancelled
    QTest::newRow("no job") << 0;
    QTest::newRow("job waited for") << 1;
    QTest::newRow("job cancelled") << 2;
}

void TestMainWindow::quitEndsAtOnce()
{
    QFETCH(int, job);
    int asked = 0;
    m_window->askExit = [&] {
        ++asked;
        return TF_Confirmer::Cancel;
    };
    JobRunner runner(m_window.get());
    m_data->setJobHost(&runner);
    m_window->setJobRunner(&runner);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    if (job == 0) {
        QTest::mouseClick(button("B_Quitter"), Qt::LeftButton);
    } else {
        // "Quitter" while a job runs waits for it or cancels it; it never cuts it short.
        m_prompt.confirmAnswers = {job == 1};
        std::atomic<bool> clicked = false;
        connect(&runner, &JobRunner::started, this, [&] {
            m_window->B_QuitterClick();
            QVERIFY(m_window->isVisible());
            clicked = true;
        });
        bool cancelled = false;
        bool finished = false;
        QVERIFY(m_data->runJob(u"Sauvegarde de la base"_s, [&](const DbRef&, JobProgress& progress) {
            while (!clicked || (job == 2 && !progress.cancelRequested()))
                QThread::msleep(2);
            cancelled = progress.cancelRequested();
            finished = true;
        }));
        QVERIFY(finished);
        QCOMPARE(cancelled, job == 2);
        QCOMPARE(m_prompt.shown.size(), 1);
        QVERIFY(m_prompt.shown.first().startsWith(u"confirm: « Sauvegarde de la base » est en cours."_s));
        m_prompt.shown.clear();
    }
    QTRY_VERIFY(!m_window->isVisible());
    QCOMPARE(asked, 0);
    QCOMPARE(m_prompt.shown, QStringList());
    QVERIFY(!QFileInfo::exists(m_data->folder().archiveFolder()));
}

void TestMainWindow::statusBarNamesTheUserOnlyAfterLogin()
{
    sql(u"INSERT INTO UTILISATEUR (UTILISATEUR, PASS) VALUES ('saisie', '')"_s);
    applyUser(u"admin"_s);
    auto* field = m_window->findChild<QLineEdit*>(u"Utilisateur"_s);
    QCOMPARE(field->text(), u"admin"_s);
    // Picking a user in the login list moves the current user before the password is
    // checked; the status bar waits for the login.
    QStringList shownDuringLogin;
    bool succeed = false;
    m_window->changeUser = [&] {
        m_data->UTILISATEUR().locate(u"UTILISATEUR"_s, u"saisie"_s);
        shownDuringLogin << field->text();
        if (!succeed)
            m_data->UTILISATEUR().locate(u"UTILISATEUR"_s, u"admin"_s);
        return succeed;
    };
    m_window->B_Changer_UtulisateurClick();
    QCOMPARE(field->text(), u"admin"_s);
    succeed = true;
    m_window->B_Changer_UtulisateurClick();
    QCOMPARE(shownDuringLogin, (QStringList{u"admin"_s, u"admin"_s}));
    QCOMPARE(field->text(), u"saisie"_s);
}

void TestMainWindow::fitsA1366x768Screen()
{
    applyUser(u"admin"_s);
    // A screen that needs more room than the screen has scrolls inside its tab.
    QWidget* wide = m_window->Form_To_cxpagecontrol(u"EFFECTIF"_s, [] {
        auto* screen = new QWidget;
        screen->setMinimumSize(1600, 900);
        return screen;
    });
    m_window->setConnectionFields(u"127.0.0.1"_s, u"/home/entreprise/KOVA_ZEVIZEDEZ/KOVA_ZEVIZEDEZ.FDB"_s);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The work area of a 1366 x 768 screen below a 40-pixel task bar, less the frame.
    const QSize needed = m_window->minimumSizeHint().expandedTo(m_window->minimumSize());
    QVERIFY2(needed.width() <= 1366 && needed.height() <= 700,
             qPrintable(u"%1 x %2"_s.arg(needed.width()).arg(needed.height())));
    m_window->resize(1366, 700);
    QCOMPARE(m_window->size(), QSize(1366, 700));
    QVERIFY(m_window->statusBar()->geometry().bottom() < 700);
    m_window->pages()->setCurrentIndex(1); // the first showing brought "ACCUEIL" forward
    QVERIFY(wide->isVisible());
    QCOMPARE(wide->size(), QSize(1600, 900));
}

void TestMainWindow::statusBarShowsTheClocksHealth()
{
    ClockHealth health(m_data->db());
    for (int failures : {0, 5}) {
        ClockHealthRow row;
        row.key = row.number = u"0%1"_s.arg(failures + 1);
        row.failures = failures;
        row.lastError = failures ? u"pas de réponse à temps"_s : QString();
        QVERIFY(health.write(row, nullptr));
    }
    applyUser(u"admin"_s); // the login reads the health at once
    ClockHealthIndicator* light = m_window->clockHealth();
    QVERIFY(light);
    QCOMPARE(light->parentWidget()->objectName(), u"Panel2"_s);
    QCOMPARE(light->text(), u"Pointeuses : 1 en difficulté sur 2"_s);
    QCOMPARE(light->level(), HealthLevel::Trouble);
    QCOMPARE(m_prompt.shown.size(), 1);
    QVERIFY2(m_prompt.shown.first().contains(u"La pointeuse 06 ne répond plus depuis 5 tours"_s),
             qPrintable(m_prompt.shown.first()));
    m_window->resize(1366, 768);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QString dir = qEnvironmentVariable("KOVA_BUILD_DIR") + u"/screenshots"_s;
    QDir().mkpath(dir);
    QVERIFY(m_window->statusBar()->grab().save(dir + u"/F_PRINCIPAL_etat_pointeuses.png"_s));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
