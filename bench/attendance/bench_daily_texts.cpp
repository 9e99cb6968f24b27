// Runs this build's daily statement (TRANSFERT) beside other texts of it read from files
// (an earlier version, say), in turn, round after round, on one made-up company; checks
// that each gives the same daily rows and, after the monthly rebuild, the same monthly
// rows (digests of POINTAGE_P and RESULT); and prints each one's time beside the floor
// measured in the same run: every punch read to the client plus the daily rows written
// on the server by one INSERT ... SELECT.
//
//   bench_daily_texts [--staff N] [--months M] [--rounds R] [--stats] [--plan] [FILE ...]
//   default: 1000 staff, 1 month, 3 rounds; a FILE holds a Firebird text whose only
//   parameter is the schedule. --stats prints the records each reads, per table, in the
//   first round (MON$ tables); --plan the plan and statistics of each (isql, first schedule).
#include "attendance/DailyComputation.h"
#include "attendance/MonthlyResult.h"
#include "attendance/PunchStore.h"
#include "bench/support/BenchCompany.h"
#include "data/TData1.h"
#include "platform/PosixPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <functional>
#include <map>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {

// Buffered: lines ended with a plain newline may appear late, and the flush at the end of main
// writes out the rest.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Exit status 1 means the run could not be completed; main returns 2 when it completed but the
// texts gave different rows.
[[noreturn]] void die(const QString& what, const QString& error = {})
{
    QTextStream(stderr) << "bench_daily_texts: " << what << ' ' << error << Qt::endl;
    std::exit(1);
}

// Runs a statement; a SELECT's rows are all fetched.
void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DbError error;
    if (!execSql(q, sql, values, &error, "bench"))
        die(sql.left(80), error.text);
    // Running a SELECT does not by itself bring its rows over, so the loop fetches them to make
    // the timing cover the whole read. Statements without a result set skip it.
    if (q.isSelect())
        while (q.next())
            q.value(0);
}

// Calls may nest: main times each schedule inside the timing of the whole text.
double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Takes a copy, so sorting leaves the caller's round order alone. An even count gives the upper of
// the two middle values: 1, 2, 3, 4 gives 3. The list must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Records read (natural, by index) and inserted so far by one attachment, per table.
using Counts = std::map<QString, std::array<qint64, 3>>;

// Reads through a second connection, so the measured one keeps its transaction open and its counts
// free of these queries. The attachment number selects the measured connection's statistics, not
// this one's. The counts are running totals, so a caller needs one call before the work and one
// after.
Counts tableCounts(QSqlDatabase& mon, qint64 attachment)
{
    mon.transaction(); // a fresh MON$ snapshot
    QSqlQuery q(mon);
    if (!q.exec(u"SELECT TRIM(T.MON$TABLE_NAME), R.MON$RECORD_SEQ_READS, R.MON$RECORD_IDX_READS, "
                "R.MON$RECORD_INSERTS FROM MON$TABLE_STATS T JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = "
                "T.MON$RECORD_STAT_ID JOIN MON$ATTACHMENTS A ON A.MON$STAT_ID = T.MON$STAT_ID "
                "WHERE T.MON$STAT_GROUP = 1 AND A.MON$ATTACHMENT_ID = "_s +
                QString::number(attachment)))
        die(u"MON$"_s, q.lastError().text());
    Counts counts;
    while (q.next())
        counts[q.value(0).toString()] = {q.value(1).toLongLong(), q.value(2).toLongLong(),
                                         q.value(3).toLongLong()};
    // The query is released before the commit that ends its transaction; the next call then begins
    // a new one and sees newer counts.
    q.finish();
    mon.commit();
    return counts;
}

// Prints the difference between two readings: 100 natural reads before and 350 after prints 250. A
// table absent from the first reading counts from zero, and unchanged or system tables are left
// out. Without --stats both maps are empty and nothing is printed.
void printCounts(const Counts& before, const Counts& after)
{
    for (const auto& [table, now] : after) {
        if (table.startsWith(u"RDB$"_s) || table.startsWith(u"MON$"_s))
            continue;
        const auto it = before.find(table);
        const std::array<qint64, 3> was = it == before.end() ? std::array<qint64, 3>{} : it->second;
        if (now != was)
            out() << QString::asprintf("      %-16s natural %8lld  indexed %8lld  inserted %7lld\n",
                                       qPrintable(table), now[0] - was[0], now[1] - was[1], now[2] - was[2]);
    }
}

