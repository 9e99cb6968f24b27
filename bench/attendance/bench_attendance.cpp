// Times the placeholder fill, the daily computation and the monthly rebuild on a made-up
// company, each beside the time to insert as many rows with one prepared statement in
// one transaction, measured in the same run on the same server; the daily computation
// also beside its floor, reading every punch plus writing its rows; then the day
// explainer's check of every daily row beside the daily computation's time.
//
//   bench_attendance [--staff N ...] [--months M ...] [--plan]
//   default: 1000 staff, 1 then 2 months; --plan prints the daily statement's plan and
//   statistics (isql) for the largest company
#include "attendance/DailyComputation.h"
#include "attendance/DailyView.h"
#include "attendance/DayExplainer.h"
#include "attendance/MonthlyResult.h"
#include "attendance/PunchStore.h"
#include "bench/support/BenchCompany.h"
#include "data/TData1.h"
#include "platform/PosixPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>
#include <functional>

using namespace kova;
using namespace Qt::StringLiterals;
using kova::bench::at;

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

[[noreturn]] void die(const QString& what, const DbError& error = {})
{
    QTextStream(stderr) << "bench_attendance: " << what << ' ' << error.text << Qt::endl;
    std::exit(1);
}

void exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    DbError error;
    if (!execSql(q, sql, {}, &error, "bench"))
        die(sql.left(60), error);
}

double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The same row shapes as the real tables, for the plain inserts.
void createBaselineTables(const QSqlDatabase& db)
{
    exec(db, u"CREATE TABLE BENCH_POINTAGE (MATRICULE VARCHAR(20) NOT NULL, TEMPS TIMESTAMP NOT NULL, "
             "POINTAGE1 VARCHAR(3), CONSTRAINT PK_BENCH_POINTAGE PRIMARY KEY (MATRICULE, TEMPS))"_s);
    exec(
        db,
        u"CREATE TABLE BENCH_POINTAGE_P (MATRICULE VARCHAR(20) NOT NULL, NOM_TIMING VARCHAR(100) NOT NULL, "
        "MOIS VARCHAR(9) NOT NULL, JOUR DATE NOT NULL, DEBUT TIMESTAMP, FIN TIMESTAMP, RETARD TIME, "
        "BREAK_TIME TIME, CONSTRAINT PK_BENCH_POINTAGE_P PRIMARY KEY (MATRICULE, NOM_TIMING, MOIS, JOUR))"_s);
    exec(
        db,
        u"CREATE TABLE BENCH_DAILY_COPY (MATRICULE VARCHAR(20) NOT NULL, NOM_TIMING VARCHAR(100) NOT NULL, "
        "MOIS VARCHAR(9) NOT NULL, JOUR DATE NOT NULL, DEBUT TIMESTAMP, FIN TIMESTAMP, RETARD TIME, "
        "BREAK_TIME TIME, CONSTRAINT PK_BENCH_DAILY_COPY PRIMARY KEY (MATRICULE, NOM_TIMING, MOIS, JOUR))"_s);
    QStringList columns{u"MATRICULE VARCHAR(20) NOT NULL"_s, u"MOIS VARCHAR(9) NOT NULL"_s,
                        u"NOM_TIMING VARCHAR(100) NOT NULL"_s};
    for (const char* prefix : {"J_", "R_"})
        for (const QString& c : dayColumnList(QString::fromLatin1(prefix)).split(u", "_s))
            columns << c + u" VARCHAR(10)"_s;
    for (const char* c : {"P", "R", "A", "T_M", "W", "C", "F", "JOURS_FERIES_INCLU"})
        columns << QString::fromLatin1(c) + u" INTEGER"_s;
    for (const char* c : {"PRIX_H", "T_H", "PAYE", "RETARD"})
        columns << QString::fromLatin1(c) + u" DOUBLE PRECISION"_s;
    for (const QString& c : dayColumnList(u"Prix_H_J_"_s).split(u", "_s))
        columns << c + u" DOUBLE PRECISION"_s;
    exec(
        db,
        u"CREATE TABLE BENCH_RESULT (%1, CONSTRAINT PK_BENCH_RESULT PRIMARY KEY (MATRICULE, MOIS, NOM_TIMING))"_s
            .arg(columns.join(u", "_s)));
}

// Inserts `rows` rows with one prepared statement in one transaction.
double plainInsert(const QSqlDatabase& db, const QString& sql, int rows,
                   const std::function<QVariantList(int)>& values)
{
    return seconds([&] {
        Transaction transaction(db);
        QSqlQuery q(db);
        if (!q.prepare(sql))
            die(u"prepare "_s + sql.left(40), {q.lastError().text(), {}, {}});
        for (int i = 0; i < rows; ++i) {
            const QVariantList v = values(i);
            for (int c = 0; c < v.size(); ++c)
                q.bindValue(c, v.at(c));
            if (!q.exec())
                die(u"insert "_s + sql.left(40), {q.lastError().text(), {}, {}});
        }
        DbError error;
        if (!transaction.commit(&error))
            die(u"commit"_s, error);
    });
}

