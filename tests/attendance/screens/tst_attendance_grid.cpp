// The grids of the attendance screen as a user reads them, on a fresh database, offscreen:
// the footer sums in full, the search that keeps the horizontal position, the text of a
// grid not read yet, and the export of a grid without a row.
#include "app/AttendanceTab.h"
#include "attendance/screens/AttendanceGrid.h"
#include "attendance/screens/AttendanceScreen.h"
#include "tests/support/ScreenFixture.h"
#include "ui/TF_T_EXEL.h"
#include "ui/list/GridFooter.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// The tests name a grid by the object name of its table. They open a screen, let grid() bring the
// right page up, and then read the footer, the model or the placeholder label.
class TestAttendanceGrid : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void footerShowsItsSumsInFull_data();
    void footerShowsItsSumsInFull();
    void searchKeepsTheHorizontalPosition_data();
    void searchKeepsTheHorizontalPosition();
    void unreadGridSaysHowToOpenIt_data();
    void unreadGridSaysHowToOpenIt();
    void exportOfAGridWithoutRowsWritesNothing_data();
    void exportOfAGridWithoutRowsWritesNothing();

private:
    // Two staff members on a day schedule, late every day of a month, computed: the
    // delays add up to over a hundred hours.
    void computedMonth(AttendanceScreen* screen);
    AttendanceScreen* openScreen();
    AttendanceGrid* grid(AttendanceScreen* screen, const QString& name);
    void click(const QString& button);
    void saveScreenshot(QWidget* widget, const QString& name);

    std::unique_ptr<ScreenFixture> m_fx;
    // Owns the open screen, so a pointer from openScreen() is valid until the next call or
    // cleanup().
    std::unique_ptr<QWidget> m_screen;
};

void TestAttendanceGrid::init()
{
    m_fx = std::make_unique<ScreenFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
}

void TestAttendanceGrid::cleanup()
{
    // The screen was built on the fixture's data, so it is destroyed first.
    m_screen.reset();
    m_fx.reset();
}

// Stores 120 punches, an arrival and a departure for two people on 30 days, and computes them. The
// arrival minute is 40 + day % 7, so day 6 starts at 9:46 and day 7 at 9:40, which gives the
// delays different values.
void TestAttendanceGrid::computedMonth(AttendanceScreen* screen)
{
    // A staff member points to T_JOUR, and T_JOUR points to the JOUR schedule for a period that
    // covers June 2025. Without this chain the days have no schedule to be late against.
    m_fx->sql(u"INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES ('T_JOUR')"_s);
    m_fx->sql(
        u"INSERT INTO TYPE_TIMING_LIG (TYPE_TIMING1, NOM_TIMING, DEBUT, FIN) VALUES ('T_JOUR', 'JOUR', ?, ?)"_s,
        {QDate(2000, 1, 1), QDate(3000, 1, 1)});
    for (const auto& [matricule, nom] : {std::pair{u"101"_s, u"AMRANI"_s}, std::pair{u"102"_s, u"BENALI"_s}})
        m_fx->sql(u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE, TYPE_TIMING1, ETABLISSEMENT, "
                  u"DEPARTEMENT, "
                  "N_POINTEUS) VALUES (?, ?, 'Karim', 0, 'T_JOUR', 'Siège', 'Atelier', '1')"_s,
                  {matricule, nom});
    // Every day of June, late by an hour and more.
    for (const QString& matricule : {u"101"_s, u"102"_s})
        for (int day = 1; day <= 30; ++day)
            for (const QTime& time : {QTime(9, 40 + day % 7), QTime(17, 0)})
                m_fx->sql(u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES (?, ?, NULL)"_s,
                          {matricule, toDbDateTime(QDateTime(QDate(2025, 6, day), time, Qt::UTC))});
    // Calls the slot directly. The rows are read right after it, so the computation must be
    // complete when it returns.
    screen->B_ChargerClick();
    QCOMPARE(m_fx->prompt().unscripted, 0);
    // Two people over 30 days make 60 rows, and the check accepts 58 or more.
    QVERIFY2(screen->dailyRows().rowCount() >= 58,
             qPrintable(QString::number(screen->dailyRows().rowCount())));
}

