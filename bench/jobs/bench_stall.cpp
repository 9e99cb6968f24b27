// The interface thread's longest stall while long work runs through the job runner: a
// timer on the event loop notes the largest gap between its ticks during a download of
// a 100,000-record log from the simulator and during a 1,000-staff month computation.
// Usage: bench_stall [RECORDS=100000] [STAFF=1000]        goal: longest stall <= 100 ms
#include "attendance/AttendanceComputation.h"
#include "attendance/PunchDownload.h"
#include "bench/support/BenchCompany.h"
#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"
#include "ui/jobs/JobRunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Ticks every 2 ms on the interface thread while a job runs; the largest gap is the
// longest time the window could not repaint or take a click.
class StallMeter : public QObject
{
public:
    explicit StallMeter(JobRunner& runner)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_gaps << (now - m_last) / 1e6;
            m_last = now;
        });
        connect(&runner, &JobRunner::started, this, [this] {
            m_gaps.clear();
            m_clock.start();
            m_last = 0;
            m_timer.start();
        });
        connect(&runner, &JobRunner::finished, this, [this] {
            m_timer.stop();
            m_seconds = m_clock.elapsed() / 1000.0;
        });
    }

    void print(const char* what)
    {
        QList<double> sorted = m_gaps;
        std::sort(sorted.begin(), sorted.end());
        const double longest = sorted.isEmpty() ? 0 : sorted.last();
        const double p99 = sorted.isEmpty() ? 0 : sorted.at(qsizetype(double(sorted.size() - 1) * 0.99));
        out() << QString::asprintf(
                     "%-12s job %6.2f s   ticks %6lld   longest stall %6.1f ms   99th %5.1f ms   %s\n", what,
                     m_seconds, qlonglong(sorted.size()), longest, p99,
                     longest <= 100 ? "ok (<= 100 ms)" : "OVER 100 ms")
              << Qt::flush;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    QList<double> m_gaps;
    double m_seconds = 0;
};

QList<zk::UserRecord> staff(int count)
{
    QList<zk::UserRecord> users;
    for (int i = 1; i <= count; ++i) {
        zk::UserRecord u;
        u.uid = quint16(i);
        u.userId = QString::number(1000 + i);
        u.name = u"Employe %1"_s.arg(i);
        users << u;
    }
    return users;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int staffCount = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000;

    test::TestDatabase database;
    if (!database.isValid()) {
        out() << database.error() << Qt::endl;
        return 1;
    }
    RecordingPlatform platform;
    test::ScriptedPrompt prompt;
    TData1 data(database.settings(), platform, prompt, ProgramFolder(database.folder()));
    DbError error;
    if (!data.connectFirebird(u"127.0.0.1"_s, database.file(), &error)) {
        out() << error.text << Qt::endl;
        return 1;
    }
    JobRunner runner;
    data.setJobHost(&runner);
    StallMeter meter(runner);
    const WorkHolder holder{u"bench"_s, u"bench"_s};

    // 1. The download.
    const QDateTime start(QDate(2024, 1, 1), QTime(7, 0), Qt::UTC);
    const QList<zksim::LogEntry> log = zksim::generateLog(records, staff(300), start);
    zksim::ZkSimulatorThread simulator;
    QString simulatorError;
    if (!simulator.start({}, {}, log, QHostAddress(u"127.0.0.2"_s), 0, &simulatorError)) {
        out() << "simulator: " << simulatorError << Qt::endl;
        return 1;
    }
    QSqlQuery(data.C1()).exec(
        u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('01', '127.0.0.2', %1, 'ZkTeco')"_s
            .arg(simulator.port()));
    DownloadRequest request;
    request.first = start.date();
    request.last = start.date().addYears(5);
    request.holder = holder;
    DownloadReport report;
    data.runJob(u"Chargement depuis les pointeuses"_s, [&](const DbRef& db, JobProgress& progress) {
        report = runPunchDownload(db, request, progress);
    });
    meter.print("download");
    if (!report.error.isEmpty())
        out() << "download error: " << report.error << Qt::endl;

    // 2. A month of a made-up company, computed.
    QSqlQuery(data.C1()).exec(u"DELETE FROM POINTAGE"_s);
    if (bench::makeCompany(data.C1(), staffCount, 1, &error) < 0) {
        out() << "company: " << error.text << Qt::endl;
        return 1;
    }
    bool computed = false;
    data.runJob(u"Calcul des pointages"_s, [&](const DbRef& db, JobProgress& progress) {
        AttendanceComputation computation(db, {holder, &progress, -1});
        ComputeCounts counts;
        computed = computation.run(true, &counts, &error, progress.counter());
    });
    meter.print("computation");
    if (!computed)
        out() << "computation error: " << error.text << Qt::endl;
    data.setJobHost(nullptr);
    return computed && report.error.isEmpty() ? 0 : 1;
}
