/*
 * Drives the attendance screen through its buttons and then compares the grids, the recorded
 * prompts and the database with what was expected. Each data row gets a new fixture, and test data
 * goes in before openScreen(), which stores the screen that find() and dailyRow() later search.
 * Answers to prompts are scripted before the click that raises them. The computing and download
 * tests share the June 2025 data of juneData(): two people over 30 days, so 60 daily rows and 2
 * monthly rows.
 */
#include "app/AttendanceTab.h"
#include "attendance/screens/AttendanceGrid.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/ScreenFixture.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"
#include "ui/jobs/JobRunner.h"
#include "ui/list/GridFooter.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// Expected backgrounds, compared exactly: green for present, red for absent, yellow for late, and
// cyan for a weekend day whatever its state.
const QColor Green(0xCC, 0xFF, 0xCC);
const QColor Red(0xFF, 0xDD, 0xDD);
const QColor Yellow(0xFF, 0xFF, 0xDB);
const QColor Cyan(0xC4, 0xFF, 0xFF);

// Reads a text such as 2025-06-02 07:55:00 as a UTC time. A text in another form gives an invalid
// time.
QDateTime at(const QString& text)
{
    QDateTime t = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
    // Changes the label and not the clock reading, so 07:55 stays 07:55 whatever zone the machine
    // is in.
    t.setTimeSpec(Qt::UTC);
    return t;
}

// The background a grid shows for a model row and column.
QColor background(AttendanceGrid* grid, int sourceRow, int column)
{
    // Goes past the proxy, so the row number is that of the source model whatever the grid sorts
    // or filters.
    QAbstractItemModel* source = grid->proxy()->sourceModel();
    // A cell without a background gives an invalid QColor, which equals QColor() and is how the
    // tests express the normal look.
    return source->data(source->index(sourceRow, column), Qt::BackgroundRole).value<QColor>();
}

} // namespace

// The attendance screen offscreen on a fresh Firebird database, driven through its buttons.
class TestAttendanceScreen : public QObject
{
    Q_OBJECT
private slots:
    // Run by Qt Test around each data row, so a test cannot lean on rows stored by another.
    void init();
    void cleanup();
    void punchListHidesPlaceholders();
    void addPunchByHand_data();
    void addPunchByHand();
    void deletePunchAsksTwice_data();
    void deletePunchAsksTwice();
    void computeColoursDailyRows_data();
    void computeColoursDailyRows();
    void computeColoursMonthlyDays_data();
    void computeColoursMonthlyDays();
    void computeRunsAsAJobBesideOtherSaves();
    void downloadPanelFollowsRight_data();
    void downloadPanelFollowsRight();
    void downloadFromSimulatedClock();
    void screenshots();

private:
    void addStaff(const QString& matricule, const QString& nom, const QString& prenom);
    // The state is NULL by default, 'N' for a placeholder and 'R' for a punch added by hand.
    void punch(const QString& matricule, const QString& when, const QVariant& state = {});
    void juneData();
    AttendanceScreen* openScreen();
    // Finds a child of the open screen by object name, and T may be a base class such as QWidget.
    template <typename T> T* find(const QString& name);
    int dailyRow(const QString& matricule, const QDate& day);

    std::unique_ptr<ScreenFixture> m_fx;
    // Owns the open screen; the pointers handed to the tests are borrowed from it.
    std::unique_ptr<QWidget> m_screen;
};

void TestAttendanceScreen::init()
{
    m_fx = std::make_unique<ScreenFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    // Granted for all tests, and downloadPanelFollowsRight() overrides it before it opens its
    // screen.
    m_fx->data().setPOINTAGE_POINTEUS(true);
}

void TestAttendanceScreen::cleanup()
{
    // The screen uses the fixture's data, so it must be gone before the fixture.
    m_screen.reset();
    m_fx.reset();
}

void TestAttendanceScreen::addStaff(const QString& matricule, const QString& nom, const QString& prenom)
{
    // The staff member gets the T_JOUR type, which juneData() ties to the JOUR schedule. Tests of
    // the punch list alone do without that link.
    m_fx->sql(
        u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE, TYPE_TIMING1, ETABLISSEMENT, DEPARTEMENT, "
        "N_POINTEUS) VALUES (?, ?, ?, 0, 'T_JOUR', 'Siège Alger', 'Atelier', '1')"_s,
        {matricule, nom, prenom});
}