// Row count and digest of a table's rows in key order.
QString digest(const QSqlDatabase& db, const QString& sql)
{
    // The hash depends on row order, so the SQL passed in must sort by a unique key; otherwise
    // equal tables could give different digests.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        die(u"digest"_s, q.lastError().text());
    QCryptographicHash hash(QCryptographicHash::Sha1);
    int rows = 0;
    while (q.next()) {
        // The bar after each value keeps column limits in the hash: 12 and 3 give "12|3|", while 1
        // and 23 give "1|23|".
        for (int i = 0; i < q.record().count(); ++i)
            hash.addData((q.value(i).toString() + u'|').toUtf8());
        ++rows;
    }
    return u"%1 rows %2"_s.arg(rows).arg(QString::fromLatin1(hash.result().toHex().left(12)));
}

// Takes the statement by value because the schedule is written into it. The rows main works on are
// left as they were, since the script ends in a rollback.
void printPlan(const kova::test::TestDatabase& fresh, const QString& name, QString statement,
               const QString& schedule)
{
    statement.replace(u":PERIODE1"_s, u"'%1'"_s.arg(schedule));
    const QString script =
        u"CONNECT '127.0.0.1/3050:%1' USER '%2' PASSWORD '%3';\nSET PLAN ON;\nSET STATS ON;\n"
        "DELETE FROM POINTAGE_P;\n%4;\nROLLBACK;\n"_s.arg(fresh.file(), fresh.settings().firebirdUser,
                                                          fresh.settings().firebirdPassword, statement);
    // Output and errors are merged so that a text isql rejects shows its message in place of a
    // plan. Closing the input lets isql end, which the unlimited wait depends on.
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(u"/usr/bin/isql-fb"_s, {u"-q"_s});
    if (!isql.waitForStarted())
        die(u"isql-fb"_s);
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    out() << "  plan of " << name << " for " << schedule << ":\n" << QString::fromUtf8(isql.readAll());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int staff = 1000;
    int months = 1;
    int rounds = 3;
    bool stats = false;
    bool plan = false;
    // names and texts run in parallel: entry 0 of both is the built-in statement, the one the
    // others are compared with, and each file adds one entry to both. This needs exactly one
    // TRANSFERT entry in sqlTexts().
    QStringList names{u"built-in"_s};
    QStringList texts;
    for (const NamedSql& sql : DailyComputation::sqlTexts())
        if (sql.name == u"TRANSFERT")
            texts << sql.firebird;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--staff" && i + 1 < args.size())
            staff = args[++i].toInt();
        else if (args[i] == u"--months" && i + 1 < args.size())
            months = args[++i].toInt();
        else if (args[i] == u"--rounds" && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == u"--stats")
            stats = true;
        else if (args[i] == u"--plan")
            plan = true;
        else {
            // Any argument not matched above is taken as a file, so a mistyped option, or one
            // lacking its value, stops the run here unless a file of that name exists. The label
            // is the last part of the path: old/daily.sql shows as daily.sql.
            QFile file(args[i]);
            if (!file.open(QIODevice::ReadOnly))
                die(u"cannot read"_s, args[i]);
            names << args[i].section(u'/', -1);
            texts << QString::fromUtf8(file.readAll());
        }
    }

    kova::test::TestDatabase fresh;
    if (!fresh.isValid())
        die(fresh.error());
    PosixPlatform platform;
    kova::test::ScriptedPrompt prompt;
    TData1 data(fresh.settings(), platform, prompt, ProgramFolder(fresh.folder()));
    DbError error;
    if (!data.connectFirebird(u"127.0.0.1"_s, fresh.file(), &error))
        die(u"connect"_s, error.text);
    const QSqlDatabase db = data.C1();
    const AttendanceDb adb{db, data.dialect()};
    const int punches = bench::makeCompany(db, staff, months, &error);
    if (punches < 0)
        die(u"company"_s, error.text);
    int placeholders = 0;
    {
        // Committed once before the rounds, so the placeholders survive the rollback that ends
        // each measurement.
        Transaction t(db);
        PunchStore store(adb);
        if (!store.deletePlaceholders(&error) || (placeholders = store.fillPlaceholders(&error)) < 0 ||
            !t.commit(&error))
            die(u"fill"_s, error.text);
    }
    exec(
        db,
        u"CREATE TABLE BENCH_DAILY_COPY (MATRICULE VARCHAR(20) NOT NULL, NOM_TIMING VARCHAR(100) NOT NULL, "
        "MOIS VARCHAR(9) NOT NULL, JOUR DATE NOT NULL, DEBUT TIMESTAMP, FIN TIMESTAMP, RETARD TIME, "
        "BREAK_TIME TIME, CONSTRAINT PK_BENCH_DAILY_COPY PRIMARY KEY (MATRICULE, NOM_TIMING, MOIS, JOUR))"_s);
    const auto schedules = DailyComputation(adb).scheduleNames(&error);
    if (!schedules)
        die(u"schedules"_s, error.text);
    // Number of the measured connection, by which tableCounts finds its statistics.
    qint64 attachment = 0;
    {
        QSqlQuery q(db);
        if (!q.exec(u"SELECT CURRENT_CONNECTION FROM RDB$DATABASE"_s) || !q.next())
            die(u"attachment"_s, q.lastError().text());
        attachment = q.value(0).toLongLong();
    }
    // The clone copies the connection settings, not an open connection; it is opened and used only
    // with --stats.
    QSqlDatabase mon = QSqlDatabase::cloneDatabase(db, u"bench_mon"_s);
    if (stats && !mon.open())
        die(u"second connection"_s, mon.lastError().text());
    out() << "staff " << staff << ", months " << months << ", punches " << punches << " + " << placeholders
          << " placeholders, schedules " << schedules->join(u", "_s) << Qt::endl;

    // Indexed by text, then by round, whereas floors holds one value per round.
    std::vector<std::vector<double>> times(texts.size());
    std::vector<double> floors;
    QStringList firstDigests;
    bool same = true;
    for (int r = 0; r < rounds; ++r) {
        for (qsizetype k = 0; k < texts.size(); ++k) {
            Transaction t(db); // rolled back: each text starts from the same database
            // Clears the stored daily rows before the timer starts, so the text inserts into an
            // empty table and the delete is not counted.
            exec(db, u"DELETE FROM POINTAGE_P"_s);
            const Counts before = stats && r == 0 ? tableCounts(mon, attachment) : Counts{};
            QStringList each;
            // Times the text over all schedules, and each schedule by itself for the figures in
            // brackets.
            const double s = seconds([&] {
                for (const QString& schedule : *schedules)
                    each << QString::number(seconds([&] { exec(db, texts[k], {schedule}); }), 'f', 3);
            });
            // Taken straight after the timed work, before the floor and digest queries, whose
            // reads would otherwise be counted as the text's own.
            const Counts after = stats && r == 0 ? tableCounts(mon, attachment) : Counts{};
            times[k].push_back(s);
            // Runs in the same transaction as the built-in text, so it sees rows not yet
            // committed. The rollback also empties the copy table, so the next round can insert
            // the same keys again.
            if (k == 0) { // the floor, on the rows just made
                const double read =
                    seconds([&] { exec(db, u"SELECT MATRICULE, TEMPS, POINTAGE1 FROM POINTAGE"_s); });
                const double write = seconds([&] {
                    exec(db, u"INSERT INTO BENCH_DAILY_COPY SELECT MATRICULE, NOM_TIMING, MOIS, JOUR, DEBUT, "
                             "FIN, RETARD, BREAK_TIME FROM POINTAGE_P"_s);
                });
                floors.push_back(read + write);
                out() << QString::asprintf(
                    "  round %d  floor %.3f s (reading every punch %.3f + writing the rows"
                    " %.3f)\n",
                    r + 1, read + write, read, write);
            }
            QString rows;
            // Checked in the first round only, after the timing. The monthly rebuild works from
            // this text's daily rows and is rolled back with them. The built-in text comes first,
            // so its digests are there for the others to be compared with.
            if (r == 0) {
                rows = u"POINTAGE_P "_s + digest(db, u"SELECT * FROM POINTAGE_P ORDER BY 1, 2, 3, 4"_s);
                if (MonthlyResult(adb).rebuild(&error) < 0)
                    die(u"monthly"_s, error.text);
                rows += u", RESULT "_s + digest(db, u"SELECT * FROM RESULT ORDER BY 1, 2, 3"_s);
                if (k == 0)
                    firstDigests << rows;
                else if (rows != firstDigests.first())
                    same = false;
            }
            out() << QString::asprintf("  round %d  %-24s %7.3f s (%s)  %s\n", r + 1, qPrintable(names[k]), s,
                                       qPrintable(each.join(u" + "_s)), qPrintable(rows));
            printCounts(before, after);
        }
    }
    // Medians keep one slow round from deciding the result. A text at 1.2 s over a floor of 0.8 s
    // prints x1.50, and the built-in text's last ratio is x1.00.
    const double floor = median(floors);
    for (qsizetype k = 0; k < texts.size(); ++k)
        out() << QString::asprintf("median %-24s %7.3f s   x%.2f the floor (%.3f s)   x%.2f the built-in\n",
                                   qPrintable(names[k]), median(times[k]), median(times[k]) / floor, floor,
                                   median(times[k]) / median(times[0]));
    out() << (same ? "same daily and monthly rows from every text\n" : "ROWS DIFFER between the texts\n");
    // Left until the measurements are done. Needs at least one schedule, since the plan is made
    // for the first.
    if (plan)
        for (qsizetype k = 0; k < texts.size(); ++k)
            printPlan(fresh, names[k], texts[k], schedules->first());
    out() << Qt::flush;
    return same ? 0 : 2;
}
