/*
 * Drives the attendance screen with mouse clicks on a database of known punches and checks how
 * anomalies are listed, filtered, coloured and opened for editing. init() inserts staff and
 * punches and runs the computation before any screen exists, so the screens show results already
 * stored. Each test then calls openScreen(), clicks the page's open button to load it and compares
 * the model behind the grid. Both also save a picture of the screen.
 */
#include "app/AttendanceTab.h"
#include "attendance/AttendanceComputation.h"
#include "attendance/screens/AnomaliesPage.h"
#include "attendance/screens/AttendanceGrid.h"
#include "attendance/screens/AttendanceScreen.h"
#include "attendance/screens/TF_POINTAGE.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/ScreenFixture.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// The page "ANOMALIES" and the anomaly column of the daily grid, offscreen on the real database.
class TestAnomaliesPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pageListsFiltersAndOpensTheEditor();
    void dailyGridShowsAndColoursTheAnomaly();

private:
    AttendanceScreen* openScreen();
    // Looks among the children of the current screen, so openScreen() must have succeeded first;
    // an unknown name or another type gives null.
    template <typename T> T* find(const QString& name) const { return m_screen->findChild<T*>(name); }
    static void shoot(QWidget* widget, const QString& name);

    // Declared before the screen so that it is destroyed after it: the screen is built on the
    // fixture's data.
    std::unique_ptr<ScreenFixture> m_fx;
    std::unique_ptr<QWidget> m_screen;
};

void TestAnomaliesPage::init()
{
    m_fx = std::make_unique<ScreenFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    m_fx->sql(u"INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES ('T_JOUR')"_s);
    // The validity from 2000 to 3000 covers the June 2025 punches.
    m_fx->sql(
        u"INSERT INTO TYPE_TIMING_LIG (TYPE_TIMING1, NOM_TIMING, DEBUT, FIN) VALUES ('T_JOUR', 'JOUR', ?, ?)"_s,
        {QDate(2000, 1, 1), QDate(3000, 1, 1)});
    for (const QString& m : {u"100"_s, u"101"_s})
        m_fx->sql(
            u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE, TYPE_TIMING1) VALUES (?, ?, 'Ali', 0, 'T_JOUR')"_s,
            {m, u"NOM_"_s + m});
    // One case per day. 100 has an entry and an exit on the 2nd, which is no anomaly; only 08:02
    // on the 3rd, so the exit is missing; and an extra 10:30 on the 4th, outside the windows. 101
    // has only 16:58 on the 3rd, so the entry is missing.
    const QList<std::pair<QString, QString>> punches{
        {u"100"_s, u"2025-06-02T07:55:00"_s}, {u"100"_s, u"2025-06-02T17:10:00"_s},
        {u"100"_s, u"2025-06-03T08:02:00"_s}, {u"100"_s, u"2025-06-04T07:55:00"_s},
        {u"100"_s, u"2025-06-04T10:30:00"_s}, {u"100"_s, u"2025-06-04T17:10:00"_s},
        {u"101"_s, u"2025-06-03T16:58:00"_s}};
    // The texts carry no zone and are read as local time, then converted to UTC for storage.
    for (const auto& [m, t] : punches)
        m_fx->sql(u"INSERT INTO POINTAGE (MATRICULE, TEMPS) VALUES (?, ?)"_s,
                  {m, toDbDateTime(QDateTime::fromString(t, Qt::ISODate).toUTC())});
    AttendanceComputation computation({m_fx->data().C1(), Dialect::Firebird});
    DbError error;
    // The placeholders are refilled before the computation, and a failure of either stops the test
    // here with the database's message.
    QVERIFY2(computation.refillPlaceholders(nullptr, &error), qPrintable(error.text));
    QVERIFY2(computation.compute(nullptr, &error), qPrintable(error.detail()));
}

// The screen goes first, while the data it was given still exists.
void TestAnomaliesPage::cleanup()
{
    m_screen.reset();
    m_fx.reset();
}

// m_screen owns the screen and the caller gets a borrowed pointer, valid until cleanup() or the
// next call. Null means another widget type or a window that was not exposed in time.
AttendanceScreen* TestAnomaliesPage::openScreen()
{
    m_screen.reset(createAttendanceScreen(m_fx->data(), nullptr));
    auto* screen = qobject_cast<AttendanceScreen*>(m_screen.get());
    if (!screen)
        return nullptr;
    screen->resize(1400, 600);
    screen->show();
    return QTest::qWaitForWindowExposed(screen) ? screen : nullptr;
}

void TestAnomaliesPage::shoot(QWidget* widget, const QString& name)
{
    const QString shots = qEnvironmentVariable("KOVA_BUILD_DIR") + u"/screenshots"_s;
    QDir().mkpath(shots);
    widget->grab().save(shots + u'/' + name);
}