void TestAttendanceScreen::punch(const QString& matricule, const QString& when, const QVariant& state)
{
    // A missing state is bound as a null of string type, so the column receives NULL and not an
    // empty text.
    m_fx->sql(u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES (?, ?, ?)"_s,
              {matricule, toDbDateTime(at(when)),
               state.isNull() ? QVariant(QMetaType(QMetaType::QString)) : state});
}

// Two staff members on "JOUR" (weekend Friday and Saturday) in June 2025.
void TestAttendanceScreen::juneData()
{
    // Days are numbered from Monday as 1, so 5 and 6 are Friday and Saturday. The update expects
    // the new database to hold a JOUR schedule already.
    m_fx->sql(u"UPDATE TIMING SET WEEKDAY1 = '5,6' WHERE NOM_TIMING = 'JOUR'"_s);
    m_fx->sql(u"INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES ('T_JOUR')"_s);
    // The period runs from 2000 to 3000 so that it covers June 2025 as well as the later dates
    // used by the download test.
    m_fx->sql(
        u"INSERT INTO TYPE_TIMING_LIG (TYPE_TIMING1, NOM_TIMING, DEBUT, FIN) VALUES ('T_JOUR', 'JOUR', ?, ?)"_s,
        {QDate(2000, 1, 1), QDate(3000, 1, 1)});
    addStaff(u"101"_s, u"AMRANI"_s, u"Karim"_s);
    addStaff(u"102"_s, u"BENALI"_s, u"Sara"_s);
    punch(u"101"_s, u"2025-06-02 07:55:00"_s); // Monday, on time
    punch(u"101"_s, u"2025-06-02 17:10:00"_s);
    punch(u"101"_s, u"2025-06-03 08:30:00"_s); // Tuesday, late
    punch(u"101"_s, u"2025-06-03 17:00:00"_s);
    punch(u"101"_s, u"2025-06-06 08:30:00"_s); // Friday, late on a weekend day
    punch(u"101"_s, u"2025-06-06 17:00:00"_s);
    // This is the one day 102 worked, so the person's other days of June count as absent or as
    // weekend.
    punch(u"102"_s, u"2025-06-02 07:58:00"_s);
    punch(u"102"_s, u"2025-06-02 17:05:00"_s);
    // Wednesday the 4th has no punch of 101: a placeholder makes it an absence.
    DbError error;
    // Runs on the fixture's own connection before a screen exists. It adds the placeholders alone,
    // and the daily rows still wait for B_Charger.
    AttendanceComputation fill({m_fx->data().C1(), Dialect::Firebird});
    QVERIFY2(fill.refillPlaceholders(nullptr, &error), qPrintable(error.text));
}

// Returns nullptr when the widget is of another type or its window does not appear. The result
// belongs to m_screen and must not be deleted by the test.
AttendanceScreen* TestAttendanceScreen::openScreen()
{
    m_screen.reset(createAttendanceScreen(m_fx->data(), nullptr));
    auto* screen = qobject_cast<AttendanceScreen*>(m_screen.get());
    if (!screen)
        return nullptr;
    // Shown and exposed before the tests go on, because mouse clicks and isVisible() need a window
    // that is really up.
    screen->resize(1400, 820);
    screen->show();
    if (!QTest::qWaitForWindowExposed(screen))
        return nullptr;
    return screen;
}

// A missing child is named in the log before nullptr goes back, so a failure right after can be
// traced to the name.
template <typename T> T* TestAttendanceScreen::find(const QString& name)
{
    T* found = m_screen ? m_screen->findChild<T*>(name) : nullptr;
    if (!found)
        qWarning("no child %s", qPrintable(name));
    return found;
}

// Gives the row in the source model, not in the sorted or filtered view, and -1 when the person
// has no row for that day.
int TestAttendanceScreen::dailyRow(const QString& matricule, const QDate& day)
{
    auto* screen = qobject_cast<AttendanceScreen*>(m_screen.get());
    const QList<DailyRow>& rows = screen->dailyRows().rows();
    for (int r = 0; r < rows.size(); ++r)
        if (rows.at(r).matricule == matricule && rows.at(r).jour == day)
            return r;
    return -1;
}