// A second call builds the new screen first and then destroys the old one, while the database
// keeps what the old one computed.
AttendanceScreen* TestAttendanceGrid::openScreen()
{
    m_screen.reset(createAttendanceScreen(m_fx->data(), nullptr));
    auto* screen = qobject_cast<AttendanceScreen*>(m_screen.get());
    if (!screen)
        return nullptr;
    // The width matters: the search test needs grids wider than the window, or the horizontal bar
    // would have nothing to move.
    screen->resize(1366, 720);
    screen->show();
    return QTest::qWaitForWindowExposed(screen) ? screen : nullptr;
}

// Finds a grid by the name of its table and brings its page to the front. An unknown name gives
// nullptr, which the callers check.
AttendanceGrid* TestAttendanceGrid::grid(AttendanceScreen* screen, const QString& name)
{
    for (AttendanceGrid* g : {screen->monthlyGrid(), screen->dailyGrid(), screen->punchGrid()})
        if (g->view()->objectName() == name) {
            // Sizes and visibility mean something on the current page alone: 0 is the monthly
            // grid, 1 the daily grid and 2 the punch list.
            screen->pages()->setCurrentIndex(g == screen->monthlyGrid() ? 0
                                             : g == screen->dailyGrid() ? 1
                                                                        : 2);
            // Lets the page just shown get its layout before a caller measures it.
            QCoreApplication::processEvents();
            return g;
        }
    return nullptr;
}

void TestAttendanceGrid::click(const QString& button)
{
    // Searches the open screen, so openScreen() must have succeeded before.
    auto* b = m_screen->findChild<QToolButton*>(button);
    QVERIFY2(b, qPrintable(button));
    QTest::mouseClick(b, Qt::LeftButton);
}

void TestAttendanceGrid::saveScreenshot(QWidget* widget, const QString& name)
{
    const QString build = qEnvironmentVariable("KOVA_BUILD_DIR");
    // Without the variable no picture is written and the calling test simply goes on.
    if (!build.isEmpty() && QDir().mkpath(build + u"/screenshots"_s))
        QVERIFY(widget->grab().save(build + u"/screenshots/"_s + name + u".png"_s));
}

void TestAttendanceGrid::footerShowsItsSumsInFull_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QStringList>("columns"); // the captions whose footer holds a text
    // The captions are matched exactly, so a renamed column fails here by name.
    QTest::newRow("daily grid") << u"G_POINTAGE_P"_s << QStringList{u"MOIS"_s, u"RETARD"_s, u"SOMME"_s};
    QTest::newRow("monthly grid") << u"G_RESULT"_s << QStringList{u"MOIS"_s, u"R"_s, u"PAYE"_s};
    QTest::newRow("punch list") << u"G_POINTAGE_ALL"_s << QStringList{u"MATRICULE"_s};
}

void TestAttendanceGrid::footerShowsItsSumsInFull()
{
    QFETCH(QString, grid);
    QFETCH(QStringList, columns);
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    computedMonth(screen);
    // The fetched column hides the method of the same name, hence this->.
    AttendanceGrid* g = this->grid(screen, grid);
    QVERIFY(g && g->footer());
    GridFooter* footer = g->footer();
    const QAbstractItemModel* model = g->view()->model();
    // The footer's own font is used, because the width of a text depends on the font it is drawn
    // with.
    const QFontMetrics metrics = footer->fontMetrics();
    for (const QString& caption : columns) {
        int column = -1;
        // Looks the column up by caption, so the test does not depend on the column order. The
        // value -1 means that it was not found.
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == caption)
                column = c;
        QVERIFY2(column >= 0, qPrintable(caption));
        const QString text = footer->text(column);
        QVERIFY2(!text.isEmpty(), qPrintable(caption));
        // A shortened text would differ from the full one here. The width check below also catches
        // a full text that is wider than its cell.
        QCOMPARE(footer->shownText(column), text);
        QVERIFY2(metrics.horizontalAdvance(text) <= footer->textRect(column).width(),
                 qPrintable(u"%1: « %2 » %3 px in %4 px"_s.arg(caption, text)
                                .arg(metrics.horizontalAdvance(text))
                                .arg(footer->textRect(column).width())));
    }
    if (grid == u"G_POINTAGE_P") {
        // Hundreds of hours of delay under RETARD, in the middle of the grid.
        g->view()->horizontalScrollBar()->setValue(g->view()->horizontalScrollBar()->maximum() / 2);
        // The scroll must have taken effect before the picture is taken.
        QCoreApplication::processEvents();
        saveScreenshot(g, u"daily_grid_footer"_s);
    }
}

