// The download panel of the attendance screen offscreen on a fresh Firebird database:
// the range the workstation keeps, the question before a range far from today, and the
// three answers of the replace question, against a simulated clock on loopback.
#include "app/AttendanceTab.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/TestDatabase.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QDateEdit>
#include <QDir>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// The prompt fixture records what it was asked with the kind of prompt in front. The two spaces
// after the question mark belong to the compared text, so trimming them breaks the comparison.
const QString ReplaceQuestion = u"choose: Supprimer les Pointages Précedent ?  "_s;
const QString Cancelled = u"message: Chargement annulé : aucun pointage n'a été supprimé ni chargé."_s;

// Writes a day the way the questions of the screen print it, so 5 March 2025 gives 05/03/2025.
QString shown(const QDate& day)
{
    return day.toString(u"dd/MM/yyyy"_s);
}

// Copies the day and time field by field into the clock's record, without any time zone
// conversion.
zksim::LogEntry entry(const QString& user, const QDate& day, const QTime& time)
{
    zksim::LogEntry e;
    e.userId = user;
    e.time = {day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second()};
    return e;
}

} // namespace

class TestAttendanceDownload : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each data row, so no row sees the screen or the
    // fixture of the row before.
    void init();
    void cleanup();
    void rangeOpensOnTheCurrentMonth();
    void rangeIsKeptByTheWorkstation_data();
    void rangeIsKeptByTheWorkstation();
    void unusualRangeIsConfirmedFirst_data();
    void unusualRangeIsConfirmedFirst();
    void replaceQuestionHasThreeAnswers_data();
    void replaceQuestionHasThreeAnswers();
    void screenshot();

private:
    AttendanceScreen* openScreen();
    QDateEdit* field(const char* name);
    // A clock on loopback holding two punches of 101 yesterday, registered as "01".
    void startClock(zksim::ZkSimulatorThread& clock);
    int sessions(zksim::ZkSimulatorThread& clock);
    void pressDownload();

    std::unique_ptr<ScreenFixture> m_fx;
    // Filled by the "another database opened" row alone. It is a member because the fixture stays
    // connected to its file until cleanup().
    std::unique_ptr<TestDatabase> m_otherDb;
    std::unique_ptr<AttendanceScreen> m_screen;
    QDate m_today;
};

void TestAttendanceDownload::init()
{
    // Read once per row, so the stored punches, the typed range and the expected values of a test
    // count from the same day.
    m_today = QDate::currentDate();
    m_fx = std::make_unique<ScreenFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    // The download panel is shown to users who hold this right, so it is granted before a screen
    // opens.
    m_fx->data().setPOINTAGE_POINTEUS(true);
}

void TestAttendanceDownload::cleanup()
{
    // The screen works on the fixture's data and goes first. The second database goes last,
    // because the fixture may still be connected to it.
    m_screen.reset();
    m_fx.reset();
    m_otherDb.reset();
}

// Opens the screen on the page of the download panel. It returns nullptr when the widget is of
// another type or its window does not appear, and m_screen keeps ownership of what is returned.
AttendanceScreen* TestAttendanceDownload::openScreen()
{
    // The argument is evaluated before the reset, so a new screen is built while an earlier one
    // still exists. A test that needs the old one closed first resets m_screen itself.
    m_screen.reset(qobject_cast<AttendanceScreen*>(createAttendanceScreen(m_fx->data(), nullptr)));
    if (!m_screen)
        return nullptr;
    m_screen->resize(1400, 700);
    m_screen->show();
    if (!QTest::qWaitForWindowExposed(m_screen.get()))
        return nullptr;
    // The panel lies on page 2. On another page its fields exist, but isVisible() is false for
    // them.
    m_screen->pages()->setCurrentIndex(2);
    // Short limits, 1.5 and 3 seconds, keep a row from waiting long when the simulated clock does
    // not answer.
    m_screen->deviceOptions.timeoutMs = 1500;
    m_screen->deviceOptions.transferTimeoutMs = 3000;
    return m_screen.get();
}

