#include "app/AttendanceTab.h"
#include "attendance/screens/AttendanceGrid.h"
#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "reports/preview/AttendanceReportActions.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ScriptedPrompt.h"
#include "ui/jobs/JobRunner.h"
#include "ui/list/GridFilterModel.h"
#include "ui/list/GridFilterWidgets.h"
#include "ui/list/GridFooter.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace kova;
using namespace kova::reports;
using namespace kova::test;
using namespace Qt::StringLiterals;

// The three print buttons of the attendance screen, on the real database, offscreen.
class TestReportScreen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void monthlyReportsIgnoreTheSearchBox_data();
    void monthlyReportsIgnoreTheSearchBox();
    void monthlyReportsFollowTheGridFilter_data();
    void monthlyReportsFollowTheGridFilter();
    void filterValueWithQuotesTravelsAsAParameter();
    void filterDropDownPicksValues();
    void filterScreenshots();
    void punchStatusFollowsTheCurrentMonthlyRow();
    void reportRunsAsAJobOnItsOwnThread();
    void nothingToPrintSaysSo_data();
    void nothingToPrintSaysSo();

private:
    bool open(bool withCompany);
    void click(const QString& button);
    ReportPreview* preview() const;
    AttendanceGrid* monthlyGrid() const;
    // Opens the drop-down of the monthly grid's column `field` from its header button.
    GridFilterPopup* openFilter(const QString& field);
    // Picks `values` alone in the drop-down of `field` and confirms.
    void pickFilter(const QString& field, const QStringList& values);

    std::unique_ptr<ReportFixture> m_fx;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
    std::unique_ptr<QWidget> m_screen;
};

void TestReportScreen::init()
{
    m_prompt = ScriptedPrompt();
    m_fx = std::make_unique<ReportFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
}

void TestReportScreen::cleanup()
{
    m_screen.reset();
    m_data.reset();
    m_fx.reset();
}

bool TestReportScreen::open(bool withCompany)
{
    if (withCompany && !m_fx->makeCompany())
        return false;
    m_data = std::make_unique<TData1>(m_fx->database().settings(), m_platform, m_prompt,
                                      ProgramFolder(m_fx->database().folder()));
    if (!m_data->connectFirebird(u"127.0.0.1"_s, m_fx->database().file(), nullptr))
        return false;
    m_screen.reset(createAttendanceScreen(*m_data, nullptr));
    m_screen->resize(1400, 800);
    m_screen->show();
    return QTest::qWaitForWindowExposed(m_screen.get());
}

void TestReportScreen::click(const QString& button)
{
    auto* found = m_screen->findChild<QToolButton*>(button);
    QVERIFY(found);
    QTest::mouseClick(found, Qt::LeftButton);
}

ReportPreview* TestReportScreen::preview() const
{
    auto* actions = m_screen->findChild<AttendanceReportActions*>();
    return actions ? actions->lastPreview() : nullptr;
}

AttendanceGrid* TestReportScreen::monthlyGrid() const
{
    return qobject_cast<AttendanceScreen*>(m_screen.get())->monthlyGrid();
}

GridFilterPopup* TestReportScreen::openFilter(const QString& field)
{
    auto* screen = qobject_cast<AttendanceScreen*>(m_screen.get());
    const int column = screen->monthlyRows().columnOf(field);
    GridFilterHeader* header = monthlyGrid()->filterHeader();
    if (!header->isFilterable(column))
        return nullptr;
    monthlyGrid()->view()->scrollTo(monthlyGrid()->proxy()->index(0, column));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->buttonRect(column).center());
    // A drop-down closed earlier may wait for its deletion: the one shown is the new one.
    const auto popups = monthlyGrid()->view()->findChildren<GridFilterPopup*>(u"G_RESULT_FilterPopup"_s);
    for (GridFilterPopup* popup : popups)
        if (popup->isVisible())
            return popup;
    return nullptr;
}