// Reads every punch to the client, as the daily statement must read them on the server.
double readEveryPunch(const QSqlDatabase& db, int* rows)
{
    return seconds([&] {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        DbError error;
        if (!execSql(q, u"SELECT MATRICULE, TEMPS, POINTAGE1 FROM POINTAGE"_s, {}, &error, "bench"))
            die(u"read punches"_s, error);
        *rows = 0;
        while (q.next()) {
            q.value(0);
            q.value(1);
            q.value(2);
            ++*rows;
        }
    });
}

// The plan and statistics of the first schedule's daily statement, run by isql on the
// same database and rolled back; the login goes on isql's standard input.
void printPlan(const Settings& settings, const QString& file, const QString& schedule)
{
    QString statement = DailyComputation::sqlTexts().last().firebird;
    statement.replace(u":PERIODE1"_s, u"'%1'"_s.arg(schedule));
    const QString script =
        u"CONNECT '127.0.0.1/3050:%1' USER '%2' PASSWORD '%3';\nSET PLAN ON;\nSET STATS ON;\n"
        "DELETE FROM POINTAGE_P;\n%4;\nROLLBACK;\n"_s.arg(file, settings.firebirdUser,
                                                          settings.firebirdPassword, statement);
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(u"/usr/bin/isql-fb"_s, {u"-q"_s});
    if (!isql.waitForStarted())
        die(u"isql-fb"_s);
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    out() << "  plan of the daily statement for " << schedule << ":\n" << QString::fromUtf8(isql.readAll());
}

struct Figures
{
    int rows = 0;
    double seconds = 0;
    double baseline = 0;
};

void print(const char* name, const Figures& f)
{
    out() << QString::asprintf("  %-8s %7d rows  %7.2f s   plain insert %6.2f s   x%.2f\n", name, f.rows,
                               f.seconds, f.baseline, f.seconds / f.baseline);
}

struct Run
{
    double whole = 0;
    double daily = 0;
};