void TestAttendanceScreen::punchListHidesPlaceholders()
{
    addStaff(u"7"_s, u"HADDAD"_s, u"Nadia"_s);
    // Five punches in all: two placeholders, which stay hidden, and three to be listed, one of
    // them under a number no staff member has.
    punch(u"7"_s, u"2025-05-30 12:00:00"_s, u"N"_s);
    punch(u"7"_s, u"2025-06-02 08:00:00"_s);
    punch(u"7"_s, u"2025-06-02 17:00:00"_s, u"R"_s);
    punch(u"UNKNOWN"_s, u"2025-06-04 09:00:00"_s);
    punch(u"7"_s, u"2025-06-05 12:00:00"_s, u"N"_s);
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    QCOMPARE(screen->pages()->currentIndex(), 0);
    // The list is empty although punches are stored, because it is read when its button is
    // pressed.
    QCOMPARE(screen->punches().rowCount(), 0); // closed until asked for

    QTest::mouseClick(find<QToolButton>(u"B_Ouvrir_POINTAGE_ALL"_s), Qt::LeftButton);
    const QList<PunchRow>& rows = screen->punches().rows();
    QCOMPARE(rows.size(), 3);
    for (const PunchRow& row : rows)
        QVERIFY(row.pointage1 != u"N"_s);
    QCOMPARE(rows.at(0).matricule, u"7"_s);
    QCOMPARE(rows.at(0).nomPrenom, u"HADDAD Nadia"_s);
    // A punch without a staff record stays in the list, with an empty name.
    QCOMPARE(rows.at(2).matricule, u"UNKNOWN"_s);
    QCOMPARE(rows.at(2).nomPrenom, QString());
    // The first footer cell counts the rows shown.
    QCOMPARE(screen->punchGrid()->footer()->text(0), u"3"_s);
    // The placeholders count for the range.
    QCOMPARE(find<QLineEdit>(u"MIN_DATE"_s)->text(), u"30/05/2025"_s);
    // The last listed punch is of 4 June, so the 5th can come from the hidden placeholder alone.
    QCOMPARE(find<QLineEdit>(u"MAX_DATE"_s)->text(), u"05/06/2025"_s);
    QCOMPARE(screen->punchGrid()->view()->model()->headerData(2, Qt::Horizontal).toString(),
             u"N° ZEZEZAVAZ"_s);

    // The search box narrows the rows and the footer follows.
    QTest::keyClicks(screen->punchGrid()->searchBox(), u"unknown"_s);
    // The typed text is in lower case and the stored number in capitals, so the search must ignore
    // case.
    QCOMPARE(screen->punchGrid()->proxy()->rowCount(), 1);
    QCOMPARE(screen->punchGrid()->footer()->text(0), u"1"_s);
}

void TestAttendanceScreen::addPunchByHand_data()
{
    QTest::addColumn<QString>("matricule");
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("ok");
    // Each row starts from one real punch and one placeholder. An accepted punch makes 2 listed
    // and 1 by hand, and a refused or cancelled one leaves 1 and 0.
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("hand");
    QTest::addColumn<int>("placeholders");
    QTest::addColumn<QString>("refusal"); // what the user is told; the editor then stays open
    QTest::newRow("new punch") << u"7"_s << u"2025-06-03 08:01:00"_s << true << 2 << 1 << 1 << QString();
    QTest::newRow("unknown number is kept")
        << u"999"_s << u"2025-06-03 08:01:00"_s << true << 2 << 1 << 1 << QString();
    // The same number at the same second as the stored punch counts as a duplicate.
    QTest::newRow("existing punch refused")
        << u"7"_s << u"2025-06-02 08:00:00"_s << true << 1 << 0 << 1
        << u"message: Ce pointage existe déjà : MATRICULE 7, le 02/06/2025 à 08:00:00. Rien n'a été ajouté."_s;
    // The placeholder sits at that very instant and gives way to the typed punch, so placeholders
    // drop from 1 to 0.
    QTest::newRow("a placeholder's instant takes the typed punch")
        << u"7"_s << u"2025-06-03 12:00:00"_s << true << 2 << 1 << 0 << QString();
    QTest::newRow("empty number refused")
        << QString() << u"2025-06-03 08:01:00"_s << true << 1 << 0 << 1
        << u"message: Saisissez le MATRICULE du pointage : rien n'a été ajouté."_s;
    // The fields are filled in before Cancel is pressed, so the row shows that typed values are
    // discarded.
    QTest::newRow("cancelled") << u"7"_s << u"2025-06-03 08:01:00"_s << false << 1 << 0 << 1 << QString();
}

