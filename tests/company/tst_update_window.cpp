/*
 * Plays an update from start to end with real signed files in a temporary folder: a newer program
 * comes from the update folder, a server share or a local HTTPS server, and the window must
 * install it, ask first or refuse it. init() rebuilds the folder, the recording platform and the
 * scripted prompt. makeWindow() turns m_server and m_publicKey into settings, so a test changes
 * those two before calling it. Results are read from the window, the bytes on disk, the platform
 * log and m_quits, which counts quit requests in place of ending the process.
 */
#include "company/update/TF_Telecharger_Mise_a_Jour.h"
#include "company/update/UpdateNotification.h"
#include "data/ProgramFolder.h"
#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/company/UpdateFixture.h"
#include "tests/support/ScriptedPrompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// The update window and its notification, offscreen, against an HTTPS server on
// 127.0.0.1: what starts an update, what keeps a second one out, and what is shown.
class TestUpdateWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstCheckInstallsWithoutAskingAndRestarts();
    void laterCheckAnnouncesAndAsks();
    void updateFlagKeepsASecondUpdateOut();
    void refusedUpdateSaysWhyAndIsNotAnnouncedAgain();
    void fieldsColouredAgainstTheApplicableVersion_data();
    void fieldsColouredAgainstTheApplicableVersion();
    void screenshots();

private:
    QString program() const { return m_folder->path() + u"KOVA_ZEVIZEDEZ.exe"_s; }
    QString local() const { return m_folder->updatesFolder() + u"/KOVA_ZEVIZEDEZ.exe"_s; }
    // The path below shareRoot is host, program folder, Updates, file. The host is srv1, so a copy
    // written here is meant for a window made with m_server set to srv1.
    QString serverCopy() const
    {
        return m_root->filePath(u"shares/srv1/KOVA_ZEVIZEDEZ/Updates/KOVA_ZEVIZEDEZ.exe"_s);
    }
    // The window on a program folder; the web server is `address` (default: nothing listens).
    std::unique_ptr<TF_Telecharger_Mise_a_Jour> makeWindow(const QString& address = {});
    // Waits for the window's first check to be shown.
    bool firstCheck(TF_Telecharger_Mise_a_Jour& window);
    QString field(TF_Telecharger_Mise_a_Jour& window, const char* name)
    {
        return window.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
    }
    // Cuts the colour out of the style sheet. "color: " is 7 characters long and a value such as
    // #008a2e is 7 more, so a match at 0 gives mid(7, 7). The first match counts, so the text
    // colour must be the first property ending in "color: ".
    QString colour(TF_Telecharger_Mise_a_Jour& window, const char* name)
    {
        const QString style = window.findChild<QLineEdit*>(QString::fromLatin1(name))->styleSheet();
        const qsizetype at = style.indexOf(u"color: "_s);
        return style.mid(at + 7, 7);
    }
    QString status(TF_Telecharger_Mise_a_Jour& window)
    {
        return window.findChild<QLabel*>(u"Etat"_s)->text();
    }

    std::unique_ptr<TestCertificates> m_certificates;
    SigningKeys m_keys;
    SigningKeys m_otherKeys;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<ProgramFolder> m_folder;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
    QString m_publicKey;
    QString m_server = u"127.0.0.1"_s;
    int m_quits = 0;
};

// Made once and shared by the tests. m_keys matches the public key given to the window;
// m_otherKeys is a valid pair the window is not told about, for a file signed with the wrong key.
void TestUpdateWindow::initTestCase()
{
    m_certificates = std::make_unique<TestCertificates>();
    QVERIFY2(m_certificates->isValid(), qPrintable(m_certificates->error()));
    QString error;
    auto keys = generateSigningKeys(&error);
    auto other = generateSigningKeys(&error);
    QVERIFY2(keys && other, qPrintable(error));
    m_keys = *keys;
    m_otherKeys = *other;
}

void TestUpdateWindow::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_root->path()).mkpath(u"KOVA_ZEVIZEDEZ/Updates"_s));
    m_folder = std::make_unique<ProgramFolder>(m_root->filePath(u"KOVA_ZEVIZEDEZ"_s));
    m_platform = RecordingPlatform();
    m_platform.readRealFiles = true;
    m_platform.shareRoot = m_root->filePath(u"shares"_s);
    m_prompt = ScriptedPrompt();
    m_publicKey = QString::fromLatin1(m_keys.publicKey.toBase64());
    m_server = u"127.0.0.1"_s;
    m_quits = 0;
    QVERIFY(writeSignedProgram(program(), u"1.0.0.5"_s, m_keys.secretKey));
}

