// XLSX reading benchmark: a punch workbook of N rows (made here, as the punch import bench makes
// it) read row by row by the program's reader, beside the floor measured in the same run: the
// inflation of the sheet part alone, and the inflation with one libexpat pass over it. Then the
// same rows with the cells read as the punch import reads them (staff number as text, instant).
// Each figure is the median of RUNS runs.
// Usage: bench_xlsx_read [ROWS=100000] [RUNS=3] [--keep FILE]   (--keep leaves the workbook there)
#include "bench/sheets/PunchWorkbook.h"
#include "sheets/import/CellValues.h"
#include "sheets/read/XlsxReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <expat.h>
#include <zip.h>

#include <sys/resource.h>

#include <algorithm>
#include <functional>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The sheet part inflated in 64 KiB chunks, each handed to onChunk; false on a zip error.
bool inflateSheet(const QString& path, const std::function<bool(const char*, qint64, bool)>& onChunk)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!zip)
        return false;
    zip_file_t* file = zip_fopen(zip, "xl/worksheets/sheet1.xml", 0);
    bool ok = file != nullptr;
    static char buffer[64 * 1024];
    while (ok) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        ok = n >= 0 && onChunk(buffer, n, n == 0);
        if (n <= 0)
            break;
    }
    if (file)
        zip_fclose(file);
    zip_discard(zip);
    return ok;
}

void XMLCALL onStart(void* data, const XML_Char*, const XML_Char**)
{
    ++*static_cast<qint64*>(data);
}
void XMLCALL onEnd(void*, const XML_Char*) {}
void XMLCALL onText(void*, const XML_Char*, int) {}

qint64 unzipOnly(const QString& path)
{
    qint64 bytes = 0;
    inflateSheet(path, [&](const char*, qint64 n, bool) {
        bytes += n;
        return true;
    });
    return bytes;
}

qint64 unzipAndExpat(const QString& path)
{
    qint64 elements = 0;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &elements);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    const bool ok = inflateSheet(path, [&](const char* data, qint64 n, bool last) {
        return XML_Parse(parser, data, int(n), last) == XML_STATUS_OK;
    });
    XML_ParserFree(parser);
    return ok ? elements : -1;
}

qint64 readRows(const QString& path, bool asImport)
{
    QString error;
    const std::unique_ptr<sheets::XlsxReader> reader = sheets::XlsxReader::open(path, &error);
    if (!reader)
        return -1;
    sheets::Row row;
    qint64 kept = 0;
    while (reader->nextRow(row)) {
        if (!asImport) {
            kept += row.cells.size();
            continue;
        }
        const QString matricule = sheets::importText(row.cell(1), false);
        if (!sheets::isBlank(row.cell(2)) && sheets::cellInstant(row.cell(2), false, &error))
            kept += matricule.size();
    }
    return reader->error().isEmpty() ? kept : -1;
}

// The median time of runs runs of work, in milliseconds; its result in *result.
double medianMs(int runs, const std::function<qint64()>& work, qint64* result)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        *result = work();
        times << double(timer.nsecsElapsed()) / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList args = app.arguments().mid(1);
    QString keep;
    if (const qsizetype at = args.indexOf(u"--keep"_s); at >= 0 && at + 1 < args.size()) {
        keep = args.at(at + 1);
        args.remove(at, 2);
    }
    const int rows = !args.isEmpty() ? args.at(0).toInt() : 100000;
    const int runs = args.size() > 1 ? args.at(1).toInt() : 3;
    QTemporaryDir dir;
    const QString file = keep.isEmpty() ? dir.filePath(u"pointages.xlsx"_s) : keep;
    if (!bench::makePunchWorkbook(file, rows, 200)) {
        out << "the workbook could not be made" << Qt::endl;
        return 1;
    }
    const qint64 sheetBytes = unzipOnly(file);
    out << "workbook: " << rows << " rows, " << QFile(file).size() / 1024 << " KiB, sheet part "
        << sheetBytes / 1024 << " KiB inflated; median of " << runs << " runs" << Qt::endl;

    const long before = peakKilobytes();
    qint64 result = 0;
    const double unzipMs = medianMs(
        runs, [&] { return unzipOnly(file); }, &result);
    const double floorMs = medianMs(
        runs, [&] { return unzipAndExpat(file); }, &result);
    if (result < 0) {
        out << "expat refused the sheet" << Qt::endl;
        return 1;
    }
    const long beforeReader = peakKilobytes();
    const double readMs = medianMs(
        runs, [&] { return readRows(file, false); }, &result);
    const long afterReader = peakKilobytes();
    if (result < 0) {
        out << "the reader refused the sheet" << Qt::endl;
        return 1;
    }
    const double importMs = medianMs(
        runs, [&] { return readRows(file, true); }, &result);

    const auto ratio = [](double a, double b) { return QString::number(a / std::max(b, 1e-3), 'f', 2); };
    const auto ms = [](double t) { return QString::number(t, 'f', 1).rightJustified(8); };
    out << "unzip of the sheet:       " << ms(unzipMs) << " ms" << Qt::endl;
    out << "floor (unzip + expat):    " << ms(floorMs) << " ms" << Qt::endl;
    out << "XlsxReader, every row:    " << ms(readMs) << " ms = " << ratio(readMs, floorMs)
        << " x the floor (goal: 2.00 or less)" << Qt::endl;
    out << "  + cells as the import:  " << ms(importMs) << " ms = " << ratio(importMs, floorMs)
        << " x the floor" << Qt::endl;
    out << "rows per second (reader): " << qint64(rows / std::max(readMs, 1e-3) * 1000) << Qt::endl;
    out << "peak memory:              " << afterReader / 1024 << " MiB (before the floor: " << before / 1024
        << " MiB, before the reader: " << beforeReader / 1024 << " MiB)" << Qt::endl;
    return 0;
}