// The callers use the result without a check, so the name must be that of an existing date field.
QDateEdit* TestAttendanceDownload::field(const char* name)
{
    return m_screen->findChild<QDateEdit*>(QString::fromLatin1(name));
}

void TestAttendanceDownload::startClock(zksim::ZkSimulatorThread& clock)
{
    const QDate yesterday = m_today.addDays(-1);
    // The clock must run before the row is inserted, because the row stores the port the clock
    // reports.
    QVERIFY(clock.start({}, {},
                        {entry(u"101"_s, yesterday, QTime(8, 0)), entry(u"101"_s, yesterday, QTime(17, 0))},
                        QHostAddress(u"127.0.0.5"_s)));
    m_fx->sql(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE, MODELE) VALUES ('01', '127.0.0.5', ?, "
              u"'ZkTeco', "
              "'ZkTeco')"_s,
              {clock.port()});
}

int TestAttendanceDownload::sessions(zksim::ZkSimulatorThread& clock)
{
    // The counter is asked for through call(), not read directly, because the simulator belongs to
    // its own thread.
    return clock.call([](zksim::ZkSimulator& s) { return s.sessionsOpened(); });
}

void TestAttendanceDownload::pressDownload()
{
    // The tests look at the database as soon as this returns, so they count on the whole download
    // having run inside the click.
    QTest::mouseClick(m_screen->findChild<QToolButton*>(u"B_Chargé_depui_Pointeus"_s), Qt::LeftButton);
}

void TestAttendanceDownload::rangeOpensOnTheCurrentMonth()
{
    // No range has been set on the new fixture, so the fields show their defaults: the first of
    // the month up to today.
    QVERIFY(openScreen());
    QCOMPARE(field("D1")->date(), QDate(m_today.year(), m_today.month(), 1));
    QCOMPARE(field("D2")->date(), m_today);
    QVERIFY(field("D1")->isVisible());
}

void TestAttendanceDownload::rangeIsKeptByTheWorkstation_data()
{
    QTest::addColumn<QString>("between"); // what happens between setting the range and reopening
    QTest::newRow("tab closed and reopened") << u"tab"_s;
    QTest::newRow("another user logged in") << u"user"_s;
    QTest::newRow("another database opened") << u"database"_s;
    QTest::newRow("program restarted") << u"restart"_s;
}

void TestAttendanceDownload::rangeIsKeptByTheWorkstation()
{
    QFETCH(QString, between);
    QVERIFY(openScreen());
    // On 20 June 2025 this gives 23 April to 11 June. Neither end can equal its default, so a
    // forgotten range does not pass.
    const QDate first = m_today.addMonths(-2).addDays(3);
    const QDate last = m_today.addDays(-9);
    field("D1")->setDate(first);
    field("D2")->setDate(last);
    // The screen is closed before the switch, so the dates found later come from what was kept and
    // not from live fields.
    m_screen.reset();

    if (between == u"user") {
        m_fx->sql(u"INSERT INTO UTILISATEUR (UTILISATEUR, PASS) VALUES ('nouveau', '')"_s);
        // The new user is read into the table and then made its current row, which is how this row
        // changes the logged-in user.
        QVERIFY(m_fx->data().UTILISATEUR().refresh(m_fx->data().C1()));
        QVERIFY(m_fx->data().UTILISATEUR().locate(u"UTILISATEUR"_s, u"nouveau"_s));
    } else if (between == u"database") {
        m_otherDb = std::make_unique<TestDatabase>();
        QVERIFY2(m_otherDb->isValid(), qPrintable(m_otherDb->error()));
        QVERIFY(m_fx->data().connectFirebird(u"127.0.0.1"_s, m_otherDb->file(), nullptr));
    } else if (between == u"restart") {
        // The workstation, whose registry keeps the range, stays the same.
        QVERIFY(m_fx->restart());
        // Given again after the restart, as init() did for the first start.
        m_fx->data().setPOINTAGE_POINTEUS(true);
    }
    QVERIFY(openScreen());
    QCOMPARE(field("D1")->date(), first);
    QCOMPARE(field("D2")->date(), last);
}

