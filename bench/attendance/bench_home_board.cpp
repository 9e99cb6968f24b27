// The interface thread's longest stall while the home page's board refreshes on a
// 1,000-staff month: a timer on the event loop notes the largest gap between its ticks
// during each refresh (the read runs on a worker thread; the counts, lists and charts
// are filled on the interface thread). Baseline: the same meter on the idle loop.
// Usage: bench_home_board [STAFF=1000] [REFRESHES=5]       goal: longest stall <= 100 ms
#include "attendance/AttendanceComputation.h"
#include "attendance/screens/HomeBoardPage.h"
#include "bench/support/BenchCompany.h"
#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTableWidget>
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

// Ticks every 2 ms; the largest gap is the longest time the window could not repaint.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, (now - m_last) / 1e6);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return m_longest;
    }
    double seconds() const { return m_clock.elapsed() / 1000.0; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longest = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int staffCount = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    const int refreshes = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;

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
    const int punches = bench::makeCompany(data.C1(), staffCount, 1, &error);
    if (punches < 0) {
        out() << "company: " << error.text << Qt::endl;
        return 1;
    }
    AttendanceComputation computation(data.db(), {WorkHolder{u"bench"_s, u"bench"_s}, nullptr, -1});
    ComputeCounts counts;
    if (!computation.run(true, &counts, &error)) {
        out() << "computation: " << error.text << Qt::endl;
        return 1;
    }
    out() << staffCount << " staff, " << punches << " punches, one month computed" << Qt::endl;

    const QDate day(2025, 1, 15);
    HomeBoardPage page(data);
    page.now = [day] { return QDateTime(day, QTime(10, 0), Qt::UTC); };
    page.resize(1280, 640);
    page.dayPicker()->blockSignals(true);
    page.dayPicker()->setDate(day);
    page.dayPicker()->blockSignals(false);
    page.show();

    StallMeter meter;
    // Baseline: the idle loop for one second.
    meter.start();
    QEventLoop idle;
    QTimer::singleShot(1000, &idle, &QEventLoop::quit);
    idle.exec();
    const double baseline = std::max(meter.stop(), 0.1);
    out() << QString::asprintf("idle loop        longest gap %6.1f ms (baseline)\n", baseline) << Qt::flush;

    bool allRead = true;
    for (int i = 0; i < refreshes; ++i) {
        QEventLoop loop;
        QObject::connect(&page, &HomeBoardPage::refreshed, &loop, &QEventLoop::quit);
        meter.start();
        page.refresh();
        if (page.isLoading())
            loop.exec();
        const double longest = meter.stop();
        allRead = allRead && page.board().has_value();
        out() << QString::asprintf(
                     "refresh %d        read %6.2f s   longest stall %6.1f ms   x%.1f baseline   %s\n", i + 1,
                     meter.seconds(), longest, longest / baseline,
                     longest <= 100 ? "ok (<= 100 ms)" : "OVER 100 ms")
              << Qt::flush;
    }
    if (page.board())
        out() << "board: " << page.board()->total().present << " present, " << page.board()->total().late
              << " late, " << page.board()->total().absent << " absent, " << page.counts()->rowCount()
              << " counts rows" << Qt::endl;
    if (!allRead)
        out() << "read error: " << page.status()->text() << Qt::endl;
    return allRead ? 0 : 1;
}
