// Users, rights and the change of user on the real database, through the real windows.
#include "app/users/AdminPassword.h"
#include "app/users/RightsModel.h"
#include "app/users/TF_Utilisateur.h"
#include "app/users/TF_tache.h"
#include "app/users/UsersWindows.h"
#include "data/Passwords.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UsersFixture.h"
#include "ui/list/GridFooter.h"
#include "ui/list/ListModel.h"
#include "ui/list/ListScreen.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

enum class LoginBy
{
    EnterInPassword,
    EnterInList,
    LoginPicture
};

bool clickRow(QTableView* view, const QString& text)
{
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QModelIndex index = view->model()->index(r, 0);
        if (index.data().toString() == text) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
            return view->currentIndex().row() == r;
        }
    }
    return false;
}

void chooseUser(QDialog* login, const QString& user)
{
    auto* list = login->findChild<QComboBox*>(u"CH"_s);
    list->setCurrentIndex(list->findText(user));
}

template <typename T> T* child(QObject* parent, const QString& name)
{
    return parent->findChild<T*>(name);
}

} // namespace

class TestUsers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loginWindowShowsProgramAndCurrentUser();
    void wrongPasswordClearsFieldAndKeepsWindow_data();
    void wrongPasswordClearsFieldAndKeepsWindow();
    void plainPasswordIsHashedAfterFirstLogin_data();
    void plainPasswordIsHashedAfterFirstLogin();
    void cancellingTheChangeKeepsPreviousUser();

    void addTasksAddsEachMissingRightOnce_data();
    void addTasksAddsEachMissingRightOnce();
    void tickedRightIsSavedWhenTheRowIsLeft();
    void adminCanBeNeitherRenamedNorDeleted();
    void noAtEitherConfirmationKeepsTheRow_data();
    void noAtEitherConfirmationKeepsTheRow();
    void refusedUserNameIsSaidAndKept_data();
    void refusedUserNameIsSaidAndKept();
    void editorStoresPasswordsHashed_data();
    void editorStoresPasswordsHashed();

    void taskRenameAndDeleteCarryIntoRights();
    void screenshots();

private:
    void addUser(const QString& user, const QString& stored);
    std::unique_ptr<TF_Utilisateur> openUsers();
    QString storedPass(const QString& user);
    UsersFixture m_fixture;
    AdminPasswordPolicy m_adminPassword;
};

void TestUsers::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.restore(&error), qPrintable(error));
}

void TestUsers::init()
{
    QString error;
    QVERIFY2(m_fixture.reset(&error), qPrintable(error));
    m_adminPassword = AdminPasswordPolicy();
}

void TestUsers::cleanupTestCase()
{
    m_fixture.release();
}

void TestUsers::addUser(const QString& user, const QString& stored)
{
    QVERIFY(m_fixture.exec(u"INSERT INTO UTILISATEUR (UTILISATEUR, PASS) VALUES (?, ?)"_s, {user, stored}));
}

QString TestUsers::storedPass(const QString& user)
{
    return m_fixture.scalar(u"SELECT PASS FROM UTILISATEUR WHERE UTILISATEUR = ?"_s, {user}).toString();
}

std::unique_ptr<TF_Utilisateur> TestUsers::openUsers()
{
    auto window = std::make_unique<TF_Utilisateur>(m_fixture.data());
    window->show();
    return window;
}

void TestUsers::loginWindowShowsProgramAndCurrentUser()
{
    addUser(u"zoe"_s, passwords::hash(u"z"_s));
    addUser(u"karim"_s, passwords::hash(u"k"_s));
    VersionInfo version;
    version.productVersion = u"7.1.0.3"_s;
    m_fixture.platform().versions.insert(QCoreApplication::applicationFilePath(), version);
    ModalDriver driver;
    QSize size;
    bool frameless = false;
    QString oldUser, chosen, name, versionText;
    QStringList users;
    bool listFocused = false;
    driver.expect([&](QDialog* login) {
        size = login->size();
        frameless = login->windowFlags().testFlag(Qt::FramelessWindowHint);
        oldUser = child<QLabel>(login, u"OLD_user"_s)->text();
        auto* list = child<QComboBox>(login, u"CH"_s);
        chosen = list->currentText();
        for (int i = 0; i < list->count(); ++i)
            users << list->itemText(i);
        name = child<QLabel>(login, u"NomProgramme"_s)->text();
        versionText = child<QLabel>(login, u"Version"_s)->text();
        listFocused = login->focusWidget() == list;
        QTest::mouseClick(child<QPushButton>(login, u"Anuller"_s), Qt::LeftButton);
    });
    QVERIFY(!appel_user(m_fixture.data(), m_adminPassword, nullptr));
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(driver.leftOpen(), 0);
    QCOMPARE(size, QSize(759, 410));
    QVERIFY(frameless);
    QCOMPARE(oldUser, u"admin"_s);
    QCOMPARE(chosen, u"admin"_s);
    QCOMPARE(users, (QStringList{u"admin"_s, u"karim"_s, u"zoe"_s}));
    QCOMPARE(name, u"TST USERS"_s);
    QCOMPARE(versionText, u"Version: 7.1.0.3"_s);
    QVERIFY(listFocused);
}

