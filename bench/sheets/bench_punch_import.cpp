// Punch import benchmark: an XLSX workbook of N punch rows (made here, staff number and
// date-time cells) imported into a fresh database through the import core, beside the
// time to insert the same rows with one prepared statement per row in one transaction,
// measured in the same run; then the same file through kova-batch import-punches.
// Usage: bench_punch_import [ROWS=100000] [STAFF=200]
#include "attendance/PunchImport.h"
#include "bench/sheets/PunchWorkbook.h"
#include "bench/support/BenchCompany.h"
#include "data/JobProgress.h"
#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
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

bool addStaff(const QSqlDatabase& db, int staff)
{
    QSqlQuery insert(db);
    insert.prepare(
        u"INSERT INTO EFFECTIF (MATRICULE, NOM, TYPE_TIMING1, BLOQUE) VALUES (?, ?, 'Matin_Soire', 0)"_s);
    for (int m = 1; m <= staff; ++m) {
        insert.bindValue(0, QString::number(m));
        insert.bindValue(1, u"EMPLOYE %1"_s.arg(m));
        if (!insert.exec())
            return false;
    }
    return true;
}

// The same rows, one prepared statement per row, one transaction.
qint64 plainInsert(const QSqlDatabase& db, const QList<ImportedPunch>& punches)
{
    QElapsedTimer timer;
    timer.start();
    Transaction transaction(db);
    QSqlQuery insert(db);
    insert.prepare(u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES (?, ?, 'O')"_s);
    for (const ImportedPunch& p : punches) {
        insert.bindValue(0, p.matricule);
        insert.bindValue(1, toDbDateTime(p.moment));
        insert.exec();
    }
    transaction.commit();
    return timer.elapsed();
}

QString ratio(qint64 a, qint64 b)
{
    return QString::number(double(a) / double(std::max<qint64>(1, b)), 'f', 2);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int staff = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200;
    QTemporaryDir dir;
    const QString file = dir.filePath(u"pointages.xlsx"_s);
    if (!bench::makePunchWorkbook(file, rows, staff)) {
        out << "the workbook could not be made" << Qt::endl;
        return 1;
    }
    out << "workbook: " << rows << " rows, " << QFile(file).size() / 1024 << " KiB" << Qt::endl;

    test::TestDatabase importDb;
    test::TestDatabase insertDb;
    test::TestDatabase batchDb;
    if (!importDb.isValid() || !insertDb.isValid() || !batchDb.isValid()) {
        out << importDb.error() << insertDb.error() << batchDb.error() << Qt::endl;
        return 1;
    }
    RecordingPlatform platform;
    test::ScriptedPrompt prompt;
    TData1 data(importDb.settings(), platform, prompt, ProgramFolder(importDb.folder()));
    TData1 plain(insertDb.settings(), platform, prompt, ProgramFolder(insertDb.folder()));
    TData1 batch(batchDb.settings(), platform, prompt, ProgramFolder(batchDb.folder()));
    if (!data.connectFirebird(u"127.0.0.1"_s, importDb.file(), nullptr) ||
        !plain.connectFirebird(u"127.0.0.1"_s, insertDb.file(), nullptr) ||
        !batch.connectFirebird(u"127.0.0.1"_s, batchDb.file(), nullptr) || !addStaff(data.C1(), staff) ||
        !addStaff(plain.C1(), staff) || !addStaff(batch.C1(), staff)) {
        out << "the databases could not be prepared" << Qt::endl;
        return 1;
    }
    const long before = peakKilobytes();

    // The import core; its steps mark where the store ends and the fill begins.
    PunchImport import(file);
    JobProgress progress;
    QElapsedTimer timer;
    qint64 storedMs = -1;
    progress.onStep = [&](const QString& step) {
        if (storedMs < 0 && step.startsWith(u"Remplissage"_s))
            storedMs = timer.elapsed();
    };
    timer.start();
    if (!import.read(data.db(), progress)) {
        out << import.report().error << Qt::endl;
        return 1;
    }
    const qint64 readMs = timer.elapsed();
    const long afterRead = peakKilobytes();
    import.store(data.db(), false, batchHolder(), 0, progress);
    const qint64 totalMs = timer.elapsed();
    const PunchImportReport& report = import.report();
    if (!report.stored) {
        out << report.error << Qt::endl;
        return 1;
    }
    const qint64 importMs = storedMs;

    // The baseline, before and after an emptying: the best counts.
    qint64 insertMs = plainInsert(plain.C1(), import.punches());
    QSqlQuery(plain.C1()).exec(u"DELETE FROM POINTAGE"_s);
    insertMs = std::min(insertMs, plainInsert(plain.C1(), import.punches()));

    // The command line, as a user runs it (its own process: reading, storing, fill and computation).
    QElapsedTimer batchTimer;
    batchTimer.start();
    QProcess kovaBatch;
    kovaBatch.start(QCoreApplication::applicationDirPath() + u"/../../cli/kova-batch"_s,
                    {u"import-punches"_s, file, u"--database"_s, u"127.0.0.1:"_s + batchDb.file()});
    const bool batchRan = kovaBatch.waitForFinished(30 * 60 * 1000) && kovaBatch.exitCode() == 0;
    const qint64 batchMs = batchTimer.elapsed();

    out << "rows read:       " << report.rowsRead << ", stored: " << report.rowsStored << Qt::endl;
    out << "plain insert:    " << insertMs << " ms (one prepared statement per row, one transaction)"
        << Qt::endl;
    out << "read + check:    " << readMs << " ms (XLSX streamed, cells to punches, duplicates)" << Qt::endl;
    out << "store:           " << importMs - readMs << " ms (placeholders out, duplicates against the table,"
        << " batches, commit)" << Qt::endl;
    out << "whole import:    " << importMs << " ms = " << ratio(importMs, insertMs)
        << " x the plain insert (goal: 1.50 or less)" << Qt::endl;
    out << "fill + compute:  " << totalMs - importMs << " ms (" << report.counts.placeholders
        << " placeholders, " << report.counts.dailyRows << " daily rows, " << report.counts.monthlyRows
        << " monthly rows)" << Qt::endl;
    out << "kova-batch:      "
        << (batchRan ? QString::number(batchMs) + u" ms (whole command)"_s
                     : u"failed: "_s + QString::fromUtf8(kovaBatch.readAllStandardError()))
        << Qt::endl;
    out << "peak memory:     " << peakKilobytes() / 1024 << " MiB (before: " << before / 1024
        << " MiB, after reading: " << afterRead / 1024 << " MiB)" << Qt::endl;
    return 0;
}
