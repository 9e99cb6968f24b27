#include "attendance/DayExplainer.h"
#include "data/NightBreaks.h"
#include "tests/support/AttendanceFixture.h"
#include "tests/support/BatchRun.h"
#include "tests/support/TsqlCheck.h"

#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

const QDate Monday(2025, 6, 2);

// The schedules of the cases: a night window with its break after midnight, one with its
// break before midnight, a 24-hour window, a night window without break and a day window.
QList<Schedule> schedules()
{
    Schedule night{u"NUIT"_s, QTime(22, 0), QTime(8, 0)};
    night.minDebut = QTime(1, 0);
    night.breakStart = QTime(2, 0);
    night.breakLength = QTime(0, 30);
    night.prixH = 300;
    night.prixHC = 350;
    night.prixHB = 40;
    Schedule late{u"SOIR_TARD"_s, QTime(22, 0), QTime(8, 0)};
    late.breakStart = QTime(23, 45);
    late.breakLength = QTime(0, 30);
    late.prixHB = 20;
    Schedule whole{u"GARDE"_s, QTime(6, 0), QTime(0, 0)};
    whole.breakStart = QTime(2, 0);
    whole.breakLength = QTime(0, 30);
    whole.prixHB = 60;
    Schedule bare{u"NUIT_SANS_PAUSE"_s, QTime(22, 0), QTime(8, 0)};
    Schedule day{u"JOUR_TOT"_s, QTime(8, 0), QTime(9, 0)};
    day.breakStart = QTime(7, 0);
    day.breakLength = QTime(0, 30);
    day.prixHB = 10;
    return {night, late, whole, bare, day};
}

const QString DerivedBreak =
    u"SELECT NOM_TIMING, DEBUT_BREAK_TIME_C, FIN_BREAK_TIME_C FROM TIMING ORDER BY NOM_TIMING"_s;

QString text(const QVariant& v)
{
    return fromDbDateTime(v).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

} // namespace

// Breaks after midnight in night windows: counted by the computation and the explainer,
// and put right when a database of schedules saved the old way connects.
class TestNightBreaks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void breakInsideTheWindowIsCounted_data();
    void breakInsideTheWindowIsCounted();
    void oldBreaksArePutRightOnConnect_data();
    void oldBreaksArePutRightOnConnect();
    void batchExplainCountsTheBreak();
    void failedPutRightIsSaid();
    void sqlServerTextPassesTheSyntaxCheck();

private:
    // Stores the break of every schedule on the reference day, as older copies saved it.
    bool storeTheOldWay();
    QStringList derivedBreaks();

    std::unique_ptr<AttendanceFixture> m_fx;
};

void TestNightBreaks::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    for (const Schedule& s : schedules()) {
        QVERIFY(m_fx->addSchedule(s));
        QVERIFY(m_fx->addType(u"T_"_s + s.name, {s.name}));
    }
}

void TestNightBreaks::cleanup()
{
    m_fx.reset();
}

bool TestNightBreaks::storeTheOldWay()
{
    return m_fx->exec(u"UPDATE TIMING SET DEBUT_BREAK_TIME_C = DATEADD(-1 DAY TO DEBUT_BREAK_TIME_C),"
                      " FIN_BREAK_TIME_C = DATEADD(-1 DAY TO FIN_BREAK_TIME_C)"
                      " WHERE DEBUT_BREAK_TIME_C >= TIMESTAMP '1899-12-31 00:00:00'"_s);
}

QStringList TestNightBreaks::derivedBreaks()
{
    QSqlQuery q(m_fx->db());
    QStringList rows;
    if (!q.exec(DerivedBreak))
        return {u"error"_s};
    while (q.next())
        rows << q.value(0).toString() + u'|' + text(q.value(1)) + u'|' + text(q.value(2));
    return rows;
}

