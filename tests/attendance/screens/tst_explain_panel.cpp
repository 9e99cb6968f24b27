#include "app/AttendanceTab.h"
#include "attendance/screens/AttendanceGrid.h"
#include "attendance/screens/DayExplanationPanel.h"
#include "tests/support/ScreenFixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

QDateTime at(const QString& text)
{
    QDateTime t = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
    t.setTimeSpec(Qt::UTC);
    return t;
}

// The times of the punch list beside the daily grid that carry the retained look.
QStringList highlighted(AttendanceGrid* grid)
{
    QAbstractItemModel* source = grid->proxy()->sourceModel();
    QStringList times;
    for (int r = 0; r < source->rowCount(); ++r) {
        const QModelIndex cell = source->index(r, 0);
        const QColor ground = source->data(cell, Qt::BackgroundRole).value<QColor>();
        const bool bold = source->data(cell, Qt::FontRole).value<QFont>().bold();
        if (ground == retainedPunchStyle().background && bold)
            times << source->data(cell).toString();
        else if (ground.isValid() || bold)
            times << u"partly "_s + source->data(cell).toString();
    }
    return times;
}

bool hasLine(const QStringList& lines, const QString& start, const QString& part)
{
    for (const QString& line : lines)
        if (line.startsWith(start) && line.contains(part))
            return true;
    return false;
}

} // namespace

// "Pourquoi ?" on the daily grid, offscreen on a fresh Firebird database.
class TestExplainPanel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensExplanation_data();
    void opensExplanation();
    void followsCurrentRowAndCloses();
    void emptyGridDoesNothing();
    void loadFailureShowsReason();
    void screenshot();

private:
    void punch(const QString& when, const QVariant& state = {});
    AttendanceScreen* openComputed();
    QModelIndex cell(const QDate& day, int column = 1) const;

    std::unique_ptr<ScreenFixture> m_fx;
    std::unique_ptr<QWidget> m_screen;
    AttendanceScreen* m_attendance = nullptr;
};

void TestExplainPanel::init()
{
    m_fx = std::make_unique<ScreenFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));

    // "JOUR": 08:00 for 9 h, arrival 06:00-08:15, departure 16:00-19:00, break 12:00-13:00.
    QSqlQuery q(m_fx->data().C1());
    QVERIFY(q.exec(
        u"SELECT DEBUT, DUREE, MIN_DEBUT, MAX_DEBUT, MIN_FIN, MAX_FIN, DEBUT_BREAK_TIME, DUREE_BREAK_TIME "
        "FROM TIMING WHERE NOM_TIMING = 'JOUR'"_s));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toTime(), QTime(8, 0));
    QCOMPARE(q.value(1).toTime(), QTime(9, 0));
    QCOMPARE(q.value(2).toTime(), QTime(2, 0));
    QCOMPARE(q.value(3).toTime(), QTime(0, 15));
    QCOMPARE(q.value(4).toTime(), QTime(1, 0));
    QCOMPARE(q.value(5).toTime(), QTime(2, 0));
    QCOMPARE(q.value(6).toTime(), QTime(12, 0));
    QCOMPARE(q.value(7).toTime(), QTime(1, 0));

    m_fx->sql(u"INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES ('T_JOUR')"_s);
    m_fx->sql(
        u"INSERT INTO TYPE_TIMING_LIG (TYPE_TIMING1, NOM_TIMING, DEBUT, FIN) VALUES ('T_JOUR', 'JOUR', ?, ?)"_s,
        {QDate(2000, 1, 1), QDate(3000, 1, 1)});
    m_fx->sql(
        u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE, TYPE_TIMING1, ETABLISSEMENT, DEPARTEMENT, "
        "N_POINTEUS) VALUES ('101', 'AMRANI', 'Karim', 0, 'T_JOUR', 'Siège Alger', 'Atelier', '1')"_s);
    punch(u"2024-03-04 08:30:00"_s);         // Monday: late
    punch(u"2024-03-04 12:05:00"_s, u"R"_s); // a candidate that is not retained
    punch(u"2024-03-04 17:00:00"_s);
    punch(u"2024-03-05 07:55:00"_s); // Tuesday: on time
    punch(u"2024-03-05 17:10:00"_s);
}

void TestExplainPanel::cleanup()
{
    m_attendance = nullptr;
    m_screen.reset();
    m_fx.reset();
}

void TestExplainPanel::punch(const QString& when, const QVariant& state)
{
    m_fx->sql(u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('101', ?, ?)"_s,
              {toDbDateTime(at(when)), state.isNull() ? QVariant(QMetaType(QMetaType::QString)) : state});
}