void TestAttendanceScreen::addPunchByHand()
{
    QFETCH(QString, matricule);
    QFETCH(QString, when);
    QFETCH(bool, ok);
    QFETCH(int, listed);
    QFETCH(int, hand);
    QFETCH(int, placeholders);
    QFETCH(QString, refusal);
    addStaff(u"7"_s, u"HADDAD"_s, u"Nadia"_s);
    punch(u"7"_s, u"2025-06-02 08:00:00"_s);
    punch(u"7"_s, u"2025-06-03 12:00:00"_s, u"N"_s);
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);

    ModalDriver driver;
    QString title;
    bool keptOpen = false;
    QString keptNumber;
    QDateTime keptTime;
    // Rebuilt from date and time as a local time, because a QDateTimeEdit works in local time by
    // default. The UTC value of at() would not compare equal to what the editor returns.
    const QDateTime typed(at(when).date(), at(when).time());
    // Registered before the click, because the click on the add button does not return until the
    // editor is closed.
    driver.expect([&](QDialog* dialog) {
        title = dialog->windowTitle();
        auto* number = dialog->findChild<QLineEdit*>(u"MATRICULE"_s);
        auto* temps = dialog->findChild<QDateTimeEdit*>(u"TEMPS"_s);
        number->setText(matricule);
        temps->setDateTime(typed);
        dialog->findChild<QLineEdit*>(u"MOTIF"_s)->setText(u"badge oublié"_s);
        // For a refused punch the prompt is answered inside this click, so the state of the editor
        // can be read right after it.
        QTest::mouseClick(dialog->findChild<QPushButton*>(ok ? u"B_OK"_s : u"B_Annuler"_s), Qt::LeftButton);
        // A refused punch leaves the editor open with what was typed.
        keptOpen = dialog->isVisible();
        keptNumber = number->text();
        keptTime = temps->dateTime();
        // A refused punch leaves the modal editor running, and without this Cancel the click that
        // opened it would not return.
        if (keptOpen)
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"B_Annuler"_s), Qt::LeftButton);
    });
    QTest::mouseClick(find<QToolButton>(u"B_Ajoutter_Pointage"_s), Qt::LeftButton);
    // One dialog was handled and none stayed behind, so the values captured in the handler are
    // those of the editor.
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(driver.leftOpen(), 0);
    QCOMPARE(title, u"Ajouter / Modifier Pointage"_s);
    // The editor stays open exactly in the rows that expect a refusal text.
    QCOMPARE(keptOpen, !refusal.isEmpty());
    if (keptOpen) {
        QCOMPARE(keptNumber, matricule);
        QCOMPARE(keptTime, typed);
    }
    QCOMPARE(m_fx->prompt().shown, refusal.isEmpty() ? QStringList() : QStringList{refusal});
    // The list was not opened by its button here, so these rows come from the reload that follows
    // the editor.
    QCOMPARE(screen->punches().rowCount(), listed);
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'R'"_s), hand);
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'N'"_s), placeholders);
}

void TestAttendanceScreen::deletePunchAsksTwice_data()
{
    QTest::addColumn<QList<bool>>("answers");
    // Two punches are stored, so 1 means deleted and 2 means untouched.
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("reasonAsked"); // after the second Yes
    QTest::newRow("yes twice") << QList<bool>{true, true} << 1 << true;
    QTest::newRow("no at the second") << QList<bool>{true, false} << 2 << false;
    QTest::newRow("no at once") << QList<bool>{false} << 2 << false;
}