void TestAttendanceGrid::searchKeepsTheHorizontalPosition_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("rows"); // shown after the search; -1: all of them
    // One of the two people is kept, which leaves the 30 days of June.
    QTest::newRow("daily, the current row left out") << u"G_POINTAGE_P"_s << u"BENALI"_s << 30;
    // Both people work in this department, so the filter runs without removing a row.
    QTest::newRow("daily, every row kept") << u"G_POINTAGE_P"_s << u"Atelier"_s << -1;
    QTest::newRow("daily, no row kept") << u"G_POINTAGE_P"_s << u"zzz"_s << 0;
    // The monthly grid has one row per person for the computed month.
    QTest::newRow("monthly, one row kept") << u"G_RESULT"_s << u"BENALI"_s << 1;
}

void TestAttendanceGrid::searchKeepsTheHorizontalPosition()
{
    QFETCH(QString, grid);
    QFETCH(QString, search);
    QFETCH(int, rows);
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    computedMonth(screen);
    AttendanceGrid* g = this->grid(screen, grid);
    QVERIFY(g);
    // Taken before the search, as the number to return to once the box is emptied.
    const int all = g->view()->model()->rowCount();
    QScrollBar* bar = g->view()->horizontalScrollBar();
    // Ensures that half of the maximum is above zero: a maximum of 3 gives position 1. At position
    // 0 a jump back to the left edge would go unnoticed.
    QVERIFY2(bar->maximum() > 2, "the grid is wider than its place");
    bar->setValue(bar->maximum() / 2);
    // Read back from the bar, so the later comparisons use the position it really took.
    const int position = bar->value();
    QVERIFY(position > 0);

    g->searchBox()->setFocus();
    // Typed key by key as a user does, so the position has to survive each step of the filter.
    QTest::keyClicks(g->searchBox(), search);
    QCoreApplication::processEvents();
    QCOMPARE(g->view()->model()->rowCount(), rows < 0 ? all : rows);
    QCOMPARE(bar->value(), position);
    // Emptying the box brings every row back, still at the same place.
    g->searchBox()->clear();
    QCoreApplication::processEvents();
    // The position must hold in both directions, when rows disappear and when they come back.
    QCOMPARE(g->view()->model()->rowCount(), all);
    QCOMPARE(bar->value(), position);
}

void TestAttendanceGrid::unreadGridSaysHowToOpenIt_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<bool>("data");      // a computed month in the database
    QTest::addColumn<QString>("button"); // pressed after the screen opens, or none
    QTest::addColumn<bool>("shown");
    QTest::newRow("daily grid at start") << u"G_POINTAGE_P"_s << true << QString() << true;
    QTest::newRow("daily grid opened") << u"G_POINTAGE_P"_s << true << u"B_Ouvrir_RESULTAT"_s << false;
    // Opened and found empty is not the same as unread: the text must go although there is no row.
    QTest::newRow("daily grid opened without rows")
        << u"G_POINTAGE_P"_s << false << u"B_Ouvrir_RESULTAT"_s << false;
    QTest::newRow("punch list at start") << u"G_POINTAGE_ALL"_s << true << QString() << true;
    QTest::newRow("punch list opened") << u"G_POINTAGE_ALL"_s << true << u"B_Ouvrir_POINTAGE_ALL"_s << false;
    // This grid is read when the screen opens, so it does not ask to be opened even without rows.
    QTest::newRow("monthly grid, read by itself") << u"G_RESULT"_s << false << QString() << false;
}