void TestNightBreaks::breakInsideTheWindowIsCounted_data()
{
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<QStringList>("punches");
    QTest::addColumn<QString>("breakTime");
    QTest::addColumn<QString>("tH");
    QTest::addColumn<double>("sommeBr");
    QTest::addColumn<double>("somme");
    QTest::addColumn<QString>("breakLine");
    QTest::newRow("night, break after midnight, worked in full")
        << u"NUIT"_s << QStringList{u"22:00"_s, u"+1 06:00"_s} << u"00:30:00"_s << u"07:30:00"_s << 40.0
        << 7.5 * 350 + 40
        << u"Pause : 00:30:00 — la pause (02:00:00 le lendemain à 02:30:00 le lendemain) est entière entre le début et la fin retenus."_s;
    QTest::newRow("night, left during the break")
        << u"NUIT"_s << QStringList{u"21:55"_s, u"+1 02:15"_s} << u"00:15:00"_s << u"04:00:00"_s << 0.0
        << 4.0 * 300
        << u"Pause : 00:15:00 — la pause (02:00:00 le lendemain à 02:30:00 le lendemain) est coupée par la fin retenue."_s;
    QTest::newRow("night, break before midnight stays on the day")
        << u"SOIR_TARD"_s << QStringList{u"22:00"_s, u"+1 06:00"_s} << u"00:30:00"_s << u"07:30:00"_s << 20.0
        << 7.5 * 250 + 20 << u"Pause : 00:30:00 — la pause (23:45:00 à 00:15:00 le lendemain) est entière"_s;
    QTest::newRow("night without break")
        << u"NUIT_SANS_PAUSE"_s << QStringList{u"22:00"_s, u"+1 06:00"_s} << u"00:00:00"_s << u"08:00:00"_s
        << 0.0 << 8.0 * 250 << u"Pause : 00:00:00 — l'horaire n'a pas de pause."_s;
    QTest::newRow("day, break before the start is outside")
        << u"JOUR_TOT"_s << QStringList{u"08:00"_s, u"17:00"_s} << u"00:00:00"_s << u"09:00:00"_s << 0.0
        << 9.0 * 250 << u"Pause : 00:00:00 — la pause (07:00:00 à 07:30:00) est hors du temps retenu."_s;
}

void TestNightBreaks::breakInsideTheWindowIsCounted()
{
    QFETCH(QString, schedule);
    QFETCH(QStringList, punches);
    QFETCH(QString, breakTime);
    QFETCH(QString, tH);
    QFETCH(double, sommeBr);
    QFETCH(double, somme);
    QFETCH(QString, breakLine);
    QVERIFY(m_fx->addStaff(u"1"_s, u"T_"_s + schedule));
    QVERIFY(m_fx->addPunches(u"1"_s, Monday, punches));
    QVERIFY(m_fx->compute());

    const auto row = m_fx->dailyRow(u"1"_s, schedule, Monday);
    QVERIFY(row);
    QCOMPARE(hms(row->breakTimeMs), breakTime);
    QCOMPARE(hms(row->tHMs), tH);
    QCOMPARE(row->sommeBr, sommeBr);
    QCOMPARE(row->somme, somme);
    if (sommeBr > 0)
        QCOMPARE(row->sommeBr, row->prixHB.value_or(0));

    DbError error;
    const auto data = loadExplainData(m_fx->adb(), Monday, Monday, u"1"_s, &error);
    QVERIFY2(data, qPrintable(error.detail()));
    const DayExplanation e = explainDay(*data, u"1"_s, Monday, schedule);
    QCOMPARE(e.outcome, DayExplanation::Outcome::Row);
    QCOMPARE(e.row.breakTimeMs, row->breakTimeMs);
    QCOMPARE(e.row.somme, row->somme);
    const QStringList lines = e.lines();
    QVERIFY2(
        std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.startsWith(breakLine); }),
        qPrintable(lines.join(u'\n')));
}

void TestNightBreaks::oldBreaksArePutRightOnConnect_data()
{
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<QString>("expected"); // break start | break end once put right
    QTest::newRow("night, break after midnight") << u"NUIT"_s << u"1899-12-31 02:00:00|1899-12-31 02:30:00"_s;
    QTest::newRow("night, break before midnight")
        << u"SOIR_TARD"_s << u"1899-12-30 23:45:00|1899-12-31 00:15:00"_s;
    QTest::newRow("24 hours, break before the start")
        << u"GARDE"_s << u"1899-12-31 02:00:00|1899-12-31 02:30:00"_s;
    QTest::newRow("night without break")
        << u"NUIT_SANS_PAUSE"_s << u"1899-12-30 00:00:00|1899-12-30 00:00:00"_s;
    QTest::newRow("day, break before the start")
        << u"JOUR_TOT"_s << u"1899-12-30 07:00:00|1899-12-30 07:30:00"_s;
    QTest::newRow("built-in day schedule") << u"JOUR"_s << u"1899-12-30 12:00:00|1899-12-30 13:00:00"_s;
}