void TestUsers::wrongPasswordClearsFieldAndKeepsWindow_data()
{
    QTest::addColumn<LoginBy>("by");
    QTest::newRow("Enter in the password") << LoginBy::EnterInPassword;
    QTest::newRow("Enter in the user list") << LoginBy::EnterInList;
    QTest::newRow("login picture") << LoginBy::LoginPicture;
}

void TestUsers::wrongPasswordClearsFieldAndKeepsWindow()
{
    QFETCH(LoginBy, by);
    addUser(u"karim"_s, passwords::hash(u"Secret1"_s));
    ModalDriver driver;
    bool cleared = false, stayed = false, refocused = false;
    driver.expect([&](QDialog* login) {
        chooseUser(login, u"karim"_s);
        auto* pass = child<QLineEdit>(login, u"PASS"_s);
        QTest::keyClicks(pass, u"secret1"_s);
        switch (by) {
        case LoginBy::EnterInPassword:
            QTest::keyClick(pass, Qt::Key_Return);
            break;
        case LoginBy::EnterInList:
            QTest::keyClick(child<QComboBox>(login, u"CH"_s), Qt::Key_Enter);
            break;
        case LoginBy::LoginPicture:
            QTest::mouseClick(child<QToolButton>(login, u"Login"_s), Qt::LeftButton);
            break;
        }
        cleared = pass->text().isEmpty();
        stayed = login->isVisible() && login->result() == QDialog::Rejected;
        refocused = login->focusWidget() == pass;
        QTest::keyClicks(pass, u"Secret1"_s);
        QTest::mouseClick(child<QToolButton>(login, u"Login"_s), Qt::LeftButton);
    });
    QVERIFY(appel_user(m_fixture.data(), m_adminPassword, nullptr));
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(driver.leftOpen(), 0);
    QVERIFY(cleared);
    QVERIFY(stayed);
    QVERIFY(refocused);
    QCOMPARE(m_fixture.data().UTILISATEUR().value(u"UTILISATEUR"_s).toString(), u"karim"_s);
    QVERIFY(m_fixture.prompt().shown.isEmpty());
}

void TestUsers::plainPasswordIsHashedAfterFirstLogin_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("admin of a new database") << u"admin"_s << QString();
    QTest::newRow("user of an earlier version") << u"karim"_s << u"Secret1"_s;
}

void TestUsers::plainPasswordIsHashedAfterFirstLogin()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    if (user != u"admin"_s)
        addUser(user, password);
    QVERIFY2(storedPass(user) == password, "the password is not stored in clear before the login");
    ModalDriver driver;
    driver.expect([&](QDialog* login) {
        chooseUser(login, user);
        auto* pass = child<QLineEdit>(login, u"PASS"_s);
        QTest::keyClicks(pass, password);
        QTest::keyClick(pass, Qt::Key_Return);
    });
    if (password.isEmpty()) // the empty password asks for a new one, put off here
        driver.expect([](QDialog* choice) {
            QTest::mouseClick(child<QPushButton>(choice, u"Plus_Tard"_s), Qt::LeftButton);
        });
    QVERIFY(appel_user(m_fixture.data(), m_adminPassword, nullptr));
    QCOMPARE(driver.leftOpen(), 0);
    const QString stored = storedPass(user);
    QVERIFY(passwords::isHashed(stored));
    QVERIFY(passwords::verify(stored, password));
    QCOMPARE(m_fixture.data().UTILISATEUR().value(u"UTILISATEUR"_s).toString(), user);
}

