/*
 * Compares the day explainer with the daily rows that the server computation stores. RandomMonth
 * fills a fixture database from a seed, and checkDailyRows() must then find no disagreement;
 * tampered rows prove that the check does notice differences. Fixed examples pin the amounts and
 * the French text, including the reasons given when a day has no row. The database tests all go
 * from schedules to types, staff and punches, then compute(), then the explanation. The weekend
 * test builds its input in memory instead, and the batch tests run the explain command and look at
 * its exit code and output.
 */
#include "attendance/DayExplainer.h"
#include "tests/support/AttendanceFixture.h"
#include "tests/support/BatchRun.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

const QDate Monday(2025, 6, 2);

// A random company month: schedules of every shape, types with open, switching and
// unended lines, staff without a type, numbers that are no staff member, placeholders,
// holidays with and without a name, leave longer than 61 days, punches at midnight.
class RandomMonth
{
public:
    // All draws come from this one generator, so a seed reproduces its month with the same build.
    // Adding, removing or moving a draw changes everything drawn after it.
    RandomMonth(AttendanceFixture& fx, quint32 seed) : m_fx(fx), m_random(seed) {}

    bool build(const QDate& month, int staffCount)
    {
        // The order matters: types refer to schedules, staff to types, and calendar() and
        // punches() walk the numbers that staff() collects. The first step that fails stops the
        // rest.
        return schedules() && types(month) && staff(staffCount) && calendar(month) && punches(month);
    }

private:
    // bounded() excludes its upper limit, hence the + 1: both low and high can be drawn.
    int between(int low, int high) { return static_cast<int>(m_random.bounded(low, high + 1)); }
    // chance(25) holds for draws 1 to 25 out of 100, so 0 never holds and 100 always does.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // Turns a count of minutes into a time, 90 into 01:30. It serves for clock times and for
    // lengths. Limits must stay below 1440, since QTime wraps at midnight and 1440 would become
    // 00:00.
    QTime minutes(int low, int high) { return QTime(0, 0).addSecs(60 * between(low, high)); }

    // A comma-separated list such as "2,6". Each day is drawn on its own, so about one list in
    // five is empty and leaves the schedule without a weekend.
    QString weekdays()
    {
        QStringList days;
        for (int d = 1; d <= 7; ++d)
            if (chance(20))
                days << QString::number(d);
        return days.join(u',');
    }

    // Three fixed shapes that must occur in every month (a night, a day without margins, a full 24
    // hours) and three drawn at random.
    bool schedules()
    {
        Schedule night{u"NUIT"_s, QTime(22, 0), QTime(8, 0)};
        night.minDebut = QTime(1, 0);
        night.breakStart = QTime(2, 0); // after midnight: placed on the next day
        night.breakLength = QTime(0, 30);
        night.prixHB = 40;
        Schedule exact{u"EXACT"_s, QTime(8, 0), QTime(9, 0)};
        // Without margins the arrival window shrinks to 08:00 and the departure window to 17:00.
        // The quarter-hour times drawn in punches() can still hit both exactly.
        exact.minDebut = exact.maxDebut = exact.minFin = exact.maxFin = QTime(0, 0);
        exact.breakStart = QTime(12, 0);
        exact.breakLength = QTime(0, 45);
        exact.prixHB = 30;
        exact.joursFeriesInclu = 1;
        // A length of 00:00 stands for 24 hours, which QTime cannot hold: the window runs from
        // 06:00 to 06:00 the next day.
        Schedule whole{u"H24"_s, QTime(6, 0), QTime(0, 0)};
        QList<Schedule> list{night, exact, whole};
        for (int i = 1; i <= 3; ++i) {
            // Any start minute of the day with a length of 1 to 12 hours, so many windows cross
            // midnight. The braces also fix the order of the two draws.
            Schedule s{u"ALEA_%1"_s.arg(i), minutes(0, 24 * 60 - 1), minutes(60, 12 * 60)};
            // Each margin is zero in at least a quarter of the draws, so windows that are open on
            // one side only occur as well.
            s.minDebut = chance(25) ? QTime(0, 0) : minutes(0, 180);
            s.maxDebut = chance(25) ? QTime(0, 0) : minutes(0, 60);
            s.minFin = chance(25) ? QTime(0, 0) : minutes(0, 120);
            s.maxFin = chance(25) ? QTime(0, 0) : minutes(0, 180);
            if (chance(60)) {
                // In a window past midnight, often a break in its part after midnight.
                const int end =
                    s.debut.msecsSinceStartOfDay() / 60000 + s.duree.msecsSinceStartOfDay() / 60000;
                // The end is counted in minutes from the first day's midnight. A start at 20:00
                // with 10 h gives 1800, so half the time the break starts between 00:00 and 05:45,
                // at least 15 minutes before the end. The 30 minutes in the condition keep the
                // upper limit positive: the smallest end that passes, 1471, gives 16. Otherwise
                // the break starts by 22:30.
                s.breakStart = end > 24 * 60 + 30 && chance(50) ? minutes(0, end - 24 * 60 - 15)
                                                                : minutes(0, 24 * 60 - 90);
                // With the latest start of 22:30 in the second case above, 90 minutes end the
                // break at midnight at the latest.
                s.breakLength = minutes(15, 90);
            }
            // The hourly and the full-day rate are drawn apart, so either may be the higher one
            // and a wrong choice between them changes the amount.
            s.prixH = between(100, 400);
            s.prixHC = between(100, 500);
            s.prixHB = chance(50) ? between(0, 100) : 0;
            s.weekday1 = weekdays();
            s.joursFeriesInclu = between(0, 1);
            list << s;
        }
        // The rows must exist before the updates below: an UPDATE that matches no row succeeds
        // without a word. JOUR, Matin and Soire are not in this list, as the fixture brings them.
        for (const Schedule& s : std::as_const(list))
            if (!m_fx.addSchedule(s))
                return false;
        // Empty windows and an empty full-day rate, as older rows may hold.
        return m_fx.exec(
                   u"UPDATE TIMING SET MIN_DEBUT = NULL, MAX_FIN = NULL, PRIX_H_C = NULL WHERE NOM_TIMING = 'ALEA_3'"_s) &&
               m_fx.exec(u"UPDATE TIMING SET WEEKDAY1 = ? WHERE NOM_TIMING IN ('JOUR', 'Matin', 'Soire')"_s,
                         {weekdays()});
    }

