// The list-screen mechanism on a real table: find box, footer, editor keys, and saves that
// a rule or the database refuses.
#include "tests/support/ModalDriver.h"
#include "tests/support/UsersFixture.h"
#include "ui/list/GridFooter.h"
#include "ui/list/ListEditor.h"
#include "ui/list/ListModel.h"
#include "ui/list/ListScreen.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// A two-field editor over TACHE, without the length limit of the real one, so that the
// database is the one to refuse.
class TaskEditor : public ListEditor
{
public:
    explicit TaskEditor(QWidget* parent) : ListEditor(parent)
    {
        bind(u"TACHE"_s, u"Tache : "_s, new QLineEdit(this));
        bind(u"BUTTON_AR"_s, u"Texte : "_s, new QLineEdit(this));
    }
};

constexpr const char* AllTasks =
    "SELECT A.TACHE, A.BUTTON_AR, CHAR_LENGTH(A.TACHE) AS LONGUEUR FROM TACHE A ORDER BY A.TACHE";
constexpr const char* NoTask =
    "SELECT A.TACHE, A.BUTTON_AR, CHAR_LENGTH(A.TACHE) AS LONGUEUR FROM TACHE A WHERE 1 = 0";

ListDefinition taskDefinition(bool empty)
{
    ListDefinition d;
    d.subject = u"TACHE"_s;
    d.select = {empty ? NoTask : AllTasks, empty ? NoTask : AllTasks};
    d.insert = {"INSERT INTO TACHE (TACHE, BUTTON_AR) VALUES (:TACHE, :BUTTON_AR)"};
    d.update = {"UPDATE TACHE SET TACHE = :TACHE, BUTTON_AR = :BUTTON_AR WHERE TACHE = :OLD_TACHE"};
    d.remove = {"DELETE FROM TACHE WHERE TACHE = :OLD_TACHE"};
    d.keys = {u"TACHE"_s};
    d.columns = {{u"TACHE"_s, u"Tache"_s, 260}, {u"LONGUEUR"_s, u"Longueur"_s, 0, true}};
    return d;
}

QStringList shownKeys(ListScreen& list)
{
    QStringList keys;
    for (int r = 0; r < list.proxy()->rowCount(); ++r)
        keys << list.proxy()->index(r, 0).data().toString();
    return keys;
}

} // namespace

class TestListScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void modelPassesTheModelTester();
    void findBoxFiltersAsTyped_data();
    void findBoxFiltersAsTyped();
    void addSavesAndSelectsTheNewRow();
    void refusedSaveKeepsTheEditorWithTheReason_data();
    void refusedSaveKeepsTheEditorWithTheReason();
    void rowGoneMeanwhileIsSaid_data();
    void rowGoneMeanwhileIsSaid();
    void emptyListIgnoresModifierAndSupprime();
    void editorEnterMovesOnEscapeCancels();
    void lockedRowSaysWhy_data();
    void lockedRowSaysWhy();

private:
    std::unique_ptr<ListScreen> makeList(bool empty = false);
    UsersFixture m_fixture;
};

void TestListScreen::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.restore(&error), qPrintable(error));
}

void TestListScreen::init()
{
    QString error;
    QVERIFY2(m_fixture.reset(&error), qPrintable(error));
}

void TestListScreen::cleanupTestCase()
{
    m_fixture.release();
}

std::unique_ptr<ListScreen> TestListScreen::makeList(bool empty)
{
    auto list = std::make_unique<ListScreen>(m_fixture.data(), taskDefinition(empty));
    list->showFindBox(u"RECH_TACHE"_s);
    list->setEditor([](QWidget* parent) { return new TaskEditor(parent); });
    list->resize(600, 500);
    list->show();
    if (!list->reload())
        return nullptr;
    return list;
}

void TestListScreen::modelPassesTheModelTester()
{
    auto list = makeList();
    QVERIFY(list);
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(list->model()->rowCount(), 15);
    QVERIFY(list->reload());
    QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), u"Longueur"_s);
}

void TestListScreen::findBoxFiltersAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("any case, inside the name")
        << u"pointeus"_s << QStringList{u"B_POINTEUS"_s, u"EFFECTIF_POINTEUS"_s, u"POINTAGE_POINTEUS"_s};
    QTest::newRow("two rows") << u"TIMING"_s << QStringList{u"B_TIMING"_s, u"B_TYPE_TIMING"_s};
    QTest::newRow("nothing") << u"zzz"_s << QStringList{};
}

