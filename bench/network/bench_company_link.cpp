// Times a workstation's download, computation and reports over the company network,
// without delay (workstation 1) and over the delaying cable (workstation 3), interleaved
// in each run; each figure with its ratio and the packets the workstation sent, and the
// same from the connection on (a window's job finds its connection open). Run by
// hand inside the namespaces the network test builds (as root):
//
//   KOVA_NET_SIMULATOR=build/tools/zk-simulator/kova-zk-simulator bash tests/network/company_network.sh
//       . build/bench/network/bench_company_link build/cli build/tests/network/tst_lan_place
//       [--runs R] [--delay MS+JITTER]
//
// The delay is wirefilter's, each way: 10+2.5 (default) is 20 ms ± 5 ms a round trip.
// Goal: each job within 3 times its time without delay.
#include "bench/support/BenchCompany.h"
#include "data/Sql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {

const QString ServerAddress = u"10.251.0.2"_s;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

[[noreturn]] void die(const QString& what)
{
    QTextStream(stderr) << "bench_company_link: " << what << Qt::endl;
    std::exit(1);
}

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

QString work()
{
    return env("KOVA_NET_WORK");
}

QString databaseFile()
{
    return work() + u"/KOVA_ZEVIZEDEZ/KOVA_ZEVIZEDEZ.FDB"_s;
}

QString station(int n)
{
    return env(QByteArray("KOVA_NET_W" + QByteArray::number(n)).constData());
}

QString stationSettings(int n)
{
    return work() + u"/poste%1.conf"_s.arg(n);
}

// Runs `program` and returns its exit code (-1 when it did not end normally); its output in `output`.
int run(const QString& program, const QStringList& args, QString* output = nullptr,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(-1);
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString setting(const QString& section, const QString& key)
{
    QString value;
    run(u"bash"_s,
        {u"-c"_s, u"source \"$1/scripts/common.sh\" && setting %1 %2"_s.arg(section, key), u"bash"_s,
         env("KOVA_NET_SOURCE")},
        &value);
    return value.trimmed();
}

// The packets workstation n has sent on its cable so far.
qint64 packetsSent(int n)
{
    QString text;
    run(u"ip"_s, {u"netns"_s, u"exec"_s, station(n), u"cat"_s, u"/proc/net/dev"_s}, &text);
    for (const QString& line : text.split(u'\n')) {
        const QStringList f = line.simplified().split(u' ');
        if (f.size() > 10 && (f[0] == u"eth0:" || f[0] == u"tap0:"))
            return f[10].toLongLong();
    }
    return 0;
}

struct Timing
{
    double seconds = 0;
    double afterConnection = 0; // from kova-batch's "Connexion :" line: the job as a window runs it
    qint64 packets = 0;
};

Timing batch(int n, QStringList args)
{
    args << u"--database"_s << ServerAddress + u':' + databaseFile() << u"--settings"_s << stationSettings(n);
    const qint64 before = packetsSent(n);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    p.start(u"ip"_s,
            QStringList{u"netns"_s, u"exec"_s, station(n), env("KOVA_NET_BATCH") + u"/kova-batch"_s} + args);
    QByteArray output;
    qint64 connectedMs = -1;
    while (p.waitForReadyRead(-1) || p.state() != QProcess::NotRunning) {
        output += p.readAll();
        if (connectedMs < 0 && output.contains("Connexion : "))
            connectedMs = clock.elapsed();
    }
    p.waitForFinished(-1);
    const qint64 totalMs = clock.elapsed();
    output += p.readAll();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        die(u"kova-batch %1 on workstation %2: %3"_s.arg(args.join(u' '))
                .arg(n)
                .arg(QString::fromUtf8(output)));
    return {double(totalMs) / 1000.0, double(totalMs - qMax<qint64>(connectedMs, 0)) / 1000.0,
            packetsSent(n) - before};
}

void prepareWorkstations()
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(u"KOVA_SHARE_PASSWORD"_s, setting(u"sharing"_s, u"password"_s));
    for (int n : {1, 3}) {
        e.insert(u"KOVA_SETTINGS"_s, stationSettings(n));
        QString output;
        if (run(u"ip"_s,
                {u"netns"_s, u"exec"_s, station(n), u"bash"_s, u"-c"_s,
                 u"source \"$1/scripts/common.sh\" && source \"$1/scripts/network.sh\" && write_settings && "
                 "take_workstation_settings 10.251.0.2"_s,
                 u"bash"_s, env("KOVA_NET_SOURCE")},
                &output, e) != 0)
            die(u"workstation %1: %2"_s.arg(n).arg(output));
    }
}