    // T_ALEA has several lines at once, so its staff get more than one schedule on the same day.
    // Lines closed by a date in the year 3000 are the open ones; those with a null end are the
    // unended ones.
    bool types(const QDate& month)
    {
        // ALEA_1 ends on this day and ALEA_2 starts on the next, so no day has both and none falls
        // between them. In June the switch lies between the 6th and the 26th.
        const QDate middle = month.addDays(between(5, 25));
        return m_fx.addType(u"T_JOUR"_s, {u"JOUR"_s, u"Matin"_s}) && m_fx.addType(u"T_NUIT"_s, {u"NUIT"_s}) &&
               m_fx.addType(u"T_EXACT"_s, {u"EXACT"_s, u"H24"_s}) &&
               m_fx.exec(u"INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES ('T_ALEA')"_s) &&
               m_fx.addLine(u"T_ALEA"_s, u"ALEA_1"_s, month.addDays(-20), middle) &&
               m_fx.addLine(u"T_ALEA"_s, u"ALEA_2"_s, middle.addDays(1), QDate(3000, 1, 1)) &&
               m_fx.addLine(u"T_ALEA"_s, u"ALEA_3"_s, month, QDate(3000, 1, 1)) &&
               m_fx.addLine(u"T_ALEA"_s, u"Soire"_s, month, QVariant()) &&
               m_fx.exec(u"INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES ('T_OUVERT')"_s) &&
               m_fx.addLine(u"T_OUVERT"_s, u"JOUR"_s, month, QVariant());
    }

    // Creates staff numbers from 1000 upward and records them for the later steps.
    bool staff(int count)
    {
        // T_ALEA stands twice to be drawn twice as often. Staff on T_OUVERT should get no rows,
        // because a line without an end covers no day.
        const QStringList types{u"T_JOUR"_s, u"T_NUIT"_s,      u"T_EXACT"_s, u"T_ALEA"_s,
                                u"T_ALEA"_s, u"Matin_Soire"_s, u"T_OUVERT"_s};
        for (int i = 0; i < count; ++i) {
            const QString matricule = QString::number(1000 + i);
            // About one in twenty has no type at all, and so no schedule to compute.
            const QVariant type =
                chance(5) ? QVariant() : QVariant(types.at(between(0, int(types.size()) - 1)));
            if (!m_fx.addStaff(matricule, type, between(0, 1)))
                return false;
            m_numbers << matricule;
        }
        // Added after the loop, so they never become staff, yet calendar() and punches() treat
        // them like the others. Neither the computation nor the explainer may give them a row.
        m_numbers << u"99001"_s << u"99002"_s; // punches of numbers that are no staff member
        return true;
    }

    bool calendar(const QDate& month)
    {
        for (int i = 0; i < 3; ++i) {
            // From the day before the month to at least its last day, so holidays also fall on the
            // edges.
            const QDate day = month.addDays(between(-1, 31));
            // Two draws can hit the same date. MATCHING then replaces the name instead of adding a
            // second holiday for that day. The first holiday drawn has a null name.
            if (!m_fx.exec(
                    u"UPDATE OR INSERT INTO JOURS_FERIES (DATES, FETES) VALUES (?, ?) MATCHING (DATES)"_s,
                    {day, i == 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(u"Fête %1"_s.arg(i))}))
                return false;
        }
        for (const QString& m : std::as_const(m_numbers)) {
            if (!chance(15))
                continue;
            // Starting up to 70 days before the month and lasting up to 90 days more, long leave
            // still reaches into it: a start 70 days before with the full length ends 20 days
            // after the first.
            const QDate debut = month.addDays(between(-70, 25));
            // One leave in ten has no end date.
            const QVariant fin = chance(10) ? QVariant() : QVariant(debut.addDays(between(0, 90)));
            if (!m_fx.addLeave(m, debut, fin))
                return false;
        }
        return true;
    }

