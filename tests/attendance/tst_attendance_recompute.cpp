#include "attendance/PunchIntake.h"
#include "attendance/RangeReach.h"
#include "data/JobProgress.h"
#include "data/WorkLock.h"
#include "tests/support/AttendanceFixture.h"

#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// Every row of a table, every column as text, sorted.
QStringList tableRows(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT * FROM "_s + table))
        return {u"error: "_s + q.lastError().text()};
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? u"<null>"_s : q.value(i).toString());
        rows << cells.join(u'|');
    }
    rows.sort();
    return rows;
}

// Punches as (staff number, day) -> "time|state" texts.
QMap<std::pair<QString, QDate>, QStringList> punchesByDay(const QSqlDatabase& db)
{
    QMap<std::pair<QString, QDate>, QStringList> days;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT MATRICULE, TEMPS, POINTAGE1 FROM POINTAGE ORDER BY MATRICULE, TEMPS"_s))
        return {};
    while (q.next()) {
        const QDateTime t = fromDbDateTime(q.value(1));
        days[{q.value(0).toString(), t.date()}] << t.toString(Qt::ISODate) + u'|' + q.value(2).toString();
    }
    return days;
}

// The staff-days whose punches differ between two readings, as ranges of single days.
ComputeScope changedDays(const QMap<std::pair<QString, QDate>, QStringList>& before,
                         const QMap<std::pair<QString, QDate>, QStringList>& after)
{
    QSet<std::pair<QString, QDate>> keys;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        keys.insert(it.key());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        keys.insert(it.key());
    ComputeScope scope;
    for (const auto& key : keys)
        if (before.value(key) != after.value(key))
            scope.days.append({key.first, key.second, key.second});
    return scope;
}

struct Batch
{
    QList<Punch> punches;
    std::optional<DayRange> range; // a download of these days, with their reach
};

// Two to four punches a day around each staff member's schedule, a few at midnight,
// some days without any; `batches` slices of days and staff members in random order.
QList<Batch> randomBatches(quint32 seed, const QStringList& staff, const QDate& first, int days, int batches,
                           bool asRanges)
{
    QRandomGenerator random(seed);
    QList<Batch> out(batches);
    for (int s = 0; s < staff.size(); ++s) {
        const bool night = s % 3 == 2;
        for (int d = 0; d < days; ++d) {
            if (random.bounded(10) == 0)
                continue;
            const QDate day = first.addDays(d);
            const int b = asRanges ? d * batches / days : int(random.bounded(batches));
            const int startMinute = night ? 22 * 60 : 8 * 60;
            const int count = 2 + int(random.bounded(3));
            for (int p = 0; p < count; ++p) {
                int minute =
                    startMinute + p * (night ? 480 : 540) / (count - 1) + int(random.bounded(61)) - 30;
                if (random.bounded(40) == 0)
                    minute = night ? 26 * 60 : 24 * 60; // exactly midnight
                const QDateTime at = QDateTime(day, QTime(0, 0), Qt::UTC).addSecs(qint64(minute) * 60);
                out[b].punches.append({staff.at(s), at});
            }
        }
    }
    if (asRanges) {
        for (int b = 0; b < batches; ++b) {
            const DayRange range{first.addDays(b * days / batches),
                                 first.addDays((b + 1) * days / batches - 1)};
            QList<Punch> kept;
            for (const Punch& p : out[b].punches)
                if (keptByRange(range, p.moment))
                    kept << p;
            out[b] = {kept, range};
        }
    }
    return out;
}

QString text(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'g', 17) : u"<null>"_s;
}

// A monthly row as text, every field.
QString monthlyText(const MonthlyRow& r)
{
    QStringList cells{r.matricule, r.mois, r.nomTiming};
    for (int n = 0; n < 31; ++n)
        cells << r.dayCodes[n] << r.stateCodes[n] << text(r.dayRates[n]);
    for (int v : {r.P, r.R, r.A, r.T_M, r.W, r.C, r.F})
        cells << QString::number(v);
    cells << text(r.T_H) << text(r.PAYE) << text(r.RETARD) << text(r.PRIX_H)
          << (r.JOURS_FERIES_INCLU ? QString::number(*r.JOURS_FERIES_INCLU) : u"<null>"_s);
    return cells.join(u'|');
}

} // namespace