void TestUpdateWindow::cleanup()
{
    m_data.reset();
}

// Replacing m_data frees the previous data module, so a window from an earlier call must be
// destroyed first. With an empty address the site check fails, and an update can come only from
// the update folder or the server share.
std::unique_ptr<TF_Telecharger_Mise_a_Jour> TestUpdateWindow::makeWindow(const QString& address)
{
    Settings settings;
    settings.updateServer = address.isEmpty() ? u"https://127.0.0.1:%1/"_s.arg(closedPort()) : address;
    settings.updateCaFile = m_certificates->authorityFile();
    settings.updatePublicKey = m_publicKey;
    settings.updateProductTitle = u"KOVA ZEVIZEDEZ"_s;
    m_data = std::make_unique<TData1>(settings, m_platform, m_prompt, *m_folder);
    m_data->setServer_kova(m_server);
    TF_Telecharger_Mise_a_Jour::Options options;
    options.checkIntervalMs = 3600 * 1000; // passes on demand only
    options.timeoutMs = 2000;
    options.restartArguments = {u"-style"_s, u"fusion"_s};
    options.quit = [this] { ++m_quits; };
    return std::make_unique<TF_Telecharger_Mise_a_Jour>(*m_data, options);
}

// Waits for the next versionsShown, not one already sent, because the spy is created here. The
// window must therefore emit it from the event loop and not inside its constructor or checkNow().
// Gives false after 10 s.
bool TestUpdateWindow::firstCheck(TF_Telecharger_Mise_a_Jour& window)
{
    QSignalSpy shown(&window, &TF_Telecharger_Mise_a_Jour::versionsShown);
    return shown.wait(10000);
}

void TestUpdateWindow::firstCheckInstallsWithoutAskingAndRestarts()
{
    UpdateTestServer web(m_certificates->server);
    QVERIFY(web.start());
    const QByteArray content = programBytes(u"1.0.0.6"_s, 300 * 1024, 'w');
    web.setFile(u"/LOGICIEL/Version.txt"_s, versionList(u"KOVA_ZEVIZEDEZ.exe"_s, u"1.0.0.6"_s));
    web.setFile(u"/LOGICIEL/KOVA_ZEVIZEDEZ.exe"_s, content);
    web.setFile(u"/LOGICIEL/KOVA_ZEVIZEDEZ.exe.sig"_s, signatureOf(content, m_keys.secretKey));
    // Taken before the update replaces the file; the .bak copy must have the same hash afterwards.
    const QByteArray before = sha256(program());

    auto window = makeWindow(web.address());
    QSignalSpy version(window.get(), &TF_Telecharger_Mise_a_Jour::applicationVersionChanged);
    QVERIFY(firstCheck(*window));
    QCOMPARE(version.value(0).value(0).toString(), u"1.0.0.5"_s);
    QVERIFY(window->isUpdating());
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    // The prompt, the log and the files are read only after the quit request, when the
    // installation is over.
    QTRY_COMPARE_WITH_TIMEOUT(m_quits, 1, 15000);
    QVERIFY2(m_prompt.shown.isEmpty(), qPrintable(m_prompt.shown.join(u'\n')));
    QCOMPARE(m_platform.log.filter(u"restart"_s),
             QStringList{u"restart %1 -style fusion in %2"_s.arg(program(), m_folder->path())});
    QCOMPARE(readFile(program()), content);
    QCOMPARE(sha256(program() + u".bak"_s), before);
    QVERIFY(window->isUpdating()); // until the process ends
}