void TestReportScreen::pickFilter(const QString& field, const QStringList& values)
{
    GridFilterPopup* popup = openFilter(field);
    QVERIFY(popup);
    QListWidget* list = popup->values();
    QCOMPARE(list->item(0)->text(), u"(Tous)"_s);
    // "(Tous)" clears every box; then each value is clicked on its text.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
    for (const QString& value : values) {
        QListWidgetItem* item = popup->item(value);
        QVERIFY2(item, qPrintable(value));
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        QCOMPARE(item->checkState(), Qt::Checked);
    }
    QPointer<GridFilterPopup> alive(popup);
    QTest::mouseClick(popup->findChild<QPushButton*>(u"G_RESULT_FilterOk"_s), Qt::LeftButton);
    QVERIFY(!alive || !alive->isVisible());
}

void TestReportScreen::monthlyReportsFollowTheGridFilter_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("report");
    QTest::newRow("presence") << u"B_Imprimer_RESULT"_s << u"R_RESULT"_s;
    QTest::newRow("pay") << u"B_Imprimer_PAYE"_s << u"R_PAYE"_s;
}

void TestReportScreen::monthlyReportsFollowTheGridFilter()
{
    QFETCH(QString, button);
    QFETCH(QString, report);
    QVERIFY(open(true));
    AttendanceGrid* grid = monthlyGrid();
    QVERIFY(!grid->filterBar()->isVisible());
    QAbstractItemModelTester tester(grid->proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    pickFilter(u"MOIS"_s, {u"2025-06"_s});
    QCOMPARE(grid->proxy()->rowCount(), 4); // the May row is left out
    QVERIFY(grid->filterBar()->isVisible());
    QCOMPARE(grid->filterBar()->text(), u"MOIS = 2025-06"_s);
    // The search box narrows the grid further, not the reports.
    QTest::keyClicks(grid->searchBox(), u"CHERIF"_s);
    QCOMPARE(grid->proxy()->rowCount(), 2);
    QCOMPARE(grid->footer()->text(0), u"2"_s);

    click(button);
    QVERIFY(m_prompt.shown.isEmpty());
    ReportPreview* shown = preview();
    QVERIFY(shown);
    const PreparedReport& printed = shown->report();
    QCOMPARE(printed.name, report);
    QCOMPARE(printed.rowCount, 4);
    QStringList staff;
    for (int row = 0; row < printed.rowCount; ++row) {
        const QList<PlacedCell> cells = rowCells(printed, row);
        QCOMPARE(cells.value(0).text, u"2025-06"_s);
        staff << cells.value(1).text;
    }
    QCOMPARE(staff, (QStringList{u"101"_s, u"102"_s, u"103"_s, u"103"_s}));
    // The filter's text, as the grid shows it, under the title of the first page.
    const auto filterCells = cellsWithText(printed, u"MOIS = 2025-06"_s);
    QCOMPARE(filterCells.size(), 1);
    QCOMPARE(filterCells.first().first, 0);
    const auto titles =
        cellsWithText(printed, reportTitle(report == u"R_PAYE" ? ReportKind::Pay : ReportKind::Presence));
    QCOMPARE(titles.size(), 1);
    QVERIFY(filterCells.first().second.rect.top() >= titles.first().second.rect.bottom());
    QCOMPARE(printed.table.titleLines.contains(u"MOIS = 2025-06"_s), true);
    shown->close();

    // The grid keeps its filter and its search after the monthly query is reopened.
    QCOMPARE(grid->proxy()->rowCount(), 2);
    QCOMPARE(grid->filterBar()->text(), u"MOIS = 2025-06"_s);

    // Cleared from the filter line: every row again, and a report of every row.
    QTest::mouseClick(grid->filterBar()->findChild<QToolButton*>(u"G_RESULT_FilterClear"_s), Qt::LeftButton);
    QVERIFY(!grid->filterBar()->isVisible());
    grid->searchBox()->clear();
    QCOMPARE(grid->proxy()->rowCount(), 5);
    click(button);
    QVERIFY(preview());
    QCOMPARE(preview()->report().rowCount, 5);
    QVERIFY(cellsWithText(preview()->report(), u"MOIS = 2025-06"_s).isEmpty());
    preview()->close();
}

void TestReportScreen::filterValueWithQuotesTravelsAsAParameter()
{
    QVERIFY(m_fx->makeCompany());
    const QString odd = uR"(L'Annexe "Nord"; DELETE FROM RESULT; --)"_s;
    QVERIFY(m_fx->exec(u"UPDATE EFFECTIF SET ETABLISSEMENT = ? WHERE MATRICULE = '102'"_s, {odd}));
    QVERIFY(open(false));
    AttendanceGrid* grid = monthlyGrid();

    pickFilter(u"ETABLISSEMENT"_s, {odd});
    QCOMPARE(grid->proxy()->rowCount(), 1);
    const QString text = u"ETABLISSEMENT = "_s + odd;
    QCOMPARE(grid->filterBar()->text(), text);

    click(u"B_Imprimer_PAYE"_s);
    QVERIFY2(m_prompt.shown.isEmpty(), qPrintable(m_prompt.shown.join(u'\n')));
    QVERIFY(preview());
    const PreparedReport& printed = preview()->report();
    QCOMPARE(printed.rowCount, 1);
    QCOMPARE(rowCells(printed, 0).value(3).text, u"BENALI Sara"_s);
    QCOMPARE(cellsWithText(printed, text).size(), 1);
    // The heading prints the row's establishment, fitted to its place.
    bool heading = false;
    for (const PlacedCell& cell : printed.pages.first().cells)
        heading = heading || cell.fullText == u"ETABLISSEMENT :  "_s + odd;
    QVERIFY(heading);
    preview()->close();
    // The value was a value: every monthly row is still there.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM RESULT"_s).toInt(), 5);
}

void TestReportScreen::filterDropDownPicksValues()
{
    QVERIFY(open(true));
    AttendanceGrid* grid = monthlyGrid();
    // Only the columns the reports can filter on have a drop-down.
    QVERIFY(!openFilter(u"J_01"_s));
    QVERIFY(!openFilter(u"PAYE"_s));

    GridFilterPopup* popup = openFilter(u"NOM_PRENOM"_s);
    QVERIFY(popup);
    QListWidget* list = popup->values();
    QStringList offered;
    for (int i = 0; i < list->count(); ++i)
        offered << list->item(i)->text();
    QCOMPARE(offered, (QStringList{u"(Tous)"_s, u"AMRANI Karim"_s, u"BENALI Sara"_s, u"CHERIF Nadia"_s}));
    for (int i = 0; i < list->count(); ++i)
        QCOMPARE(list->item(i)->checkState(), Qt::Checked);
    // With no value checked there is nothing to confirm.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    auto* ok = popup->findChild<QPushButton*>(u"G_RESULT_FilterOk"_s);
    QVERIFY(!ok->isEnabled());
    // The find box narrows the list; "(Tous)" then checks the values shown.
    QTest::keyClicks(popup->findChild<QLineEdit*>(u"G_RESULT_FilterFind"_s), u"ben"_s);
    QVERIFY(popup->item(u"AMRANI Karim"_s)->isHidden());
    QVERIFY(!popup->item(u"BENALI Sara"_s)->isHidden());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(popup->item(u"BENALI Sara"_s)->checkState(), Qt::Checked);
    QCOMPARE(popup->item(u"AMRANI Karim"_s)->checkState(), Qt::Unchecked);
    QVERIFY(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(grid->proxy()->rowCount(), 1);
    QCOMPARE(grid->filterBar()->text(), u"NOM_PRENOM = BENALI Sara"_s);

    // A second column adds its condition; "Annuler" changes nothing.
    pickFilter(u"MOIS"_s, {u"2025-06"_s});
    QCOMPARE(grid->filterBar()->text(), u"NOM_PRENOM = BENALI Sara et MOIS = 2025-06"_s);
    QCOMPARE(grid->proxy()->rowCount(), 1);
    popup = openFilter(u"MATRICULE"_s);
    QVERIFY(popup);
    QCOMPARE(popup->values()->count(), 4); // "(Tous)", 101, 102, 103
    QTest::mouseClick(popup->findChild<QPushButton*>(u"G_RESULT_FilterCancel"_s), Qt::LeftButton);
    QCOMPARE(grid->proxy()->filteredColumns().size(), 2);

    // Every value checked again lifts the column's condition.
    popup = openFilter(u"NOM_PRENOM"_s);
    QVERIFY(popup);
    list = popup->values();
    QCOMPARE(list->count(), 4); // "(Tous)" and the three names
    QCOMPARE(list->item(0)->checkState(), Qt::PartiallyChecked);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);
    QTest::mouseClick(popup->findChild<QPushButton*>(u"G_RESULT_FilterOk"_s), Qt::LeftButton);
    QCOMPARE(grid->proxy()->filteredColumns(), QList<int>{0});
    QCOMPARE(grid->filterBar()->text(), u"MOIS = 2025-06"_s);
    QCOMPARE(grid->proxy()->rowCount(), 4);
}

void TestReportScreen::filterScreenshots()
{
    QVERIFY(open(true));
    AttendanceGrid* grid = monthlyGrid();
    pickFilter(u"MOIS"_s, {u"2025-06"_s});
    pickFilter(u"ETABLISSEMENT"_s, {u"Siège"_s});
    QCOMPARE(grid->proxy()->rowCount(), 3);
    // Sorted by its header, as a click on a caption does beside the drop-down buttons.
    QHeaderView* header = grid->filterHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 20, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), 2);
    const QString dir = qEnvironmentVariable("KOVA_BUILD_DIR") + u"/screenshots"_s;
    QDir().mkpath(dir);
    QApplication::processEvents();
    QVERIFY(m_screen->grab().save(dir + u"/attendance_result_filter.png"_s));

    // The drop-down drawn where it opens, over the screen.
    GridFilterPopup* popup = openFilter(u"NOM_PRENOM"_s);
    QVERIFY(popup);
    QApplication::processEvents();
    QPixmap shot = m_screen->grab();
    QPainter painter(&shot);
    painter.drawPixmap(m_screen->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    painter.end();
    QVERIFY(shot.save(dir + u"/attendance_result_filter_dropdown.png"_s));
    popup->close();
}