    // Writes the punches of every number, day by day, through one statement that is prepared once
    // and executed for each punch.
    bool punches(const QDate& month)
    {
        QSqlQuery q(m_fx.db());
        if (!q.prepare(u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES (?, ?, ?)"_s))
            return false;
        // The three null entries make a punch without a state the common case, three draws in
        // five.
        const QStringList states{QString(), QString(), QString(), u"R"_s, u"O"_s};
        for (const QString& m : std::as_const(m_numbers)) {
            // Runs from two days before the month to the second day of the next one. Windows that
            // cross midnight take punches of neighbouring days, so the month's first and last days
            // need neighbours too.
            for (QDate day = month.addDays(-2); day <= month.addMonths(1).addDays(1); day = day.addDays(1)) {
                QList<std::pair<QDateTime, QString>> rows;
                // A placeholder is the only punch of its day. Of the remaining days 8 percent get
                // no punch at all, and the others get one to five.
                if (chance(12)) {
                    rows.append({QDateTime(day, QTime(12, 0), Qt::UTC), u"N"_s});
                } else if (!chance(8)) {
                    const int n = between(1, 5);
                    for (int k = 0; k < n; ++k) {
                        QTime t = QTime(0, 0).addSecs(between(0, 86399));
                        // One punch in ten is at midnight. Of the others 30 percent fall on a
                        // quarter hour, where equal distances to a reference and hits on a
                        // window's edge are far likelier than with random seconds.
                        if (chance(10))
                            t = QTime(0, 0); // midnight: the edge of the candidate span
                        else if (chance(30))
                            t = QTime(between(0, 23),
                                      between(0, 3) * 15); // on quarter hours, near references
                        rows.append(
                            {QDateTime(day, t, Qt::UTC), states.at(between(0, int(states.size()) - 1))});
                    }
                }
                QSet<QDateTime> seen; // one punch per staff member and instant
                for (const auto& [temps, state] : std::as_const(rows)) {
                    // Midnight and quarter hours easily repeat within a day. The first one drawn
                    // is kept, with its state.
                    if (seen.contains(temps))
                        continue;
                    seen.insert(temps);
                    // Values are bound by position, so these calls must keep the order of the
                    // columns in the INSERT.
                    q.addBindValue(m);
                    q.addBindValue(toDbDateTime(temps));
                    // The null carries the string type, so the state is bound as an empty text
                    // column and not as a value of unknown type.
                    q.addBindValue(state.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                   : QVariant(state));
                    if (!q.exec()) {
                        qWarning().noquote() << q.lastError().text();
                        return false;
                    }
                }
            }
        }
        return true;
    }

    // Borrowed, not owned: the fixture must outlive this object.
    AttendanceFixture& m_fx;
    QRandomGenerator m_random;
    // Filled by staff() and then read by calendar() and punches(); it also holds the two numbers
    // that are no staff member.
    QStringList m_numbers;
};

// Lists the first eight disagreements at most, one per line, so that a broken rule does not flood
// the failure message with thousands of rows.
QString describe(const ExplainCheck& check)
{
    QStringList out;
    for (const ExplainDisagreement& d : check.disagreements.mid(0, 8))
        out << u"%1 %2 %3: %4"_s.arg(d.matricule, d.schedule, d.jour.toString(Qt::ISODate), d.what);
    return out.join(u'\n');
}

} // namespace

// The day explainer against the stored daily rows of the real server computation.
class TestDayExplainer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void agreesWithStoredRowsOnRandomMonths_data();
    void agreesWithStoredRowsOnRandomMonths();
    void checkReportsTamperedRows_data();
    void checkReportsTamperedRows();
    void explainsTheWorkedExamples_data();
    void explainsTheWorkedExamples();
    void explainsDaysWithoutRow_data();
    void explainsDaysWithoutRow();
    void explainsTheInstantWithoutPunch();
    void weekendFollowsTheDatabaseKind_data();
    void weekendFollowsTheDatabaseKind();
    void batchExplainsAndChecks_data();
    void batchExplainsAndChecks();
    void batchRefusesBadInput_data();
    void batchRefusesBadInput();

private:
    // A new database for each data row, so changes made to stored rows by one case cannot reach
    // the next.
    std::unique_ptr<AttendanceFixture> m_fx;
};

void TestDayExplainer::init()
{
    // Unlike the anomaly tests, nothing is added here: a test that needs more than the fixture's
    // own schedules and types creates it itself.
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
}

void TestDayExplainer::cleanup()
{
    m_fx.reset();
}

// The fixed months cover a month after a 28-day February, a 29-day February and a change of year.
void TestDayExplainer::agreesWithStoredRowsOnRandomMonths_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QDate>("month");
    QTest::newRow("seed 1, March") << 1u << QDate(2025, 3, 1);
    QTest::newRow("seed 7, February of a leap year") << 7u << QDate(2024, 2, 1);
    QTest::newRow("seed 2024, December into January") << 2024u << QDate(2024, 12, 1);
    // A new seed each run widens the coverage over time. It is part of the row's name, so a
    // failing month can be repeated by adding a row with that seed.
    const quint32 seed = QRandomGenerator::global()->generate() % 100000;
    QTest::addRow("seed %u, June (this run's seed)", seed) << seed << QDate(2025, 6, 1);
}

