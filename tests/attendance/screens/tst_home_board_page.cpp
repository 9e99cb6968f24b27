// The day's board of "ACCUEIL" offscreen, on a company of 60 staff in three departments.
#include "app/AttendanceTab.h"
#include "attendance/screens/AttendanceGrid.h"
#include "attendance/screens/AttendanceModels.h"
#include "attendance/screens/AttendanceScreen.h"
#include "attendance/screens/DayExplanationPanel.h"
#include "attendance/screens/HomeBoardPage.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/AttendanceFixture.h"
#include "tests/support/ScreenFixture.h"

#include <QBarCategoryAxis>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// The filled days end on this Tuesday, and the clock is held at ten: the morning's arrivals are
// past, while the shift that starts at 14:00 is still to come.
const QDate Tuesday(2025, 6, 10);
const QDateTime TenOClock(Tuesday, QTime(10, 0), Qt::UTC);

// Twelve names against ten first names repeat together only after 60 staff, so no two of the 60
// share a full name.
const QStringList Names{u"BENALI"_s, u"HADJ"_s,   u"MEZIANE"_s, u"BOUAZZA"_s, u"KHELIF"_s,  u"SAIDI"_s,
                        u"AMRANI"_s, u"TOUATI"_s, u"CHERIF"_s,  u"LARBI"_s,   u"ZERROUK"_s, u"BRAHIMI"_s};
const QStringList FirstNames{u"Amine"_s, u"Sara"_s, u"Karim"_s,  u"Nadia"_s, u"Yacine"_s,
                             u"Lina"_s,  u"Omar"_s, u"Meriem"_s, u"Walid"_s, u"Imane"_s};

QString matriculeOf(int i)
{
    return u"%1"_s.arg(100 + i);
}

// Staff i's department, establishment and schedule type.
struct Place
{
    QString etablissement, departement, type;
};
// Gives 25 staff to Production, 20 to Logistique and 15 to Administration. Only Production has
// afternoon staff: i = 5, 11, 17 and 23.
Place placeOf(int i)
{
    if (i < 25)
        return {u"Usine Oran"_s, u"Production"_s, i % 6 == 5 ? u"T_APRES"_s : u"T_JOUR"_s};
    if (i < 45)
        return {u"Usine Oran"_s, u"Logistique"_s, u"T_JOUR"_s};
    return {u"Siège Alger"_s, u"Administration"_s, u"T_JOUR"_s};
}

} // namespace

// One database, filled once in initTestCase(), serves every test, while init() and cleanup() give
// each test, and each data row, its own TData1 and page. A test that writes to the database
// therefore has to put it back as it was, or the tests after it read other figures.
class TestHomeBoardPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void countsAndTheirListsFollowTheBoard_data();
    void countsAndTheirListsFollowTheBoard();
    void doubleClickShowsTheDayWithItsExplanation();
    void clockStripShowsTheHealthTable();
    void departmentChartReadsEveryName();
    void screenshot();

private:
    bool refreshed(HomeBoardPage& page);
    void clickCell(QTableWidget* grid, int row, int column, bool twice = false);

    std::unique_ptr<AttendanceFixture> m_fx;
    // The platform and the prompt are declared before m_data, which is built with them, so they
    // are destroyed after it.
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
    std::unique_ptr<HomeBoardPage> m_page;
};