Run runOnce(int staff, int months, bool plan)
{
    kova::test::TestDatabase fresh;
    if (!fresh.isValid())
        die(fresh.error());
    PosixPlatform platform;
    kova::test::ScriptedPrompt prompt;
    TData1 data(fresh.settings(), platform, prompt, ProgramFolder(fresh.folder()));
    DbError error;
    if (!data.connectFirebird(u"127.0.0.1"_s, fresh.file(), &error))
        die(u"connect"_s, error);
    const QSqlDatabase db = data.C1();
    const AttendanceDb adb{db, data.dialect()};
    createBaselineTables(db);
    const int punches = bench::makeCompany(db, staff, months, &error);
    if (punches < 0)
        die(u"company"_s, error);
    out() << "staff " << staff << ", months " << months << ", punches " << punches << Qt::endl;

    Figures fill, daily, monthly;
    fill.seconds = seconds([&] {
        Transaction t(db);
        PunchStore store(adb);
        if (!store.deletePlaceholders(&error) || (fill.rows = store.fillPlaceholders(&error)) < 0 ||
            !t.commit(&error))
            die(u"fill"_s, error);
    });
    fill.baseline =
        plainInsert(db, u"INSERT INTO BENCH_POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES (?, ?, ?)"_s,
                    fill.rows, [](int i) -> QVariantList {
                        return {QString::number(i % 1000),
                                toDbDateTime(at(QDate(2025, 1, 1).addDays(i / 1000), 720)), u"N"_s};
                    });

    daily.seconds = seconds([&] {
        Transaction t(db);
        DailyComputation computation(adb);
        const auto names = computation.scheduleNames(&error);
        if (!names || (daily.rows = computation.run(*names, &error)) < 0 || !t.commit(&error))
            die(u"daily"_s, error);
    });
    daily.baseline = plainInsert(
        db,
        u"INSERT INTO BENCH_POINTAGE_P (MATRICULE, NOM_TIMING, MOIS, JOUR, DEBUT, FIN, RETARD, BREAK_TIME) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
        daily.rows, [](int i) -> QVariantList {
            const QDate d = QDate(2025, 1, 1).addDays(i / 3000);
            return {QString::number(i % 3000),
                    u"JOUR"_s,
                    d.toString(u"yyyy-MM"_s),
                    d,
                    toDbDateTime(at(d, 480)),
                    toDbDateTime(at(d, 1020)),
                    QTime(0, 10),
                    QTime(1, 0)};
        });

    // The floor writes the same daily rows on the server, in one INSERT ... SELECT.
    const double writeSeconds = seconds([&] {
        Transaction t(db);
        exec(db,
             u"INSERT INTO BENCH_DAILY_COPY SELECT MATRICULE, NOM_TIMING, MOIS, JOUR, DEBUT, FIN, RETARD, "
             "BREAK_TIME FROM POINTAGE_P"_s);
        if (!t.commit(&error))
            die(u"daily copy"_s, error);
    });
    int punchRows = 0;
    const double readSeconds = readEveryPunch(db, &punchRows);
    const double floor = readSeconds + writeSeconds;

    // Opening the daily grid reads the same view the rebuild folds; shown for reference.
    int viewRows = 0;
    const double viewSeconds = seconds([&] {
        const auto rows = DailyView(adb).read(&error);
        if (!rows)
            die(u"view"_s, error);
        viewRows = static_cast<int>(rows->size());
    });

    monthly.seconds = seconds([&] {
        Transaction t(db);
        if ((monthly.rows = MonthlyResult(adb).rebuild(&error)) < 0 || !t.commit(&error))
            die(u"monthly"_s, error);
    });
    QStringList marks;
    for (int i = 0; i < 108; ++i)
        marks << u"?"_s;
    monthly.baseline = plainInsert(db,
                                   u"INSERT INTO BENCH_RESULT (MATRICULE, MOIS, NOM_TIMING, %1, P, R, A, "
                                   u"T_M, W, C, F, PRIX_H, T_H, PAYE, "
                                   "JOURS_FERIES_INCLU, %2, RETARD, %3) VALUES (%4)"_s.arg(
                                       dayColumnList(u"J_"_s), dayColumnList(u"R_"_s),
                                       dayColumnList(u"Prix_H_J_"_s), marks.join(u", "_s)),
                                   monthly.rows, [](int i) -> QVariantList {
                                       QVariantList v{QString::number(i), u"2025-01"_s, u"JOUR"_s};
                                       for (int d = 0; d < 31; ++d)
                                           v << u"T 08:00:00"_s;
                                       v << 20 << 2 << 1 << 23 << 8 << 0 << 0
                                         << QVariant(QMetaType(QMetaType::Double)) << 170.5 << 36000.0
                                         << QVariant(QMetaType(QMetaType::Int));
                                       for (int d = 0; d < 31; ++d)
                                           v << u"R 00:10:00"_s;
                                       v << 0.5;
                                       for (int d = 0; d < 31; ++d)
                                           v << 200.0;
                                       return v;
                                   });

    const Figures whole{fill.rows + daily.rows + monthly.rows, fill.seconds + daily.seconds + monthly.seconds,
                        fill.baseline + daily.baseline + monthly.baseline};
    print("fill", fill);
    print("daily", daily);
    out() << QString::asprintf("  daily    %7.2f s   floor %6.2f s (reading %d punches %.2f s + writing the"
                               " rows on the server %.2f s)   x%.2f\n",
                               daily.seconds, floor, punchRows, readSeconds, writeSeconds,
                               daily.seconds / floor);
    print("monthly", monthly);
    print("whole", whole);
    out() << QString::asprintf("  (reading the daily view: %d rows in %.2f s)\n", viewRows, viewSeconds);

    // The explainer's check of every stored daily row, beside the computation it checks.
    std::optional<ExplainCheck> check;
    const double checkSeconds = seconds([&] {
        check = checkDailyRows(adb, {}, &error);
        if (!check)
            die(u"explain check"_s, error);
    });
    out() << QString::asprintf("  explain --check: %d rows (%d days explained, %d disagreements) in %.2f s;"
                               " daily computation %.2f s: x%.2f\n",
                               check->rowsChecked, check->daysExplained, int(check->disagreements.size()),
                               checkSeconds, daily.seconds, checkSeconds / daily.seconds);
    if (plan)
        printPlan(fresh.settings(), fresh.file(), u"JOUR"_s);
    out() << Qt::flush;
    return {whole.seconds, daily.seconds};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QList<int> staffs;
    QList<int> months;
    bool plan = false;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--plan")
            plan = true;
        else if (args[i] == u"--staff" && i + 1 < args.size())
            staffs << args[++i].toInt();
        else if (args[i] == u"--months" && i + 1 < args.size())
            months << args[++i].toInt();
    }
    if (staffs.isEmpty())
        staffs = {1000};
    if (months.isEmpty())
        months = {1, 2};
    struct Size
    {
        int staff;
        int months;
        Run run;
    };
    QList<Size> sizes;
    for (int s : staffs)
        for (int m : months)
            sizes << Size{s, m, {}};
    for (qsizetype i = 0; i < sizes.size(); ++i)
        sizes[i].run = runOnce(sizes[i].staff, sizes[i].months, plan && i == sizes.size() - 1);
    const Size& base = sizes.first();
    const double baseStaffMonths = double(base.staff) * base.months;
    for (qsizetype i = 1; i < sizes.size(); ++i) {
        const double scale = double(sizes[i].staff) * sizes[i].months / baseStaffMonths;
        out() << QString::asprintf("%d staff x %d month(s) against %d x %d: %.2f times the staff-months;"
                                   " whole x%.2f, daily x%.2f\n",
                                   sizes[i].staff, sizes[i].months, base.staff, base.months, scale,
                                   sizes[i].run.whole / base.run.whole, sizes[i].run.daily / base.run.daily);
    }
    return 0;
}