void TestDayExplainer::agreesWithStoredRowsOnRandomMonths()
{
    QFETCH(quint32, seed);
    QFETCH(QDate, month);
    RandomMonth random(*m_fx, seed);
    QVERIFY(random.build(month, 70));
    QVERIFY(m_fx->compute());
    // The night schedule's break after midnight is counted on the nights worked through it.
    QVERIFY(
        m_fx->scalar(
                u"SELECT COUNT(*) FROM POINTAGE_P WHERE NOM_TIMING = 'NUIT' AND BREAK_TIME > TIME '00:00:00'"_s)
            .toInt() > 0);

    // First the month alone, then everything stored, which adds the days drawn before and after
    // the month.
    for (const QString& which : {month.toString(u"yyyy-MM"_s), QString()}) {
        DbError error;
        const auto check = checkDailyRows(m_fx->adb(), which, &error);
        QVERIFY2(check, qPrintable(error.detail()));
        // The seed is in the message because it is all that is needed to rebuild the failing
        // month.
        QVERIFY2(check->disagreements.isEmpty(),
                 qPrintable(u"seed %1, %2 disagreement(s):\n"_s.arg(seed).arg(check->disagreements.size()) +
                            describe(*check)));
        qInfo("seed %u %s: %d stored rows, %d days explained", seed,
              qPrintable(which.isEmpty() ? u"every month"_s : which), check->rowsChecked,
              check->daysExplained);
        // Agreement over few rows would prove little, so the random month has to yield a real
        // number of them.
        QVERIFY2(check->rowsChecked > 2000, qPrintable(QString::number(check->rowsChecked)));
        QVERIFY(check->daysExplained >= check->rowsChecked);
    }
}

// Each change is made after the computation and affects only 3 June, so the stored row and its
// explanation part on that day alone.
void TestDayExplainer::checkReportsTamperedRows_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    // The 08:30 arrival is 30 minutes late, and this is what the explainer still finds from the
    // punches.
    QTest::newRow("lateness changed")
        << u"UPDATE POINTAGE_P SET RETARD = '00:01:00' WHERE MATRICULE = '1' AND JOUR = '2025-06-03'"_s
        << u"RETARD stocké 00:01:00, expliqué 00:30:00"_s;
    QTest::newRow("end moved")
        << u"UPDATE POINTAGE_P SET FIN = '2025-06-03 16:00:00' WHERE MATRICULE = '1' AND JOUR = '2025-06-03'"_s
        << u"FIN stocké 03/06/2025 16:00:00.000, expliqué 03/06/2025 17:00:00.000"_s;
    QTest::newRow("row lost") << u"DELETE FROM POINTAGE_P WHERE MATRICULE = '1' AND JOUR = '2025-06-03'"_s
                              << u"ligne expliquée absente des lignes stockées"_s;
    // 08:10 is nearer to 08:00 than 08:30 is and lies within the arrival window, so the explainer
    // now starts the day at 08:00. The stored row still has the start computed without that punch.
    QTest::newRow("punch added after the computation")
        << u"INSERT INTO POINTAGE (MATRICULE, TEMPS) VALUES ('1', '2025-06-03 08:10:00')"_s
        << u"DEBUT stocké 03/06/2025 08:30:00.000, expliqué 03/06/2025 08:00:00.000"_s;
}

void TestDayExplainer::checkReportsTamperedRows()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);
    QVERIFY(m_fx->addType(u"T_JOUR"_s, {u"JOUR"_s}));
    QVERIFY(m_fx->addStaff(u"1"_s, u"T_JOUR"_s));
    QVERIFY(m_fx->addPunches(u"1"_s, QDate(2025, 6, 2), {u"07:55"_s, u"17:10"_s}));
    QVERIFY(m_fx->addPunches(u"1"_s, QDate(2025, 6, 3), {u"08:30"_s, u"17:00"_s}));
    QVERIFY(m_fx->compute());
    DbError error;
    auto check = checkDailyRows(m_fx->adb(), u"2025-06"_s, &error);
    // Agreement before the change shows that whatever is reported afterwards comes from the
    // change.
    QVERIFY2(check && check->disagreements.isEmpty(), qPrintable(check ? describe(*check) : error.detail()));

    QVERIFY(m_fx->exec(change));
    check = checkDailyRows(m_fx->adb(), u"2025-06"_s, &error);
    QVERIFY(check);
    // Exactly one, so the untouched row of 2 June must not be reported.
    QCOMPARE(check->disagreements.size(), 1);
    const ExplainDisagreement& d = check->disagreements.constFirst();
    QCOMPARE(d.matricule, u"1"_s);
    QCOMPARE(d.jour, QDate(2025, 6, 3));
    // One disagreement can name several fields, since a changed lateness also changes the amount;
    // only the expected part is looked for.
    QVERIFY2(d.what.contains(expected), qPrintable(d.what));
}

