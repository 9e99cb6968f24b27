// Collector benchmark, two figures, each beside its baseline measured in the same run:
// 1. a round with nothing new on CLOCKS clocks of RECORDS records each (their counters
//    asked, no log read, nothing stored or computed), against reading their logs;
// 2. one new punch for one staff member in a company of STAFF staff and MONTHS months:
//    the round from its start to its recomputed monthly row, against the full rebuild,
//    with the time at which the round began each of its steps.
// Usage: bench_collect [CLOCKS=10] [RECORDS=50000] [STAFF=1000] [MONTHS=12]
#include "attendance/AttendanceComputation.h"
#include "attendance/Collector.h"
#include "bench/support/BenchCompany.h"
#include "data/TData1.h"
#include "devices/U_ZkTeco.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTextStream>

#include <memory>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

int argument(int argc, char* argv[], int index, int fallback)
{
    return argc > index ? QString::fromLocal8Bit(argv[index]).toInt() : fallback;
}

CollectorOptions options()
{
    CollectorOptions collector;
    collector.holder = batchHolder();
    return collector;
}

bool addClock(TData1& data, const QString& number, quint16 port)
{
    QSqlQuery q(data.C1());
    return q.exec(
        u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('%1', '127.0.0.2', %2, 'ZkTeco')"_s
            .arg(number)
            .arg(port));
}

int nothingNew(int clocks, int records)
{
    test::TestDatabase database;
    if (!database.isValid()) {
        out() << database.error() << Qt::endl;
        return 1;
    }
    RecordingPlatform platform;
    test::ScriptedPrompt prompt;
    TData1 data(database.settings(), platform, prompt, ProgramFolder(database.folder()));
    data.connectFirebird(u"127.0.0.1"_s, database.file(), nullptr);
    std::vector<std::unique_ptr<zksim::ZkSimulatorThread>> simulators;
    for (int c = 0; c < clocks; ++c) {
        auto simulator = std::make_unique<zksim::ZkSimulatorThread>();
        // The same log on every clock: the first round stores it once.
        const QDateTime start(QDate(2024, 1, 1), QTime(7, 0), Qt::UTC);
        if (!simulator->start({}, {}, zksim::generateLog(records, {}, start), QHostAddress(u"127.0.0.2"_s)) ||
            !addClock(data, QString::number(c + 1).rightJustified(2, u'0'), simulator->port())) {
            out() << "simulator or register failed" << Qt::endl;
            return 1;
        }
        simulators.push_back(std::move(simulator));
    }
    JobProgress progress;
    QElapsedTimer timer;
    timer.start();
    const CollectRound first = Collector(data.db(), options()).runRound(progress);
    const qint64 firstMs = timer.elapsed();
    // The baseline: the logs read (and decoded), nothing stored.
    U_ZkTeco devices(data.db());
    const std::optional<QList<DeviceRow>> rows = devices.deviceRows();
    timer.restart();
    qint64 read = 0;
    for (const DeviceRow& row : rows.value_or(QList<DeviceRow>{}))
        read += devices.ReadClockRound(row, std::nullopt).log.recordsRead;
    const qint64 readMs = timer.elapsed();
    timer.restart();
    const CollectRound idle = Collector(data.db(), options()).runRound(progress);
    const qint64 idleMs = timer.elapsed();

    out() << "clocks x records:      " << clocks << " x " << records << " (first round stored "
          << first.added() << " punches in " << firstMs << " ms)" << Qt::endl;
    out() << "read every log:        " << readMs << " ms (" << read << " records)" << Qt::endl;
    out() << "round, nothing new:    " << idleMs << " ms, logs read: " << (idle.logRead() ? "yes" : "no")
          << ", computed: " << (idle.computed ? "yes" : "no") << " (goal: 1000 ms or less)" << Qt::endl;
    out() << "ratio:                 "
          << QString::number(double(idleMs) / double(std::max<qint64>(1, readMs)), 'f', 3)
          << " of reading the logs" << Qt::endl;
    return idle.exitCode();
}

int onePunch(int staff, int months)
{
    test::TestDatabase database;
    if (!database.isValid()) {
        out() << database.error() << Qt::endl;
        return 1;
    }
    RecordingPlatform platform;
    test::ScriptedPrompt prompt;
    TData1 data(database.settings(), platform, prompt, ProgramFolder(database.folder()));
    data.connectFirebird(u"127.0.0.1"_s, database.file(), nullptr);
    DbError error;
    if (bench::makeCompany(data.C1(), staff, months, &error) < 0) {
        out() << error.text << Qt::endl;
        return 1;
    }
    AttendanceComputation computation({data.C1(), data.dialect()});
    QElapsedTimer timer;
    timer.start();
    if (!computation.run(true, nullptr, &error)) {
        out() << error.text << Qt::endl;
        return 1;
    }
    const qint64 fullMs = timer.elapsed();
    QSqlQuery(data.C1()).exec(u"DELETE FROM MOIS_A_RECALCULER"_s);
    // The new punch, on a clock whose log holds it alone.
    zksim::LogEntry entry;
    QSqlQuery first(data.C1());
    first.exec(u"SELECT MIN(MATRICULE) FROM EFFECTIF"_s);
    first.next();
    entry.userId = first.value(0).toString();
    entry.time = zk::PackedDateTime::fromDateTime(
        bench::at(QDate(2025, 1, 1).addMonths(months / 2).addDays(9), 8 * 60 + 3));
    zksim::ZkSimulatorThread simulator;
    if (!simulator.start({}, {}, {entry}, QHostAddress(u"127.0.0.2"_s)) ||
        !addClock(data, u"01"_s, simulator.port())) {
        out() << "simulator or register failed" << Qt::endl;
        return 1;
    }
    JobProgress progress;
    QStringList steps;
    progress.onStep = [&](const QString& step) { steps << u"%1 ms  %2"_s.arg(timer.elapsed(), 5).arg(step); };
    timer.restart();
    const CollectRound round = Collector(data.db(), options()).runRound(progress);
    const qint64 roundMs = timer.elapsed();
    out() << "staff x months:        " << staff << " x " << months << Qt::endl;
    out() << "full rebuild:          " << fullMs << " ms (fill and computation)" << Qt::endl;
    out() << "round, one new punch:  " << roundMs << " ms, " << round.added() << " added, " << round.staffDays
          << " staff-day(s) recomputed" << Qt::endl;
    out() << "ratio:                 "
          << QString::number(double(roundMs) / double(std::max<qint64>(1, fullMs)), 'f', 3)
          << " of the full rebuild (goal: 0.020 or less)" << Qt::endl;
    out() << "round's steps (from its start):" << Qt::endl;
    for (const QString& step : std::as_const(steps))
        out() << "  " << step << Qt::endl;
    for (const QString& line : round.lines())
        out() << "  " << line << Qt::endl;
    return round.exitCode();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int idle = nothingNew(argument(argc, argv, 1, 10), argument(argc, argv, 2, 50000));
    const int one = onePunch(argument(argc, argv, 3, 1000), argument(argc, argv, 4, 12));
    return idle != 0 ? idle : one;
}
