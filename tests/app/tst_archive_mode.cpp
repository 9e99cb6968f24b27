#include "admin/DatabaseBackup.h"
#include "admin/screens/TF_Liste_Archive.h"
#include "app/ArchiveMode.h"
#include "app/Ribbon.h"
#include "app/TF_PRINCIPAL.h"
#include "data/TData1.h"
#include "platform/PosixPlatform.h"
#include "tests/support/RecordingSqlServer.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

QString screenshotPath(const QString& name)
{
    const QString dir = QDir::tempPath() + u"/kova-screens"_s;
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

} // namespace

// "Restauration" in the main window: the archive list, archive mode and the way back, on
// the real Firebird server with the real gbak.
class TestArchiveMode : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void restorationOpensTheListAndEntersArchiveMode();
    void badlyNamedRowIsExplainedAndNotOpened();
    void cancelledListChangesNothing();

private:
    // Clicks "Restauration"; `drive` acts on the modal list once it is up.
    void restoreThroughList(const std::function<void(TF_Liste_Archive&)>& drive);
    int staffCount();

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<PosixPlatform> m_platform;
    ScriptedPrompt m_prompt;
    RecordingSqlServer m_sqlServer;
    std::unique_ptr<TData1> m_data;
    std::unique_ptr<TF_PRINCIPAL> m_window;
    std::unique_ptr<ArchiveMode> m_archives;
    int m_logins = 0;
};

void TestArchiveMode::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_platform = std::make_unique<PosixPlatform>();
    m_prompt = ScriptedPrompt();
    m_data = std::make_unique<TData1>(m_db->settings(), *m_platform, m_prompt, ProgramFolder(m_db->folder()));
    QVERIFY(m_data->connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
    m_window = std::make_unique<TF_PRINCIPAL>(*m_data);
    m_window->setConnectionFields(u"127.0.0.1"_s, m_db->file());
    m_archives = std::make_unique<ArchiveMode>(*m_data, *m_window, m_sqlServer);
    m_logins = 0;
    m_window->changeUser = [this] {
        ++m_logins;
        return m_data->UTILISATEUR().locate(u"UTILISATEUR"_s, u"admin"_s);
    };
    m_window->openCommand = [this](const QString& command) {
        if (command == u"B_Restore_base")
            m_archives->B_Restore_baseClick();
    };
    m_window->Tache_Open();
    QVERIFY(m_window->ribbon()->command(u"B_Restore_base"_s)->isEnabled());

    QSqlQuery q(m_data->C1());
    QVERIFY(q.exec(u"INSERT INTO EFFECTIF (MATRICULE, NOM, BLOQUE) VALUES ('0001', 'ANCIEN', 0)"_s));
    DatabaseBackup backup(*m_data);
    backup.now = [] { return QDateTime(QDate(2025, 4, 1), QTime(18, 30)); };
    QVERIFY(backup.backupFirebird(u"Paie"_s).ok);
    backup.now = [] { return QDateTime(QDate(2025, 3, 7), QTime(9, 5)); };
    QVERIFY(backup.backupFirebird(u"ARCHIVE"_s).ok);
    QFile odd(m_data->folder().archiveFolder() + u"copie manuelle.zip"_s);
    QVERIFY(odd.open(QIODevice::WriteOnly));
    odd.close();
    QVERIFY(q.exec(u"INSERT INTO EFFECTIF (MATRICULE, NOM, BLOQUE) VALUES ('0002', 'NOUVEAU', 0)"_s));
}

void TestArchiveMode::cleanup()
{
    m_archives.reset();
    m_window.reset();
    m_data.reset();
    m_db.reset();
}

int TestArchiveMode::staffCount()
{
    QSqlQuery q(m_data->C1());
    return q.exec(u"SELECT COUNT(*) FROM EFFECTIF"_s) && q.next() ? q.value(0).toInt() : -1;
}

void TestArchiveMode::restoreThroughList(const std::function<void(TF_Liste_Archive&)>& drive)
{
    // The list is modal: a bounded timer finds it and acts on it.
    bool driven = false;
    int ticks = 0;
    QTimer driver;
    driver.setInterval(50);
    connect(&driver, &QTimer::timeout, this, [&] {
        auto* list = qobject_cast<TF_Liste_Archive*>(QApplication::activeModalWidget());
        if (list && !driven) {
            driven = true;
            drive(*list);
        } else if (++ticks > 200 && list) {
            list->reject();
        }
    });
    driver.start();
    m_window->ribbon()->command(u"B_Restore_base"_s)->click();
    driver.stop();
    QVERIFY(driven);
}