void TestUsers::cancellingTheChangeKeepsPreviousUser()
{
    addUser(u"karim"_s, u"Secret1"_s);
    ModalDriver driver;
    QString duringChoice;
    driver.expect([&](QDialog* login) {
        chooseUser(login, u"karim"_s);
        duringChoice = m_fixture.data().UTILISATEUR().value(u"UTILISATEUR"_s).toString();
        QTest::keyClicks(child<QLineEdit>(login, u"PASS"_s), u"Secret1"_s);
        QTest::mouseClick(child<QPushButton>(login, u"Anuller"_s), Qt::LeftButton);
    });
    QVERIFY(!appel_user(m_fixture.data(), m_adminPassword, nullptr));
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(duringChoice, u"karim"_s);
    QCOMPARE(m_fixture.data().UTILISATEUR().value(u"UTILISATEUR"_s).toString(), u"admin"_s);
    QCOMPARE(m_fixture.data().UTILISATEUR_TACHE().rowCount(), 15);          // admin's rights again
    QVERIFY2(storedPass(u"karim"_s) == u"Secret1"_s, "a login took place"); // still in clear
}

void TestUsers::addTasksAddsEachMissingRightOnce_data()
{
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<QStringList>("refused");
    QTest::newRow("new user") << QStringList{} << QStringList{};
    QTest::newRow("user with rights")
        << QStringList{u"B_TIMING"_s, u"POINTAGE_POINTEUS"_s} << QStringList{u"B_Effectif"_s};
}

void TestUsers::addTasksAddsEachMissingRightOnce()
{
    QFETCH(QStringList, granted);
    QFETCH(QStringList, refused);
    addUser(u"karim"_s, QString());
    for (const QString& t : granted)
        QVERIFY(m_fixture.exec(u"INSERT INTO UTILISATEUR_TACHE VALUES ('karim', ?, 1)"_s, {t}));
    for (const QString& t : refused)
        QVERIFY(m_fixture.exec(u"INSERT INTO UTILISATEUR_TACHE VALUES ('karim', ?, 0)"_s, {t}));
    auto window = openUsers();
    QVERIFY(clickRow(window->users()->grid(), u"karim"_s));
    QCOMPARE(window->rights()->rowCount(), int(granted.size() + refused.size()));
    auto* add = child<QPushButton>(window.get(), u"B_Ajouter_Taches"_s);
    const QString count = u"SELECT COUNT(*) FROM UTILISATEUR_TACHE WHERE UTILISATEUR = 'karim'"_s;
    const QString grantedCount = count + u" AND VALIDE = 1"_s;
    for (int press = 0; press < 2; ++press) {
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(m_fixture.scalar(count).toInt(), 15);
        QCOMPARE(m_fixture.scalar(grantedCount).toInt(), int(granted.size()));
        QCOMPARE(window->rights()->rowCount(), 15);
        QCOMPARE(window->rightsFooter()->text(RightsModel::Tache), u"15"_s);
    }
    QCOMPARE(
        m_fixture.column(u"SELECT TACHE FROM UTILISATEUR_TACHE WHERE UTILISATEUR = 'karim' AND VALIDE = 1"
                         " ORDER BY TACHE"_s),
        [&] {
            QStringList s = granted;
            s.sort();
            return s;
        }());
    QCOMPARE(
        m_fixture
            .scalar(u"SELECT COUNT(*) FROM UTILISATEUR_TACHE WHERE UTILISATEUR = 'admin' AND VALIDE = 1"_s)
            .toInt(),
        15);
    QVERIFY(m_fixture.prompt().shown.isEmpty());
}

void TestUsers::tickedRightIsSavedWhenTheRowIsLeft()
{
    addUser(u"karim"_s, QString());
    QVERIFY(m_fixture.exec(u"INSERT INTO UTILISATEUR_TACHE VALUES ('karim', 'B_Effectif', 0)"_s));
    QVERIFY(m_fixture.exec(u"INSERT INTO UTILISATEUR_TACHE VALUES ('karim', 'B_TIMING', NULL)"_s));
    auto window = openUsers();
    QAbstractItemModelTester tester(window->rights(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(clickRow(window->users()->grid(), u"karim"_s));
    QTableView* grid = window->rightsGrid();
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), u"Select"_s);
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), u"Les Droits"_s);
    const QModelIndex effectif = window->rights()->index(0, RightsModel::Select);
    const QModelIndex timing = window->rights()->index(1, RightsModel::Select);
    QCOMPARE(timing.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked)); // empty shows unchecked
    const QString valide =
        u"SELECT VALIDE FROM UTILISATEUR_TACHE WHERE UTILISATEUR = 'karim' AND TACHE = ?"_s;

    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(effectif).center());
    QCOMPARE(grid->currentIndex(), effectif);
    QCOMPARE(effectif.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(m_fixture.scalar(valide, {u"B_Effectif"_s}).toInt(), 0); // still on the row
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(m_fixture.scalar(valide, {u"B_Effectif"_s}).toInt(), 1);

    QTest::keyClick(grid, Qt::Key_Space);
    QVERIFY(m_fixture.scalar(valide, {u"B_TIMING"_s}).isNull());
    window->close(); // leaving the window leaves the row too
    QCOMPARE(m_fixture.scalar(valide, {u"B_TIMING"_s}).toInt(), 1);
    QVERIFY(m_fixture.prompt().shown.isEmpty());
}

