// The first login of "admin" with its empty password, and the rights a new user starts with.
#include "app/users/AdminPassword.h"
#include "app/users/RightsModel.h"
#include "app/users/TF_Nouveau_Mot_De_Passe.h"
#include "app/users/TF_Utilisateur.h"
#include "app/users/UsersSql.h"
#include "app/users/UsersWindows.h"
#include "data/Passwords.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TsqlCheck.h"
#include "tests/support/UsersFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// Searches all descendants for an object name and type, and gives null when there is none. The
// tests reach every widget this way, so renaming one in a window means renaming it here as well.
template <typename T> T* child(QObject* parent, const QString& name)
{
    return parent->findChild<T*>(name);
}

// Sends real key events, so the window reacts as it would to a user. The keys add to what a field
// already holds, and an empty string types nothing.
void typeInto(QDialog* window, const QString& password, const QString& confirmation)
{
    QTest::keyClicks(child<QLineEdit>(window, u"Nouveau_PASS"_s), password);
    QTest::keyClicks(child<QLineEdit>(window, u"Confirmer_PASS"_s), confirmation);
}

// Written out here instead of taken from the program, so a change of wording there shows up as a
// failure.
const QString TooShort = u"Le mot de passe doit compter au moins 8 caractères."_s;
const QString Mismatch = u"Les deux saisies ne sont pas identiques."_s;
const QString Missing = u"Saisissez le nouveau mot de passe."_s;

} // namespace

class TestFirstLogin : public QObject
{
    Q_OBJECT
private slots:
    // The database is restored once for the program, while init resets its rows before every test
    // and every data row. A test may therefore change users, tasks and passwords freely.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void newPasswordRule_data();
    void newPasswordRule();
    void refusedPasswordIsExplainedAndKept_data();
    void refusedPasswordIsExplainedAndKept();
    void acceptedPasswordReplacesTheEmptyOne();
    void onlyAdminWithEmptyPasswordIsAsked_data();
    void onlyAdminWithEmptyPasswordIsAsked();
    void laterIsOfferedOncePerRun();
    void newUserStartsWithEveryTaskRefused_data();
    void newUserStartsWithEveryTaskRefused();
    void usersSqlServerTextsParse();
    void screenshots();

private:
    // Logs in as admin with the empty password through the change of user.
    void loginAsAdmin(ModalDriver& driver);
    QString storedPass(const QString& user);
    UsersFixture m_fixture;
    // Remembers whether the change of password was already put off. One object stands for one run
    // of the program, so init replaces it.
    AdminPasswordPolicy m_policy;
};

void TestFirstLogin::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.restore(&error), qPrintable(error));
}

void TestFirstLogin::init()
{
    QString error;
    QVERIFY2(m_fixture.reset(&error), qPrintable(error));
    m_policy = AdminPasswordPolicy();
}

void TestFirstLogin::cleanupTestCase()
{
    m_fixture.release();
}

// Reads the column straight from the database, not through the data module's records. A NULL comes
// back as an empty string, like an empty PASS.
QString TestFirstLogin::storedPass(const QString& user)
{
    return m_fixture.scalar(u"SELECT PASS FROM UTILISATEUR WHERE UTILISATEUR = ?"_s, {user}).toString();
}

// Only queues the handler for the next dialog; the login itself starts with the later call of
// appel_user. Handlers are queued in the order in which the dialogs will appear.
void TestFirstLogin::loginAsAdmin(ModalDriver& driver)
{
    driver.expect([](QDialog* login) {
        child<QComboBox>(login, u"CH"_s)
            ->setCurrentIndex(child<QComboBox>(login, u"CH"_s)->findText(u"admin"_s));
        // Return is pressed without typing anything, which submits the empty password.
        QTest::keyClick(child<QLineEdit>(login, u"PASS"_s), Qt::Key_Return);
    });
}

void TestFirstLogin::newPasswordRule_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("reason");
    // An empty password is reported as missing, not as too short, so that test comes first.
    QTest::newRow("empty") << QString() << QString() << Missing;
    QTest::newRow("seven characters") << u"Abcdef1"_s << u"Abcdef1"_s << TooShort;
    // The last character takes two UTF-16 units, so QString counts 6 + 2 = 8 although the user
    // typed 7. The rule has to count characters, not units.
    QTest::newRow("seven characters, one outside the basic plane")
        << u"Abcdef\U0001F600"_s << u"Abcdef\U0001F600"_s << TooShort;
    // Long enough, so the comparison of the two entries is reached. They differ in the last
    // character only.
    QTest::newRow("eight characters, confirmation differs") << u"Abcdefg1"_s << u"Abcdefg2"_s << Mismatch;
    QTest::newRow("eight characters, confirmation empty") << u"Abcdefg1"_s << QString() << Mismatch;
    QTest::newRow("eight characters, confirmation in other case")
        << u"Abcdefg1"_s << u"abcdefg1"_s << Mismatch;
    QTest::newRow("eight characters typed twice") << u"Abcdefg1"_s << u"Abcdefg1"_s << QString();
    // Eight characters, although two of them are accented: no letter may count for more or less
    // than one.
    QTest::newRow("eight accented characters") << u"Sécurité"_s << u"Sécurité"_s << QString();
}

