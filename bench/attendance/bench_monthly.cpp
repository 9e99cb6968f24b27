// The monthly rebuild beside reading the daily view it folds, measured in the same run;
// then, on a larger company, the recomputation of one staff member's day after one new
// punch beside the full computation.
//
//   bench_monthly [--staff N] [--months M] [--scoped-months M]
//   default: 1000 staff, 1 month for the monthly step, 12 months for the scoped one
#include "attendance/AttendanceComputation.h"
#include "attendance/DailyComputation.h"
#include "attendance/DailyView.h"
#include "attendance/MonthlyResult.h"
#include "attendance/PunchStore.h"
#include "bench/support/BenchCompany.h"
#include "data/TData1.h"
#include "platform/PosixPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

[[noreturn]] void die(const QString& what, const DbError& error = {})
{
    QTextStream(stderr) << "bench_monthly: " << what << ' ' << error.text << Qt::endl;
    std::exit(1);
}

double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// A fresh database with a made-up company, its placeholders filled.
struct Company
{
    kova::test::TestDatabase fresh;
    PosixPlatform platform;
    kova::test::ScriptedPrompt prompt;
    std::unique_ptr<TData1> data;
    AttendanceDb adb;

    Company(int staff, int months)
    {
        if (!fresh.isValid())
            die(fresh.error());
        data = std::make_unique<TData1>(fresh.settings(), platform, prompt, ProgramFolder(fresh.folder()));
        DbError error;
        if (!data->connectFirebird(u"127.0.0.1"_s, fresh.file(), &error))
            die(u"connect"_s, error);
        adb = {data->C1(), data->dialect()};
        const int punches = bench::makeCompany(adb.db, staff, months, &error);
        if (punches < 0)
            die(u"company"_s, error);
        AttendanceComputation computation(adb);
        if (!computation.refillPlaceholders(nullptr, &error))
            die(u"fill"_s, error);
        out() << "staff " << staff << ", months " << months << ", punches " << punches << Qt::endl;
    }
};

void monthlyStep(int staff, int months)
{
    Company company(staff, months);
    const AttendanceDb& adb = company.adb;
    DbError error;
    {
        Transaction t(adb.db);
        DailyComputation daily(adb);
        const auto names = daily.scheduleNames(&error);
        if (!names || daily.run(*names, &error) < 0 || !t.commit(&error))
            die(u"daily"_s, error);
    }
    // Three rounds of each, interleaved; the medians are compared (a shared machine).
    QList<double> views, monthlies;
    int viewRows = 0;
    int rows = 0;
    for (int round = 0; round < 3; ++round) {
        viewRows = 0;
        views << seconds([&] {
            if (!DailyView(adb).forEach([&viewRows](const DailyRow&) { ++viewRows; }, &error))
                die(u"view"_s, error);
        });
        monthlies << seconds([&] {
            Transaction t(adb.db);
            if ((rows = MonthlyResult(adb).rebuild(&error)) < 0 || !t.commit(&error))
                die(u"monthly"_s, error);
        });
    }
    std::sort(views.begin(), views.end());
    std::sort(monthlies.begin(), monthlies.end());
    const double view = views.at(1);
    const double monthly = monthlies.at(1);
    out() << QString::asprintf(
                 "  monthly step %6d rows  %6.2f s   reading the daily view (%d rows) %6.2f s   "
                 "x%.2f   (medians of 3)\n",
                 rows, monthly, viewRows, view, monthly / view)
          << Qt::flush;
}

QStringList rowsOf(const QSqlDatabase& db, const QString& table, const QString& matricule)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DbError error;
    if (!execSql(q, u"SELECT * FROM %1 WHERE MATRICULE = ?"_s.arg(table), {matricule}, &error, "bench"))
        die(u"rows"_s, error);
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        rows << cells.join(u'|');
    }
    rows.sort();
    return rows;
}

void scopedStep(int staff, int months)
{
    Company company(staff, months);
    const AttendanceDb& adb = company.adb;
    AttendanceComputation computation(adb);
    DbError error;
    ComputeCounts full;
    const double whole = seconds([&] {
        if (!computation.compute(&full, &error))
            die(u"compute"_s, error);
    });
    // One new punch in the middle of the period, on a day that holds punches already.
    const QString matricule = QString::number(10000 + staff / 2);
    const QDate day = QDate(2025, 1, 1).addMonths(months / 2).addDays(14);
    {
        Transaction t(adb.db);
        if (!PunchStore(adb).addPunch(matricule, bench::at(day, 12 * 60 + 7), &error) || !t.commit(&error))
            die(u"punch"_s, error);
    }
    const ComputeScope scope{{{matricule, day, day}}};
    ComputeCounts counts;
    const double scoped = seconds([&] {
        if (!computation.recompute(scope, &counts, &error))
            die(u"recompute"_s, error);
    });
    const QStringList daily = rowsOf(adb.db, u"POINTAGE_P"_s, matricule);
    const QStringList monthly = rowsOf(adb.db, u"RESULT"_s, matricule);
    const double again = seconds([&] {
        if (!computation.compute(nullptr, &error))
            die(u"compute"_s, error);
    });
    const bool same = daily == rowsOf(adb.db, u"POINTAGE_P"_s, matricule) &&
                      monthly == rowsOf(adb.db, u"RESULT"_s, matricule);
    out() << QString::asprintf("  full computation %d daily + %d monthly rows  %6.2f s (again %6.2f s)\n",
                               full.dailyRows, full.monthlyRows, whole, again)
          << QString::asprintf("  one new punch: recompute(scope) %d daily + %d monthly rows  %6.3f s   "
                               "1/%.0f of the full computation; rows %s\n",
                               counts.dailyRows, counts.monthlyRows, scoped, whole / scoped,
                               same ? "equal" : "DIFFERENT")
          << Qt::flush;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int staff = 1000;
    int months = 1;
    int scopedMonths = 12;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--staff")
            staff = args[i + 1].toInt();
        else if (args[i] == u"--months")
            months = args[i + 1].toInt();
        else if (args[i] == u"--scoped-months")
            scopedMonths = args[i + 1].toInt();
    }
    monthlyStep(staff, months);
    if (scopedMonths > 0)
        scopedStep(staff, scopedMonths);
    return 0;
}
