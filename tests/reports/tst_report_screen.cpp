#include "AttendanceGrid.h"
#include "AttendanceReportActions.h"
#include "JobRunner.h"
#include "RecordingPlatform.h"
#include "ReportFixture.h"
#include "ScriptedPrompt.h"
#include "TData1.h"
#include "TF_POINTAGE.h"

#include <QLineEdit>
#include <QSortFilterProxyModel>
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
    void punchStatusFollowsTheCurrentMonthlyRow();
    void reportRunsAsAJobOnItsOwnThread();
    void nothingToPrintSaysSo_data();
    void nothingToPrintSaysSo();

private:
    bool open(bool withCompany);
    void click(const QString& button);
    ReportPreview* preview() const;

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