void TestHomeBoardPage::initTestCase()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    QVERIFY(m_fx->addSchedule(Schedule{u"APRES"_s, QTime(14, 0), QTime(6, 0)}));
    QVERIFY(m_fx->addType(u"T_JOUR"_s, {u"JOUR"_s}));
    QVERIFY(m_fx->addType(u"T_APRES"_s, {u"APRES"_s}));
    for (int i = 0; i < 60; ++i) {
        const QString m = matriculeOf(i);
        const Place place = placeOf(i);
        QVERIFY(m_fx->addStaff(m, place.type));
        QVERIFY(m_fx->exec(u"UPDATE EFFECTIF SET NOM = ?, PRENOM = ?, ETABLISSEMENT = ?, DEPARTEMENT = ? "
                           "WHERE MATRICULE = ?"_s,
                           {Names.at(i % Names.size()), FirstNames.at(i % FirstNames.size()),
                            place.etablissement, place.departement, m}));
        // The afternoon staff need their own branches, because their times differ and on Tuesday
        // at ten they are not due yet.
        const bool afternoon = place.type == u"T_APRES";
        for (QDate d(2025, 6, 2); d <= Tuesday; d = d.addDays(1)) {
            // Spreads the cases over staff and days without chance. On Tuesday the 10th, i = 4
            // gives (4 + 10) % 11 = 3, a late arrival at 08:20; i = 6 gives 5, one punch only; i =
            // 7 gives 6, on time at 07:57 and 17:07.
            const int k = (i + d.day()) % 11;
            QStringList punches;
            // The order of the branches decides. Staff 15 would be late on Tuesday, (15 + 10) % 11
            // = 3, but is on leave, so this test comes first. Leave, not yet due and absent all
            // store the same "N"; the leave row and the schedule type tell them apart.
            if (i % 13 == 2 && d >= Tuesday.addDays(-1))
                punches = {u"N"_s}; // on leave
            else if (d == Tuesday && afternoon)
                punches = {u"N"_s}; // due at two
            else if (k == 0)
                punches = {u"N"_s}; // absent
            else if (afternoon)
                punches = {u"13:55"_s, u"20:02"_s};
            else if (k == 3 || k == 7)
                punches = {u"08:%1"_s.arg(20 + (i % 4) * 10), u"17:05"_s}; // late
            else if (k == 5)
                punches = {u"07:52"_s}; // forgot to punch out
            else
                punches = {u"07:5%1"_s.arg(i % 10), u"17:0%1"_s.arg(i % 10)};
            QVERIFY(m_fx->addPunches(m, d, punches));
        }
        // The same five staff as in the first branch above: i = 2, 15, 28, 41 and 54. Their leave
        // starts on Monday the 9th and runs past the board's day.
        if (i % 13 == 2)
            QVERIFY(m_fx->addLeave(m, Tuesday.addDays(-1), Tuesday.addDays(4)));
    }
    // Runs once, after all the schedules, staff, punches and leaves are stored.
    QVERIFY(m_fx->compute());
}

void TestHomeBoardPage::cleanupTestCase()
{
    m_fx.reset();
}

void TestHomeBoardPage::init()
{
    const TestDatabase& db = m_fx->database();
    m_data = std::make_unique<TData1>(db.settings(), m_platform, m_prompt, ProgramFolder(db.folder()));
    QVERIFY(m_data->connectFirebird(u"127.0.0.1"_s, db.file(), nullptr));
    m_page = std::make_unique<HomeBoardPage>(*m_data);
    // Replaces the page's clock before a date is picked, so that what counts as "not yet due" does
    // not depend on the hour the test runs.
    m_page->now = [] { return TenOClock; };
    m_page->resize(1280, 640);
    m_page->dayPicker()->setDate(Tuesday);
}

void TestHomeBoardPage::cleanup()
{
    // The page was built on *m_data, so it goes first.
    m_page.reset();
    m_data.reset();
}

// Starts a read and waits for it to end. False means that a wait ran out or that the page has no
// board afterwards. The spy is set before refresh(), so a signal sent at once is not missed.
bool TestHomeBoardPage::refreshed(HomeBoardPage& page)
{
    QSignalSpy done(&page, &HomeBoardPage::refreshed);
    page.refresh();
    // Reads started earlier (the date, the page shown) end first; the last one is ours.
    while (page.isLoading() || done.isEmpty()) {
        // The minute is allowed for each signal, not for the whole loop: when an earlier read ends
        // while the page is still loading, the wait starts again.
        if (!done.wait(60000))
            return false;
    }
    return page.board().has_value();
}