void TestAttendanceScreen::deletePunchAsksTwice()
{
    QFETCH(QList<bool>, answers);
    QFETCH(int, left);
    QFETCH(bool, reasonAsked);
    // Both punches have the same instant and differ in the number, so a deletion by time alone
    // would remove too much.
    punch(u"7"_s, u"2025-06-02 08:00:00"_s, u"R"_s);
    punch(u"8"_s, u"2025-06-02 08:00:00"_s);
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    screen->pages()->setCurrentIndex(2);
    QTest::mouseClick(find<QToolButton>(u"B_Ouvrir_POINTAGE_ALL"_s), Qt::LeftButton);
    // The delete button works on the current row, and the first row, the punch of 7, must be
    // current without a click.
    QCOMPARE(screen->punchGrid()->currentSourceRow(), 0);

    m_fx->prompt().confirmAnswers = answers;
    // The reason is scripted in all rows and used after the second Yes alone.
    m_fx->prompt().textAnswers = {u"double badgeage"_s};
    QTest::mouseClick(find<QToolButton>(u"B_Suppriner_Pointage"_s), Qt::LeftButton);
    // One prompt per answer plus the reason: two Yes make 3, Yes then No makes 2, and a first No
    // makes 1.
    QCOMPARE(m_fx->prompt().shown.size(), answers.size() + (reasonAsked ? 1 : 0));
    QCOMPARE(m_fx->prompt().shown.value(0), u"confirm: Confirmez la Suppression ?  7"_s);
    if (reasonAsked)
        QCOMPARE(m_fx->prompt().shown.last(), u"ask: Motif de la suppression"_s);
    QCOMPARE(m_fx->prompt().unscripted, 0);
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE"_s), left);
    QCOMPARE(screen->punches().rowCount(), left);
    // The punch of the other person must be there whatever was answered.
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE WHERE MATRICULE = '8'"_s), 1);
}

void TestAttendanceScreen::computeColoursDailyRows_data()
{
    QTest::addColumn<QString>("matricule");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("etat");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("present is green") << u"101"_s << QDate(2025, 6, 2) << u"P"_s << Green;
    QTest::newRow("late is yellow") << u"101"_s << QDate(2025, 6, 3) << u"R"_s << Yellow;
    QTest::newRow("absent is red") << u"101"_s << QDate(2025, 6, 4) << u"A"_s << Red;
    // Same state R as on the 3rd, but the weekend colour wins over yellow.
    QTest::newRow("late on a weekend day is cyan") << u"101"_s << QDate(2025, 6, 6) << u"R"_s << Cyan;
    // 7 June 2025 is a Saturday without a punch of 102, and the weekend colour wins over red.
    QTest::newRow("absent on a weekend day is cyan") << u"102"_s << QDate(2025, 6, 7) << u"A"_s << Cyan;
}

void TestAttendanceScreen::computeColoursDailyRows()
{
    QFETCH(QString, matricule);
    QFETCH(QDate, day);
    QFETCH(QString, etat);
    QFETCH(QColor, colour);
    juneData();
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    QTest::mouseClick(find<QToolButton>(u"B_Charger"_s), Qt::LeftButton);
    // On failure the prompts are printed, since they tell why the computation stopped.
    QVERIFY2(m_fx->prompt().shown.isEmpty(), qPrintable(m_fx->prompt().shown.join(u'\n')));
    QCOMPARE(screen->dailyRows().rowCount(), 60); // two staff members, every day of June

    const int row = dailyRow(matricule, day);
    QVERIFY(row >= 0);
    QCOMPARE(screen->dailyRows().row(row).etat, etat);
    // The first column, the lateness and a later column stand for the whole row, which must have
    // one colour.
    for (int column : {0, 12, 24})
        QCOMPARE(background(screen->dailyGrid(), row, column), colour);

    // The footer: rows, lateness and pay of the rows shown.
    GridFooter* footer = screen->dailyGrid()->footer();
    QCOMPARE(footer->text(0), u"60"_s);
    // Added up again from the rows in milliseconds and formatted once, so the footer is checked
    // against a separate sum.
    qint64 retard = 0;
    for (const DailyRow& r : screen->dailyRows().rows())
        retard += r.retardMs;
    QCOMPARE(footer->text(12), durationText(retard));

    // The details follow the current row.
    QTableView* view = screen->dailyGrid()->view();
    // The view works with proxy indexes, so the source row is mapped first. A source index would
    // not belong to the model of the view.
    view->setCurrentIndex(screen->dailyGrid()->proxy()->mapFromSource(screen->dailyRows().index(row, 0)));
    QAbstractItemModel* strip = screen->scheduleGrid()->view()->model();
    // Changing the current row must have filled the schedule strip at once, with the one schedule
    // of that day.
    QCOMPARE(strip->rowCount(), 1);
    QCOMPARE(strip->data(strip->index(0, 0)).toString(), u"JOUR"_s);
    QCOMPARE(strip->data(strip->index(0, 2), Qt::BackgroundRole).value<QColor>(), QColor(0xB9, 0xCE, 0xFF));
    QAbstractItemModel* lig = screen->dayPunchGrid()->view()->model();
    // The days of 101 used here have an arrival and a departure each, while an absent day has
    // nothing but its placeholder.
    const int expected = etat == u"A"_s ? 0 : 2; // placeholders are not listed
    QCOMPARE(lig->rowCount(), expected);
    QVERIFY(screen->dayPunchGrid()->view()->isColumnHidden(2));
}