void TestReportScreen::monthlyReportsIgnoreTheSearchBox_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("report");
    QTest::newRow("presence") << u"B_Imprimer_RESULT"_s << u"R_RESULT"_s;
    QTest::newRow("pay") << u"B_Imprimer_PAYE"_s << u"R_PAYE"_s;
}

void TestReportScreen::monthlyReportsIgnoreTheSearchBox()
{
    QFETCH(QString, button);
    QFETCH(QString, report);
    QVERIFY(open(true));
    auto* screen = qobject_cast<AttendanceScreen*>(m_screen.get());
    AttendanceGrid* grid = screen->monthlyGrid();
    QTest::keyClicks(grid->searchBox(), u"BENALI"_s);
    QCOMPARE(grid->proxy()->rowCount(), 1);
    grid->view()->setCurrentIndex(grid->proxy()->index(0, 3));

    click(button);
    QVERIFY(m_prompt.shown.isEmpty());
    ReportPreview* shown = preview();
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->report().name, report);
    QCOMPARE(shown->report().rowCount, 5); // every monthly row: the search box narrows the grid only
    // The company record of the data module, with its logo.
    QVERIFY(pageTexts(shown->report(), 0).contains(u"SARL EXEMPLE"_s));
    QCOMPARE(shown->report().images.value(0), logoPng());
    // The monthly query was reopened: the grid is back on its first row, still searched.
    QCOMPARE(grid->proxy()->rowCount(), 1);
    QCOMPARE(grid->view()->currentIndex().row(), 0);
    QCOMPARE(grid->view()->currentIndex().column(), 0);
    shown->close();
}

