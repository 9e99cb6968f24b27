// Push benchmark: N records pushed over loopback HTTP by one emulated clock in batches of
// 128 lines, then the same number pushed by 20 clocks at once, each into a fresh
// database; beside them the same rows stored by the pull download's batched write
// (writePunches, one call), measured in the same run. Punches stored per second, and
// the ratio of each push figure to the pull one.
// Usage: bench_push [RECORDS=100000] [indexed]
// "indexed" adds indexes on POINTAGE (TEMPS) and (POINTAGE1) to each database first, to see
// what the duplicate test's range read and the placeholders' deletion cost per batch.
#include "attendance/PunchIntake.h"
#include "data/TData1.h"
#include "devices/push/PushService.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/PushClockEmulator.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTextStream>

#include <atomic>
#include <thread>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int BatchLines = 128;
constexpr int Clocks = 20;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// `count` records of 200 staff from 2026-03-01, one a minute, distinct keys.
QList<PushClockEmulator::Record> records(int count, int staffOffset)
{
    QList<PushClockEmulator::Record> list;
    const QDateTime start(QDate(2026, 3, 1), QTime(6, 0), Qt::UTC);
    for (int i = 0; i < count; ++i)
        list.append(
            {QString::number(1000 + staffOffset + i % 200), start.addSecs(qint64(i / 200) * 60 + i % 60)});
    return list;
}

struct Database
{
    TestDatabase database;
    RecordingPlatform platform;
    ScriptedPrompt prompt;
    std::unique_ptr<TData1> data;
    static inline bool indexed = false;
    bool open()
    {
        if (!database.isValid())
            return false;
        data =
            std::make_unique<TData1>(database.settings(), platform, prompt, ProgramFolder(database.folder()));
        if (!data->connectFirebird(u"127.0.0.1"_s, database.file(), nullptr))
            return false;
        if (indexed) {
            QSqlQuery(data->C1()).exec(u"CREATE INDEX IX_BENCH_TEMPS ON POINTAGE (TEMPS)"_s);
            QSqlQuery(data->C1()).exec(u"CREATE INDEX IX_BENCH_ETAT ON POINTAGE (POINTAGE1)"_s);
        }
        return true;
    }
    int punches()
    {
        QSqlQuery q(data->C1());
        q.exec(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 IS NULL OR POINTAGE1 <> 'N'"_s);
        return q.next() ? q.value(0).toInt() : -1;
    }
};

std::unique_ptr<push::PushService> serve(Database& db)
{
    PushConfig config;
    config.address = u"127.0.0.1"_s;
    config.port = 0;
    config.acceptFrom = QDate(2026, 1, 1);
    config.burst = 100000;
    config.refillPerSecond = 100000;
    config.threads = Clocks + 4;
    config.sourceConnection = db.data->connectionName();
    auto service = std::make_unique<push::PushService>();
    QString error;
    if (!service->start(config, &error)) {
        out() << "receiver not started: " << error << Qt::endl;
        return nullptr;
    }
    return service;
}

// One clock's records in batches; false when a batch was not acknowledged.
bool pushAll(const PushClockEmulator& clock, const QList<PushClockEmulator::Record>& log)
{
    for (qsizetype at = 0; at < log.size(); at += BatchLines) {
        QList<QByteArray> lines;
        for (qsizetype i = at; i < std::min(log.size(), at + BatchLines); ++i)
            lines << PushClockEmulator::line(log[i]);
        const HttpReply reply = clock.uploadLines(lines, QString::number(at + 1));
        if (reply.status != 200)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    Database::indexed = argc > 2 && QString::fromLocal8Bit(argv[2]) == u"indexed";
    out() << "records: " << count << ", batches of " << BatchLines << " lines"
          << (Database::indexed ? ", POINTAGE indexed on TEMPS and POINTAGE1" : "") << Qt::endl;

    // The pull path: every row in one batched write.
    double pullRate = 0;
    {
        Database db;
        if (!db.open())
            return 1;
        PunchWrite write;
        for (const auto& r : records(count, 0))
            write.punches.append({r.pin, r.moment});
        JobProgress progress;
        QElapsedTimer timer;
        timer.start();
        const PunchWriteResult written = writePunches(db.data->db(), write, progress);
        const qint64 ms = std::max<qint64>(1, timer.elapsed());
        pullRate = written.added * 1000.0 / ms;
        out() << "pull batched write: " << written.added << " punches in " << ms << " ms, "
              << qRound(pullRate) << " punches/s" << Qt::endl;
    }

    // One push clock.
    {
        Database db;
        if (!db.open())
            return 1;
        QSqlQuery(db.data->C1())
            .exec(u"INSERT INTO POINTEUS (N_POINTEUS, PROTOCOLE, NUMERO_SERIE)"
                  " VALUES ('1', 'ZK PUSH', 'BENCH0000')"_s);
        auto service = serve(db);
        if (!service)
            return 1;
        const PushClockEmulator clock(u"BENCH0000"_s, quint16(service->port()));
        QElapsedTimer timer;
        timer.start();
        const bool ok = pushAll(clock, records(count, 0));
        const qint64 ms = std::max<qint64>(1, timer.elapsed());
        const int stored = db.punches();
        const double rate = stored * 1000.0 / ms;
        out() << "one push clock: " << stored << " punches in " << ms << " ms, " << qRound(rate)
              << " punches/s, " << QString::number(rate / pullRate, 'f', 2) << "x the pull write"
              << (ok ? "" : " (a batch was refused)") << Qt::endl;
    }

    // Twenty push clocks at once, each from its own loopback address.
    {
        Database db;
        if (!db.open())
            return 1;
        for (int c = 0; c < Clocks; ++c)
            QSqlQuery(db.data->C1())
                .exec(
                    u"INSERT INTO POINTEUS (N_POINTEUS, PROTOCOLE, NUMERO_SERIE) VALUES ('%1', 'ZK PUSH', 'BENCH%2')"_s
                        .arg(c + 1)
                        .arg(c + 1, 4, 10, QLatin1Char('0')));
        auto service = serve(db);
        if (!service)
            return 1;
        QElapsedTimer timer;
        timer.start();
        std::vector<std::thread> threads;
        std::atomic<int> refused = 0;
        for (int c = 0; c < Clocks; ++c)
            threads.emplace_back([&, c] {
                const PushClockEmulator clock(u"BENCH%1"_s.arg(c + 1, 4, 10, QLatin1Char('0')),
                                              quint16(service->port()), u"127.0.1.%1"_s.arg(c + 1));
                if (!pushAll(clock, records(count / Clocks, c * 200)))
                    ++refused;
            });
        for (std::thread& t : threads)
            t.join();
        const qint64 ms = std::max<qint64>(1, timer.elapsed());
        const int stored = db.punches();
        const double rate = stored * 1000.0 / ms;
        out() << Clocks << " push clocks at once: " << stored << " punches in " << ms << " ms, "
              << qRound(rate) << " punches/s, " << QString::number(rate / pullRate, 'f', 2)
              << "x the pull write, " << refused << " clock(s) with a refused batch" << Qt::endl;
    }
    return 0;
}