void TestDayExplainer::explainsTheWorkedExamples_data()
{
    QTest::addColumn<QStringList>("punches");
    QTest::addColumn<QString>("etat");
    QTest::addColumn<double>("somme");
    QTest::addColumn<QStringList>("fragments");
    // Schedule "JOUR": 08:00 for 9 h, arrival 06:00 to 08:15, departure 16:00 to 19:00,
    // break 12:00 to 13:00, rates 200, 250 full day, 100 for the whole break.
    QTest::newRow("on time")
        << QStringList{u"07:55"_s, u"17:10"_s} << u"P"_s << 2100.0
        << QStringList{
               u"Début : pointage 07:55:00, le plus proche de 08:00:00 (00:05:00 avant) ; dans la fenêtre d'arrivée (06:00:00 à 08:15:00) : pris comme 08:00:00."_s,
               u"Fin : pointage 17:10:00, le plus proche de 17:00:00 (00:10:00 après) ; dans la fenêtre de départ (16:00:00 à 19:00:00) : pris comme 17:00:00."_s,
               u"Retard : 00:00:00 = écart à l'arrivée 00:00:00 + écart au départ 00:00:00."_s,
               u"Taux horaire : 250.00 — PRIX H Complét : journée complète, sans retard."_s,
               u"Montant : 8 h × 250.00 = 2000.00 + prime de pause 100.00 (pause entière) = 2100.00."_s};
    // Past 08:15 the arrival is kept as punched, so the lateness is the full 30 minutes from 08:00
    // and not the 15 beyond the window. Any lateness also loses the full-day rate.
    QTest::newRow("late arrival")
        << QStringList{u"08:30"_s, u"17:00"_s} << u"R"_s << 1600.0
        << QStringList{
               u"Début : pointage 08:30:00, le plus proche de 08:00:00 (00:30:00 après) ; hors de la fenêtre d'arrivée (06:00:00 à 08:15:00) : retenu tel quel, écart 00:30:00."_s,
               u"Fin : pointage 17:00:00, à la référence même ; dans la fenêtre de départ"_s,
               u"Temps travaillé : durée 09:00:00 − retard 00:30:00 = 08:30:00 ; moins la pause 01:00:00 : 07:30:00."_s,
               u"État : R (en retard) — retard 00:30:00, ni nul ni égal à la durée."_s,
               u"Jour du mois : jour ouvré, compté par son état. Codes du mois « T 07:30:00 » et « R 00:30:00 »."_s,
               u"Montant : 7.5 h × 200.00 = 1500.00 + prime de pause 100.00 (pause entière) = 1600.00."_s};
    // 08:05 is taken as 08:00, and leaving at 12:30 is 04:30 early. That leaves 04:30, less the
    // half hour of break before the exit: 4 h at 200 make 800, without the bonus that only a whole
    // break earns.
    QTest::newRow("early departure cuts the break")
        << QStringList{u"08:05"_s, u"12:30"_s} << u"R"_s << 800.0
        << QStringList{u"Retard : 04:30:00 = écart à l'arrivée 00:00:00 + écart au départ 04:30:00."_s,
                       u"Pause : 00:30:00 — la pause (12:00:00 à 13:00:00) est coupée par la fin retenue."_s,
                       u"pas de prime de pause (pause comptée 00:30:00 sur 01:00:00)"_s};
    // The placeholder sits at 12:00, 4 h from the start and 5 h from the end. Together that is the
    // whole length of 9 h, which makes the day an absence.
    QTest::newRow("placeholder only")
        << QStringList{u"N"_s} << u"A"_s << 0.0
        << QStringList{
               u"(remplissage)"_s,
               u"Retard : 09:00:00 — l'écart total 09:00:00 (arrivée 04:00:00 + départ 05:00:00) atteint la durée."_s,
               u"État : A (absent) — le retard égale la durée 09:00:00."_s,
               u"Pause : 00:00:00 — la pause (12:00:00 à 13:00:00) est hors du temps retenu."_s};
    // 07:50 and 08:10 are both 10 minutes from 08:00. The choice shows only in the text, as either
    // punch would be taken as 08:00 and give the same amount.
    QTest::newRow("tie goes to the later punch")
        << QStringList{u"07:50"_s, u"08:10"_s, u"17:00"_s} << u"P"_s << 2100.0
        << QStringList{
               u"pointage 08:10:00, le plus proche de 08:00:00 (00:10:00 après), à égalité avec 07:50:00 : le plus tardif l'emporte"_s};
}

void TestDayExplainer::explainsTheWorkedExamples()
{
    QFETCH(QStringList, punches);
    QFETCH(QString, etat);
    QFETCH(double, somme);
    QFETCH(QStringList, fragments);
    QVERIFY(m_fx->addType(u"T_JOUR"_s, {u"JOUR"_s}));
    QVERIFY(m_fx->addStaff(u"1"_s, u"T_JOUR"_s));
    QVERIFY(m_fx->addPunches(u"1"_s, Monday, punches));
    QVERIFY(m_fx->compute());

    DbError error;
    // Loads one staff member and one day; explainDay() then works on the loaded data and is not
    // handed the database.
    const auto data = loadExplainData(m_fx->adb(), Monday, Monday, u"1"_s, &error);
    QVERIFY2(data, qPrintable(error.detail()));
    const DayExplanation e = explainDay(*data, u"1"_s, Monday, u"JOUR"_s);
    QCOMPARE(e.outcome, DayExplanation::Outcome::Row);
    QCOMPARE(e.row.etat, etat);
    // The expected state and amount are written by hand in the data, while the fields below are
    // compared with the stored row, so a mistake shared by test and explainer would still show
    // against the server.
    QCOMPARE(e.row.somme, somme);
    const auto stored = m_fx->dailyRow(u"1"_s, u"JOUR"_s, Monday);
    QVERIFY(stored);
    QCOMPARE(e.row.debut, stored->debut);
    QCOMPARE(e.row.fin, stored->fin);
    QCOMPARE(e.row.retardMs, stored->retardMs);
    QCOMPARE(e.row.breakTimeMs, stored->breakTimeMs);
    const QString text = e.lines().join(u'\n');
    for (const QString& fragment : std::as_const(fragments))
        QVERIFY2(text.contains(fragment), qPrintable(u"missing: "_s + fragment + u"\nin:\n"_s + text));
    // The heading must open the text; the fragments may stand anywhere in it.
    QVERIFY(text.startsWith(
        u"Employé : 1 — NOM_1 Prenom (type « T_JOUR »)\nJour : lundi 02/06/2025, horaire « JOUR »"_s));
}

