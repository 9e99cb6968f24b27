/*
 * Drives the attendance screen by its own buttons and editors, then compares three things: what
 * the screen lists, what the user was shown, and what the database and PunchHistory hold. Each
 * test gets a new database and screen; openScreen() has to come before find() and typePunch(),
 * which search the open screen. Dialogs block the click that opens them, so their handling is
 * queued in a ModalDriver before that click. Questions and messages go through the fixture's
 * prompt instead: answers are set beforehand and the texts are read back from its "shown" list.
 */
#include "app/AttendanceTab.h"
#include "attendance/PunchHistory.h"
#include "attendance/screens/AttendanceGrid.h"
#include "attendance/screens/TF_HISTORIQUE.h"
#include "attendance/screens/TF_POINTAGE.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/ScreenFixture.h"
#include "ui/DateField.h"
#include "ui/GridStyles.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QDateTimeEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// Reads a time and marks it as UTC without shifting it: 08:01 stays 08:01. The text must have this
// exact form, seconds included; otherwise the result is an invalid time.
QDateTime at(const QString& text)
{
    QDateTime t = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
    t.setTimeSpec(Qt::UTC);
    return t;
}

} // namespace

// Who typed what, on the attendance screen: the reason asked when a punch is typed or
// deleted, the author and reason in the punch list, the read-only "Historique" window.
class TestPunchHistoryScreen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typedPunchNeedsAReason_data();
    void typedPunchNeedsAReason();
    void deletionAsksForAReason_data();
    void deletionAsksForAReason();
    void punchListShowsAuthorAndReason();
    void historyListsAndFilters_data();
    void historyListsAndFilters();
    void historyOffersNoEditing();
    void screenshots();

private:
    AttendanceScreen* openScreen();
    template <typename T> T* find(const QString& name);
    // Types a punch through the editor; returns whether the editor stayed open.
    bool typePunch(const QString& matricule, const QString& when, const QString& motif,
                   QString* keptMotif = nullptr, const QString& screenshot = {});

    // Declared before the screen that is built on its data, so it is destroyed after it.
    std::unique_ptr<ScreenFixture> m_fx;
    std::unique_ptr<QWidget> m_screen;
};

void TestPunchHistoryScreen::init()
{
    m_fx = std::make_unique<ScreenFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    // The history is expected to name the user who is logged in; the tests below compare it with
    // "admin", so that is settled first.
    QCOMPARE(m_fx->data().UTILISATEUR().value(u"UTILISATEUR"_s).toString(), u"admin"_s);
    // The two staff members that the punches of all the tests belong to.
    m_fx->sql(u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE) VALUES ('7', 'HADDAD', 'Nadia', 0)"_s);
    m_fx->sql(u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE) VALUES ('8', 'AMRANI', 'Karim', 0)"_s);
}

void TestPunchHistoryScreen::cleanup()
{
    // The screen was made from the fixture's data, so it goes first.
    m_screen.reset();
    m_fx.reset();
}

// Replaces any screen opened before. Returns null when the factory gives another type of widget or
// the window is not exposed in time, so callers check it before they go on.
AttendanceScreen* TestPunchHistoryScreen::openScreen()
{
    m_screen.reset(createAttendanceScreen(m_fx->data(), nullptr));
    auto* screen = qobject_cast<AttendanceScreen*>(m_screen.get());
    if (!screen)
        return nullptr;
    screen->resize(1400, 820);
    screen->show();
    if (!QTest::qWaitForWindowExposed(screen))
        return nullptr;
    // The page with the punch buttons, which the tests click next.
    screen->pages()->setCurrentIndex(2);
    return screen;
}

// Names the missing child in the test's output, because the null it returns would otherwise only
// show up later as a failed click. Before openScreen() there is nothing to search and the result
// is null too.
template <typename T> T* TestPunchHistoryScreen::find(const QString& name)
{
    T* found = m_screen ? m_screen->findChild<T*>(name) : nullptr;
    if (!found)
        qWarning("no child %s", qPrintable(name));
    return found;
}