// The scoped recomputation: the daily and monthly rows of the staff-days given only,
// equal to those of a full computation.
class TestAttendanceRecompute : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void scopedRowsEqualTheFullComputation_data();
    void scopedRowsEqualTheFullComputation();
    void monthlyRowsAreTheFoldOfTheWholeDailyView();
    void emptyScopeDoesNothing();
    void refusedWhileTheLockIsHeldElsewhere();

private:
    std::unique_ptr<AttendanceFixture> m_fx;
};

void TestAttendanceRecompute::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    Schedule night(u"NUIT"_s, QTime(22, 0), QTime(8, 0));
    night.breakStart = QTime(2, 0);
    night.breakLength = QTime(0, 30);
    night.weekday1 = u"6,7"_s;
    QVERIFY(m_fx->addSchedule(night));
    QVERIFY(m_fx->addType(u"T_NUIT"_s, {u"NUIT"_s}));
}

void TestAttendanceRecompute::cleanup()
{
    m_fx.reset();
}

void TestAttendanceRecompute::scopedRowsEqualTheFullComputation_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("asRanges");
    QTest::newRow("punches in any order, four batches") << 11u << false;
    QTest::newRow("downloads of successive ranges") << 23u << true;
}

void TestAttendanceRecompute::scopedRowsEqualTheFullComputation()
{
    QFETCH(quint32, seed);
    QFETCH(bool, asRanges);
    QStringList staff;
    const QStringList types{u"JOUR"_s, u"Matin_Soire"_s, u"T_NUIT"_s};
    for (int s = 0; s < 200; ++s) {
        staff << u"S%1"_s.arg(s, 3, 10, QLatin1Char('0'));
        QVERIFY(m_fx->addStaff(staff.last(), types.at(s % 3)));
    }
    QVERIFY(m_fx->addHoliday(QDate(2025, 6, 9), u"Fête"_s));
    QVERIFY(m_fx->addLeave(u"S004"_s, QDate(2025, 6, 2), QDate(2025, 6, 13)));
    const QList<Batch> batches = randomBatches(seed, staff, QDate(2025, 5, 26), 42, 4, asRanges);

    for (qsizetype b = 0; b < batches.size(); ++b) {
        const auto before = punchesByDay(m_fx->db());
        PunchWrite write;
        write.punches = batches.at(b).punches;
        write.range = batches.at(b).range;
        JobProgress progress;
        const PunchWriteResult written = writePunches(m_fx->adb(), write, progress);
        QVERIFY2(written.stored, qPrintable(written.error.text));
        AttendanceComputation computation(m_fx->adb());
        DbError error;
        QVERIFY2(computation.refillPlaceholders(nullptr, &error), qPrintable(error.text));
        const ComputeScope scope = changedDays(before, punchesByDay(m_fx->db()));
        QVERIFY(!scope.isEmpty());

        ComputeCounts counts;
        QVERIFY2(computation.recompute(scope, &counts, &error), qPrintable(error.text));
        const QStringList scopedDaily = tableRows(m_fx->db(), u"POINTAGE_P"_s);
        const QStringList scopedMonthly = tableRows(m_fx->db(), u"RESULT"_s);
        QVERIFY(counts.monthlyRows > 0);

        QVERIFY2(computation.compute(nullptr, &error), qPrintable(error.text));
        const QStringList fullDaily = tableRows(m_fx->db(), u"POINTAGE_P"_s);
        QVERIFY(fullDaily.size() > 1000 * (b + 1));
        QCOMPARE(scopedDaily, fullDaily);
        QCOMPARE(scopedMonthly, tableRows(m_fx->db(), u"RESULT"_s));
    }
}