void TestDayExplainer::explainsDaysWithoutRow_data()
{
    QTest::addColumn<QString>("matricule");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("schedule");
    // Held as an int so that the enum needs no metatype declaration to serve as a test column.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("reason");
    using O = DayExplanation::Outcome;
    // 77 has punches on that day but no staff record, and this is checked before types or
    // schedules matter.
    QTest::newRow("not a staff member")
        << u"77"_s << Monday << u"JOUR"_s << int(O::UnknownStaff) << u"77 n'est pas un employé"_s;
    QTest::newRow("no type") << u"2"_s << Monday << u"JOUR"_s << int(O::NoType) << u"pas de type de timing"_s;
    // The setup punches Monday only, so the same staff member has no dated punch on Tuesday.
    QTest::newRow("no punch that day") << u"1"_s << Monday.addDays(1) << u"JOUR"_s << int(O::NoPunch)
                                       << u"aucun pointage daté du 03/06/2025"_s;
    // NUIT is not among the fixture's schedules, and this test does not add it.
    QTest::newRow("unknown schedule")
        << u"1"_s << Monday << u"NUIT"_s << int(O::UnknownSchedule) << u"l'horaire « NUIT » n'existe pas"_s;
    QTest::newRow("type without lines") << u"4"_s << Monday << QString() << int(O::UnknownSchedule)
                                        << u"le type « T_VIDE » ne nomme aucun horaire"_s;
    // The line starts in 2000 but its end is null, so it covers no day, not even later ones.
    QTest::newRow("line without end")
        << u"3"_s << Monday << u"JOUR"_s << int(O::NotAssigned)
        << u"aucune ligne du type « T_OUVERT » pour « JOUR » ne couvre le 02/06/2025"_s;
}

void TestDayExplainer::explainsDaysWithoutRow()
{
    QFETCH(QString, matricule);
    QFETCH(QDate, day);
    QFETCH(QString, schedule);
    QFETCH(int, outcome);
    QFETCH(QString, reason);
    // The whole setup is made for every data row, and each row then looks at one of the five
    // numbers. All of them have punches on Monday, so a missing punch cannot be the reason unless
    // the row asks for another day.
    QVERIFY(m_fx->addType(u"T_JOUR"_s, {u"JOUR"_s}));
    QVERIFY(m_fx->exec(u"INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES ('T_OUVERT')"_s));
    QVERIFY(m_fx->addLine(u"T_OUVERT"_s, u"JOUR"_s, QDate(2000, 1, 1), QVariant()));
    QVERIFY(m_fx->addStaff(u"1"_s, u"T_JOUR"_s));
    QVERIFY(m_fx->addStaff(u"2"_s, QVariant()));
    QVERIFY(m_fx->addStaff(u"3"_s, u"T_OUVERT"_s));
    QVERIFY(m_fx->addType(u"T_VIDE"_s, {}));
    QVERIFY(m_fx->addStaff(u"4"_s, u"T_VIDE"_s));
    for (const QString& m : {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"77"_s})
        QVERIFY(m_fx->addPunches(m, Monday, {u"08:00"_s, u"17:00"_s}));
    DbError error;
    const auto data = loadExplainData(m_fx->adb(), day, day, matricule, &error);
    QVERIFY2(data, qPrintable(error.detail()));
    const DayExplanation e = explainDay(*data, matricule, day, schedule);
    QCOMPARE(int(e.outcome), outcome);
    // The verdict is the last line of the explanation, and it must give the reason as well as the
    // missing row.
    const QString last = e.lines().constLast();
    QVERIFY2(last.startsWith(u"Résultat : aucune ligne"_s) && last.contains(reason), qPrintable(last));
}

// A 24-hour window from 06:00 ends at 06:00 the next day. With punches at midnight on the
// day and two days later, the later one is nearer the end but dated two days later, so the
// rule takes the end reference minus that distance: 12:00 on the day, where no punch is.
void TestDayExplainer::explainsTheInstantWithoutPunch()
{
    Schedule whole{u"H24"_s, QTime(6, 0), QTime(0, 0)};
    QVERIFY(m_fx->addSchedule(whole));
    QVERIFY(m_fx->addType(u"T_H24"_s, {u"H24"_s}));
    QVERIFY(m_fx->addStaff(u"1"_s, u"T_H24"_s));
    // "+2" dates the second punch on Wednesday. Nothing is dated Tuesday, the day on which the
    // window ends.
    QVERIFY(m_fx->addPunches(u"1"_s, Monday, {u"00:00"_s, u"+2 00:00"_s}));
    QVERIFY(m_fx->compute());
    DbError error;
    const auto data = loadExplainData(m_fx->adb(), Monday, Monday, u"1"_s, &error);
    QVERIFY2(data, qPrintable(error.detail()));
    const DayExplanation e = explainDay(*data, u"1"_s, Monday, u"H24"_s);
    // The end reference is Tuesday 06:00. Wednesday 00:00 is 18 h after it and Monday 00:00 is 30
    // h before, so Wednesday's is nearer but does not count. The reference minus 18 h gives Monday
    // 12:00.
    QCOMPARE(e.end.rule, PickRule::Mirrored);
    QCOMPARE(e.endPunch(), QDateTime(Monday, QTime(12, 0), Qt::UTC));
    const auto stored = m_fx->dailyRow(u"1"_s, u"H24"_s, Monday);
    QVERIFY(stored);
    // The server stores the same end and lateness, so the odd instant is its rule and not an
    // invention of the explainer.
    QCOMPARE(stored->fin, e.row.fin);
    QCOMPARE(stored->retardMs, e.row.retardMs);
    const QString text = e.lines().join(u'\n');
    QVERIFY2(
        text.contains(
            u"Fin : le plus proche de 06:00:00 le lendemain est 00:00:00 le surlendemain, daté du "
            u"surlendemain, "
            "qui ne compte pas ; la règle prend alors la référence moins l'écart, 12:00:00, sans pointage à cette heure"_s),
        qPrintable(text));
}