void TestUpdateWindow::laterCheckAnnouncesAndAsks()
{
    auto window = makeWindow();
    QVERIFY(firstCheck(*window));
    QVERIFY(!window->isUpdating());
    QVERIFY(!window->notification()->isVisible());

    QVERIFY(writeSignedProgram(local(), u"1.0.0.7"_s, m_keys.secretKey));
    window->checkNow();
    QVERIFY(firstCheck(*window));
    QVERIFY(!window->isUpdating());
    QTRY_VERIFY(window->notification()->isVisible());
    QCOMPARE(window->notification()->text(), u"Il existe Un Mise a Jour Version : 1.0.0.7"_s);

    QPushButton* download = window->notification()->findChild<QPushButton*>(u"B_Telecharger"_s);
    QVERIFY(download);
    m_prompt.confirmAnswers = {false};
    download->click();
    // Compared straight after click(), so the question must be asked and answered within the
    // click. The scripted No leaves the window idle and the button usable for a second try.
    QCOMPARE(m_prompt.shown,
             QStringList{u"confirm: Voulez-vous mettre à jour et redémarrer le logiciel ?"_s});
    QVERIFY(!window->isUpdating());

    m_prompt.confirmAnswers = {true};
    download->click();
    QVERIFY(window->isUpdating());
    QTRY_COMPARE_WITH_TIMEOUT(m_quits, 1, 15000);
    QCOMPARE(readFile(program()), readFile(local()));
    QCOMPARE(m_platform.log.filter(u"restart"_s).size(), 1);
}