void TestAttendanceRecompute::monthlyRowsAreTheFoldOfTheWholeDailyView()
{
    QStringList staff;
    const QStringList types{u"JOUR"_s, u"Matin_Soire"_s, u"T_NUIT"_s};
    for (int s = 0; s < 200; ++s) {
        staff << u"S%1"_s.arg(s, 3, 10, QLatin1Char('0'));
        QVERIFY(m_fx->addStaff(staff.last(), types.at(s % 3)));
    }
    QVERIFY(m_fx->addHoliday(QDate(2025, 6, 9), u"Fête"_s));
    QVERIFY(m_fx->addLeave(u"S004"_s, QDate(2025, 6, 2), QDate(2025, 6, 13)));
    PunchWrite write;
    write.punches = randomBatches(7, staff, QDate(2025, 5, 26), 42, 1, false).first().punches;
    JobProgress progress;
    QVERIFY(writePunches(m_fx->adb(), write, progress).stored);
    AttendanceComputation computation(m_fx->adb());
    DbError error;
    QVERIFY2(computation.run(true, nullptr, &error), qPrintable(error.text));

    // The rows stored (lean read, batched writes) against the fold of the screen's view.
    MonthlyBuilder builder;
    QVERIFY(DailyView(m_fx->adb()).forEach([&builder](const DailyRow& row) { builder.add(row); }, &error));
    QStringList expected;
    for (const MonthlyRow& row : builder.takeRows())
        expected << monthlyText(row);
    expected.sort();
    const auto stored = MonthlyResult(m_fx->adb()).read(&error);
    QVERIFY2(stored, qPrintable(error.text));
    QStringList actual;
    for (const MonthlyResultRow& row : *stored)
        actual << monthlyText(row.result);
    actual.sort();
    QVERIFY(expected.size() > 400);
    QCOMPARE(actual, expected);
}

void TestAttendanceRecompute::emptyScopeDoesNothing()
{
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 2), {u"08:00"_s, u"17:00"_s}));
    QVERIFY(m_fx->compute());
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 3), {u"08:00"_s, u"17:00"_s}));
    const QStringList daily = tableRows(m_fx->db(), u"POINTAGE_P"_s);
    const QStringList monthly = tableRows(m_fx->db(), u"RESULT"_s);

    AttendanceComputation computation(m_fx->adb());
    ComputeCounts counts{1, 2, 3};
    DbError error;
    QVERIFY2(computation.recompute({}, &counts, &error), qPrintable(error.text));
    QCOMPARE(counts.dailyRows, 0);
    QCOMPARE(counts.monthlyRows, 0);
    QCOMPARE(tableRows(m_fx->db(), u"POINTAGE_P"_s), daily);
    QCOMPARE(tableRows(m_fx->db(), u"RESULT"_s), monthly);
}

void TestAttendanceRecompute::refusedWhileTheLockIsHeldElsewhere()
{
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 2), {u"08:00"_s, u"17:00"_s}));
    QSqlDatabase second = QSqlDatabase::cloneDatabase(m_fx->db(), u"second"_s);
    QVERIFY2(second.open(), qPrintable(second.lastError().text()));
    {
        WorkLock held({second, Dialect::Firebird}, WorkKind::Computation, {u"Admin"_s, u"PC-1"_s});
        QCOMPARE(held.acquire(nullptr, 0), WorkLock::Outcome::Acquired);

        AttendanceComputation computation(m_fx->adb());
        DbError error;
        const ComputeScope scope{{{u"E1"_s, QDate(2025, 6, 2), QDate(2025, 6, 2)}}};
        QVERIFY(!computation.recompute(scope, nullptr, &error));
        QCOMPARE(computation.lastLockOutcome(), WorkLock::Outcome::Busy);
        QVERIFY2(error.text.startsWith(u"Le calcul des présences est en cours sur le poste « PC-1 »"_s),
                 qPrintable(error.text));
        QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE_P"_s).toInt(), 0);
        held.release();
        QVERIFY2(computation.recompute(scope, nullptr, &error), qPrintable(error.text));
        QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE_P WHERE MATRICULE = 'E1'"_s).toInt(), 1);
        QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM RESULT WHERE MATRICULE = 'E1'"_s).toInt(), 1);
    }
    second.close();
    second = {};
    QSqlDatabase::removeDatabase(u"second"_s);
}

QTEST_GUILESS_MAIN(TestAttendanceRecompute)
#include "tst_attendance_recompute.moc"