void TestFirstLogin::newPasswordRule()
{
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, reason);
    // An empty reason means that the password is accepted.
    QCOMPARE(passwords::newPasswordProblem(password, confirmation), reason);
}

void TestFirstLogin::refusedPasswordIsExplainedAndKept_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("reason");
    // Length problems lead back to the first field, a mismatch to the confirmation.
    QTest::addColumn<QString>("focused"); // where the correction is typed
    QTest::newRow("empty") << QString() << QString() << Missing << u"Nouveau_PASS"_s;
    QTest::newRow("seven characters") << u"Abcdef1"_s << u"Abcdef1"_s << TooShort << u"Nouveau_PASS"_s;
    QTest::newRow("mismatch") << u"Abcdefg1"_s << u"Abcdefg2"_s << Mismatch << u"Confirmer_PASS"_s;
}

void TestFirstLogin::refusedPasswordIsExplainedAndKept()
{
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, reason);
    QFETCH(QString, focused);
    TF_Nouveau_Mot_De_Passe window(m_fixture.data(), u"admin"_s, true);
    window.show();
    // No reason is shown before the first OK.
    QCOMPARE(window.reason(), QString());
    typeInto(&window, password, confirmation);
    QTest::mouseClick(child<QPushButton>(&window, u"OK"_s), Qt::LeftButton);
    QVERIFY(window.isVisible());
    // Rejected is also the result a dialog starts with, so this shows that OK did not accept it.
    QCOMPARE(window.result(), int(QDialog::Rejected));
    QCOMPARE(window.reason(), reason);
    QVERIFY(child<QLabel>(&window, u"Motif"_s)->isVisible());
    // Both entries stay as typed, so the user can correct them instead of starting again.
    QCOMPARE(child<QLineEdit>(&window, u"Nouveau_PASS"_s)->text(), password);
    QCOMPARE(child<QLineEdit>(&window, u"Confirmer_PASS"_s)->text(), confirmation);
    // focusWidget() of the window names the field that has or would get the focus, so the check
    // does not depend on the window being active.
    QCOMPARE(window.focusWidget()->objectName(), focused);
    QCOMPARE(storedPass(u"admin"_s), QString()); // nothing stored
    // The reason appears in the window itself; no message box is opened through the prompt.
    QVERIFY(m_fixture.prompt().shown.isEmpty());
}

void TestFirstLogin::acceptedPasswordReplacesTheEmptyOne()
{
    // Starts from the hash of the empty password, so that the value to replace is not simply an
    // empty column.
    QVERIFY(m_fixture.exec(u"UPDATE UTILISATEUR SET PASS = ? WHERE UTILISATEUR = 'admin'"_s,
                           {passwords::hash(QString())}));
    TF_Nouveau_Mot_De_Passe window(m_fixture.data(), u"admin"_s, false);
    window.show();
    typeInto(&window, u"Nouveau-2026"_s, u"Nouveau-2026"_s);
    QTest::mouseClick(child<QPushButton>(&window, u"OK"_s), Qt::LeftButton);
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QVERIFY(!window.isVisible());
    const QString stored = storedPass(u"admin"_s);
    // The stored value must be a hash that accepts the new password and refuses the empty one. The
    // refusal matters: a verify that said yes to everything would pass the line before it.
    QVERIFY(passwords::isHashed(stored));
    QVERIFY(passwords::verify(stored, u"Nouveau-2026"_s));
    QVERIFY(!passwords::verify(stored, QString()));
    QVERIFY(!AdminPasswordPolicy::needsNewPassword(m_fixture.data(), u"admin"_s));
    // Asks the login check as well, to prove that what the window stored is what a login accepts.
    QVERIFY(checkUserPassword(m_fixture.data(), u"admin"_s, u"Nouveau-2026"_s));
    QVERIFY(!checkUserPassword(m_fixture.data(), u"admin"_s, QString()));
}

