// Times the presence and pay reports of a made-up month to PDF (reading the monthly
// rows, laying the pages out, writing the PDF), each beside the time to read the same
// rows from the database in the same run. Goal: the whole report within twice the read.
//
//   bench_reports [--staff N] [--runs R] [--keep DIR]   default: 1000 staff, 3 runs
#include "attendance/AttendanceComputation.h"
#include "bench/support/BenchCompany.h"
#include "data/TData1.h"
#include "platform/PosixPlatform.h"
#include "reports/render/ReportJob.h"
#include "reports/render/ReportPainter.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace kova;
using namespace kova::reports;
using namespace Qt::StringLiterals;

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

[[noreturn]] void die(const QString& what, const QString& detail = {})
{
    QTextStream(stderr) << "bench_reports: " << what << ' ' << detail << Qt::endl;
    std::exit(1);
}

double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

struct Timing
{
    int rows = 0;
    int pages = 0;
    qint64 pdfBytes = 0;
    double read = 0;   // the rows alone
    double layout = 0; // rows read and laid out
    double pdf = 0;    // the PDF of the laid-out pages
};

Timing timeReport(const DbRef& db, ReportKind kind, int runs, const QString& keep)
{
    ReportRequest request;
    request.kind = kind;
    request.identity.entreprise = u"SARL EXEMPLE"_s;
    QList<double> reads, layouts, pdfs;
    Timing t;
    for (int run = 0; run < runs; ++run) {
        DbError error;
        reads << seconds([&] {
            const auto rows = readResultRows(db, {}, &error);
            if (!rows)
                die(u"read"_s, error.text);
            t.rows = int(rows->size());
        });
        ReportOutcome outcome;
        layouts << seconds([&] { outcome = prepareReport(db, request); });
        if (!outcome.report)
            die(u"report"_s, outcome.failureText(request));
        t.pages = int(outcome.report->pages.size());
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QString writeError;
        pdfs << seconds([&] {
            if (!writePdf(*outcome.report, pdf, &writeError))
                die(u"pdf"_s, writeError);
        });
        t.pdfBytes = pdf.size();
        if (!keep.isEmpty() && run == 0) {
            QString name = keep + u'/' + outcome.report->name + u".pdf"_s;
            if (!writePdf(*outcome.report, name, &writeError))
                die(u"keep"_s, writeError);
        }
    }
    t.read = median(reads);
    t.layout = median(layouts);
    t.pdf = median(pdfs);
    return t;
}

void print(const char* name, const Timing& t)
{
    const double whole = t.layout + t.pdf;
    out() << QString::asprintf(
        "  %-9s %5d rows %4d pages %6.0f KB   read %6.3f s   read+layout %6.3f s   pdf %6.3f s"
        "   whole %6.3f s   x%.2f of the read\n",
        name, t.rows, t.pages, t.pdfBytes / 1024.0, t.read, t.layout, t.pdf, whole, whole / t.read);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int staff = 1000;
    int runs = 3;
    QString keep;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--staff")
            staff = args[i + 1].toInt();
        else if (args[i] == u"--runs")
            runs = qMax(1, args[i + 1].toInt());
        else if (args[i] == u"--keep")
            keep = args[i + 1];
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
    const int punches = bench::makeCompany(data.C1(), staff, 1, &error);
    if (punches < 0)
        die(u"company"_s, error.text);
    ComputeCounts counts;
    const double compute = seconds([&] {
        if (!AttendanceComputation(data.db()).run(true, &counts, &error))
            die(u"compute"_s, error.text);
    });
    out() << "staff " << staff << ", punches " << punches << ", monthly rows " << counts.monthlyRows
          << QString::asprintf(" (computed in %.1f s), median of %d runs\n", compute, runs) << Qt::flush;
    print("presence", timeReport(data.db(), ReportKind::Presence, runs, keep));
    print("pay", timeReport(data.db(), ReportKind::Pay, runs, keep));
    out() << Qt::flush;
    return 0;
}