void TestAnomaliesPage::pageListsFiltersAndOpensTheEditor()
{
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    screen->pages()->setCurrentWidget(screen->anomaliesPage());
    QTest::mouseClick(find<QToolButton>(u"B_Ouvrir_ANOMALIES"_s), Qt::LeftButton);
    // A reference to the page's model, so the checks after the filter change see the new rows
    // without fetching it again.
    const DailyModel& shown = screen->anomaliesPage()->shown();
    // The month is already that of the punches, without the test choosing it.
    QCOMPARE(find<QComboBox>(u"CB_MOIS_ANOMALIES"_s)->currentText(), u"2025-06"_s);
    QStringList rows;
    for (const DailyRow& r : shown.rows())
        rows << u"%1 %2 %3"_s.arg(r.matricule, r.jour.toString(u"dd"_s), r.anomalie);
    QVERIFY2(rows.contains(u"100 03 sortie manquante"_s), qPrintable(rows.join(u'\n')));
    QVERIFY2(rows.contains(u"100 04 pointage hors fenêtres"_s), qPrintable(rows.join(u'\n')));
    QVERIFY2(rows.contains(u"101 03 entrée manquante"_s), qPrintable(rows.join(u'\n')));
    // The complete day of the 2nd must not be listed.
    QVERIFY(!rows.join(u'\n').contains(u"100 02"_s));
    shoot(screen, u"anomalies-page.png"_s);

    // Of the anomalies listed, only that of 101 on the 3rd is a missing entry, so one row remains.
    find<QComboBox>(u"CB_ANOMALIE"_s)->setCurrentText(u"entrée manquante"_s);
    QCOMPARE(shown.rowCount(), 1);
    QCOMPARE(shown.row(0).matricule, u"101"_s);

    // A double click opens the editor on the staff number and the missing entry's time.
    QTableView* view = screen->anomaliesPage()->grid()->view();
    const QModelIndex cell = view->model()->index(0, 1);
    view->setCurrentIndex(cell);
    ModalDriver driver;
    QString number;
    QDateTime temps;
    // Set up before the double click, because the fields must be read while the dialog is open.
    // The results are kept in outer variables, and Cancel closes the dialog without saving.
    driver.expect([&](QDialog* dialog) {
        number = dialog->findChild<QLineEdit*>(u"MATRICULE"_s)->text();
        temps = dialog->findChild<QDateTimeEdit*>(u"TEMPS"_s)->dateTime();
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"B_Annuler"_s), Qt::LeftButton);
    });
    const QRect rect = view->visualRect(cell);
    // The press that a real double click starts with, then the double click.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(number, u"101"_s);
    // 08:00 is the time proposed for the missing entry; the only punch of 101 that day is 16:58.
    QCOMPARE(temps, QDateTime(QDate(2025, 6, 3), QTime(8, 0)));
}

// The anomaly text must appear in its column and the row must be coloured to match, which is read
// from the background of the first cell.
void TestAnomaliesPage::dailyGridShowsAndColoursTheAnomaly()
{
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    screen->pages()->setCurrentIndex(1);
    QTest::mouseClick(find<QToolButton>(u"B_Ouvrir_RESULTAT"_s), Qt::LeftButton);
    const DailyModel& daily = screen->dailyRows();
    const int column = daily.columnOf(u"ANOMALIE"_s);
    QVERIFY(column >= 0);
    QCOMPARE(daily.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), u"ANOMALIE"_s);
    int named = 0;
    for (int r = 0; r < daily.rowCount(); ++r) {
        const DailyRow& row = daily.row(r);
        const QColor ground = daily.data(daily.index(r, 0), Qt::BackgroundRole).value<QColor>();
        QCOMPARE(daily.data(daily.index(r, column), Qt::DisplayRole).toString(), row.anomalie);
        // A row in state A keeps its ordinary ground even when it names an anomaly.
        if (row.anomalie.isEmpty() || row.etat == u"A"_s) {
            QVERIFY(ground != QColor(0xFF, 0xC8, 0x8C));
        } else {
            QCOMPARE(ground, QColor(0xFF, 0xC8, 0x8C));
            ++named;
        }
    }
    // Keeps the loop from passing on a grid where no row is coloured.
    QVERIFY(named >= 2);
    QTableView* view = screen->dailyGrid()->view();
    // Brings the column into view for the picture.
    view->scrollTo(view->model()->index(0, column));
    shoot(screen, u"anomalies-daily-grid.png"_s);
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestAnomaliesPage)
#include "tst_anomalies_page.moc"