// The same number means different days: Firebird counts from Monday as 1 to Sunday as 7, SQL
// Server from Sunday as 1 to Saturday as 7.
void TestDayExplainer::weekendFollowsTheDatabaseKind_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QString>("weekday1");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("weekend");
    const QDate sunday(2025, 6, 8);
    const QDate friday(2025, 6, 6);
    QTest::newRow("Firebird: 7 is Sunday") << int(Dialect::Firebird) << u"7"_s << sunday << u"W"_s;
    QTest::newRow("Firebird: 1 is Monday, not Sunday")
        << int(Dialect::Firebird) << u"1"_s << sunday << QString();
    // Friday is 5 here and 6 on SQL Server, so the list "5,6" holds it in both numberings, each
    // time through another element.
    QTest::newRow("Firebird: 5,6 holds Friday") << int(Dialect::Firebird) << u"5,6"_s << friday << u"W"_s;
    QTest::newRow("SQL Server: 1 is Sunday") << int(Dialect::SqlServer) << u"1"_s << sunday << u"W"_s;
    QTest::newRow("SQL Server: 7,1 holds Sunday") << int(Dialect::SqlServer) << u"7,1"_s << sunday << u"W"_s;
    QTest::newRow("SQL Server: 5,6 is Thursday and Friday")
        << int(Dialect::SqlServer) << u"5,6"_s << friday << u"W"_s;
    QTest::newRow("SQL Server: 6,7 is not Sunday")
        << int(Dialect::SqlServer) << u"6,7"_s << sunday << QString();
    // A plain text search would find the 7 inside 17; the list has to be compared element by
    // element.
    QTest::newRow("whole elements only: 17 is not 7")
        << int(Dialect::Firebird) << u"17"_s << sunday << QString();
    QTest::newRow("empty: no weekend") << int(Dialect::SqlServer) << QString() << sunday << QString();
}

// The weekend test in memory, for both kinds of database (no SQL Server runs here).
void TestDayExplainer::weekendFollowsTheDatabaseKind()
{
    QFETCH(int, dialect);
    QFETCH(QString, weekday1);
    QFETCH(QDate, day);
    QFETCH(QString, weekend);
    ExplainData data;
    data.dialect = Dialect(dialect);
    ExplainSchedule s;
    s.name = u"JOUR"_s;
    // Times are milliseconds since midnight, 3,600,000 to the hour. Start, end and length are set
    // separately here, so they must be kept consistent by hand: 8 h plus 9 h is 17 h.
    s.debutMs = 8 * 3'600'000;
    s.finMs = 17 * 3'600'000;
    s.dureeMs = 9 * 3'600'000;
    s.prixH = 200;
    s.prixHC = 250;
    s.weekday1 = weekday1;
    data.schedules << s;
    data.staff.insert(u"1"_s, {u"1"_s, u"A B"_s, u"T"_s, {}, {}, {}, u"ACTIVE"_s});
    // The line needs an end date, since a line without one covers no day and the outcome would not
    // be a row.
    data.linesByType[u"T"_s] << ExplainLine{u"T"_s, u"JOUR"_s, QDate(2000, 1, 1), QDate(3000, 1, 1)};
    // Both punches hit the references exactly, so no lateness interferes with the day code checked
    // below.
    data.punchesByStaff[u"1"_s] << ExplainPunch{QDateTime(day, QTime(8, 0), Qt::UTC), {}}
                                << ExplainPunch{QDateTime(day, QTime(17, 0), Qt::UTC), {}};
    const DayExplanation e = explainDay(data, u"1"_s, day, u"JOUR"_s);
    QCOMPARE(e.outcome, DayExplanation::Outcome::Row);
    QCOMPARE(e.row.weekend, weekend);
    // A weekend's code replaces the worked time even though the day was worked. Without a weekend
    // the code shows all 9 h, as this schedule is given no break.
    QCOMPARE(e.dayCode, weekend.isEmpty() ? u"T 09:00:00"_s : u"W"_s);
}