// The handler below runs inside the click on the "add" button, while the editor is open, and
// leaves its findings in keptOpen and *keptMotif. The click returns once the editor is closed. A
// false result alone does not prove that a punch was stored, so the callers also look at the rows.
bool TestPunchHistoryScreen::typePunch(const QString& matricule, const QString& when, const QString& motif,
                                       QString* keptMotif, const QString& screenshot)
{
    ModalDriver driver;
    bool keptOpen = false;
    driver.expect([&](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(u"MATRICULE"_s)->setText(matricule);
        // Rebuilt from its date and time, without the UTC mark that at() sets, so the field
        // receives the same clock reading as a local time.
        dialog->findChild<QDateTimeEdit*>(u"TEMPS"_s)
            ->setDateTime(QDateTime(at(when).date(), at(when).time()));
        auto* reason = dialog->findChild<QLineEdit*>(u"MOTIF"_s);
        reason->setText(motif);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"B_OK"_s), Qt::LeftButton);
        // An accepted editor has closed by now; one that refused the punch is still visible.
        keptOpen = dialog->isVisible();
        // Read while the dialog still exists, and before it is cancelled.
        if (keptMotif)
            *keptMotif = reason->text();
        // Pictures are taken of a refusal only: a stored punch leaves no open editor to grab.
        if (keptOpen && !screenshot.isEmpty())
            dialog->grab().save(screenshot);
        // A refused editor stays open until someone closes it, and the click that opened it would
        // not return.
        if (keptOpen)
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"B_Annuler"_s), Qt::LeftButton);
    });
    QTest::mouseClick(find<QToolButton>(u"B_Ajoutter_Pointage"_s), Qt::LeftButton);
    // Tells an editor that never opened, or was left open, from one that accepted the punch:
    // keptOpen can be false in both cases.
    if (driver.handled() != 1 || driver.leftOpen() != 0)
        qWarning("the editor was not answered");
    return keptOpen;
}

void TestPunchHistoryScreen::typedPunchNeedsAReason_data()
{
    QTest::addColumn<QString>("motif");
    // The refusal also decides the expected numbers: empty means one punch and one history row,
    // otherwise none of either.
    QTest::addColumn<QString>("refusal"); // empty: stored
    QTest::newRow("reason given") << u"badge oublié"_s << QString();
    QTest::newRow("no reason") << QString()
                               << u"message: Saisissez le motif : il est obligatoire. Rien n'a été ajouté."_s;
    // Four spaces are refused just like no text at all.
    QTest::newRow("blank reason")
        << u"    "_s << u"message: Saisissez le motif : il est obligatoire. Rien n'a été ajouté."_s;
}

void TestPunchHistoryScreen::typedPunchNeedsAReason()
{
    QFETCH(QString, motif);
    QFETCH(QString, refusal);
    QVERIFY(openScreen());
    QString kept;
    const bool keptOpen = typePunch(u"7"_s, u"2025-06-03 08:01:00"_s, motif, &kept);
    QCOMPARE(keptOpen, !refusal.isEmpty());
    QCOMPARE(kept, motif); // a refused punch keeps what was typed
    // A stored punch is silent: no message is expected at all.
    QCOMPARE(m_fx->prompt().shown, refusal.isEmpty() ? QStringList() : QStringList{refusal});
    // 'R' is the mark that a typed punch carries; the punches inserted by SQL in other tests have
    // none.
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'R'"_s),
             refusal.isEmpty() ? 1 : 0);
    DbError error;
    // An empty filter reads the whole history. Only this test's punch can be in it, since the
    // database is new.
    const auto rows = PunchHistory(m_fx->data().db()).read({}, &error);
    QVERIFY2(rows, qPrintable(error.text));
    QCOMPARE(rows->size(), refusal.isEmpty() ? 1 : 0);
    if (refusal.isEmpty()) {
        const PunchHistoryRow& row = rows->first();
        QCOMPARE(row.action, u"AJOUT"_s);
        QCOMPARE(row.matricule, u"7"_s);
        QCOMPARE(row.temps, at(u"2025-06-03 08:01:00"_s));
        QCOMPARE(row.pointage1, u"R"_s);
        QCOMPARE(row.utilisateur, u"admin"_s);
        // The history also keeps the name of the computer where the punch was typed.
        QCOMPARE(row.poste, QSysInfo::machineHostName());
        QCOMPARE(row.motif, motif);
    }
}