void TestAttendanceScreen::computeColoursMonthlyDays_data()
{
    QTest::addColumn<QString>("matricule");
    QTest::addColumn<int>("day");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("Friday is a weekend day") << u"101"_s << 6 << Cyan;
    QTest::newRow("Saturday is a weekend day") << u"102"_s << 7 << Cyan;
    QTest::newRow("absent Wednesday") << u"101"_s << 4 << Red;
    // An invalid colour stands for no background at all.
    QTest::newRow("worked Monday keeps the normal look") << u"101"_s << 2 << QColor();
    // The columns go up to 31 for all months, so the extra day of June must stay uncoloured.
    QTest::newRow("the 31st of June does not exist") << u"101"_s << 31 << QColor();
}

void TestAttendanceScreen::computeColoursMonthlyDays()
{
    QFETCH(QString, matricule);
    QFETCH(int, day);
    QFETCH(QColor, colour);
    juneData();
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    // Nothing has been computed yet, so the rows found after the click come from this computation.
    QCOMPARE(screen->monthlyRows().rowCount(), 0);
    QTest::mouseClick(find<QToolButton>(u"B_Charger"_s), Qt::LeftButton);
    QCOMPARE(screen->monthlyRows().rowCount(), 2);
    // The order of the two people is not assumed; the row is found by its number.
    int row = -1;
    for (int r = 0; r < 2; ++r)
        if (screen->monthlyRows().row(r).result.matricule == matricule)
            row = r;
    QVERIFY(row >= 0);
    // The day is padded to two digits, so day 6 is column J_06 under the heading T 06.
    const int column = screen->monthlyRows().columnOf(u"J_%1"_s.arg(day, 2, 10, QChar(u'0')));
    QCOMPARE(screen->monthlyRows().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
             u"T %1"_s.arg(day, 2, 10, QChar(u'0')));
    QCOMPARE(background(screen->monthlyGrid(), row, column), colour);
    // Only the day codes are coloured.
    QCOMPARE(background(screen->monthlyGrid(), row, 0), QColor());
    // The weekend list is in the model but hidden from the user.
    QVERIFY(screen->monthlyGrid()->view()->isColumnHidden(screen->monthlyRows().columnOf(u"WEEKDAY1"_s)));

    GridFooter* footer = screen->monthlyGrid()->footer();
    // The expected sum is taken from the rows, so it follows the data if juneData() changes.
    int p = 0;
    for (const MonthlyResultRow& r : screen->monthlyRows().rows())
        p += r.result.P;
    QCOMPARE(footer->text(0), u"2"_s);
    // A sum of zero is shown as an empty cell, not as 0.
    QCOMPARE(footer->text(screen->monthlyRows().columnOf(u"P"_s)), p ? QString::number(p) : QString());
}

void TestAttendanceScreen::computeRunsAsAJobBesideOtherSaves()
{
    juneData();
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    // The runner is a local object with the screen as parent. It goes at the end of the test,
    // before cleanup() destroys the screen.
    JobRunner runner(screen);
    // With a host set, the computation goes through the runner, whose started signal lets the test
    // act in the middle of it.
    m_fx->data().setJobHost(&runner);
    auto* compute = find<QToolButton>(u"B_Charger"_s);
    int jobs = 0;
    bool savedMeanwhile = false;
    // Runs while the click below is still in progress, so its findings are kept in variables and
    // checked afterwards.
    connect(&runner, &JobRunner::started, this, [&] {
        ++jobs;
        QVERIFY(screen->isBusy());
        // The commands of the screen start nothing while the job runs.
        compute->click();
        // If one of these calls started a job, the signal would fire again and the count of jobs
        // would exceed one.
        screen->B_ChargerClick();
        screen->B_RESULT1Click();
        screen->B_Charge_depui_PointeusClick();
        // Another window saves on the shared connection meanwhile.
        QSqlQuery q(m_fx->data().C1());
        // Uses the same connection as the other windows, so it succeeds only if the running job
        // leaves that connection usable.
        savedMeanwhile = q.exec(u"INSERT INTO JOURS_FERIES (DATES, FETES) VALUES ('2025-06-20', 'Fête')"_s);
    });
    QTest::mouseClick(compute, Qt::LeftButton);
    // The data must not keep a pointer to the runner, which ends with this function while the data
    // lives until cleanup().
    m_fx->data().setJobHost(nullptr);
    QCOMPARE(jobs, 1);
    QVERIFY(savedMeanwhile);
    QVERIFY2(m_fx->prompt().shown.isEmpty(), qPrintable(m_fx->prompt().shown.join(u'\n')));
    QVERIFY(!screen->isBusy());
    // The job must have delivered its rows to the screen as well as to the table.
    QCOMPARE(screen->dailyRows().rowCount(), 60);
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE_P"_s), 60);
    // The row saved during the job must still be there after it, neither undone nor overwritten.
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM JOURS_FERIES WHERE DATES = '2025-06-20'"_s), 1);
}