void TestFirstLogin::onlyAdminWithEmptyPasswordIsAsked_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("asked");
    QTest::newRow("admin, empty in clear") << u"admin"_s << QString() << true;
    // An empty password stored as a hash is not an empty column. It is recognised only by
    // verifying the empty string against it.
    QTest::newRow("admin, empty hashed") << u"admin"_s << passwords::hash(QString()) << true;
    QTest::newRow("admin, a password") << u"admin"_s << passwords::hash(u"Abcdefg1"_s) << false;
    // A password still stored in clear is a password: not being hashed is no reason to ask.
    QTest::newRow("admin, a password in clear") << u"admin"_s << u"ancien"_s << false;
    // Same stored value as the second row under another name: the rule is for "admin" alone.
    QTest::newRow("other user, empty") << u"karim"_s << passwords::hash(QString()) << false;
}

void TestFirstLogin::onlyAdminWithEmptyPasswordIsAsked()
{
    QFETCH(QString, user);
    QFETCH(QString, stored);
    QFETCH(bool, asked);
    // After the reset "admin" has a row to update, while "karim" has to be inserted.
    if (user == u"admin"_s)
        QVERIFY(m_fixture.exec(u"UPDATE UTILISATEUR SET PASS = ? WHERE UTILISATEUR = 'admin'"_s, {stored}));
    else
        QVERIFY(
            m_fixture.exec(u"INSERT INTO UTILISATEUR (UTILISATEUR, PASS) VALUES (?, ?)"_s, {user, stored}));
    QCOMPARE(AdminPasswordPolicy::needsNewPassword(m_fixture.data(), user), asked);
    ModalDriver driver;
    QString shown;
    // Queued for every row, but it runs only if a dialog opens. In rows where nothing is asked,
    // shown therefore stays empty.
    driver.expect([&](QDialog* window) {
        shown = window->objectName();
        QTest::mouseClick(child<QPushButton>(window, u"Plus_Tard"_s), Qt::LeftButton);
    });
    // True both when nothing was asked and when the change was put off: in either case the login
    // may go on.
    QVERIFY(askNewPasswordIfEmpty(m_fixture.data(), m_policy, user, nullptr));
    QCOMPARE(shown, asked ? u"F_Nouveau_Mot_De_Passe"_s : QString());
    QCOMPARE(driver.leftOpen(), 0);
    // Putting it off uses up the one chance of this run; a user who was not asked leaves it
    // untouched.
    QCOMPARE(m_policy.canPostpone(), !asked);
    QCOMPARE(storedPass(user), stored); // put off: nothing changes
}