void TestAttendanceDownload::unusualRangeIsConfirmedFirst_data()
{
    // Qt Test calls a data function before init(), so m_today is not set for this test yet and the
    // day is read here.
    const QDate t = QDate::currentDate();
    const QString old =
        u"confirm: La période du %1 au %2 se termine il y a plus de 62 jours. Charger quand même ?"_s;
    const QString future =
        u"confirm: La période du %1 au %2 commence après aujourd'hui (%3). Charger quand même ?"_s;
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QList<bool>>("confirmAnswers");
    QTest::addColumn<QStringList>("expected");
    // 63 days is the first distance that asks, and the row with 62 days below holds the other side
    // of the limit.
    QTest::newRow("ends 63 days ago, Non starts nothing")
        << t.addDays(-100) << t.addDays(-63) << QList<bool>{false}
        << QStringList{old.arg(shown(t.addDays(-100)), shown(t.addDays(-63)))};
    // The test answers the replace question with Cancel, so a Yes here ends with the cancelled
    // message.
    QTest::newRow("ends 63 days ago, Oui goes on to the replace question")
        << t.addDays(-100) << t.addDays(-63) << QList<bool>{true}
        << QStringList{old.arg(shown(t.addDays(-100)), shown(t.addDays(-63))), ReplaceQuestion, Cancelled};
    QTest::newRow("ends 62 days ago: no question")
        << t.addDays(-90) << t.addDays(-62) << QList<bool>{} << QStringList{ReplaceQuestion, Cancelled};
    QTest::newRow("begins tomorrow, Non starts nothing")
        << t.addDays(1) << t.addDays(5) << QList<bool>{false}
        << QStringList{future.arg(shown(t.addDays(1)), shown(t.addDays(5)), shown(t))};
    // The first day decides: a range that starts today raises no question although it ends three
    // days ahead.
    QTest::newRow("begins today: no question")
        << t << t.addDays(3) << QList<bool>{} << QStringList{ReplaceQuestion, Cancelled};
    // A reversed range gets a plain message, and neither the confirmation nor the replace question
    // follows.
    QTest::newRow("Du after Au is refused")
        << t.addDays(-1) << t.addDays(-5) << QList<bool>{}
        << QStringList{
               u"message: La date « Du » (%1) est après la date « Au » (%2) : rien n'a été chargé."_s.arg(
                   shown(t.addDays(-1)), shown(t.addDays(-5)))};
}

void TestAttendanceDownload::unusualRangeIsConfirmedFirst()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QList<bool>, confirmAnswers);
    QFETCH(QStringList, expected);
    zksim::ZkSimulatorThread clock;
    startClock(clock);
    // A placeholder inside or outside the range must survive every row, as the count at the end
    // checks.
    m_fx->sql(u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('101', ?, 'N')"_s,
              {toDbDateTime(QDateTime(m_today.addDays(-3), QTime(12, 0), Qt::UTC))});
    QVERIFY(openScreen());
    field("D1")->setDate(first);
    field("D2")->setDate(last);
    m_fx->prompt().confirmAnswers = confirmAnswers;
    // Scripted for all rows, though those that stop at the confirmation or the refusal leave it
    // unused.
    m_fx->prompt().choiceAnswers = {Prompt::Choice::Cancel};
    pressDownload();
    QCOMPARE(m_fx->prompt().shown, expected);
    // An answer left over would mean that an expected confirmation was not asked.
    QCOMPARE(m_fx->prompt().confirmAnswers.size(), 0);
    // Until the replace question is answered with Yes or No, the clock is not contacted at all.
    QCOMPARE(sessions(clock), 0);
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'N'"_s), 1);
}

void TestAttendanceDownload::replaceQuestionHasThreeAnswers_data()
{
    QTest::addColumn<Prompt::Choice>("answer");
    // One real punch is stored and the clock holds two. Yes removes the stored one and leaves 2,
    // No gives 1 + 2 = 3, and Cancel leaves 1.
    QTest::addColumn<int>("realAfter"); // punches other than placeholders
    QTest::addColumn<int>("sessions");
    QTest::addColumn<QString>("last");
    QTest::newRow("Oui replaces") << Prompt::Choice::Yes << 2 << 1 << u"summary: Chargement terminé."_s;
    QTest::newRow("Non adds") << Prompt::Choice::No << 3 << 1 << u"summary: Chargement terminé."_s;
    QTest::newRow("Annuler (or Escape) starts nothing") << Prompt::Choice::Cancel << 1 << 0 << Cancelled;
}