void TestPunchHistoryScreen::deletionAsksForAReason_data()
{
    // One entry for each time the reason is asked: std::nullopt is a cancelled question, while an
    // empty string is an answer without text.
    QTest::addColumn<QList<std::optional<QString>>>("answers");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("deleted");
    // The confirmation appears twice in each expected list, since a deletion is confirmed two
    // times before the reason is asked.
    const QString confirm = u"confirm: Confirmez la Suppression ?  7"_s;
    const QString ask = u"ask: Motif de la suppression"_s;
    const QString empty = u"message: Saisissez le motif : il est obligatoire. Rien n'a été supprimé."_s;
    QTest::newRow("reason given") << QList<std::optional<QString>>{u"double badgeage"_s}
                                  << QStringList{confirm, confirm, ask} << true;
    QTest::newRow("cancelled") << QList<std::optional<QString>>{std::nullopt}
                               << QStringList{confirm, confirm, ask} << false;
    // After an empty answer only the reason is asked again; the two confirmations are not
    // repeated.
    QTest::newRow("empty, then given") << QList<std::optional<QString>>{QString(), u"double badgeage"_s}
                                       << QStringList{confirm, confirm, ask, empty, ask} << true;
    // A single space counts as empty. Cancelling the second question leaves the punch in place, as
    // cancelling the first does.
    QTest::newRow("empty, then cancelled") << QList<std::optional<QString>>{u" "_s, std::nullopt}
                                           << QStringList{confirm, confirm, ask, empty, ask} << false;
}

void TestPunchHistoryScreen::deletionAsksForAReason()
{
    QFETCH(QList<std::optional<QString>>, answers);
    QFETCH(QStringList, shown);
    QFETCH(bool, deleted);
    // Inserted without POINTAGE1, author or reason, as a punch that came from a clock.
    m_fx->sql(u"INSERT INTO POINTAGE (MATRICULE, TEMPS) VALUES ('7', ?)"_s,
              {toDbDateTime(at(u"2025-06-02 08:00:00"_s))});
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    QTest::mouseClick(find<QToolButton>(u"B_Ouvrir_POINTAGE_ALL"_s), Qt::LeftButton);
    // The deletion works on the current row, so the only punch must be selected before the button
    // is clicked.
    QCOMPARE(screen->punchGrid()->currentSourceRow(), 0);
    // Both confirmations are accepted in every case, so that only the reason decides whether the
    // punch goes.
    m_fx->prompt().confirmAnswers = {true, true};
    m_fx->prompt().textAnswers = answers;
    QTest::mouseClick(find<QToolButton>(u"B_Suppriner_Pointage"_s), Qt::LeftButton);
    QCOMPARE(m_fx->prompt().shown, shown);
    // No answer may be left over: the reason was asked exactly as often as the row foresees.
    QCOMPARE(m_fx->prompt().textAnswers.size(), 0);
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE"_s), deleted ? 0 : 1);
    // The list on screen must agree with the table, without being reopened.
    QCOMPARE(screen->punches().rowCount(), deleted ? 0 : 1);
    DbError error;
    const auto rows = PunchHistory(m_fx->data().db()).read({}, &error);
    QVERIFY2(rows, qPrintable(error.text));
    // A deletion that is given up leaves no trace in the history either.
    QCOMPARE(rows->size(), deleted ? 1 : 0);
    if (deleted) {
        const PunchHistoryRow& row = rows->first();
        QCOMPARE(row.action, u"SUPPRESSION"_s);
        QCOMPARE(row.matricule, u"7"_s);
        // The punch itself is gone from the table; its time survives here, in the history.
        QCOMPARE(row.temps, at(u"2025-06-02 08:00:00"_s));
        QCOMPARE(row.pointage1, QString()); // a punch from the clocks
        QCOMPARE(row.utilisateur, u"admin"_s);
        QCOMPARE(row.poste, QSysInfo::machineHostName());
        QCOMPARE(row.motif, u"double badgeage"_s);
    }
}