// Four steps share one driver, so its handled count adds up: 2 after the first login, 4 after the
// second, 5 after the third. The first three use the same policy, and the last one gets its own.
void TestFirstLogin::laterIsOfferedOncePerRun()
{
    ModalDriver driver;
    QList<bool> laterOffered;
    // Notes for each password window whether the button to put it off is visible, in order of
    // appearance.
    auto offered = [&](QDialog* window) {
        laterOffered << (child<QPushButton>(window, u"Plus_Tard"_s)->isVisible());
    };
    // First login: put off.
    loginAsAdmin(driver);
    driver.expect([&](QDialog* window) {
        offered(window);
        // On the first window Escape counts as putting it off.
        QTest::keyClick(window, Qt::Key_Escape);
    });
    QVERIFY(appel_user(m_fixture.data(), m_policy, nullptr));
    QCOMPARE(driver.handled(), 2);
    // The empty password is still in place, and yet the login went through: the current user
    // record is admin's.
    QVERIFY(passwords::verify(storedPass(u"admin"_s), QString()));
    QCOMPARE(m_fixture.data().UTILISATEUR().value(u"UTILISATEUR"_s).toString(), u"admin"_s);

    // Second login in the same run: no way round it.
    bool keptOpen = false;
    loginAsAdmin(driver);
    driver.expect([&](QDialog* window) {
        offered(window);
        // Tries the three ways a dialog is usually left: the key, the window's close and a direct
        // reject. keptOpen is read after all three, so it is true only if none of them worked.
        QTest::keyClick(window, Qt::Key_Escape);
        window->close();
        window->reject();
        keptOpen = window->isVisible();
        // A valid password is the one way out, so the handler ends by giving it.
        typeInto(window, u"Abcdefg1"_s, u"Abcdefg1"_s);
        QTest::mouseClick(child<QPushButton>(window, u"OK"_s), Qt::LeftButton);
        if (window->isVisible())
            window->done(QDialog::Rejected); // a refused OK must not hold the test
    });
    QVERIFY(appel_user(m_fixture.data(), m_policy, nullptr));
    QCOMPARE(driver.handled(), 4);
    QCOMPARE(driver.leftOpen(), 0);
    QCOMPARE(laterOffered, (QList<bool>{true, false}));
    QVERIFY(keptOpen);
    QVERIFY(passwords::verify(storedPass(u"admin"_s), u"Abcdefg1"_s));
    QVERIFY(!passwords::verify(storedPass(u"admin"_s), QString()));

    // With its new password, admin logs in without being asked.
    driver.expect([](QDialog* login) {
        QTest::keyClicks(child<QLineEdit>(login, u"PASS"_s), u"Abcdefg1"_s);
        // Queues a single handler: a password window opening after this login would find none, and
        // the count would not stop at 5.
        QTest::keyClick(child<QLineEdit>(login, u"PASS"_s), Qt::Key_Return);
    });
    QVERIFY(appel_user(m_fixture.data(), m_policy, nullptr));
    QCOMPARE(driver.handled(), 5);
    QCOMPARE(driver.leftOpen(), 0);

    // Another run of the program may put it off again.
    QVERIFY(m_fixture.exec(u"UPDATE UTILISATEUR SET PASS = '' WHERE UTILISATEUR = 'admin'"_s));
    // m_policy has already been used to put it off; a new object starts afresh, as the next start
    // of the program does.
    AdminPasswordPolicy nextRun;
    driver.expect([&](QDialog* window) {
        offered(window);
        QTest::mouseClick(child<QPushButton>(window, u"Plus_Tard"_s), Qt::LeftButton);
    });
    // Called directly, without a login window, so the only dialog to handle is the password one.
    QVERIFY(askNewPasswordIfEmpty(m_fixture.data(), nextRun, u"admin"_s, nullptr));
    QCOMPARE(laterOffered, (QList<bool>{true, false, true}));
    QVERIFY(m_fixture.prompt().shown.isEmpty());
}

void TestFirstLogin::newUserStartsWithEveryTaskRefused_data()
{
    QTest::addColumn<QStringList>("addedTasks");
    QTest::addColumn<bool>("noTask");
    QTest::newRow("tasks of a new database") << QStringList{} << false;
    // Tasks added here show that the rights come from the rows of TACHE and not from a fixed list.
    QTest::newRow("with tasks added since") << QStringList{u"B_Nouveau"_s, u"DROIT_NOMME"_s} << false;
    // Without tasks the user must still be created, simply without any rights rows.
    QTest::newRow("no task at all") << QStringList{} << true;
}