void TestReportScreen::punchStatusFollowsTheCurrentMonthlyRow()
{
    QVERIFY(open(true));
    auto* screen = qobject_cast<AttendanceScreen*>(m_screen.get());
    AttendanceGrid* grid = screen->monthlyGrid();
    const QList<MonthlyResultRow>& rows = screen->monthlyRows().rows();
    int soire = -1;
    for (int r = 0; r < rows.size(); ++r)
        if (rows.at(r).result.matricule == u"103" && rows.at(r).result.nomTiming == u"Soire")
            soire = r;
    QVERIFY(soire >= 0);
    grid->view()->setCurrentIndex(
        grid->proxy()->mapFromSource(grid->proxy()->sourceModel()->index(soire, 0)));

    click(u"B_POINTAGE_P_ETAT_POINTAGE"_s);
    ReportPreview* shown = preview();
    QVERIFY(shown);
    const PreparedReport& report = shown->report();
    QCOMPARE(report.name, u"R_ETAT_POINTAGE"_s);
    QCOMPARE(report.rowCount, 4); // both schedules of the month, two lines a day
    const QStringList texts = pageTexts(report, 0);
    QVERIFY(texts.contains(u"ETABLISSEMENT :  Siège"_s));
    QVERIFY(texts.contains(u"CHERIF Nadia"_s));
    QVERIFY(!texts.contains(u"AMRANI Karim"_s));
    // The grid keeps its row.
    QCOMPARE(grid->currentSourceRow(), soire);
    shown->close();
}