void TestPunchHistoryScreen::punchListShowsAuthorAndReason()
{
    m_fx->sql(u"INSERT INTO POINTAGE (MATRICULE, TEMPS) VALUES ('7', ?)"_s,
              {toDbDateTime(at(u"2025-06-02 08:00:00"_s))});
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    QVERIFY(!typePunch(u"7"_s, u"2025-06-02 17:00:00"_s, u"sortie oubliée"_s));
    // The list was not opened by its button: typing a punch is enough to show both, the clock's
    // and the new one.
    QCOMPARE(screen->punches().rowCount(), 2);
    const PunchModel& model = screen->punches();
    // Columns are found by field name, so the test does not depend on their order.
    const int author = model.columnOf(u"UTILISATEUR"_s);
    const int reason = model.columnOf(u"MOTIF"_s);
    QVERIFY(author >= 0 && reason >= 0);
    QCOMPARE(model.headerData(author, Qt::Horizontal, Qt::DisplayRole).toString(), u"Saisi par"_s);
    QCOMPARE(model.headerData(reason, Qt::Horizontal, Qt::DisplayRole).toString(), u"Motif"_s);
    auto cell = [&](int row, int column) {
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    };
    // Row 0 is the 08:00 punch and row 1 the typed one at 17:00.
    QCOMPARE(cell(0, author), QString()); // from the clocks
    QCOMPARE(cell(0, reason), QString());
    QCOMPARE(cell(1, author), u"admin"_s);
    QCOMPARE(cell(1, reason), u"sortie oubliée"_s);
    QVERIFY(!screen->punchGrid()->view()->isColumnHidden(author));
    QVERIFY(!screen->punchGrid()->view()->isColumnHidden(reason));
}

void TestPunchHistoryScreen::historyListsAndFilters_data()
{
    QTest::addColumn<QString>("matricule");
    // A number of days added to today: 0 is today, -1 yesterday, 1 tomorrow.
    QTest::addColumn<int>("fromDays"); // from the server's day; 999: empty
    QTest::addColumn<int>("toDays");
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("everything") << QString() << 999 << 999
                                << QStringList{u"Ajout"_s, u"Ajout"_s, u"Suppression"_s, u"Import"_s};
    // The import belongs to no staff member, so it drops out as soon as a matricule is given.
    QTest::newRow("staff 7") << u"7"_s << 999 << 999 << QStringList{u"Ajout"_s, u"Suppression"_s};
    // The dates filter on the day of the recording, not on the punch's own: the punches are of
    // June 2025 and are still found under today. Both ends are included, since a period of one day
    // finds them all.
    QTest::newRow("today") << QString() << 0 << 0
                           << QStringList{u"Ajout"_s, u"Ajout"_s, u"Suppression"_s, u"Import"_s};
    QTest::newRow("staff 8 until yesterday") << u"8"_s << 999 << -1 << QStringList{};
    QTest::newRow("from tomorrow") << QString() << 1 << 999 << QStringList{};
}

