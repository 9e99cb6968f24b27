/*
 * Opens the about box and the login window once per data row, each time with other maker settings,
 * and compares the text on screen with the expected lines. All rows share one test database, made
 * before the first and dropped after the last, while the settings, the prompt and the TData1 are
 * new for each row. What is shown is read back from the widgets, so the order of the lines is
 * checked along with their text.
 */
#include "app/users/TF_User.h"
#include "company/TF_IDENTITE.h"
#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// The maker's details in the about box and the login window: what the settings file
// sets, and nothing for what it leaves empty.
class TestMakerDetails : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void showOnlyWhatTheSettingsSet_data();
    void showOnlyWhatTheSettingsSet();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void TestMakerDetails::initTestCase()
{
    // One database is enough for every row, because the rows differ only in settings held in
    // memory.
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
}

void TestMakerDetails::cleanupTestCase()
{
    m_db.reset();
}

void TestMakerDetails::showOnlyWhatTheSettingsSet_data()
{
    QTest::addColumn<QString>("website");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QStringList>("about"); // rows of the about box's " Info : " group; empty: hidden
    QTest::addColumn<QStringList>("login"); // lines of the login window's "Assistance" group
    QTest::addColumn<QString>("screenshot");
    QTest::newRow("every detail set")
        << u"https://kova.invalid/"_s << u"support@kova.invalid"_s << u"+213 21 55 66 77"_s
        << QStringList{u"Site web : https://kova.invalid/"_s, u"Email : support@kova.invalid"_s,
                       u"Contact : +213 21 55 66 77"_s}
        << QStringList{u"KOVA Logiciels"_s, u"https://kova.invalid/"_s, u"support@kova.invalid"_s,
                       u"+213 21 55 66 77"_s}
        << u"set"_s;
    // The two windows differ here: the about box hides its group, while the login window keeps the
    // maker's name.
    QTest::newRow("as shipped: none set") << QString() << QString() << QString() << QStringList()
                                          << QStringList{u"KOVA Logiciels"_s} << u"empty"_s;
    QTest::newRow("the phone alone") << QString() << QString() << u"+213 21 55 66 77"_s
                                     << QStringList{u"Contact : +213 21 55 66 77"_s}
                                     << QStringList{u"KOVA Logiciels"_s, u"+213 21 55 66 77"_s} << QString();
    // Spaces alone must behave exactly like the row with nothing set, so the expected lists are
    // the same.
    QTest::newRow("blanks are empty")
        << u"  "_s << u" "_s << u"   "_s << QStringList() << QStringList{u"KOVA Logiciels"_s} << QString();
}

void TestMakerDetails::showOnlyWhatTheSettingsSet()
{
    QFETCH(QString, website);
    QFETCH(QString, email);
    QFETCH(QString, phone);
    QFETCH(QStringList, about);
    QFETCH(QStringList, login);
    QFETCH(QString, screenshot);
    // A copy, so one row's details do not leak into the next through the shared database object.
    Settings settings = m_db->settings();
    settings.makerName = u"KOVA Logiciels"_s;
    settings.makerWebsite = website;
    settings.makerEmail = email;
    settings.makerPhone = phone;
    RecordingPlatform platform;
    ScriptedPrompt prompt;
    TData1 data(settings, platform, prompt, ProgramFolder(m_db->folder()));
    QVERIFY(data.connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));

    TF_A_propos box(data);
    box.show();
    auto* info = box.findChild<QGroupBox*>(u"Info"_s);
    QVERIFY(info);
    QStringList rows;
    auto* form = qobject_cast<QFormLayout*>(info->layout());
    // Each row must hold a QLabel on both sides, since the casts are used unchecked. The label's
    // text carries its own separator: "Contact : " and "+213 21 55 66 77" join into the expected
    // line.
    for (int r = 0; r < form->rowCount(); ++r) {
        auto* label = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::LabelRole)->widget());
        auto* field = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::FieldRole)->widget());
        // The field may hold rich text such as a link; converting it leaves only what the user
        // reads.
        rows << label->text() + QTextDocumentFragment::fromHtml(field->text()).toPlainText();
    }
    QCOMPARE(rows, about);
    // An empty list expects the whole group hidden, not an empty frame.
    QCOMPARE(info->isVisible(), !about.isEmpty());

    TF_User window(data);
    window.show();
    QGroupBox* assistance = nullptr;
    const QList<QGroupBox*> groups = window.findChildren<QGroupBox*>();
    // This group is found by its title, so renaming it in the window makes the QVERIFY below fail.
    for (QGroupBox* g : groups)
        if (g->title() == u"Assistance")
            assistance = g;
    QVERIFY(assistance);
    QStringList lines;
    const QList<QLabel*> labels = assistance->findChildren<QLabel*>();
    for (const QLabel* l : labels)
        lines << l->text();
    // findChildren() follows the order in which the labels were added, so the name has to come
    // before the website, email and phone.
    QCOMPARE(lines, login);
    // Visible in every row, even with no details set, because the name remains.
    QVERIFY(assistance->isVisible());

    if (!screenshot.isEmpty()) {
        // Waits until the window system has really shown the window, then lets pending events run,
        // so that the picture is not taken half drawn.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        const QString dir = qEnvironmentVariable("KOVA_BUILD_DIR") + u"/screenshots"_s;
        QDir().mkpath(dir);
        // arg() applies to the literal alone, before it is joined to dir, so a percent sign in the
        // folder's path is left as it is. The first row writes F_A_propos-maker-set.png.
        QVERIFY(box.grab().save(dir + u"/F_A_propos-maker-%1.png"_s.arg(screenshot)));
        QVERIFY(window.grab().save(dir + u"/F_User-maker-%1.png"_s.arg(screenshot)));
    }
}

QTEST_MAIN(TestMakerDetails)
#include "tst_maker_details.moc"
