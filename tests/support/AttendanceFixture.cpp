/*
 * Gives a test its own database, connects TData1 to it, and stores rows with plain SQL before the
 * computation and the views are run on them. The constructor does the connecting, and a test
 * checks isValid() before anything else, because db() and adb() dereference m_data. The add
 * helpers all end in exec(), which logs a failed statement and returns false. compute() then works
 * over the same connection, and dailyRows() and monthlyRows() read through it.
 */
#include "tests/support/AttendanceFixture.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova::test {

namespace {

// Day zero for the *_C columns. A time past midnight lands on 1899-12-31, so the end of a night
// window still sorts after its start.
const QDateTime ReferenceDay(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);

qint64 msOf(const QTime& t)
{
    return t.msecsSinceStartOfDay();
}

// For example 79,200,000 ms gives 1899-12-30 22:00 and 108,000,000 ms (30 hours) gives 1899-12-31
// 06:00.
QVariant onReferenceDay(qint64 ms)
{
    return toDbDateTime(ReferenceDay.addMSecs(ms));
}

} // namespace

QString hms(qint64 ms)
{
    return timeOfDayText(ms);
}

// Members are destroyed in reverse order of declaration, so m_data goes before the prompt, the
// platform and the database it was built on.
AttendanceFixture::AttendanceFixture() : m_database(std::make_unique<TestDatabase>())
{
    // On this return m_data stays null and m_valid stays false.
    if (!m_database->isValid()) {
        m_error = m_database->error();
        return;
    }
    m_data = std::make_unique<TData1>(m_database->settings(), m_platform, m_prompt,
                                      ProgramFolder(m_database->folder()));
    DbError error;
    m_valid = m_data->connectFirebird(u"127.0.0.1"_s, m_database->file(), &error);
    if (!m_valid)
        m_error = error.text;
}

bool AttendanceFixture::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db());
    DbError error;
    if (execSql(q, sql, values, &error, "AttendanceFixture::exec"))
        return true;
    qWarning().noquote() << error.text << sql;
    return false;
}

// Returns the first column of the first row. A failed statement and a result without rows both log
// a warning and give an invalid QVariant.
QVariant AttendanceFixture::scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db());
    DbError error;
    if (!execSql(q, sql, values, &error, "AttendanceFixture::scalar") || !q.next()) {
        qWarning().noquote() << error.text << sql;
        return {};
    }
    return q.value(0);
}

// Stores the plain times of day and, in the *_C columns, the same moments counted from
// ReferenceDay. With debut 22:00 and duree 08:00, finC is 79,200,000 + 28,800,000 = 108,000,000
// ms, so FIN_C is 06:00 on the second day while FIN is plain 06:00.
bool AttendanceFixture::addSchedule(const Schedule& s)
{
    const qint64 debut = msOf(s.debut);
    const qint64 duree = msOf(s.duree);
    // A zero duration makes a window of 24 hours: from 08:00, FIN_C is 08:00 on the next day and
    // FIN is 08:00 as well.
    const qint64 finC = duree > 0 ? debut + duree : debut + 86'400'000;
    const QTime fin = QTime(0, 0).addMSecs(static_cast<int>((debut + duree) % 86'400'000));
    // A break earlier in the day than the start of a window past midnight is on the next day.
    const bool breakNextDay = msOf(s.breakLength) > 0 && finC > 86'400'000 && msOf(s.breakStart) < debut;
    // In the 22:00 to 06:00 window a break at 02:00 becomes 7,200,000 + 86,400,000 ms, which is
    // 02:00 on the second day, inside the window.
    const qint64 breakStart = msOf(s.breakStart) + (breakNextDay ? 86'400'000 : 0);
    // Values bind by position, so the column list and the value list must change together and in
    // the same order.
    return exec(u"INSERT INTO TIMING (NOM_TIMING, MIN_DEBUT, DEBUT, MAX_DEBUT, MIN_FIN, FIN, MAX_FIN, DUREE, "
                "DEBUT_C, FIN_C, PRIX_H, WEEKDAY1, JOURS_FERIES_INCLU, DEBUT_BREAK_TIME, DUREE_BREAK_TIME, "
                "DEBUT_BREAK_TIME_C, FIN_BREAK_TIME_C, PRIX_H_C, PRIX_H_B) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {s.name, s.minDebut, s.debut, s.maxDebut, s.minFin, fin, s.maxFin, s.duree,
                 onReferenceDay(debut), onReferenceDay(finC), s.prixH, s.weekday1, s.joursFeriesInclu,
                 s.breakStart, s.breakLength, onReferenceDay(breakStart),
                 onReferenceDay(breakStart + msOf(s.breakLength)), s.prixHC, s.prixHB});
}

// Stops at the first failed insert; the rows stored before it remain. An empty schedule list
// stores a type without lines.
bool AttendanceFixture::addType(const QString& type, const QStringList& schedules)
{
    if (!exec(u"INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES (?)"_s, {type}))
        return false;
    for (const QString& schedule : schedules)
        if (!addLine(type, schedule, QDate(2000, 1, 1), QDate(3000, 1, 1)))
            return false;
    return true;
}