void TestNightBreaks::oldBreaksArePutRightOnConnect()
{
    QFETCH(QString, schedule);
    QFETCH(QString, expected);
    const QStringList saved = derivedBreaks();
    QVERIFY(storeTheOldWay());
    QVERIFY(
        m_fx->scalar(
                u"SELECT COUNT(*) FROM TIMING WHERE DEBUT_BREAK_TIME_C >= TIMESTAMP '1899-12-31 00:00:00'"_s)
            .toInt() == 0);

    // Another workstation connects to the database, as the program does.
    RecordingPlatform platform;
    ScriptedPrompt prompt;
    TData1 other(m_fx->database().settings(), platform, prompt, ProgramFolder(m_fx->database().folder()));
    DbError error;
    QVERIFY2(other.connectFirebird(u"127.0.0.1"_s, m_fx->database().file(), &error), qPrintable(error.text));
    QVERIFY(prompt.shown.isEmpty());
    const QStringList once = derivedBreaks();
    QCOMPARE(once, saved); // what the save rule stores today
    QVERIFY2(once.contains(schedule + u'|' + expected), qPrintable(once.join(u'\n')));

    // Twice is the same as once.
    QCOMPARE(placeNightBreaks(other.db(), &error), 0);
    QCOMPARE(derivedBreaks(), once);
}

// A database that refuses the put-right (here a trigger) leaves the breaks uncounted: the
// connection says so instead of going on silently.
void TestNightBreaks::failedPutRightIsSaid()
{
    QVERIFY(storeTheOldWay());
    QVERIFY(m_fx->exec(u"CREATE EXCEPTION TIMING_FIGE 'horaires figés'"_s));
    QVERIFY(m_fx->exec(
        u"CREATE TRIGGER TIMING_FIGE FOR TIMING BEFORE UPDATE AS BEGIN EXCEPTION TIMING_FIGE; END"_s));

    RecordingPlatform platform;
    ScriptedPrompt prompt;
    TData1 other(m_fx->database().settings(), platform, prompt, ProgramFolder(m_fx->database().folder()));
    DbError error;
    QVERIFY2(other.connectFirebird(u"127.0.0.1"_s, m_fx->database().file(), &error), qPrintable(error.text));
    QCOMPARE(prompt.shown.size(), 1);
    QVERIFY2(prompt.shown.first().startsWith(
                 u"error: Les pauses après minuit des horaires de nuit n'ont pas pu"_s),
             qPrintable(prompt.shown.first()));
}

// kova-batch connects as the program does: a schedule saved the old way has its break
// counted in the explanation.
void TestNightBreaks::batchExplainCountsTheBreak()
{
    QVERIFY(m_fx->addStaff(u"1"_s, u"T_NUIT"_s));
    QVERIFY(m_fx->addPunches(u"1"_s, Monday, {u"22:00"_s, u"+1 06:00"_s}));
    QVERIFY(storeTheOldWay());
    const BatchRun run =
        runKovaBatch({u"explain"_s, u"--database"_s, u"127.0.0.1:"_s + m_fx->database().file(),
                      u"--matricule"_s, u"1"_s, u"--date"_s, u"2025-06-02"_s, u"--schedule"_s, u"NUIT"_s});
    QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
    QVERIFY2(
        run.out.contains(u"Pause : 00:30:00 — la pause (02:00:00 le lendemain à 02:30:00 le lendemain) est "
                         "entière entre le début et la fin retenus.\n"_s),
        qPrintable(run.out));
    QVERIFY2(run.out.contains(u"+ prime de pause 40.00 (pause entière)"_s), qPrintable(run.out));
    QVERIFY2(!run.out.contains(u"hors du temps retenu"_s), qPrintable(run.out));
}

void TestNightBreaks::sqlServerTextPassesTheSyntaxCheck()
{
    QString output;
    QVERIFY2(
        checkSqlServerTexts({{u"NIGHT_BREAKS"_s, nightBreaksSql().forDialect(Dialect::SqlServer)}}, &output),
        qPrintable(output));
}

QTEST_GUILESS_MAIN(TestNightBreaks)
#include "tst_night_breaks.moc"
