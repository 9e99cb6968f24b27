#include "admin/SqlServerStatements.h"
#include "admin/TData_Creation_Messages.h"
#include "admin/screens/DatabaseAdmin.h"
#include "data/connect/TF_Connecter.h"
#include "tests/connect/ConnectTestSupport.h"
#include "tests/support/RecordingSqlServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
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

// The connection dialog's hidden "CREE", "REPARE" and "CONFIG SQL": their windows, the
// list entry, and the statements sent (to a recorder: no SQL Server runs here).
class TestDatabaseAdmin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void functionKeysShowTheCommands();
    void creeCreatesTheDatabaseAndAddsTheEntry();
    void withoutCtrlYOnlyTheListGrows();
    void fermerAddsNothing();
    void repareRepairsTheChosenDatabase();
    void configSqlOpensItsWindow();

private:
    // Clicks `trigger`; `act` runs on the modal window named `name` once it is up.
    bool driveModal(const QString& name, const std::function<void(QDialog&)>& act, QAbstractButton* trigger);
    template <typename T> T* child(QWidget* parent, const char* name)
    {
        return parent->findChild<T*>(QString::fromLatin1(name));
    }

    std::unique_ptr<ConnecterFixture> m_fx;
    RecordingSqlServer m_server;
    std::unique_ptr<TData_Creation_Messages> m_creation;
    std::unique_ptr<TF_Connecter> m_dialog;
    QTemporaryDir m_folders;
    QStringList m_existing;
};

void TestDatabaseAdmin::init()
{
    m_fx = std::make_unique<ConnecterFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    QVERIFY(m_fx->store.addDatabase(u"MSSQL"_s, u"PAIE"_s, nullptr));
    m_server.connections.clear();
    m_server.statements.clear();
    m_server.openError.clear();
    m_server.passwords.clear();
    m_existing = {u"PAIE"_s};
    m_server.answer = [this](const QString& sql, const QVariantList& values, SqlRows* rows, QString*) {
        if (sql == mssql::FindDatabase && m_existing.contains(values.value(0).toString()))
            rows->append(QVariantList{values.value(0)});
        if (sql == mssql::ProductVersion)
            rows->append(QVariantList{u"16.0.1000.6"_s});
        if (sql.startsWith(u"CREATE DATABASE"_s))
            m_existing << u"PAIE_2025"_s;
        return true;
    };
    m_creation = std::make_unique<TData_Creation_Messages>(*m_fx->data, m_server);
    m_dialog = std::make_unique<TF_Connecter>(*m_fx->data, m_fx->store);
    m_dialog->setProgramFile(m_fx->programFile());
    plugDatabaseAdmin(*m_dialog, *m_fx->data, *m_creation, m_server);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    QCOMPARE(m_dialog->currentKind(), u"MSSQL"_s);
}

void TestDatabaseAdmin::cleanup()
{
    m_dialog.reset();
    QVERIFY2(waitForProbesToEnd(), "a probe thread did not end");
    m_creation.reset();
    m_fx.reset();
}

bool TestDatabaseAdmin::driveModal(const QString& name, const std::function<void(QDialog&)>& act,
                                   QAbstractButton* trigger)
{
    bool driven = false;
    int ticks = 0;
    QTimer driver;
    driver.setInterval(50);
    connect(&driver, &QTimer::timeout, this, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal && modal->objectName() == name && !driven) {
            driven = true;
            act(*modal);
        } else if (++ticks > 200 && modal) {
            modal->reject();
        }
    });
    driver.start();
    trigger->click();
    driver.stop();
    return driven;
}

void TestDatabaseAdmin::functionKeysShowTheCommands()
{
    auto* cree = child<QPushButton>(m_dialog.get(), "CREE");
    auto* repare = child<QPushButton>(m_dialog.get(), "REPARE");
    auto* config = child<QPushButton>(m_dialog.get(), "CONFIG_SQL");
    QVERIFY(cree->isHidden() && repare->isHidden() && config->isHidden());
    QTest::keyClick(m_dialog.get(), Qt::Key_F1);
    QVERIFY(!cree->isHidden() && !repare->isHidden());
    QVERIFY(config->isHidden());
    QTest::keyClick(m_dialog.get(), Qt::Key_F11);
    QVERIFY(!config->isHidden());
}