void TestAttendanceScreen::downloadPanelFollowsRight_data()
{
    QTest::addColumn<bool>("right");
    QTest::newRow("with the right") << true;
    QTest::newRow("without the right") << false;
}

void TestAttendanceScreen::downloadPanelFollowsRight()
{
    QFETCH(bool, right);
    // Replaces the right given by init(), and it has to be set before the screen is built.
    m_fx->data().setPOINTAGE_POINTEUS(right);
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    // Without this the panel would be hidden with or without the right, and the test would prove
    // nothing.
    screen->pages()->setCurrentIndex(2);
    QCOMPARE(find<QWidget>(u"POINTAGE_POINTEUS"_s)->isVisible(), right);
    QCOMPARE(find<QWidget>(u"B_Chargé_depui_Pointeus"_s)->isVisible(), right);
    const QDate today = QDate::currentDate();
    // The default range is the same in both rows, so the fields are filled even when the panel is
    // hidden.
    QCOMPARE(find<QDateEdit>(u"D1"_s)->date(), QDate(today.year(), today.month(), 1));
    QCOMPARE(find<QDateEdit>(u"D2"_s)->date(), today);
}

void TestAttendanceScreen::downloadFromSimulatedClock()
{
    using namespace kova::zksim;
    juneData();
    // at() is used here for parsing alone; the clock's record receives the plain date and time
    // numbers.
    auto entry = [](const char* user, const QString& when) {
        const QDateTime t = at(when);
        LogEntry e;
        e.userId = QString::fromLatin1(user);
        e.time = {t.date().year(), t.date().month(),  t.date().day(),
                  t.time().hour(), t.time().minute(), t.time().second()};
        return e;
    };
    ZkSimulatorThread clock;
    // Four records for three cases: two new ones on 9 June, one that juneData() has stored
    // already, and one in January 2026 outside the range.
    QVERIFY(clock.start({}, {},
                        {entry("102", u"2025-06-09 07:59:00"_s), entry("102", u"2025-06-09 17:01:00"_s),
                         entry("102", u"2025-06-02 07:58:00"_s), entry("101", u"2026-01-05 08:00:00"_s)},
                        QHostAddress(u"127.0.0.5"_s)));
    m_fx->sql(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE, MODELE) VALUES ('01', '127.0.0.5', ?, "
              u"'ZkTeco', "
              "'ZkTeco')"_s,
              {clock.port()});
    // A second clock with another protocol, which is not read and has to be named in the summary.
    m_fx->sql(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE, MODELE) VALUES ('02', '127.0.0.5', 1, "
              u"'Suprema', "
              "'X')"_s);
    // juneData() stores 8 real punches, 6 of 101 and 2 of 102. The NULL test is needed because
    // NULL <> 'N' is not true in SQL.
    const int before =
        m_fx->count(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 IS NULL OR POINTAGE1 <> 'N'"_s);

    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    screen->deviceOptions.timeoutMs = 1500;
    screen->deviceOptions.transferTimeoutMs = 3000;
    screen->pages()->setCurrentIndex(2);
    find<QDateEdit>(u"D1"_s)->setDate(QDate(2025, 6, 1));
    find<QDateEdit>(u"D2"_s)->setDate(QDate(2025, 6, 30));
    // June 2025 is long past: confirmed first, then "Non" keeps the punches stored.
    m_fx->prompt().confirmAnswers = {true};
    // With Yes the stored punches of the range would be replaced, and the count of before + 2
    // would not hold.
    m_fx->prompt().choiceAnswers = {Prompt::Choice::No};
    QTest::mouseClick(find<QToolButton>(u"B_Chargé_depui_Pointeus"_s), Qt::LeftButton);

    QCOMPARE(m_fx->prompt().unscripted, 0);
    // The confirmation of the old range, the replace question and the summary, in that order.
    QCOMPARE(m_fx->prompt().shown.size(), 3);
    QCOMPARE(m_fx->prompt().shown.at(0),
             u"confirm: La période du 01/06/2025 au 30/06/2025 se termine il y a plus de 62 "
             u"jours. Charger quand même ?"_s);
    QCOMPARE(m_fx->prompt().shown.at(1), u"choose: Supprimer les Pointages Précedent ?  "_s);
    // One line per clock, with its reason when it was not read.
    QVERIFY2(m_fx->prompt().shown.last().startsWith(u"summary: Chargement terminé"_s),
             qPrintable(m_fx->prompt().shown.last()));
    QVERIFY2(m_fx->prompt().shown.last().contains(u"02"_s), qPrintable(m_fx->prompt().shown.last()));
    // The two June punches of 102 on the 9th are new; the 2nd is there already; January is out of range.
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 IS NULL OR POINTAGE1 <> 'N'"_s),
             before + 2);
    // The placeholder of 9 June must go, because the day now has real punches.
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'N' AND MATRICULE = '102' AND "
                         "CAST(TEMPS AS DATE) = '2025-06-09'"_s),
             0);
    // The 10th has no punch, so its placeholder has to stay; the two checks together show that the
    // refill works day by day.
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'N' AND MATRICULE = '102' AND "
                         "CAST(TEMPS AS DATE) = '2025-06-10'"_s),
             1);
    // The list was not opened by its button, so the download itself must have loaded it.
    QCOMPARE(screen->punches().rowCount(), before + 2);
    // B_Charger was not pressed either: the download goes on to compute, and the daily and monthly
    // grids fill from that.
    QCOMPARE(screen->dailyRows().rowCount(), 60);
    const int row = dailyRow(u"102"_s, QDate(2025, 6, 9));
    QVERIFY(row >= 0);
    // In at 07:59 and out at 17:01 counts as present, so the downloaded punches were used in the
    // computation.
    QCOMPARE(screen->dailyRows().row(row).etat, u"P"_s);
    QCOMPARE(screen->monthlyRows().rowCount(), 2);
    QVERIFY(!screen->isBusy());
}