void TestAttendanceGrid::unreadGridSaysHowToOpenIt()
{
    QFETCH(QString, grid);
    QFETCH(bool, data);
    QFETCH(QString, button);
    QFETCH(bool, shown);
    if (data) {
        // Computed by an earlier session: the new screen has read nothing yet.
        AttendanceScreen* first = openScreen();
        QVERIFY(first);
        computedMonth(first);
    }
    // Replaces the first screen, so that pointer is dead from here on and the rows exist in the
    // database alone.
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    AttendanceGrid* g = this->grid(screen, grid);
    QVERIFY(g);
    // The label takes the name of its table with a suffix, as in G_RESULT_Placeholder.
    auto* label = g->findChild<QLabel*>(grid + u"_Placeholder"_s);
    QVERIFY(label);
    if (!button.isEmpty())
        click(button);
    QCOMPARE(m_fx->prompt().unscripted, 0);
    QCOMPARE(g->showsUnopenedText(), shown);
    // Checked beside the grid's own state, because that flag alone does not prove that the label
    // is on the screen.
    QCOMPARE(label->isVisible(), shown);
    if (shown) {
        QCOMPARE(label->text(), u"Appuyez sur Ouvrir pour charger les lignes"_s);
        QCOMPARE(g->view()->model()->rowCount(), 0);
        // Where the rows would be: inside the grid's viewport, under its header.
        QCOMPARE(label->parentWidget(), g->view()->viewport());
        // The label is a child of the viewport, so both rectangles use the same coordinates and
        // can be compared directly.
        QVERIFY(g->view()->viewport()->rect().contains(label->geometry()));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        saveScreenshot(g, u"unread_"_s + grid);
    } else if (data) {
        // The text must have given way to real rows, not to an empty table.
        QVERIFY(g->view()->model()->rowCount() > 0);
    }
}

void TestAttendanceGrid::exportOfAGridWithoutRowsWritesNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("data");
    QTest::addColumn<QString>("open");   // pressed before the export, or none
    QTest::addColumn<QString>("search"); // typed into the grid's search box before the export
    QTest::newRow("daily grid not read") << u"B_Excel_POINTAGE_P"_s << true << QString() << QString();
    QTest::newRow("daily grid without rows")
        << u"B_Excel_POINTAGE_P"_s << false << u"B_Ouvrir_RESULTAT"_s << QString();
    // The table has rows here and the search hides them all, so the export has to go by the rows
    // shown.
    QTest::newRow("daily grid searched to nothing")
        << u"B_Excel_POINTAGE_P"_s << true << u"B_Ouvrir_RESULTAT"_s << u"zzz"_s;
    QTest::newRow("monthly grid without rows") << u"B_Excel_RESULT"_s << false << QString() << QString();
}

void TestAttendanceGrid::exportOfAGridWithoutRowsWritesNothing()
{
    QFETCH(QString, button);
    QFETCH(bool, data);
    QFETCH(QString, open);
    QFETCH(QString, search);
    if (data) {
        AttendanceScreen* first = openScreen();
        QVERIFY(first);
        computedMonth(first);
    }
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    const bool monthly = button == u"B_Excel_RESULT";
    AttendanceGrid* g = grid(screen, monthly ? u"G_RESULT"_s : u"G_POINTAGE_P"_s);
    QVERIFY(g);
    // The grid is opened before the search, so that the filter works on rows already read.
    if (!open.isEmpty())
        click(open);
    if (!search.isEmpty())
        QTest::keyClicks(g->searchBox(), search);
    // Whatever way a row took, the export must start from an empty view.
    QCOMPARE(g->view()->model()->rowCount(), 0);

    // Drops anything recorded so far, so the list compared below holds the prompts of the export
    // alone.
    m_fx->prompt().shown.clear();
    // A file name is offered on purpose: if a file dialog opened, it would use up this answer and
    // the size check below would fail.
    m_fx->prompt().fileAnswers = {m_fx->dir().filePath(u"grille.xlsx"_s)};
    click(button);
    QCOMPARE(m_fx->prompt().unscripted, 0);
    // Told before any dialog; the file answer is left unused and no file is written.
    QCOMPARE(m_fx->prompt().shown, QStringList{u"message: "_s + TF_T_EXEL::nothingToExport()});
    // Pins the wording, since the comparison above builds its expectation from the same function
    // and would accept any text.
    QCOMPARE(TF_T_EXEL::nothingToExport(), u"Rien à exporter : la grille est vide."_s);
    QCOMPARE(m_fx->prompt().fileAnswers.size(), 1);
    QCOMPARE(QDir(m_fx->dir().path()).entryList(QDir::Files), QStringList());
    QCOMPARE(m_fx->platform().log, QStringList());
}

// The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestAttendanceGrid)
#include "tst_attendance_grid.moc"
