// Download benchmark: a log of N records served by the simulator on loopback is
// downloaded into the punch table of a fresh database (the reading and decoding of the
// log, then its storing in batches), beside the time to insert the same rows with one
// prepared statement per row in one transaction, measured in the same run.
// Usage: bench_download [RECORDS=100000] [RANGE_DAYS=all]
#include "attendance/PunchBatch.h"
#include "attendance/PunchDownload.h"
#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTextStream>

#include <sys/resource.h>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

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

// The same rows, one prepared statement, one transaction.
qint64 plainInsert(TData1& plain, const QList<zksim::LogEntry>& log, QDate first, QDate last)
{
    QElapsedTimer timer;
    timer.start();
    Transaction transaction(plain.C1());
    QSqlQuery insert(plain.C1());
    insert.prepare(u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES (?, ?, '')"_s);
    for (const zksim::LogEntry& e : log) {
        const QDateTime t = e.time.toDateTime();
        if (t.date() < first || t.date() > last)
            continue;
        insert.bindValue(0, e.userId);
        insert.bindValue(1, toDbDateTime(t));
        insert.exec();
    }
    transaction.commit();
    return timer.elapsed();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const QDateTime start(QDate(2024, 1, 1), QTime(7, 0), Qt::UTC);
    const QList<zksim::LogEntry> log = zksim::generateLog(records, staff(300), start);
    const QDate first = start.date();
    QDate last = first;
    for (const zksim::LogEntry& e : log)
        last = std::max(last, QDate(e.time.year, e.time.month, e.time.day));
    if (argc > 2)
        last = first.addDays(QString::fromLocal8Bit(argv[2]).toInt() - 1);

    zksim::ZkSimulatorThread simulator;
    QString error;
    if (!simulator.start({}, {}, log, QHostAddress(u"127.0.0.2"_s), 0, &error)) {
        out << "simulator: " << error << Qt::endl;
        return 1;
    }
    test::TestDatabase downloadDb;
    test::TestDatabase insertDb;
    if (!downloadDb.isValid() || !insertDb.isValid()) {
        out << downloadDb.error() << insertDb.error() << Qt::endl;
        return 1;
    }
    RecordingPlatform platform;
    test::ScriptedPrompt prompt;

    TData1 data(downloadDb.settings(), platform, prompt, ProgramFolder(downloadDb.folder()));
    data.connectFirebird(u"127.0.0.1"_s, downloadDb.file(), nullptr);
    QSqlQuery device(data.C1());
    device.exec(
        u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('01', '127.0.0.2', %1, 'ZkTeco')"_s
            .arg(simulator.port()));
    TData1 plain(insertDb.settings(), platform, prompt, ProgramFolder(insertDb.folder()));
    plain.connectFirebird(u"127.0.0.1"_s, insertDb.file(), nullptr);
    // The baseline runs before and after the download (emptied in between): the best counts.
    qint64 insertMs = plainInsert(plain, log, first, last);
    QSqlQuery(plain.C1()).exec(u"DELETE FROM POINTAGE"_s);

    const long before = peakKilobytes();
    // The steps of the job mark where reading ends and storing begins.
    QElapsedTimer timer;
    qint64 readMs = -1;
    qint64 storedMs = -1;
    JobProgress progress;
    progress.onStep = [&](const QString& step) {
        if (readMs < 0 && step.startsWith(u"Enregistrement des pointages"_s))
            readMs = timer.elapsed();
        if (storedMs < 0 && step.startsWith(u"Remplissage"_s))
            storedMs = timer.elapsed();
    };
    DownloadRequest request;
    request.first = first;
    request.last = last;
    timer.start();
    const DownloadReport report = runPunchDownload(data.db(), request, progress);
    const qint64 totalMs = timer.elapsed();
    insertMs = std::min(insertMs, plainInsert(plain, log, first, last));
    const qint64 downloadMs = storedMs;

    out << "records in log: " << records << ", stored: " << report.added() << Qt::endl;
    out << "plain insert:   " << insertMs << " ms (one prepared statement per row)" << Qt::endl;
    out << "read + decode:  " << readMs << " ms (protocol, decoding, range test)" << Qt::endl;
    out << "store:          " << storedMs - readMs << " ms (duplicate test, batches of "
        << PunchBatch::defaultRows(Dialect::Firebird) << " rows, commit)" << Qt::endl;
    out << "download:       " << downloadMs << " ms (read + decode + store)" << Qt::endl;
    out << "ratio:          "
        << QString::number(double(downloadMs) / double(std::max<qint64>(1, insertMs)), 'f', 2)
        << " of the plain insert (goal: 0.60 or less)" << Qt::endl;
    out << "fill + compute: " << totalMs - storedMs << " ms (no staff: nothing to fill)" << Qt::endl;
    out << "peak memory:    " << peakKilobytes() / 1024 << " MiB (before the download: " << before / 1024
        << " MiB)" << Qt::endl;
    for (const QString& line : report.summaryLines())
        out << "  " << line << Qt::endl;
    return report.allDelivered() ? 0 : 1;
}