void TestAttendanceDownload::replaceQuestionHasThreeAnswers()
{
    QFETCH(Prompt::Choice, answer);
    QFETCH(int, realAfter);
    QFETCH(int, sessions);
    QFETCH(QString, last);
    m_fx->sql(
        u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE, ETABLISSEMENT, DEPARTEMENT, N_POINTEUS) "
        "VALUES ('101', 'AMRANI', 'Karim', 0, 'Siège', 'Atelier', '01')"_s);
    // Five days ago lies inside the range of ten days set below, so Yes has to delete this punch.
    const QDateTime earlier(m_today.addDays(-5), QTime(8, 0), Qt::UTC);
    m_fx->sql(u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('101', ?, NULL)"_s,
              {toDbDateTime(earlier)});
    m_fx->sql(u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('101', ?, 'N')"_s,
              {toDbDateTime(QDateTime(m_today.addDays(-6), QTime(12, 0), Qt::UTC))});
    const int rowsBefore = m_fx->count(u"SELECT COUNT(*) FROM POINTAGE"_s);
    zksim::ZkSimulatorThread clock;
    startClock(clock);
    QVERIFY(openScreen());
    field("D1")->setDate(m_today.addDays(-10));
    // A range that ends today needs no confirmation, which is why exactly two prompts are
    // expected: the question and the closing text.
    field("D2")->setDate(m_today);
    m_fx->prompt().choiceAnswers = {answer};
    pressDownload();

    QCOMPARE(m_fx->prompt().unscripted, 0);
    QCOMPARE(m_fx->prompt().shown.size(), 2);
    QCOMPARE(m_fx->prompt().shown.at(0), ReplaceQuestion);
    // Compared by its beginning, because a summary can go on with details after the first
    // sentence.
    QVERIFY2(m_fx->prompt().shown.at(1).startsWith(last), qPrintable(m_fx->prompt().shown.at(1)));
    // The fetched column hides the method of the same name, hence this->.
    QCOMPARE(this->sessions(clock), sessions);
    // The NULL test is needed: in SQL, NULL <> 'N' is not true, so punches without a state would
    // drop out of the count.
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 IS NULL OR POINTAGE1 <> 'N'"_s),
             realAfter);
    QSqlQuery q(m_fx->data().C1());
    QVERIFY(q.prepare(u"SELECT COUNT(*) FROM POINTAGE WHERE MATRICULE = '101' AND TEMPS = ?"_s));
    q.addBindValue(toDbDateTime(earlier));
    QVERIFY(q.exec() && q.next());
    // Looks for the old punch itself, since the totals above do not tell which punches are left.
    QCOMPARE(q.value(0).toInt(), answer == Prompt::Choice::Yes ? 0 : 1);
    if (answer == Prompt::Choice::Cancel) {
        QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE"_s), rowsBefore); // the placeholder too
        QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE_P"_s), 0);        // nothing computed
    }
    QVERIFY(!m_screen->isBusy());
}

void TestAttendanceDownload::screenshot()
{
    const QString build = qEnvironmentVariable("KOVA_BUILD_DIR");
    // mkpath() also succeeds when the folder exists, so repeated runs overwrite their pictures.
    if (build.isEmpty() || !QDir().mkpath(build + u"/screenshots"_s))
        QSKIP("KOVA_BUILD_DIR is not set");
    QVERIFY(openScreen());
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    QWidget* bar = m_screen->findChild<QWidget*>(u"Panel_POINTAGE"_s);
    QVERIFY(bar);
    QVERIFY(m_screen->grab().save(build + u"/screenshots/attendance_download_range.png"_s));
    QVERIFY(bar->grab().save(build + u"/screenshots/attendance_download_panel.png"_s));
}

// The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestAttendanceDownload)
#include "tst_attendance_download.moc"