void TestHomeBoardPage::clickCell(QTableWidget* grid, int row, int column, bool twice)
{
    // visualItemRect() answers in the viewport's coordinates, so the clicks go to the viewport and
    // not to the grid. Nothing is scrolled here: the cell must exist and be in view.
    const QRect rect = grid->visualItemRect(grid->item(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    if (twice)
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
}

void TestHomeBoardPage::countsAndTheirListsFollowTheBoard_data()
{
    // Each row pairs a column of the counts with the staff that a click on it must list. The count
    // travels as an int and is cast back to BoardCount in the test.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("count");
    QTest::newRow("present") << 2 << int(BoardCount::Present);
    QTest::newRow("late") << 3 << int(BoardCount::Late);
    // The minutes column lists the same staff as the late column beside it.
    QTest::newRow("late minutes") << 4 << int(BoardCount::Late);
    QTest::newRow("absent") << 5 << int(BoardCount::Absent);
    QTest::newRow("on leave") << 6 << int(BoardCount::OnLeave);
    QTest::newRow("not yet due") << 7 << int(BoardCount::NotYetDue);
}

void TestHomeBoardPage::countsAndTheirListsFollowTheBoard()
{
    QFETCH(int, column);
    QFETCH(int, count);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QVERIFY(refreshed(*m_page));
    const HomeBoardData& board = *m_page->board();
    QCOMPARE(board.groups.size(), 3);
    QTableWidget* counts = m_page->counts();
    QCOMPARE(counts->rowCount(), 4); // three departments and the total
    const BoardGroup total = board.total();
    // The late are left out of this sum, since they are counted among the present: adding them
    // would pass 60.
    QCOMPARE(total.present + total.absent + total.onLeave + total.notYetDue, 60);
    // Guards against a test that passes on zeros, where an empty list would match any empty count.
    QVERIFY(total.late > 0 && total.absent > 0 && total.onLeave > 0 && total.notYetDue > 0);
    for (int row = 0; row < counts->rowCount(); ++row) {
        const BoardGroup& g = row < 3 ? board.groups.at(row) : total;
        const int n = g.count(BoardCount(count));
        // Column 4 shows minutes, not a number of staff, so its text is not compared with n; its
        // list still is.
        if (column != 4)
            QCOMPARE(counts->item(row, column)->text(), QString::number(n));
        clickCell(counts, row, column);
        QCOMPARE(m_page->list()->rowCount(), n);
        for (int r = 0; r < m_page->list()->rowCount(); ++r) {
            // The total's row, the last, lists staff of all departments together, so only the
            // first three rows can be checked for one name.
            if (row < 3)
                QCOMPARE(m_page->list()->item(r, 3)->text(), g.departement);
        }
    }
}

void TestHomeBoardPage::doubleClickShowsTheDayWithItsExplanation()
{
    // Declared before the board's owner, so it is destroyed after the board, whose callback refers
    // to it.
    std::unique_ptr<QWidget> attendance;
    // The callback makes the attendance screen the first time it is asked for and hands back the
    // same one after that.
    auto* board = static_cast<HomeBoardPage*>(createHomeBoard(*m_data, nullptr, [&]() -> QWidget* {
        if (!attendance)
            attendance.reset(createAttendanceScreen(*m_data, nullptr));
        return attendance.get();
    }));
    std::unique_ptr<HomeBoardPage> owner(board);
    board->now = [] { return TenOClock; };
    board->dayPicker()->setDate(Tuesday);
    board->resize(1280, 640);
    board->show();
    QVERIFY(refreshed(*board));
    clickCell(board->counts(), 3, 3); // everyone late
    QVERIFY(board->list()->rowCount() > 0);
    const QString matricule = board->list()->item(0, 0)->text();
    clickCell(board->list(), 0, 0, true);
    // Also null if the double click never asked for the screen, since attendance is then still
    // empty.
    auto* screen = qobject_cast<AttendanceScreen*>(attendance.get());
    QVERIFY(screen);
    QCOMPARE(screen->pages()->currentWidget()->objectName(), u"TS_RESULTAT"_s);
    // This row indexes dailyRows(), which is how the selected line is traced back to its staff
    // member and day.
    const int row = screen->dailyGrid()->currentSourceRow();
    QVERIFY(row >= 0);
    QCOMPARE(screen->dailyRows().row(row).matricule, matricule);
    QCOMPARE(screen->dailyRows().row(row).jour, Tuesday);
    // isHidden() reads the panel's own state, so the check holds whether or not the window around
    // it is on screen.
    QVERIFY(!screen->explanationPanel()->isHidden());
}

void TestHomeBoardPage::clockStripShowsTheHealthTable()
{
    m_page->show();
    QVERIFY(refreshed(*m_page));
    // The health table must be empty at this point: the note stands in for the clocks only while
    // no state is stored.
    auto* note = m_page->findChild<QLabel*>(u"L_POINTEUSES_NOTE"_s);
    QVERIFY(note);
    QVERIFY2(note->text().contains(u"aucun état enregistré"_s), qPrintable(note->text()));
    // The last contact is twenty minutes before the page's ten o'clock.
    QVERIFY(m_fx->exec(
        u"INSERT INTO POINTEUS_SANTE (CLE, N_POINTEUS, ETAT, DERNIER_CONTACT, ECHECS, DERNIERE_ERREUR)"
        " VALUES ('1', '1', 'joignable', ?, 2, 'pas de réponse')"_s,
        {toDbDateTime(QDateTime(Tuesday, QTime(9, 40), Qt::UTC))}));
    QVERIFY(refreshed(*m_page));
    // The label's name ends with the clock's number, here 1.
    auto* chip = m_page->findChild<QLabel*>(u"L_POINTEUSE_1"_s);
    QVERIFY(chip);
    QVERIFY2(chip->text().contains(u"2 échec(s)"_s), qPrintable(chip->text()));
    QCOMPARE(chip->toolTip(), u"pas de réponse"_s);
    QVERIFY(!m_page->findChild<QLabel*>(u"L_POINTEUSES_NOTE"_s));
    // Empties the table again for the tests that follow.
    QVERIFY(m_fx->exec(u"DELETE FROM POINTEUS_SANTE"_s));
}

// The departments' names read across beside their bars, the first at the top; a long one
// is cut with an ellipsis rather than overlapping its neighbours.
void TestHomeBoardPage::departmentChartReadsEveryName()
{
    // Only this test needs a name too long for the axis, so it is set here and taken back below.
    QVERIFY(m_fx->exec(u"UPDATE EFFECTIF SET DEPARTEMENT = 'Maintenance et travaux neufs'"
                       " WHERE DEPARTEMENT = 'Production'"_s));
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    const bool done = refreshed(*m_page);
    // Restored before the result of the refresh is checked, because a failed QVERIFY leaves the
    // function and would keep the long name in the shared database.
    QVERIFY(m_fx->exec(u"UPDATE EFFECTIF SET DEPARTEMENT = 'Production'"
                       " WHERE DEPARTEMENT = 'Maintenance et travaux neufs'"_s));
    QVERIFY(done);
    auto* view = m_page->findChild<QChartView*>(u"C_DEPARTEMENTS"_s);
    QVERIFY(view);
    const QList<QAbstractAxis*> left = view->chart()->axes(Qt::Vertical);
    QCOMPARE(left.size(), 1);
    auto* names = qobject_cast<QBarCategoryAxis*>(left.first());
    QVERIFY(names);
    // The long name is cut to 13 characters and the ellipsis. The parentheses around the list keep
    // its commas from splitting the macro's arguments.
    QCOMPARE(names->categories(), (QStringList{u"Maintenance e…"_s, u"Logistique"_s, u"Administration"_s}));
    QCOMPARE(names->labelsAngle(), 0);
    const QString folder = screenshotFolder();
    if (!folder.isEmpty())
        QVERIFY(view->grab().save(folder + u"/home-board-departements.png"_s));
}

void TestHomeBoardPage::screenshot()
{
    // The number of failures also sets the last contact: 0 gives 09:58 and 4 gives 58 - 40, so
    // 09:18. More than 5 would make the minute negative and the time invalid.
    const QList<std::pair<QString, int>> clocks{{u"1"_s, 0}, {u"2"_s, 0}, {u"3"_s, 4}};
    for (const auto& [key, failures] : clocks)
        QVERIFY(m_fx->exec(u"INSERT INTO POINTEUS_SANTE (CLE, N_POINTEUS, ETAT, DERNIER_CONTACT, ECHECS, "
                           "DERNIERE_ERREUR) VALUES (?, ?, 'joignable', ?, ?, ?)"_s,
                           {key, key, toDbDateTime(QDateTime(Tuesday, QTime(9, 58 - failures * 10), Qt::UTC)),
                            failures, failures ? u"pas de réponse"_s : QString()}));
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QVERIFY(refreshed(*m_page));
    // Fills the list with the late staff of all departments, so that the picture shows it in use.
    clickCell(m_page->counts(), 3, 3);
    // The page has already read these rows, so they can go before the picture; doing it here also
    // empties the table when the test is skipped below.
    QVERIFY(m_fx->exec(u"DELETE FROM POINTEUS_SANTE"_s));
    QCoreApplication::processEvents(); // the clock strip's labels show
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        QSKIP("not run from the build folder");
    QVERIFY(m_page->grab().save(folder + u"/home-board.png"_s));
}

QTEST_MAIN(TestHomeBoardPage)
#include "tst_home_board_page.moc"