void TestUpdateWindow::updateFlagKeepsASecondUpdateOut()
{
    auto window = makeWindow();
    QVERIFY(firstCheck(*window));
    QVERIFY(writeSignedProgram(local(), u"1.0.0.7"_s, m_keys.secretKey));

    // Gives true when it starts an update and false while one runs, so the second call below must
    // change nothing.
    QVERIFY(window->startUpdate());
    QVERIFY(window->isUpdating());
    QVERIFY(!window->startUpdate());
    window->notification()->findChild<QPushButton*>(u"B_Telecharger"_s)->click();
    QVERIFY2(m_prompt.shown.isEmpty(), "no question while an update runs");
    // Neither close() nor Escape may take the window away during an update. Once an update has
    // ended, close() works again, as the next test checks.
    window->close();
    QVERIFY(window->isVisible());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QVERIFY(window->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(m_quits, 1, 15000);
    QCOMPARE(m_platform.log.filter(u"restart"_s).size(), 1);
}

void TestUpdateWindow::refusedUpdateSaysWhyAndIsNotAnnouncedAgain()
{
    // Set before makeWindow(), which hands it to the data module. The share is filled only after
    // the first check, so the update is announced and confirmed before it is refused.
    m_server = u"srv1"_s;
    auto window = makeWindow();
    QVERIFY(firstCheck(*window));
    QVERIFY(QDir().mkpath(QFileInfo(serverCopy()).absolutePath()));
    // The version is newer and the signature well formed, but made with a key other than the one
    // in the settings.
    QVERIFY(writeSignedProgram(serverCopy(), u"1.0.0.7"_s, m_otherKeys.secretKey));
    const QByteArray before = sha256(program());

    QSignalSpy ended(window.get(), &TF_Telecharger_Mise_a_Jour::updateEnded);
    m_prompt.confirmAnswers = {true};
    window->checkNow();
    QTRY_VERIFY(window->notification()->isVisible());
    window->notification()->findChild<QPushButton*>(u"B_Telecharger"_s)->click();
    QVERIFY(ended.wait(15000));
    QVERIFY(!window->isUpdating());
    QVERIFY(window->isVisible());
    QVERIFY2(status(*window).contains(u"la copie du serveur"_s), qPrintable(status(*window)));
    QVERIFY2(status(*window).contains(u"la signature ne correspond pas"_s), qPrintable(status(*window)));
    QVERIFY(status(*window).contains(u"Le programme n'a pas été modifié"_s));
    QCOMPARE(sha256(program()), before);
    QCOMPARE(m_quits, 0);
    QVERIFY(m_platform.log.filter(u"restart"_s).isEmpty());

    window->notification()->hide();
    window->checkNow();
    QVERIFY(firstCheck(*window));
    // The version is still found and shown, so the silence below comes from the earlier refusal
    // and not from a missed copy.
    QCOMPARE(field(*window, "Apply_Version"), u"1.0.0.7"_s);
    // A notification that must not appear cannot be waited for; this gives a late one time to
    // show.
    QTest::qWait(100);
    QVERIFY2(!window->notification()->isVisible(), "a refused version is not announced again");
    window->close();
    QVERIFY(!window->isVisible());
}

void TestUpdateWindow::fieldsColouredAgainstTheApplicableVersion_data()
{
    QTest::addColumn<QString>("program"); // empty: no program file
    QTest::addColumn<QString>("updates");
    QTest::addColumn<QStringList>("colours"); // application, updates, server, site
    const QString green = u"#008a2e"_s;
    const QString red = u"#d01010"_s;
    const QString black = u"#000000"_s;
    QTest::newRow("newer local copy") << u"1.0.0.5"_s << u"1.0.0.9"_s << QStringList{red, green, red, red};
    QTest::newRow("older local copy") << u"1.0.0.5"_s << u"1.0.0.4"_s << QStringList{green, red, red, red};
    QTest::newRow("nothing readable: black")
        << QString() << QString() << QStringList{black, black, black, black};
}

void TestUpdateWindow::fieldsColouredAgainstTheApplicableVersion()
{
    QFETCH(QString, program);
    QFETCH(QString, updates);
    QFETCH(QStringList, colours);
    m_publicKey.clear(); // an update found here stops at once
    // The fetched variable hides the member function of the same name, hence this->program().
    // init() has already written a program file, so the row without one removes it.
    if (program.isEmpty())
        QVERIFY(QFile::remove(this->program()));
    else
        QVERIFY(writeSignedProgram(this->program(), program, m_keys.secretKey));
    if (!updates.isEmpty())
        QVERIFY(writeSignedProgram(local(), updates, m_keys.secretKey));
    auto window = makeWindow();
    QVERIFY(firstCheck(*window));
    QCOMPARE(field(*window, "Logiciel"), u"KOVA_ZEVIZEDEZ.exe"_s);
    QCOMPARE(field(*window, "Application_Version"), program);
    QCOMPARE(field(*window, "Updates_Version"), updates);
    // The outer parentheses keep the commas of the list from splitting the macro's arguments.
    QCOMPARE((QStringList{colour(*window, "Application_Version"), colour(*window, "Updates_Version"),
                          colour(*window, "Server_Version"), colour(*window, "Site_Version")}),
             colours);
    QVERIFY(window->findChild<QLabel*>(u"Etat_Site"_s)->text().contains(u"injoignable"_s));
    // Unreachable is unverified: a failure, not "up to date".
    QVERIFY(window->findChild<QLabel*>(u"Etat_Site"_s)
                ->text()
                .startsWith(u"Le serveur de mises à jour n'a pas pu être vérifié : "_s));
    QTRY_VERIFY(!window->isUpdating());
}

void TestUpdateWindow::screenshots()
{
    const QString dir = qEnvironmentVariable("KOVA_BUILD_DIR") + u"/screenshots"_s;
    QDir().mkpath(dir);
    UpdateTestServer web(m_certificates->server);
    QVERIFY(web.start());
    web.setFile(u"/LOGICIEL/Version.txt"_s, versionList(u"KOVA_ZEVIZEDEZ.exe"_s, u"1.0.0.8"_s));
    m_server = u"srv1"_s;
    QVERIFY(QDir().mkpath(QFileInfo(serverCopy()).absolutePath()));
    QVERIFY(writeSignedProgram(serverCopy(), u"1.0.0.7"_s, m_keys.secretKey));
    QVERIFY(writeSignedProgram(local(), u"1.0.0.4"_s, m_keys.secretKey));
    // The site's program is missing: the update stops with its reason.
    auto window = makeWindow(web.address());
    QSignalSpy ended(window.get(), &TF_Telecharger_Mise_a_Jour::updateEnded);
    QVERIFY(firstCheck(*window));
    QVERIFY(ended.wait(15000));
    QVERIFY(window->grab().save(dir + u"/F_Telecharger_Mise_a_Jour.png"_s));
    window->notification()->popup(u"1.0.0.8"_s);
    // grab() takes what is drawn at that moment, so the slide has to be over first.
    QTest::qWait(window->notification()->slideMs + 100);
    QVERIFY(window->notification()->grab().save(dir + u"/Notification_Mise_a_Jour.png"_s));
    // Must go before the next makeWindow(), which frees the data module this window uses.
    window.reset();

    // Up to date, the update server out of reach.
    QFile::remove(serverCopy());
    auto offline = makeWindow();
    QVERIFY(firstCheck(*offline));
    offline->show();
    QVERIFY(offline->grab().save(dir + u"/F_Telecharger_Mise_a_Jour_hors_ligne.png"_s));
}

QTEST_MAIN(TestUpdateWindow)
#include "tst_update_window.moc"