bool AttendanceFixture::addLine(const QString& type, const QString& schedule, const QDate& debut,
                                const QVariant& fin)
{
    // A null end is bound as a null of type QDate, so the parameter keeps a date type while FIN is
    // stored as NULL.
    return exec(u"INSERT INTO TYPE_TIMING_LIG (TYPE_TIMING1, NOM_TIMING, DEBUT, FIN) VALUES (?, ?, ?, ?)"_s,
                {type, schedule, debut, fin.isNull() ? QVariant(QMetaType(QMetaType::QDate)) : fin});
}

bool AttendanceFixture::addStaff(const QString& matricule, const QVariant& type, int bloque)
{
    return exec(
        u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE, TYPE_TIMING1, ETABLISSEMENT, DEPARTEMENT, "
        "N_POINTEUS) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {matricule, u"NOM_"_s + matricule, u"Prenom"_s, bloque,
         type.isNull() ? QVariant(QMetaType(QMetaType::QString)) : type, u"Siège"_s, u"Atelier"_s, u"1"_s});
}

bool AttendanceFixture::addPunch(const QString& matricule, const QDateTime& temps, const QVariant& state)
{
    return exec(
        u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES (?, ?, ?)"_s,
        {matricule, toDbDateTime(temps), state.isNull() ? QVariant(QMetaType(QMetaType::QString)) : state});
}

// A signed first word moves the day: "+1 06:00" on 2024-03-10 gives 2024-03-11 06:00 UTC. The
// length of the time picks its format, since "HH:mm" has five characters.
QDateTime AttendanceFixture::instant(const QDate& day, const QString& spec)
{
    QDate d = day;
    QString time = spec;
    if (spec.startsWith(u'+') || spec.startsWith(u'-')) {
        const qsizetype space = spec.indexOf(u' ');
        d = day.addDays(spec.left(space).toInt());
        time = spec.mid(space + 1);
    }
    const QTime t = QTime::fromString(time, time.size() > 5 ? u"HH:mm:ss"_s : u"HH:mm"_s);
    return QDateTime(d, t, Qt::UTC);
}

// Stores the punches in list order and stops at the first one that fails, keeping those already
// stored.
bool AttendanceFixture::addPunches(const QString& matricule, const QDate& day, const QStringList& times)
{
    for (const QString& spec : times) {
        const bool placeholder = spec == u"N";
        // The placeholder carries state "N"; the other punches get a NULL state.
        const QDateTime temps = placeholder ? QDateTime(day, QTime(12, 0), Qt::UTC) : instant(day, spec);
        if (!temps.isValid() || !addPunch(matricule, temps, placeholder ? QVariant(u"N"_s) : QVariant()))
            return false;
    }
    return true;
}

bool AttendanceFixture::addHoliday(const QDate& day, const QVariant& name)
{
    return exec(u"INSERT INTO JOURS_FERIES (DATES, FETES) VALUES (?, ?)"_s,
                {day, name.isNull() ? QVariant(QMetaType(QMetaType::QString)) : name});
}

bool AttendanceFixture::addLeave(const QString& matricule, const QDate& debut, const QVariant& fin)
{
    return exec(u"INSERT INTO EFFECTIF_VACANCES (MATRICULE, DEBUT, FIN) VALUES (?, ?, ?)"_s,
                {matricule, debut, fin.isNull() ? QVariant(QMetaType(QMetaType::QDate)) : fin});
}

// With `error` given, a failure is only reported there, so a test that expects one logs nothing.
// Without it the detail goes to the log.
bool AttendanceFixture::compute(ComputeCounts* counts, DbError* error)
{
    DbError local;
    AttendanceComputation computation(adb());
    if (computation.compute(counts, error ? error : &local))
        return true;
    if (!error)
        qWarning().noquote() << local.detail();
    return false;
}

// A failed read also returns an empty list, so only the logged warning tells it from a view
// without rows.
QList<DailyRow> AttendanceFixture::dailyRows()
{
    DbError error;
    const auto rows = DailyView(adb()).read(&error);
    if (!rows)
        qWarning().noquote() << error.detail();
    return rows.value_or(QList<DailyRow>());
}

// Reads the whole view again on each call, so it reflects the latest compute(). The first matching
// row is returned.
std::optional<DailyRow> AttendanceFixture::dailyRow(const QString& matricule, const QString& schedule,
                                                    const QDate& jour)
{
    for (const DailyRow& row : dailyRows())
        if (row.matricule == matricule && row.nomTiming == schedule && row.jour == jour)
            return row;
    return std::nullopt;
}

QList<MonthlyResultRow> AttendanceFixture::monthlyRows()
{
    DbError error;
    const auto rows = MonthlyResult(adb()).read(&error);
    if (!rows)
        qWarning().noquote() << error.detail();
    return rows.value_or(QList<MonthlyResultRow>());
}

} // namespace kova::test