void TestAttendanceScreen::screenshots()
{
    const QString folder = screenshotFolder();
    // Without a folder for the pictures the test is skipped, not failed.
    if (folder.isEmpty())
        QSKIP("KOVA_BUILD_DIR is not set");
    juneData();
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    screen->resize(1500, 760);
    QTest::mouseClick(find<QToolButton>(u"B_Charger"_s), Qt::LeftButton);
    QVERIFY(screen->dailyRows().rowCount() > 0);
    const struct
    {
        int page;
        const char* file;
    } pages[] = {
        {0, "attendance_result.png"}, {1, "attendance_resultat.png"}, {2, "attendance_pointage.png"}};
    for (const auto& p : pages) {
        screen->pages()->setCurrentIndex(p.page);
        // A current row fills the detail grids, which would otherwise be empty in the picture.
        if (p.page == 1)
            screen->dailyGrid()->view()->selectRow(2);
        QCoreApplication::processEvents();
        QVERIFY(screen->grab().save(folder + u'/' + QString::fromLatin1(p.file)));
    }
    // The counters and the pay of the monthly grid, with their footer.
    screen->pages()->setCurrentIndex(0);
    QTableView* monthly = screen->monthlyGrid()->view();
    // The selection colour would hide the backgrounds the picture is meant to show.
    monthly->clearSelection();
    // Brings the columns at the right end into view, which the first picture of this page does not
    // reach.
    monthly->scrollTo(monthly->model()->index(0, screen->monthlyRows().columnOf(u"PAYE_ARENDI"_s)));
    QCoreApplication::processEvents();
    QVERIFY(screen->grab().save(folder + u"/attendance_result_totals.png"_s));
}

QTEST_MAIN(TestAttendanceScreen)
#include "tst_attendance_screen.moc"