// A clock on 127.0.0.1:4370 of workstations 1 and 3, registered as "01": a month of punches.
std::vector<std::unique_ptr<QProcess>> startClocks(QSqlDatabase& db)
{
    const QString log = work() + u"/pointeuse.log"_s;
    QFile file(log);
    if (!file.open(QIODevice::WriteOnly))
        die(u"cannot write "_s + log);
    for (int s = 0; s < 100; ++s)
        for (int d = 1; d <= 31; ++d)
            for (const char* time : {"07:58", "17:02"})
                file.write(QStringLiteral("%1;2025-05-%2 %3:00\n")
                               .arg(10000 + s)
                               .arg(d, 2, 10, QChar(u'0'))
                               .arg(QLatin1String(time))
                               .toUtf8());
    file.close();
    QSqlQuery q(db);
    if (!q.exec(u"DELETE FROM POINTEUS"_s) ||
        !q.exec(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('01', '127.0.0.1', 4370, "
                "'ZkTeco')"_s))
        die(q.lastError().text());
    std::vector<std::unique_ptr<QProcess>> clocks;
    for (int n : {1, 3}) {
        auto clock = std::make_unique<QProcess>();
        clock->start(u"ip"_s, {u"netns"_s, u"exec"_s, station(n), env("KOVA_NET_SIMULATOR"), u"--address"_s,
                               u"127.0.0.1"_s, u"--port"_s, u"4370"_s, u"--log"_s, log});
        if (!clock->waitForReadyRead(10000))
            die(u"the clock simulator did not start on workstation %1"_s.arg(n));
        clocks.push_back(std::move(clock));
    }
    return clocks;
}

void setDelay(const QString& delay)
{
    QFile pidFile(work() + u"/wire.vpid"_s);
    if (!pidFile.open(QIODevice::ReadOnly))
        die(u"no wirefilter"_s);
    run(u"kill"_s, {QString::fromLatin1(pidFile.readAll()).trimmed()});
    pidFile.close();
    QThread::msleep(200);
    if (run(u"sh"_s, {u"-c"_s, env("KOVA_NET_WIRE") + u" -d "_s + delay}) != 0)
        die(u"wirefilter did not start"_s);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 3;
    QString delay = u"10+2.5"_s;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--runs")
            runs = args[i + 1].toInt();
        else if (args[i] == u"--delay")
            delay = args[i + 1];
        else
            die(u"unknown option "_s + args[i]);
    }
    if (work().isEmpty() || env("KOVA_NET_SIMULATOR").isEmpty())
        die(u"run by tests/network/company_network.sh, with KOVA_NET_SIMULATOR naming kova-zk-simulator"_s);

    QSqlDatabase db = QSqlDatabase::addDatabase(u"QIBASE"_s, u"server"_s);
    db.setHostName(u"127.0.0.1"_s);
    db.setDatabaseName(databaseFile());
    db.setUserName(u"SYSDBA"_s);
    db.setPassword(setting(u"firebird"_s, u"password"_s));
    db.setConnectOptions(u"ISC_DPB_LC_CTYPE=UTF8"_s);
    if (!db.open())
        die(db.lastError().text());
    DbError error;
    if (bench::makeCompany(db, 100, 2, &error) < 0)
        die(error.text);
    prepareWorkstations();
    const auto clocks = startClocks(db);
    setDelay(delay);
    out() << "company: 100 staff, January and February 2025; a clock of 6200 punches (May)\n"
          << "workstation 1: no delay; workstation 3: " << delay << " ms each way" << Qt::endl;

    struct Job
    {
        QString name;
        QStringList args;
    };
    const QString pdf = work() + u"/etat.pdf"_s;
    const QList<Job> jobs{
        {u"download"_s,
         {u"download"_s, u"--from"_s, u"2025-05-01"_s, u"--to"_s, u"2025-05-31"_s, u"--keep"_s}},
        {u"computation"_s, {u"compute"_s}},
        {u"presence report"_s, {u"report"_s, u"presence"_s, u"--month"_s, u"2025-01"_s, u"--pdf"_s, pdf}},
        {u"pay report"_s, {u"report"_s, u"pay"_s, u"--month"_s, u"2025-01"_s, u"--pdf"_s, pdf}},
    };
    for (int r = 1; r <= runs; ++r) {
        for (const Job& job : jobs) {
            Timing t[2];
            for (int side = 0; side < 2; ++side) {
                // Each download stores the month again.
                QSqlQuery q(db);
                if (job.name == u"download" &&
                    !q.exec(u"DELETE FROM POINTAGE WHERE TEMPS >= '2025-05-01' AND TEMPS < '2025-06-02'"_s))
                    die(q.lastError().text());
                t[side] = batch(side == 0 ? 1 : 3, job.args);
            }
            out() << u"run %1  %2: %3 s (%4 packets) without delay, %5 s (%6 packets) delayed: %7x; "
                     "after the connection: %8 s, %9 s: %10x"_s.arg(r)
                         .arg(job.name, -16)
                         .arg(t[0].seconds, 0, 'f', 2)
                         .arg(t[0].packets)
                         .arg(t[1].seconds, 0, 'f', 2)
                         .arg(t[1].packets)
                         .arg(t[1].seconds / t[0].seconds, 0, 'f', 2)
                         .arg(t[0].afterConnection, 0, 'f', 2)
                         .arg(t[1].afterConnection, 0, 'f', 2)
                         .arg(t[1].afterConnection / t[0].afterConnection, 0, 'f', 2)
                  << Qt::endl;
        }
    }
    for (const auto& clock : clocks) {
        clock->kill();
        clock->waitForFinished();
    }
    return 0;
}