void TestReportScreen::reportRunsAsAJobOnItsOwnThread()
{
    QVERIFY(open(true));
    JobRunner runner(m_screen.get());
    m_data->setJobHost(&runner);
    QStringList titles;
    connect(&runner, &JobRunner::started, this, [&](const QString& title) { titles << title; });
    click(u"B_Imprimer_RESULT"_s);
    QCOMPARE(titles, QStringList{u"ETAT DE POINTAGE"_s});
    ReportPreview* shown = preview();
    QVERIFY(shown);
    QCOMPARE(shown->report().rowCount, 5);
    // The PDF from the preview runs as a job too.
    QTemporaryDir dir;
    m_prompt.fileAnswers = {dir.filePath(u"etat.pdf"_s)};
    QVERIFY(shown->exportPdf());
    QCOMPARE(titles.size(), 2);
    QVERIFY(QFile::exists(dir.filePath(u"etat.pdf"_s)));
    m_data->setJobHost(nullptr);
    shown->close();
}

void TestReportScreen::nothingToPrintSaysSo_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("presence") << u"B_Imprimer_RESULT"_s
                              << u"message: Rien à imprimer : aucune ligne mensuelle."_s;
    QTest::newRow("pay") << u"B_Imprimer_PAYE"_s << u"message: Rien à imprimer : aucune ligne mensuelle."_s;
    QTest::newRow("punch status, no monthly row")
        << u"B_POINTAGE_P_ETAT_POINTAGE"_s << u"message: Choisissez d'abord une ligne du mois."_s;
}

void TestReportScreen::nothingToPrintSaysSo()
{
    QFETCH(QString, button);
    QFETCH(QString, message);
    QVERIFY(open(false));
    click(button);
    QCOMPARE(m_prompt.shown, QStringList{message});
    QVERIFY(!preview());
}

QTEST_MAIN(TestReportScreen)
#include "tst_report_screen.moc"