// The screen on its daily page, the daily rows computed.
AttendanceScreen* TestExplainPanel::openComputed()
{
    m_screen.reset(createAttendanceScreen(m_fx->data(), nullptr));
    m_attendance = qobject_cast<AttendanceScreen*>(m_screen.get());
    if (!m_attendance)
        return nullptr;
    m_attendance->resize(1400, 800);
    m_attendance->show();
    if (!QTest::qWaitForWindowExposed(m_attendance))
        return nullptr;
    m_attendance->pages()->setCurrentIndex(1);
    m_attendance->findChild<QToolButton*>(u"B_Charger"_s)->click();
    return m_attendance->dailyRows().rowCount() == 2 ? m_attendance : nullptr;
}

QModelIndex TestExplainPanel::cell(const QDate& day, int column) const
{
    const QList<DailyRow>& rows = m_attendance->dailyRows().rows();
    for (int r = 0; r < rows.size(); ++r)
        if (rows.at(r).jour == day)
            return m_attendance->dailyGrid()->proxy()->mapFromSource(
                m_attendance->dailyRows().index(r, column));
    return {};
}

void TestExplainPanel::opensExplanation_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("command button") << u"button"_s;
    QTest::newRow("context menu") << u"menu"_s;
    QTest::newRow("double click") << u"double click"_s;
}

void TestExplainPanel::opensExplanation()
{
    QFETCH(QString, way);
    AttendanceScreen* screen = openComputed();
    QVERIFY(screen);
    QTableView* view = screen->dailyGrid()->view();
    DayExplanationPanel* panel = screen->explanationPanel();
    QVERIFY(panel->isHidden());
    QCOMPARE(panel->objectName(), u"P_Pourquoi"_s);

    // The current row is the other day: each way explains the row it names.
    const QModelIndex monday = cell(QDate(2024, 3, 4));
    view->setCurrentIndex(cell(QDate(2024, 3, 5)));
    const QPoint spot = view->visualRect(monday).center();
    if (way == u"button"_s) {
        view->setCurrentIndex(monday);
        auto* button = screen->findChild<QToolButton*>(u"B_Pourquoi_POINTAGE_P"_s);
        QCOMPARE(button->text(), u"Pourquoi ?"_s);
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (way == u"menu"_s) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, spot, view->viewport()->mapToGlobal(spot));
        QApplication::sendEvent(view->viewport(), &event);
        QMenu* menu = screen->dailyMenu();
        QTRY_VERIFY(menu->isVisible());
        auto* action = menu->findChild<QAction*>(u"A_Pourquoi_POINTAGE_P"_s);
        QCOMPARE(action->text(), u"Pourquoi ?"_s);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QTRY_VERIFY(!menu->isVisible());
    } else {
        // As the platform sends it: a click, then the double click.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, spot);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, spot);
    }

    QVERIFY2(m_fx->prompt().shown.isEmpty(), qPrintable(m_fx->prompt().shown.join(u'\n')));
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->heading(), u"101 — AMRANI Karim | Horaire « JOUR » | lundi 04/03/2024"_s);
    const QStringList lines = panel->lines();
    QVERIFY2(hasLine(lines, u"Début : "_s, u"08:30:00"_s), qPrintable(lines.join(u'\n')));
    QVERIFY2(hasLine(lines, u"Retard : "_s, u"00:30:00"_s), qPrintable(lines.join(u'\n')));
    QVERIFY2(hasLine(lines, u"État : "_s, u"R"_s), qPrintable(lines.join(u'\n')));
    // Step titles are bold in the list.
    QVERIFY(panel->steps()->toHtml().contains(u"Retard"_s));
    QVERIFY(panel->steps()->document()->toPlainText().contains(u"00:30:00"_s));

    // The candidates, with the retained start and end marked.
    const QAbstractItemModel& candidates = panel->candidates();
    QStringList retained;
    for (int r = 0; r < candidates.rowCount(); ++r)
        if (candidates.data(candidates.index(r, 0), Qt::BackgroundRole).value<QColor>() ==
            retainedPunchStyle().background)
            retained << candidates.data(candidates.index(r, 0)).toString() + u' ' +
                            candidates.data(candidates.index(r, 4)).toString();
    QCOMPARE(retained, (QStringList{u"04/03/2024 08:30:00 début"_s, u"04/03/2024 17:00:00 fin"_s}));
    QCOMPARE(candidates.rowCount(), 5); // the day itself and the next day's two
    QCOMPARE(candidates.data(candidates.index(1, 1)).toString(), u"R"_s);
    QCOMPARE(candidates.data(candidates.index(0, 2)).toString(), u"+00:30:00"_s);
    QCOMPARE(candidates.data(candidates.index(0, 3)).toString(), u"-08:30:00"_s);

    // The punch list beside the grid shows the same two.
    QCOMPARE(highlighted(screen->dayPunchGrid()), (QStringList{u"08:30:00"_s, u"17:00:00"_s}));
}