void TestListScreen::findBoxFiltersAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    auto list = makeList();
    QVERIFY(list);
    QCOMPARE(list->footer()->text(0), u"15"_s);
    auto* find = list->findChild<QLineEdit*>(u"RECH_TACHE"_s);
    QVERIFY(find);
    QCOMPARE(find->placeholderText(), u"Recherche"_s);
    QTest::keyClicks(find, typed);
    QCOMPARE(shownKeys(*list), shown);
    QCOMPARE(list->footer()->text(0), QString::number(shown.size()));
    int length = 0;
    for (const QString& s : shown)
        length += int(s.size());
    QCOMPARE(list->footer()->text(1), QString::number(length));
    // Clearing the box shows every row again.
    find->clear();
    QCOMPARE(list->proxy()->rowCount(), 15);
    QCOMPARE(list->footer()->text(0), u"15"_s);
}

void TestListScreen::addSavesAndSelectsTheNewRow()
{
    auto list = makeList();
    QVERIFY(list);
    QSignalSpy changed(list.get(), &ListScreen::changed);
    ModalDriver driver;
    QString title;
    driver.expect([&](QDialog* editor) {
        title = editor->windowTitle();
        QTest::keyClicks(editor->findChild<QLineEdit*>(u"TACHE"_s), u"  B_NOUVEAU "_s);
        QTest::mouseClick(editor->findChild<QPushButton*>(u"OK"_s), Qt::LeftButton);
    });
    QTest::mouseClick(list->findChild<QToolButton*>(u"B_Ajoutter_TACHE"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(driver.leftOpen(), 0);
    QCOMPARE(title, u"Ajouter TACHE"_s);
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM TACHE WHERE TACHE = 'B_NOUVEAU'"_s).toInt(), 1);
    QCOMPARE(list->currentRecord().value(u"TACHE"_s).toString(), u"B_NOUVEAU"_s);
    QCOMPARE(list->footer()->text(0), u"16"_s);
    QCOMPARE(changed.size(), 1);
    QVERIFY(m_fixture.prompt().shown.isEmpty());
}

void TestListScreen::refusedSaveKeepsTheEditorWithTheReason_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("duplicate key") << false << u"B_TIMING"_s << u"message: « B_TIMING » existe déjà."_s;
    QTest::newRow("duplicate key with blanks around it")
        << false << u"  B_TIMING "_s << u"message: « B_TIMING » existe déjà."_s;
    QTest::newRow("empty key") << false << u"   "_s << u"message: Le champ « Tache » est obligatoire."_s;
    QTest::newRow("key too long") << false << QString(201, u'X')
                                  << u"error: Un texte est plus long que la base ne l'accepte."_s;
    QTest::newRow("rename onto another row")
        << true << u"B_Effectif"_s << u"message: « B_Effectif » existe déjà."_s;
    QTest::newRow("rename to empty") << true << QString()
                                     << u"message: Le champ « Tache » est obligatoire."_s;
}

// What the database or a rule refuses is said, and the editor stays open with what was
// typed; nothing reaches the table.
void TestListScreen::refusedSaveKeepsTheEditorWithTheReason()
{
    QFETCH(bool, modify);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    auto list = makeList();
    QVERIFY(list);
    QVERIFY(list->selectKeyValues({u"B_TIMING"_s}));
    const QStringList before = m_fixture.column(u"SELECT TACHE FROM TACHE ORDER BY TACHE"_s);
    QSignalSpy changed(list.get(), &ListScreen::changed);
    ModalDriver driver;
    bool stayedOpen = false;
    QString kept;
    driver.expect([&](QDialog* editor) {
        auto* name = editor->findChild<QLineEdit*>(u"TACHE"_s);
        name->clear();
        QTest::keyClicks(name, typed);
        QTest::keyClicks(editor->findChild<QLineEdit*>(u"BUTTON_AR"_s), u"texte"_s);
        QTest::mouseClick(editor->findChild<QPushButton*>(u"OK"_s), Qt::LeftButton);
        stayedOpen = editor->isVisible();
        kept = name->text() + u'|' + editor->findChild<QLineEdit*>(u"BUTTON_AR"_s)->text();
        editor->reject();
    });
    const QString button = modify ? u"B_Modifier_TACHE"_s : u"B_Ajoutter_TACHE"_s;
    QTest::mouseClick(list->findChild<QToolButton*>(button), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QVERIFY(stayedOpen);
    QCOMPARE(kept, typed + u"|texte"_s);
    QCOMPARE(m_fixture.prompt().shown, QStringList{shown});
    QCOMPARE(changed.size(), 0);
    QCOMPARE(m_fixture.column(u"SELECT TACHE FROM TACHE ORDER BY TACHE"_s), before);
    QCOMPARE(shownKeys(*list), before);
    QCOMPARE(list->footer()->text(0), u"15"_s);
    QCOMPARE(list->currentRecord().value(u"TACHE"_s).toString(), u"B_TIMING"_s);
}

// A row that another workstation deleted meanwhile is neither updated nor counted as
// deleted: the user is told, and the list shows what is stored.
void TestListScreen::rowGoneMeanwhileIsSaid_data()
{
    QTest::addColumn<bool>("remove");
    QTest::newRow("modify") << false;
    QTest::newRow("delete") << true;
}

void TestListScreen::rowGoneMeanwhileIsSaid()
{
    QFETCH(bool, remove);
    auto list = makeList();
    QVERIFY(list);
    QVERIFY(list->selectKeyValues({u"B_TIMING"_s}));
    QVERIFY(m_fixture.exec(u"DELETE FROM TACHE WHERE TACHE = 'B_TIMING'"_s));
    QSignalSpy changed(list.get(), &ListScreen::changed);
    ModalDriver driver;
    bool stayedOpen = false;
    if (remove) {
        m_fixture.prompt().confirmAnswers = {true, true};
        QTest::mouseClick(list->findChild<QToolButton*>(u"B_Suppriner_TACHE"_s), Qt::LeftButton);
    } else {
        driver.expect([&](QDialog* editor) {
            QTest::keyClicks(editor->findChild<QLineEdit*>(u"BUTTON_AR"_s), u"texte"_s);
            QTest::mouseClick(editor->findChild<QPushButton*>(u"OK"_s), Qt::LeftButton);
            stayedOpen = editor->isVisible();
            editor->reject();
        });
        QTest::mouseClick(list->findChild<QToolButton*>(u"B_Modifier_TACHE"_s), Qt::LeftButton);
        QVERIFY(stayedOpen);
    }
    QVERIFY(!m_fixture.prompt().shown.isEmpty());
    QCOMPARE(m_fixture.prompt().shown.last(), u"error: "_s + ListStore::rowGoneText());
    QCOMPARE(changed.size(), 0);
    QVERIFY(!shownKeys(*list).contains(u"B_TIMING"_s));
}

void TestListScreen::lockedRowSaysWhy_data()
{
    QTest::addColumn<int>("lock");
    QTest::addColumn<bool>("ownTexts"); // the definition's sentences, else the mechanism's
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<QString>("tip");     // of the key field; empty: no editor opens
    const int whole = int(RowLock::Whole);
    const int key = int(RowLock::Key);
    const QString modify = u"B_Modifier_TACHE"_s;
    const QString remove = u"B_Suppriner_TACHE"_s;
    QTest::newRow("whole, Modifier")
        << whole << true << modify
        << u"message: La tâche « B_TIMING » est fournie : elle reste telle quelle."_s << QString();
    QTest::newRow("whole, Supprimé") << whole << true << remove
                                     << u"message: La tâche « B_TIMING » est fournie : elle reste listée."_s
                                     << QString();
    QTest::newRow("whole, Modifier, plain")
        << whole << false << modify
        << u"message: La ligne « B_TIMING » est protégée : elle ne peut pas être modifiée."_s << QString();
    QTest::newRow("key, Supprimé, plain")
        << key << false << remove
        << u"message: La ligne « B_TIMING » est protégée : elle ne peut pas être supprimée."_s << QString();
    QTest::newRow("key, Modifier") << key << true << modify << QString()
                                   << u"La tâche « B_TIMING » est fournie : son nom reste."_s;
    QTest::newRow("key, Modifier, plain") << key << false << modify << QString()
                                          << u"La clé de la ligne « B_TIMING » ne peut pas être changée."_s;
}

void TestListScreen::lockedRowSaysWhy()
{
    QFETCH(int, lock);
    QFETCH(bool, ownTexts);
    QFETCH(QString, button);
    QFETCH(QString, message);
    QFETCH(QString, tip);
    ListDefinition def = taskDefinition(false);
    def.lock = [lock](const QSqlRecord& row) {
        return row.value(u"TACHE"_s).toString() == u"B_TIMING" ? RowLock(lock) : RowLock::Free;
    };
    if (ownTexts)
        def.lockTexts = {u"La tâche « %1 » est fournie : elle reste telle quelle."_s,
                         u"La tâche « %1 » est fournie : son nom reste."_s,
                         u"La tâche « %1 » est fournie : elle reste listée."_s};
    ListScreen list(m_fixture.data(), def);
    list.setEditor([](QWidget* parent) { return new TaskEditor(parent); });
    list.show();
    QVERIFY(list.reload());
    QVERIFY(list.selectKeyValues({u"B_TIMING"_s}));
    ModalDriver driver;
    QString shownTip = u"no editor"_s;
    bool keyEnabled = true;
    driver.expect([&](QDialog* editor) {
        auto* name = static_cast<ListEditor*>(editor)->field(u"TACHE"_s);
        shownTip = name->toolTip();
        keyEnabled = name->isEnabled();
        editor->reject();
    });
    m_fixture.prompt().confirmAnswers = {true, true};
    QTest::mouseClick(list.findChild<QToolButton*>(button), Qt::LeftButton);
    QCOMPARE(m_fixture.prompt().shown, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(m_fixture.prompt().confirmAnswers.size(), 2); // never asked to confirm
    QCOMPARE(shownTip, tip.isEmpty() ? u"no editor"_s : tip);
    QCOMPARE(keyEnabled, tip.isEmpty());
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM TACHE WHERE TACHE = 'B_TIMING'"_s).toInt(), 1);
}

void TestListScreen::emptyListIgnoresModifierAndSupprime()
{
    auto list = makeList(true);
    QVERIFY(list);
    QCOMPARE(list->footer()->text(0), u"0"_s);
    ModalDriver driver;
    QTest::mouseClick(list->findChild<QToolButton*>(u"B_Modifier_TACHE"_s), Qt::LeftButton);
    QTest::mouseClick(list->findChild<QToolButton*>(u"B_Suppriner_TACHE"_s), Qt::LeftButton);
    QTest::mouseDClick(list->grid()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::qWait(60);
    QCOMPARE(driver.leftOpen(), 0);
    QCOMPARE(m_fixture.prompt().shown, QStringList());
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM TACHE"_s).toInt(), 15);
}

void TestListScreen::editorEnterMovesOnEscapeCancels()
{
    auto list = makeList();
    QVERIFY(list);
    const QModelIndex first = list->proxy()->index(0, 0);
    const QString key = first.data().toString();
    ModalDriver driver;
    QString title;
    bool movedToSecond = false;
    bool movedToOk = false;
    driver.expect([&](QDialog* editor) {
        title = editor->windowTitle();
        auto* name = editor->findChild<QLineEdit*>(u"TACHE"_s);
        auto* text = editor->findChild<QLineEdit*>(u"BUTTON_AR"_s);
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Return);
        movedToSecond = QApplication::focusWidget() == text;
        QTest::keyClicks(text, u"texte"_s);
        QTest::keyClick(text, Qt::Key_Enter, Qt::KeypadModifier);
        movedToOk = QApplication::focusWidget() == editor->findChild<QPushButton*>(u"OK"_s);
        QVERIFY(editor->isVisible()); // Enter alone never accepts from a field
        QTest::keyClick(editor, Qt::Key_Escape);
    });
    // A double click does what "Modifier" does.
    const QPoint at = list->grid()->visualRect(first).center();
    QTest::mouseClick(list->grid()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->grid()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(driver.leftOpen(), 0);
    QCOMPARE(title, u"Modifier TACHE"_s);
    QVERIFY(movedToSecond);
    QVERIFY(movedToOk);
    QCOMPARE(m_fixture.scalar(u"SELECT BUTTON_AR FROM TACHE WHERE TACHE = ?"_s, {key}).toString(), QString());
    QVERIFY(m_fixture.prompt().shown.isEmpty());
}

QTEST_MAIN(TestListScreen)
#include "tst_listscreen.moc"