void TestPunchHistoryScreen::historyListsAndFilters()
{
    QFETCH(QString, matricule);
    QFETCH(int, fromDays);
    QFETCH(int, toDays);
    QFETCH(QStringList, actions);
    PunchHistory history(m_fx->data().db());
    DbError error;
    bool deleted = false;
    const WorkHolder me{u"admin"_s, {}};
    // Four entries are written straight to the history, and the window is expected to list them in
    // this order: two additions, a deletion, an import.
    QVERIFY(history.addTypedPunch(u"7"_s, at(u"2025-06-02 08:00:00"_s), me, u"badge oublié"_s, &error));
    QVERIFY(history.addTypedPunch(u"8"_s, at(u"2025-06-02 08:00:00"_s), me, u"badge oublié"_s, &error));
    QVERIFY(
        history.deleteTypedPunch(u"7"_s, at(u"2025-06-02 08:00:00"_s), me, u"erreur"_s, &deleted, &error));
    QVERIFY(history.recordSummary(PunchAction::Imported, u"juin.xlsx"_s, 40, 0, me, &error));
    // The day is asked of the server and not of this computer, so the offsets hold even if the two
    // clocks differ. RDB$DATABASE is Firebird's table of one row, handy for reading a single
    // value.
    QSqlQuery q(m_fx->data().C1());
    QVERIFY(q.exec(u"SELECT CURRENT_DATE FROM RDB$DATABASE"_s) && q.next());
    const QDate today = q.value(0).toDate();
    QVERIFY(openScreen());

    ModalDriver driver;
    QStringList listed;
    QStringList unfiltered;
    // A QVERIFY that fails in this handler leaves the handler only, not the test. The lists are
    // therefore filled here and compared after the click has returned.
    driver.expect([&](QDialog* dialog) {
        auto* window = qobject_cast<TF_HISTORIQUE*>(dialog);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), u"Historique"_s);
        // Read before any button is pressed: the window opens with the whole history already
        // listed.
        for (const PunchHistoryRow& r : window->rows().rows())
            unfiltered << PunchHistory::actionText(r.action);
        window->findChild<QLineEdit*>(u"MATRICULE"_s)->setText(matricule);
        // For 999 the field is left as the window opened it, which is how an open end is tested.
        if (fromDays != 999)
            window->findChild<DateField*>(u"D1"_s)->setValue(today.addDays(fromDays));
        if (toDays != 999)
            window->findChild<DateField*>(u"D2"_s)->setValue(today.addDays(toDays));
        QTest::mouseClick(window->findChild<QPushButton*>(u"B_Afficher"_s), Qt::LeftButton);
        for (const PunchHistoryRow& r : window->rows().rows())
            listed << PunchHistory::actionText(r.action);
        // Closes the window, so that the click that opened it can return.
        QTest::mouseClick(window->findChild<QPushButton*>(u"B_Fermer"_s), Qt::LeftButton);
    });
    QTest::mouseClick(find<QToolButton>(u"B_Historique_Pointage"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(driver.leftOpen(), 0);
    QCOMPARE(unfiltered, (QStringList{u"Ajout"_s, u"Ajout"_s, u"Suppression"_s, u"Import"_s}));
    QCOMPARE(listed, actions);
    QCOMPARE(m_fx->prompt().shown, QStringList());
}

void TestPunchHistoryScreen::historyOffersNoEditing()
{
    PunchHistory history(m_fx->data().db());
    DbError error;
    QVERIFY(
        history.addTypedPunch(u"7"_s, at(u"2025-06-02 08:00:00"_s), {u"admin"_s, {}}, u"retard"_s, &error));
    // Built directly, without the attendance screen, so that the buttons found below are the
    // window's own.
    TF_HISTORIQUE window(m_fx->data().db(), m_fx->prompt(), GridStyles::shared());
    // Checks the model's consistency while the window is used, and reports a breach as a failure
    // of this test. The cast is needed because rows() gives a const model and the tester takes a
    // plain pointer.
    QAbstractItemModelTester tester(const_cast<PunchHistoryModel*>(&window.rows()),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.rows().rowCount(), 1);
    // The only commands: show the rows, close the window (the grid's own filter controls
    // only narrow the rows shown).
    QStringList buttons;
    // Left out are the buttons inside the grid, those without a name, and those named "qt_", a
    // prefix that Qt gives to its internal widgets.
    for (const QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (!window.grid()->isAncestorOf(b) && !b->objectName().isEmpty() &&
            !b->objectName().startsWith(u"qt_"_s))
            buttons << b->objectName();
    // Sorted, so that the comparison does not depend on the order in which the children were
    // created.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{u"B_Afficher"_s, u"B_Fermer"_s}));
    QTableView* view = window.grid()->view();
    // Checked on both sides: the view starts no editor, and the model marks no column of the row
    // as editable.
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < window.rows().columnCount(); ++c)
        QVERIFY(!(window.rows().flags(window.rows().index(0, c)) & Qt::ItemIsEditable));
    // A double click or a key on a row changes nothing.
    const QModelIndex cell = view->model()->index(0, window.rows().columnOf(u"MOTIF"_s));
    // The cell is an index of the view's own model, as setCurrentIndex() and visualRect() require.
    // The keys go to the view and the double click to its viewport, where visualRect() is
    // measured.
    view->setCurrentIndex(cell);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_F2);
    // No detail or editing dialog was opened by the double click or the keys.
    QCOMPARE(window.findChildren<QDialog*>().size(), 0);
    // Read again from the database rather than from the window, so a change that the window did
    // not show would still be noticed.
    const auto rows = history.read({}, &error);
    QVERIFY(rows);
    QCOMPARE(rows->size(), 1);
    QCOMPARE(rows->first().motif, u"retard"_s);
}