void TestUsers::adminCanBeNeitherRenamedNorDeleted()
{
    auto window = openUsers();
    QVERIFY(clickRow(window->users()->grid(), u"admin"_s));
    ModalDriver driver;
    QString title;
    bool nameEnabled = true;
    QString nameTip;
    driver.expect([&](QDialog* editor) {
        title = editor->windowTitle();
        auto* name = child<QLineEdit>(editor, u"UTILISATEUR"_s);
        nameEnabled = name->isEnabled();
        nameTip = name->toolTip();
        name->setText(u"root"_s); // even a changed text is not saved
        QTest::keyClicks(child<QLineEdit>(editor, u"PASS"_s), u"Neuf1"_s);
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(window.get(), u"B_Modifier_UTILISATEUR"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(title, u"Modifier UTILISATEUR"_s);
    QVERIFY(!nameEnabled);
    QCOMPARE(nameTip, u"L'utilisateur « admin » administre le programme : il ne peut pas être renommé."_s);
    QCOMPARE(m_fixture.column(u"SELECT UTILISATEUR FROM UTILISATEUR"_s), QStringList{u"admin"_s});
    QVERIFY(passwords::verify(storedPass(u"admin"_s), u"Neuf1"_s)); // the password may change

    QTest::mouseClick(child<QToolButton>(window.get(), u"B_Suppriner_UTILISATEUR"_s), Qt::LeftButton);
    // Nothing asked; the refusal says why.
    QCOMPARE(
        m_fixture.prompt().shown,
        QStringList{
            u"message: L'utilisateur « admin » administre le programme : il ne peut pas être supprimé."_s});
    QCOMPARE(m_fixture.column(u"SELECT UTILISATEUR FROM UTILISATEUR"_s), QStringList{u"admin"_s});
    QCOMPARE(
        m_fixture.scalar(u"SELECT COUNT(*) FROM UTILISATEUR_TACHE WHERE UTILISATEUR = 'admin'"_s).toInt(),
        15);
    QCOMPARE(window->users()->currentRecord().value(u"UTILISATEUR"_s).toString(), u"admin"_s);
}

void TestUsers::noAtEitherConfirmationKeepsTheRow_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("No at the first") << QList<bool>{false} << false;
    QTest::newRow("No at the second") << QList<bool>{true, false} << false;
    QTest::newRow("Yes twice") << QList<bool>{true, true} << true;
}

void TestUsers::noAtEitherConfirmationKeepsTheRow()
{
    QFETCH(QList<bool>, answers);
    QFETCH(bool, deleted);
    addUser(u"karim"_s, QString());
    QVERIFY(m_fixture.exec(u"INSERT INTO UTILISATEUR_TACHE VALUES ('karim', 'B_TIMING', 1)"_s));
    auto window = openUsers();
    QVERIFY(clickRow(window->users()->grid(), u"karim"_s));
    m_fixture.prompt().confirmAnswers = answers;
    QTest::mouseClick(child<QToolButton>(window.get(), u"B_Suppriner_UTILISATEUR"_s), Qt::LeftButton);
    const QString question = u"confirm: Confirmez la Suppression ?  karim"_s;
    QCOMPARE(m_fixture.prompt().shown, QStringList(answers.size(), question));
    QCOMPARE(m_fixture.prompt().unscripted, 0);
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM UTILISATEUR WHERE UTILISATEUR = 'karim'"_s).toInt(),
             deleted ? 0 : 1);
    QCOMPARE(
        m_fixture.scalar(u"SELECT COUNT(*) FROM UTILISATEUR_TACHE WHERE UTILISATEUR = 'karim'"_s).toInt(),
        deleted ? 0 : 1);
    QCOMPARE(window->users()->model()->rowCount(), deleted ? 1 : 2);
    QCOMPARE(window->users()->footer()->text(0), deleted ? u"1"_s : u"2"_s);
}

void TestUsers::refusedUserNameIsSaidAndKept_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("new user named admin")
        << u"B_Ajoutter_UTILISATEUR"_s << u"admin"_s << u"message: « admin » existe déjà."_s;
    QTest::newRow("new user named karim with spaces")
        << u"B_Ajoutter_UTILISATEUR"_s << u"  karim "_s << u"message: « karim » existe déjà."_s;
    QTest::newRow("karim renamed zoe")
        << u"B_Modifier_UTILISATEUR"_s << u"zoe"_s << u"message: « zoe » existe déjà."_s;
    QTest::newRow("empty name") << u"B_Ajoutter_UTILISATEUR"_s << u"   "_s
                                << u"message: Le champ « Utilisateur » est obligatoire."_s;
}