void TestArchiveMode::restorationOpensTheListAndEntersArchiveMode()
{
    const QString paie = m_data->folder().archiveFolder() + u"Paie__2025-04-01__18-30"_s;
    restoreThroughList([&](TF_Liste_Archive& list) {
        QCOMPARE(list.windowTitle(), u"Listes Archive"_s);
        auto* grid = list.findChild<QTableView*>(u"G_Archives"_s);
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(grid->currentIndex().row(), 0);
        QCOMPARE(grid->model()->index(0, 1).data().toString(), u"Paie"_s);
        QCOMPARE(grid->model()->index(1, 1).data().toString(), u"ARCHIVE"_s);
        QCOMPARE(list.findChild<QLabel*>(u"Footer"_s)->text(), u"3"_s);
        QVERIFY(list.findChild<QLabel*>(u"L_Probleme"_s)->isVisible());
        QVERIFY(list.grab().save(screenshotPath(u"F_Liste_Archive.png"_s)));
        QTest::mouseClick(list.findChild<QPushButton*>(u"Ouvrir"_s), Qt::LeftButton);
    });
    QVERIFY2(m_prompt.shown.isEmpty(), qPrintable(m_prompt.shown.join(u'\n')));
    QVERIFY(m_window->isArchiveMode());
    QCOMPARE(m_window->archiveBanner()->text(), u" Archive ---> "_s + paie);
    QVERIFY(!m_window->ribbon()->command(u"B_Sauvgarger_Base"_s)->isEnabled());
    QVERIFY(!m_window->ribbon()->command(u"B_Restore_base"_s)->isEnabled());
    QCOMPARE(m_logins, 1);
    QCOMPARE(m_data->databaseName(), m_db->folder() + u"/KOVA_ZEVIZEDEZ_admin.FDB"_s);
    QCOMPARE(staffCount(), 1);

    m_window->resize(1366, 768);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_window->grab().save(screenshotPath(u"F_PRINCIPAL_archive.png"_s)));

    // The way back: the working database with its rows, the normal mode and its rights.
    QTest::mouseClick(m_window->findChild<QPushButton*>(u"B_Fermer_Archive"_s), Qt::LeftButton);
    QVERIFY(!m_window->isArchiveMode());
    QCOMPARE(m_data->databaseName(), m_db->file());
    QCOMPARE(staffCount(), 2);
    QVERIFY(m_window->ribbon()->command(u"B_Sauvgarger_Base"_s)->isEnabled());
    QVERIFY(m_window->ribbon()->command(u"B_Restore_base"_s)->isEnabled());
    QVERIFY(m_window->windowTitle().startsWith(m_db->file()));
}

void TestArchiveMode::badlyNamedRowIsExplainedAndNotOpened()
{
    QString stillOpen;
    restoreThroughList([&](TF_Liste_Archive& list) {
        auto* grid = list.findChild<QTableView*>(u"G_Archives"_s);
        QCOMPARE(grid->model()->index(2, 1).data().toString(), u"⚠ copie manuelle.zip (nom non reconnu)"_s);
        grid->setCurrentIndex(grid->model()->index(2, 0));
        QTest::mouseClick(list.findChild<QPushButton*>(u"Ouvrir"_s), Qt::LeftButton);
        stillOpen = list.isVisible() ? u"open"_s : u"closed"_s;
        QTest::mouseClick(list.findChild<QPushButton*>(u"Annuler"_s), Qt::LeftButton);
    });
    QCOMPARE(stillOpen, u"open"_s);
    QCOMPARE(m_prompt.shown.size(), 1);
    QVERIFY2(m_prompt.shown.first().contains(u"« copie manuelle.zip » n'est pas un nom d'archive"_s),
             qPrintable(m_prompt.shown.first()));
    QVERIFY(!m_window->isArchiveMode());
    QCOMPARE(m_data->databaseName(), m_db->file());
    QCOMPARE(staffCount(), 2);
    QCOMPARE(m_logins, 0);
}

void TestArchiveMode::cancelledListChangesNothing()
{
    restoreThroughList([](TF_Liste_Archive& list) { QTest::keyClick(&list, Qt::Key_Escape); });
    QVERIFY(!m_window->isArchiveMode());
    QVERIFY(m_data->isConnected());
    QCOMPARE(m_data->databaseName(), m_db->file());
    QVERIFY(!QFileInfo::exists(m_db->folder() + u"/KOVA_ZEVIZEDEZ_admin.FDB"_s));
    QVERIFY(m_prompt.shown.isEmpty());
}

QTEST_MAIN(TestArchiveMode)
#include "tst_archive_mode.moc"