void TestPunchHistoryScreen::screenshots()
{
    // Decided before anything is written or opened, since without a folder there is nothing to
    // save.
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        QSKIP("KOVA_BUILD_DIR is not set");
    m_fx->sql(u"INSERT INTO POINTAGE (MATRICULE, TEMPS) VALUES ('7', ?)"_s,
              {toDbDateTime(at(u"2025-06-02 08:00:00"_s))});
    m_fx->sql(u"INSERT INTO POINTAGE (MATRICULE, TEMPS) VALUES ('8', ?)"_s,
              {toDbDateTime(at(u"2025-06-02 07:58:00"_s))});
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    // The editor as it refuses a punch without a reason.
    QVERIFY(typePunch(u"7"_s, u"2025-06-02 17:00:00"_s, QString(), nullptr,
                      folder + u"/punch_editor_reason.png"_s));
    // Drops the message of the refusal just pictured.
    m_fx->prompt().shown.clear();
    QVERIFY(!typePunch(u"7"_s, u"2025-06-02 17:00:00"_s, u"sortie oubliée, vue avec le chef d'atelier"_s));
    QVERIFY(!typePunch(u"8"_s, u"2025-06-02 17:05:00"_s, u"pointeuse en panne"_s));
    PunchHistory history(m_fx->data().db());
    DbError error;
    bool deleted = false;
    // Deleted through PunchHistory and not on screen, so the screen does not know of it until the
    // list is opened again below.
    QVERIFY(history.deleteTypedPunch(u"8"_s, at(u"2025-06-02 07:58:00"_s), {u"admin"_s, {}},
                                     u"double badgeage"_s, &deleted, &error));
    // These summaries and the deletion give the window more kinds of rows to picture, with a
    // second author among them.
    QVERIFY(history.recordSummary(PunchAction::Imported, u"C:\\KOVA\\Pointages juin.xlsx"_s, 1240, 0,
                                  {u"admin"_s, {}}, &error));
    QVERIFY(history.recordSummary(PunchAction::Downloaded, PunchHistory::clocksSource({u"1"_s, u"2"_s}), 5312,
                                  4870, {u"kova-batch"_s, {}}, &error));
    // Loads the list again, so that the deleted punch of 07:58 is not in the picture.
    QTest::mouseClick(find<QToolButton>(u"B_Ouvrir_POINTAGE_ALL"_s), Qt::LeftButton);
    QVERIFY(screen->grab().save(folder + u"/attendance_pointage_auteur.png"_s));

    ModalDriver driver;
    driver.expect([&](QDialog* dialog) {
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(dialog->grab().save(folder + u"/punch_history.png"_s));
        // Ends the dialog once it is saved; until then the click below does not return.
        dialog->accept();
    });
    QTest::mouseClick(find<QToolButton>(u"B_Historique_Pointage"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
}

QTEST_MAIN(TestPunchHistoryScreen)
#include "tst_punch_history_screen.moc"