void TestUsers::refusedUserNameIsSaidAndKept()
{
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    addUser(u"karim"_s, u"k"_s);
    addUser(u"zoe"_s, u"z"_s);
    auto window = openUsers();
    QVERIFY(clickRow(window->users()->grid(), u"karim"_s));
    const QString rows = u"SELECT UTILISATEUR || '/' || COALESCE(PASS, '') FROM UTILISATEUR ORDER BY 1"_s;
    const QStringList before = m_fixture.column(rows);
    ModalDriver driver;
    QString kept;
    driver.expect([&](QDialog* editor) {
        auto* name = child<QLineEdit>(editor, u"UTILISATEUR"_s);
        name->clear();
        QTest::keyClicks(name, typed);
        QTest::keyClicks(child<QLineEdit>(editor, u"PASS"_s), u"x"_s);
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
        // The editor stays open with the name and the password as typed.
        kept = editor->isVisible() ? name->text() + u'/' + child<QLineEdit>(editor, u"PASS"_s)->text()
                                   : QString();
        editor->reject();
    });
    QTest::mouseClick(child<QToolButton>(window.get(), button), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(kept, typed + u"/x"_s);
    QCOMPARE(m_fixture.prompt().shown, QStringList{shown});
    QCOMPARE(m_fixture.column(rows), before);
    QCOMPARE(window->users()->model()->rowCount(), 3);
    QCOMPARE(window->users()->currentRecord().value(u"UTILISATEUR"_s).toString(), u"karim"_s);
}

void TestUsers::editorStoresPasswordsHashed_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // the password that logs in afterwards
    QTest::newRow("new user") << true << u"Secret1"_s << u"Secret1"_s;
    QTest::newRow("new user, empty password") << true << QString() << QString();
    QTest::newRow("existing user, empty keeps") << false << QString() << u"Ancien1"_s;
    QTest::newRow("existing user, replaced") << false << u"Nouveau1"_s << u"Nouveau1"_s;
}

void TestUsers::editorStoresPasswordsHashed()
{
    QFETCH(bool, isNew);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    const QString kept = passwords::hash(u"Ancien1"_s);
    if (!isNew)
        addUser(u"karim"_s, kept);
    auto window = openUsers();
    if (!isNew)
        QVERIFY(clickRow(window->users()->grid(), u"karim"_s));
    ModalDriver driver;
    QString title;
    bool startsEmpty = false;
    driver.expect([&](QDialog* editor) {
        title = editor->windowTitle();
        auto* pass = child<QLineEdit>(editor, u"PASS"_s);
        startsEmpty = pass->text().isEmpty() && pass->echoMode() == QLineEdit::Password;
        if (isNew)
            QTest::keyClicks(child<QLineEdit>(editor, u"UTILISATEUR"_s), u"karim"_s);
        QTest::keyClicks(pass, typed);
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
    });
    QTest::mouseClick(
        child<QToolButton>(window.get(), isNew ? u"B_Ajoutter_UTILISATEUR"_s : u"B_Modifier_UTILISATEUR"_s),
        Qt::LeftButton);
    QCOMPARE(title, isNew ? u"Ajouter UTILISATEUR"_s : u"Modifier UTILISATEUR"_s);
    QVERIFY(startsEmpty);
    const QString stored = storedPass(u"karim"_s);
    QVERIFY(passwords::isHashed(stored));
    QVERIFY(passwords::verify(stored, expected));
    if (!isNew && typed.isEmpty())
        QVERIFY2(stored == kept, "the stored password changed");
    // The grid never shows the stored form.
    const QModelIndex pass =
        window->users()->proxy()->index(window->users()->grid()->currentIndex().row(), 1);
    QCOMPARE(pass.data().toString(), QString(8, QChar(0x25CF)));
}