void TestFirstLogin::newUserStartsWithEveryTaskRefused()
{
    QFETCH(QStringList, addedTasks);
    QFETCH(bool, noTask);
    for (const QString& task : addedTasks)
        QVERIFY(m_fixture.exec(u"INSERT INTO TACHE (TACHE, BUTTON_AR) VALUES (?, '')"_s, {task}));
    if (noTask)
        QVERIFY(m_fixture.exec(u"DELETE FROM TACHE"_s));
    // An existing user keeps its rows as they are.
    QVERIFY(m_fixture.exec(u"INSERT INTO UTILISATEUR (UTILISATEUR, PASS) VALUES ('zoe', '')"_s));
    // Zoe's right is granted (1), so a change to other users' rows would show. It names a task, so
    // it is left out when TACHE is emptied.
    if (!noTask)
        QVERIFY(m_fixture.exec(u"INSERT INTO UTILISATEUR_TACHE VALUES ('zoe', 'B_TIMING', 1)"_s));
    // One string per row, such as "zoe/B_TIMING/1", in a fixed order, so that the table before and
    // after compares as two lists.
    const QStringList before = m_fixture.column(
        u"SELECT UTILISATEUR || '/' || TACHE || '/' || VALIDE FROM UTILISATEUR_TACHE ORDER BY 1"_s);
    const int tasks = m_fixture.scalar(u"SELECT COUNT(*) FROM TACHE"_s).toInt();
    // Checks the preparation itself: the count used below must be the initial tasks plus the added
    // ones.
    QCOMPARE(tasks, noTask ? 0 : int(UsersFixture::initialTasks().size() + addedTasks.size()));

    TF_Utilisateur window(m_fixture.data());
    window.show();
    ModalDriver driver;
    // Queued before the click, because the click opens the editor and returns only when it is
    // closed.
    driver.expect([](QDialog* editor) {
        QTest::keyClicks(child<QLineEdit>(editor, u"UTILISATEUR"_s), u"karim"_s);
        QTest::keyClicks(child<QLineEdit>(editor, u"PASS"_s), u"Secret-1"_s);
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(&window, u"B_Ajoutter_UTILISATEUR"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(driver.leftOpen(), 0);
    QVERIFY(m_fixture.prompt().shown.isEmpty());

    const QString karim = u"SELECT TACHE FROM UTILISATEUR_TACHE WHERE UTILISATEUR = 'karim'"_s;
    // Compares the sorted names and not just their number: a missing, foreign or doubled task
    // would show.
    QCOMPARE(m_fixture.column(karim + u" ORDER BY TACHE"_s),
             m_fixture.column(u"SELECT TACHE FROM TACHE ORDER BY TACHE"_s));
    // IS DISTINCT FROM also catches a NULL in VALIDE. With <> 0 such a row would compare as
    // unknown and slip through.
    QCOMPARE(m_fixture.column(karim + u" AND VALIDE IS DISTINCT FROM 0"_s), QStringList());
    QCOMPARE(m_fixture.column(u"SELECT UTILISATEUR || '/' || TACHE || '/' || VALIDE FROM UTILISATEUR_TACHE"
                              " WHERE UTILISATEUR <> 'karim' ORDER BY 1"_s),
             before);
    // The rights grid shows them unticked at once.
    QCOMPARE(window.rights()->user(), u"karim"_s);
    QCOMPARE(window.rights()->rowCount(), tasks);
    for (int row = 0; row < window.rights()->rowCount(); ++row)
        QCOMPARE(window.rights()->index(row, RightsModel::Select).data(Qt::CheckStateRole),
                 QVariant(Qt::Unchecked));
    // " Ajouter les Taches" finds nothing missing.
    QTest::mouseClick(child<QPushButton>(&window, u"B_Ajouter_Taches"_s), Qt::LeftButton);
    // Adding missing tasks must not insert any a second time, so the count stays the same.
    QCOMPARE(
        m_fixture.scalar(u"SELECT COUNT(*) FROM UTILISATEUR_TACHE WHERE UTILISATEUR = 'karim'"_s).toInt(),
        tasks);
    QVERIFY(m_fixture.prompt().shown.isEmpty());
}

void TestFirstLogin::usersSqlServerTextsParse()
{
    // No statement is run here. Each text is taken in its SQL Server form and handed over with a
    // name, and the checker's output becomes the failure message.
    const ListDefinition d = usersListDefinition();
    const QList<std::pair<QString, QString>> texts{
        {u"select"_s, d.select.forDialect(Dialect::SqlServer)},
        {u"insert"_s, d.insert.forDialect(Dialect::SqlServer)},
        {u"insertAlso"_s, d.insertAlso.forDialect(Dialect::SqlServer)},
        {u"update"_s, d.update.forDialect(Dialect::SqlServer)},
        {u"remove"_s, d.remove.forDialect(Dialect::SqlServer)}};
    QString output;
    QVERIFY2(checkSqlServerTexts(texts, &output), qPrintable(output));
}

void TestFirstLogin::screenshots()
{
    const QString buildDir = qEnvironmentVariable("KOVA_BUILD_DIR");
    // Skipped rather than passed, so the report shows that no pictures were made.
    if (buildDir.isEmpty())
        QSKIP("KOVA_BUILD_DIR is not set");
    const QString folder = buildDir + u"/screenshots"_s;
    QVERIFY(QDir().mkpath(folder));
    TF_Nouveau_Mot_De_Passe first(m_fixture.data(), u"admin"_s, true);
    first.show();
    // Only the first field is filled, so the picture shows the window before any attempt to
    // confirm.
    QTest::keyClicks(child<QLineEdit>(&first, u"Nouveau_PASS"_s), u"Abcdefgh"_s);
    QVERIFY(first.grab().save(folder + u"/F_Nouveau_Mot_De_Passe.png"_s));

    TF_Nouveau_Mot_De_Passe again(m_fixture.data(), u"admin"_s, false);
    again.show();
    // Four characters typed twice: the entries match and only the length is refused, so the
    // picture includes that reason.
    typeInto(&again, u"Abc1"_s, u"Abc1"_s);
    QTest::mouseClick(child<QPushButton>(&again, u"OK"_s), Qt::LeftButton);
    QVERIFY(again.grab().save(folder + u"/F_Nouveau_Mot_De_Passe_refus.png"_s));
    QCOMPARE(again.reason(), TooShort);
}

QTEST_MAIN(TestFirstLogin)
#include "tst_first_login.moc"