void TestExplainPanel::followsCurrentRowAndCloses()
{
    AttendanceScreen* screen = openComputed();
    QVERIFY(screen);
    QTableView* view = screen->dailyGrid()->view();
    DayExplanationPanel* panel = screen->explanationPanel();
    view->setCurrentIndex(cell(QDate(2024, 3, 4)));
    screen->B_Pourquoi_POINTAGE_PClick();
    QVERIFY(panel->isVisible());

    view->setCurrentIndex(cell(QDate(2024, 3, 5), 6));
    QCOMPARE(panel->heading(), u"101 — AMRANI Karim | Horaire « JOUR » | mardi 05/03/2024"_s);
    QVERIFY(hasLine(panel->lines(), u"État : "_s, u"P"_s));
    QCOMPARE(highlighted(screen->dayPunchGrid()), (QStringList{u"07:55:00"_s, u"17:10:00"_s}));

    auto* fermer = panel->findChild<QToolButton*>(u"B_Fermer_Pourquoi"_s);
    QTRY_VERIFY(fermer->height() > 0); // laid out
    QTest::mouseClick(fermer, Qt::LeftButton);
    QVERIFY(panel->isHidden());
    QCOMPARE(highlighted(screen->dayPunchGrid()), QStringList());
    // Closed, it no longer follows.
    view->setCurrentIndex(cell(QDate(2024, 3, 4)));
    QVERIFY(panel->isHidden());
    QCOMPARE(highlighted(screen->dayPunchGrid()), QStringList());
    QVERIFY(m_fx->prompt().shown.isEmpty());
}

void TestExplainPanel::emptyGridDoesNothing()
{
    m_screen.reset(createAttendanceScreen(m_fx->data(), nullptr));
    m_attendance = qobject_cast<AttendanceScreen*>(m_screen.get());
    QVERIFY(m_attendance);
    m_attendance->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_attendance));
    m_attendance->pages()->setCurrentIndex(1);
    QCOMPARE(m_attendance->dailyRows().rowCount(), 0); // the daily view is not open yet
    QTest::mouseClick(m_attendance->findChild<QToolButton*>(u"B_Pourquoi_POINTAGE_P"_s), Qt::LeftButton);
    QTableView* view = m_attendance->dailyGrid()->view();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                            view->viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(view->viewport(), &event);
    QVERIFY(!m_attendance->dailyMenu()->isVisible());
    QVERIFY(m_attendance->explanationPanel()->isHidden());
    QVERIFY(m_fx->prompt().shown.isEmpty());
}

void TestExplainPanel::loadFailureShowsReason()
{
    AttendanceScreen* screen = openComputed();
    QVERIFY(screen);
    screen->dailyGrid()->view()->setCurrentIndex(cell(QDate(2024, 3, 4)));
    // The leave periods can no longer be read: the driver says why. (The trigger that
    // marks edited leave for recomputation reads FIN, so it goes first.)
    m_fx->sql(u"DROP TRIGGER EFFECTIF_VACANCES_A_RECALCULER"_s);
    m_fx->sql(u"ALTER TABLE EFFECTIF_VACANCES DROP FIN"_s);
    QTest::mouseClick(screen->findChild<QToolButton*>(u"B_Pourquoi_POINTAGE_P"_s), Qt::LeftButton);
    QCOMPARE(m_fx->prompt().shown.size(), 1);
    const QString shown = m_fx->prompt().shown.constFirst();
    QVERIFY2(shown.startsWith(u"error: L'explication du 04/03/2024 de 101 n'a pas pu être lue :\n"_s),
             qPrintable(shown));
    QVERIFY2(shown.section(u'\n', 1).contains(u"FIN"_s), qPrintable(shown)); // the driver's reason
    QVERIFY(screen->explanationPanel()->isHidden());
}

void TestExplainPanel::screenshot()
{
    const QString build = qEnvironmentVariable("KOVA_BUILD_DIR");
    if (build.isEmpty())
        QSKIP("KOVA_BUILD_DIR is not set");
    QVERIFY(QDir().mkpath(build + u"/screenshots"_s));
    AttendanceScreen* screen = openComputed();
    QVERIFY(screen);
    screen->dailyGrid()->view()->setCurrentIndex(cell(QDate(2024, 3, 4)));
    QTest::mouseClick(screen->findChild<QToolButton*>(u"B_Pourquoi_POINTAGE_P"_s), Qt::LeftButton);
    QVERIFY(screen->explanationPanel()->isVisible());
    QCoreApplication::processEvents();
    // The steps read from their first line.
    QCOMPARE(screen->explanationPanel()->steps()->verticalScrollBar()->value(), 0);
    QVERIFY(screen->grab().save(build + u"/screenshots/explain_panel.png"_s));
}

QTEST_MAIN(TestExplainPanel)
#include "tst_explain_panel.moc"