void TestUsers::taskRenameAndDeleteCarryIntoRights()
{
    TF_tache window(m_fixture.data());
    window.show();
    QCOMPARE(window.windowTitle(), u"Les Taches"_s);
    ListScreen* tasks = window.tasks();
    QTest::keyClicks(child<QLineEdit>(&window, u"RECH_TACHE"_s), u"timing"_s);
    QCOMPARE(tasks->proxy()->rowCount(), 2);
    QVERIFY(clickRow(tasks->grid(), u"B_TIMING"_s));
    ModalDriver driver;
    driver.expect([&](QDialog* editor) {
        auto* name = child<QLineEdit>(editor, u"TACHE"_s);
        name->clear();
        QTest::keyClicks(name, u"B_TIMING_2"_s);
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(&window, u"B_Modifier_TACHE"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    const QString adminRights =
        u"SELECT TACHE FROM UTILISATEUR_TACHE WHERE UTILISATEUR = 'admin' AND TACHE LIKE"
        " 'B_TIMING%' AND VALIDE = 1"_s;
    QCOMPARE(m_fixture.column(adminRights), QStringList{u"B_TIMING_2"_s});
    QCOMPARE(tasks->currentRecord().value(u"TACHE"_s).toString(), u"B_TIMING_2"_s);

    m_fixture.prompt().confirmAnswers = {true, true};
    QTest::mouseClick(child<QToolButton>(&window, u"B_Suppriner_TACHE"_s), Qt::LeftButton);
    QCOMPARE(m_fixture.prompt().shown, QStringList(2, u"confirm: Confirmez la Suppression ?  B_TIMING_2"_s));
    QCOMPARE(m_fixture.column(adminRights), QStringList());
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM TACHE"_s).toInt(), 14);
    QCOMPARE(tasks->proxy()->rowCount(), 1); // still filtered: B_TYPE_TIMING
}

void TestUsers::screenshots()
{
    const QString buildDir = qEnvironmentVariable("KOVA_BUILD_DIR");
    if (buildDir.isEmpty())
        QSKIP("KOVA_BUILD_DIR is not set");
    const QString folder = buildDir + u"/screenshots"_s;
    QVERIFY(QDir().mkpath(folder));
    addUser(u"karim"_s, passwords::hash(u"k"_s));
    addUser(u"sabrina"_s, passwords::hash(u"s"_s));
    QVERIFY(m_fixture.exec(u"INSERT INTO UTILISATEUR_TACHE SELECT 'karim', TACHE, 0 FROM TACHE"_s));
    QVERIFY(m_fixture.exec(u"UPDATE UTILISATEUR_TACHE SET VALIDE = 1 WHERE UTILISATEUR = 'karim'"
                           " AND TACHE IN ('B_Effectif', 'B_Pointage', 'B_TIMING')"_s));
    m_fixture.platform().versions.insert(QCoreApplication::applicationFilePath(), {u"1.0.0.1"_s, {}, {}});

    ModalDriver driver;
    driver.expect([&](QDialog* login) {
        QVERIFY(login->grab().save(folder + u"/F_User.png"_s));
        QTest::mouseClick(child<QPushButton>(login, u"Anuller"_s), Qt::LeftButton);
    });
    appel_user(m_fixture.data(), m_adminPassword, nullptr);

    auto users = openUsers();
    QVERIFY(clickRow(users->users()->grid(), u"karim"_s));
    QVERIFY(users->grab().save(folder + u"/F_Utilisateur.png"_s));
    driver.expect([&](QDialog* editor) {
        QTest::keyClicks(child<QLineEdit>(editor, u"PASS"_s), u"abc"_s);
        QVERIFY(editor->grab().save(folder + u"/F_Ajouter_Modifier_UTILISATEUR.png"_s));
        QTest::mouseClick(child<QPushButton>(editor, u"Annuler"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(users.get(), u"B_Modifier_UTILISATEUR"_s), Qt::LeftButton);

    TF_tache tasks(m_fixture.data());
    tasks.show();
    QTest::keyClicks(child<QLineEdit>(&tasks, u"RECH_TACHE"_s), u"b_"_s);
    QVERIFY(tasks.grab().save(folder + u"/F_tache.png"_s));
    QCOMPARE(driver.leftOpen(), 0);
}

QTEST_MAIN(TestUsers)
#include "tst_users.moc"