void TestDatabaseAdmin::creeCreatesTheDatabaseAndAddsTheEntry()
{
    const QString folder = m_folders.path() + u"/BASE/"_s;
    m_fx->prompt.fileAnswers = {m_folders.path() + u"/BASE"_s};
    const bool driven = driveModal(
        u"F_CREE_DATABASE"_s,
        [&](QDialog& window) {
            QCOMPARE(window.windowTitle(), u"F_CREE_DATABASE"_s);
            auto* name = child<QLineEdit>(&window, "DATA_BASE");
            auto* dir = child<QLineEdit>(&window, "DIR_DATABASE");
            QVERIFY(dir->isHidden());
            QCOMPARE(dir->text(), u"D:\\KOVA_ZEVIZEDEZ\\BASE\\"_s);
            name->setFocus();
            QTest::keyClicks(name, u" paie 2025 "_s);
            QCOMPARE(name->text(), u" PAIE 2025 "_s);
            QTest::keyClick(name, Qt::Key_Y, Qt::ControlModifier);
            QVERIFY(!dir->isHidden());
            QCOMPARE(name->text(), u" PAIE 2025 "_s);
            child<QPushButton>(&window, "B1")->click();
            QCOMPARE(dir->text(), folder);
            child<QCheckBox>(&window, "CREE_NOUVELL_DATABASE")->setChecked(true);
            QVERIFY(window.grab().save(screenshotPath(u"F_CREE_DATABASE.png"_s)));
            QTest::mouseClick(child<QPushButton>(&window, "OK"), Qt::LeftButton);
        },
        child<QPushButton>(m_dialog.get(), "CREE"));
    QVERIFY(driven);
    QCOMPARE(m_fx->prompt.shown, (QStringList{u"folder: Choisire Votre Repertoire 1"_s,
                                              u"message: Base de données Reparé: PAIE_2025"_s,
                                              u"message: Base de données Creé: PAIE_2025"_s}));
    QVERIFY(m_server.texts().contains(mssql::createDatabase(u"PAIE_2025"_s, folder)));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(m_fx->store.databases(u"MSSQL"_s).contains(u"PAIE_2025"_s));
    QCOMPARE(child<QComboBox>(m_dialog.get(), "S")->currentText(), u"PAIE_2025"_s);
}

void TestDatabaseAdmin::withoutCtrlYOnlyTheListGrows()
{
    QVERIFY(driveModal(
        u"F_CREE_DATABASE"_s,
        [&](QDialog& window) {
            QTest::keyClicks(child<QLineEdit>(&window, "DATA_BASE"), u"archive 2024"_s);
            QTest::mouseClick(child<QPushButton>(&window, "OK"), Qt::LeftButton);
        },
        child<QPushButton>(m_dialog.get(), "CREE")));
    QVERIFY(m_fx->store.databases(u"MSSQL"_s).contains(u"ARCHIVE_2024"_s));
    QVERIFY(m_server.connections.isEmpty());
    QVERIFY(m_fx->prompt.shown.isEmpty());
}

void TestDatabaseAdmin::fermerAddsNothing()
{
    const QStringList before = m_fx->store.databases(u"MSSQL"_s);
    QVERIFY(driveModal(
        u"F_CREE_DATABASE"_s,
        [&](QDialog& window) {
            QTest::keyClicks(child<QLineEdit>(&window, "DATA_BASE"), u"X"_s);
            QTest::keyClick(&window, Qt::Key_Escape);
        },
        child<QPushButton>(m_dialog.get(), "CREE")));
    QCOMPARE(m_fx->store.databases(u"MSSQL"_s), before);
    QVERIFY(m_server.connections.isEmpty());
}

void TestDatabaseAdmin::repareRepairsTheChosenDatabase()
{
    QCOMPARE(child<QComboBox>(m_dialog.get(), "S")->currentText(), u"PAIE"_s);
    child<QPushButton>(m_dialog.get(), "REPARE")->click();
    QCOMPARE(m_fx->prompt.shown, QStringList{u"message: Base de données Reparé: PAIE"_s});
    const QStringList texts = m_server.texts();
    QCOMPARE(texts.first(), mssql::FindDatabase);
    QCOMPARE(texts.mid(1), mssql::repairAndShrink(u"PAIE"_s));
}

void TestDatabaseAdmin::configSqlOpensItsWindow()
{
    m_server.openError = u"Login failed for user 'sa'."_s;
    QVERIFY(driveModal(
        u"F_CONFIG_SQL_SERVER"_s,
        [&](QDialog& window) {
            auto* password = child<QLineEdit>(&window, "PASSWORD_SA");
            QCOMPARE(password->echoMode(), QLineEdit::Password);
            QCOMPARE(password->text(), m_fx->data->settings().sqlServerAdminPassword);
            QCOMPARE(child<QLineEdit>(&window, "TYPE_SYSTEM")->text(), u"64 bit"_s);
            QVERIFY(child<QWidget>(&window, "Panel_Etapes")->isHidden());
            QVERIFY(window.grab().save(screenshotPath(u"F_CONFIG_SQL_SERVER.png"_s)));
            password->setText(u"mauvais"_s);
            QTest::mouseClick(child<QPushButton>(&window, "Config_MSSQL"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(&window, "Fermer"), Qt::LeftButton);
        },
        child<QPushButton>(m_dialog.get(), "CONFIG_SQL")));
    QCOMPARE(m_fx->prompt.shown, QStringList{u"error: password error"_s});
    QCOMPARE(m_server.passwords, QStringList{u"mauvais"_s});
    QVERIFY(m_server.statements.isEmpty());
}

QTEST_MAIN(TestDatabaseAdmin)
#include "tst_database_admin.moc"