// The code column is the exit code of the batch run: 0 when it could answer, 6 when the check
// finds disagreements.
void TestDayExplainer::batchExplainsAndChecks_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one schedule")
        << QStringList{u"--matricule"_s, u"1"_s, u"--date"_s, u"2025-06-03"_s, u"--schedule"_s, u"JOUR"_s}
        << QString() << 0
        << QStringList{u"Jour : mardi 03/06/2025, horaire « JOUR »"_s,
                       u"État : R (en retard) — retard 00:30:00, ni nul ni égal à la durée."_s};
    // Without --schedule the command explains each schedule of the staff member's type in turn.
    QTest::newRow("every schedule of the type")
        << QStringList{u"--matricule"_s, u"2"_s, u"--date"_s, u"2025-06-03"_s} << QString() << 0
        << QStringList{u"Jour : mardi 03/06/2025, horaire « Matin »"_s,
                       u"Jour : mardi 03/06/2025, horaire « Soire »"_s};
    // A day without a row is an answer and not a failure, so the exit code stays 0.
    QTest::newRow("not a staff member")
        << QStringList{u"--matricule"_s, u"404"_s, u"--date"_s, u"2025-06-03"_s} << QString() << 0
        << QStringList{
               u"Résultat : aucune ligne — 404 n'est pas un employé ; ses pointages ne sont pas calculés."_s};
    // Three rows: JOUR for staff member 1, Matin and Soire for staff member 2.
    QTest::newRow("check agrees") << QStringList{u"--check"_s, u"--month"_s, u"2025-06"_s} << QString() << 0
                                  << QStringList{u"Lignes journalières vérifiées : 3"_s, u"Désaccords : 0"_s};
    // Only RETARD is updated, yet SOMME differs too, because the stored amount follows the stored
    // lateness: 7 h 59 min at 200 is 1596.67, plus the break bonus of 100.
    QTest::newRow("check of every month finds a changed row")
        << QStringList{u"--check"_s} << u"UPDATE POINTAGE_P SET RETARD = '00:01:00' WHERE MATRICULE = '1'"_s
        << 6
        << QStringList{
               u"Désaccord : 1 « JOUR » 03/06/2025 : RETARD stocké 00:01:00, expliqué 00:30:00; SOMME stocké 1696.67"_s,
               u"Désaccords : 1"_s};
    // The stored rows outlive their punches, so all three are left without an explanation.
    QTest::newRow("check of every month after the punches are gone")
        << QStringList{u"--check"_s} << u"DELETE FROM POINTAGE"_s << 6
        << QStringList{u"Désaccord : 2 « Soire » 03/06/2025 : ligne stockée que l'explication ne donne pas"_s,
                       u"Désaccords : 3"_s};
}

void TestDayExplainer::batchExplainsAndChecks()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, tamper);
    QFETCH(int, code);
    QFETCH(QStringList, lines);
    QVERIFY(m_fx->addType(u"T_JOUR"_s, {u"JOUR"_s}));
    QVERIFY(m_fx->addStaff(u"1"_s, u"T_JOUR"_s));
    QVERIFY(m_fx->addStaff(u"2"_s, u"Matin_Soire"_s));
    QVERIFY(m_fx->addPunches(u"1"_s, QDate(2025, 6, 3), {u"08:30"_s, u"17:00"_s}));
    QVERIFY(m_fx->addPunches(u"2"_s, QDate(2025, 6, 3), {u"08:00"_s, u"12:00"_s, u"13:00"_s, u"17:00"_s}));
    QVERIFY(m_fx->compute());
    // The change has to come after compute(), which derives the rows from the punches; only then
    // do stored rows and explanation differ.
    if (!tamper.isEmpty())
        QVERIFY(m_fx->exec(tamper));
    const BatchRun run = runKovaBatch(
        QStringList{u"explain"_s, u"--database"_s, u"127.0.0.1:"_s + m_fx->database().file()} + arguments);
    QVERIFY2(run.code == code, qPrintable(run.out + run.err));
    for (const QString& line : std::as_const(lines))
        QVERIFY2(run.out.contains(line), qPrintable(run.out));
    // Disagreements are listed on the standard output, while the summary that goes with the exit
    // code is on the error output.
    if (code != 0)
        QVERIFY2(run.err.contains(u"ligne(s) journalière(s) ne suivent pas leur explication"_s),
                 qPrintable(run.err));
}

void TestDayExplainer::batchRefusesBadInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no staff number") << QStringList{u"--date"_s, u"2025-06-03"_s}
                                     << u"--matricule est obligatoire"_s;
    QTest::newRow("day first") << QStringList{u"--matricule"_s, u"1"_s, u"--date"_s, u"03/06/2025"_s}
                               << u"date invalide : « 03/06/2025 » (attendu AAAA-MM-JJ)"_s;
    // The text has the right form, but February has no 30th, so matching the form alone is not
    // enough.
    QTest::newRow("impossible day") << QStringList{u"--matricule"_s, u"1"_s, u"--date"_s, u"2025-02-30"_s}
                                    << u"date invalide"_s;
    QTest::newRow("month 13") << QStringList{u"--check"_s, u"--month"_s, u"2025-13"_s}
                              << u"mois invalide : 2025-13"_s;
    // The check covers all staff, so a staff number is refused and not silently ignored.
    QTest::newRow("check of one staff member")
        << QStringList{u"--check"_s, u"--matricule"_s, u"1"_s} << u"--check se donne avec --month seul"_s;
}

// No staff, punches or computation are needed: the arguments alone decide the refusal.
void TestDayExplainer::batchRefusesBadInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const BatchRun run = runKovaBatch(
        QStringList{u"explain"_s, u"--database"_s, u"127.0.0.1:"_s + m_fx->database().file()} + arguments);
    // Bad arguments exit with 2, apart from the 6 of a check that ran and found disagreements.
    QCOMPARE(run.code, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // The message goes to the error output only, so a script reading the standard output gets no
    // partial result.
    QVERIFY(run.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestDayExplainer)
#include "tst_day_explainer.moc"
