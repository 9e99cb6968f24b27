// A company network: this program runs inside the server's namespace (company_network.sh
// builds it), where 127.0.0.1:3050 is the server's own Firebird, and drives three
// workstations (10.251.0.11 to .13) through kova-batch with the program login. Each
// workstation runs under a host name of its own ("POSTE-1"...), as the work lock names it.
#include "bench/support/BenchCompany.h"
#include "data/Sql.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>
#include <vector>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {

// The workstations reach the database through this address, while the test's own connections go
// through 127.0.0.1. cut() blocks exactly this address, so cutting a workstation off leaves the
// test able to watch the server.
const QString ServerAddress = u"10.251.0.2"_s;
// The server's keep-alive and retransmission settings give up a silent workstation
// after about 30 s; a statement still running adds its own time.
constexpr int LostBoundSeconds = 90;
// The workstations' statement_timeout (10 s), a probe of the server bounded by 10 s, the
// closing of the connections.
constexpr int DroppedJobBoundSeconds = 40;
// Ten minutes, the longest finish() waits for one kova-batch run before it reports -1.
constexpr int JobMs = 600000;

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

QString work()
{
    return env("KOVA_NET_WORK");
}

QString folder()
{
    return work() + u"/KOVA_ZEVIZEDEZ"_s;
}

QString databaseFile()
{
    return folder() + u"/KOVA_ZEVIZEDEZ.FDB"_s;
}

// The name of workstation n's network namespace, read from KOVA_NET_W1 to KOVA_NET_W3. The
// temporary byte array lives until the whole expression ends, so the pointer stays valid during
// the call to env().
QString station(int n)
{
    return env(QByteArray("KOVA_NET_W" + QByteArray::number(n)).constData());
}

QString stationSettings(int n)
{
    return work() + u"/poste%1.conf"_s.arg(n);
}

QString address(int n)
{
    // Workstation 3 gives 10 + 3, so 10.251.0.13. attachmentsFrom() matches connections against
    // this text.
    return u"10.251.0.%1"_s.arg(10 + n);
}

// A shell command run with the set-up's functions, in this namespace.
int setupShell(const QString& script, const QMap<QString, QString>& extraEnv, QString* output)
{
    QProcess bash;
    // A process environment set by hand replaces the inherited one, so it starts from the
    // inherited variables. An entry of extraEnv then wins over a variable of the same name.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
        e.insert(it.key(), it.value());
    bash.setProcessEnvironment(e);
    bash.setProcessChannelMode(QProcess::MergedChannels);
    // After "-c" and the script, bash takes "bash" as $0 and the source folder as $1, which is how
    // the two source commands find their files. The && chain stops before the script if either
    // file fails to load.
    bash.start(u"bash"_s,
               {u"-c"_s,
                u"source \"$1/scripts/common.sh\" && source \"$1/scripts/network.sh\" && "_s + script,
                u"bash"_s, env("KOVA_NET_SOURCE")});
    bash.waitForFinished(120000);
    if (output)
        *output = QString::fromUtf8(bash.readAll());
    // A bash ended by a signal has no exit code of its own; -1 cannot be confused with a real one,
    // which runs from 0 to 255.
    return bash.exitStatus() == QProcess::NormalExit ? bash.exitCode() : -1;
}

// Runs a program in workstation n's network but under this machine's host name, unlike
// startBatch(). "ip netns exec" becomes the program it starts, so the exit code is the program's
// own. Standard output and error arrive mixed in output.
int inStation(int n, const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(u"ip"_s, QStringList{u"netns"_s, u"exec"_s, station(n), program} + args);
    p.waitForFinished(60000);
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// kova-batch on workstation n, on the server's database, with its settings.
std::unique_ptr<QProcess> startBatch(int n, QStringList args)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::MergedChannels);
    // The command and its own options come first in args, then these two. args is taken by value,
    // so the caller's list stays as it was.
    args << u"--database"_s << ServerAddress + u':' + databaseFile() << u"--settings"_s << stationSettings(n);
    // "unshare --uts" gives the job a private host name, so the hostname command does not rename
    // the machine. sh receives "POSTE-n" as $0 and kova-batch with its arguments as "$@". Each
    // exec replaces the process before it, so the QProcess returned here follows kova-batch itself
    // and reports its exit code.
    p->start(u"ip"_s, QStringList{u"netns"_s, u"exec"_s, station(n), u"unshare"_s, u"--uts"_s, u"sh"_s,
                                  u"-c"_s, u"hostname \"$0\" && exec \"$@\""_s, u"POSTE-%1"_s.arg(n),
                                  env("KOVA_NET_BATCH") + u"/kova-batch"_s} +
                          args);
    return p;
}

// How a kova-batch run ended: its exit code, or -1 for a crash or a run still going at the time
// limit, and everything it printed.
struct Ended
{
    int code = -1;
    QString out;
};

Ended finish(QProcess& p)
{
    p.waitForFinished(JobMs);
    // A process that is still running also reports NormalExit and exit code 0, so the state is
    // checked too. Without that, a job that outlived JobMs would pass for a success.
    return {p.exitStatus() == QProcess::NormalExit && p.state() == QProcess::NotRunning ? p.exitCode() : -1,
            QString::fromUtf8(p.readAll())};
}

// The third workstation's cable: wirefilter started again with "-d MS+JITTER" each way.
bool setDelay(const QString& delay)
{
    QFile pidFile(work() + u"/wire.vpid"_s);
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    // The running wirefilter is stopped before another takes over the link. trimmed() removes the
    // newline of the process id file, which kill would refuse as part of a number.
    QProcess::execute(u"kill"_s, {QString::fromLatin1(pidFile.readAll()).trimmed()});
    pidFile.close();
    // KOVA_NET_WIRE holds a whole command line, so it goes through sh with the delay added at its
    // end: "10+2.5" gives "... -d 10+2.5". execute() waits for that command to return. The delay
    // then stays on the link after the test that set it, because cleanup() does not reset it; a
    // test that depends on a delay sets its own.
    return QProcess::execute(u"sh"_s, {u"-c"_s, env("KOVA_NET_WIRE") + u" -d "_s + delay}) == 0;
}

// Cuts workstation n off from the server, or joins it again. Packets are dropped in both
// directions without any reply, so neither end is told that the connection is gone, as with an
// unplugged cable.
bool cut(int n, bool on)
{
    // A table of its own lets one delete undo both chains. arg() fills in both %1 marks with the
    // server's address.
    const QString rules =
        u"table inet cut { chain o { type filter hook output priority 0; ip daddr %1 drop; };"
        " chain i { type filter hook input priority 0; ip saddr %1 drop; }; }"_s.arg(ServerAddress);
    if (on)
        return inStation(n, u"nft"_s, {u"add"_s, rules}) == 0;
    // This fails when there is no cut to undo; cleanup() counts on that being harmless and ignores
    // the result.
    return inStation(n, u"nft"_s, {u"delete"_s, u"table"_s, u"inet"_s, u"cut"_s}) == 0;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and some depend on it. The archives test
// needs the archive made by the backup test, and the tables, m_reference and the link's delay
// carry over from one test to the next. initTestCase() runs once before them all; if it fails,
// none of them runs.
class TestCompanyNetwork : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void setupLeavesARunningServer_data();
    void setupLeavesARunningServer();
    void workstationsHoldOnlyTheProgramLogin();
    void connectionDialogFindsTheServer();
    void computationsQueueAndBothFinish();
    void cutOffWorkstationLosesTheLock_data();
    void cutOffWorkstationLosesTheLock();
    void delayedLinkGivesTheSameResults_data();
    void delayedLinkGivesTheSameResults();
    void backupFromAWorkstationLandsInTheServersArchive_data();
    void backupFromAWorkstationLandsInTheServersArchive();
    void archivesOfTheServerListAndOpenAsACopy();
    void updateFoundInTheServersUpdates();

private:
    // Each call returns a handle on the one connection initTestCase() opened. Closing it through
    // one handle closes it for all of them.
    QSqlDatabase server() const { return QSqlDatabase::database(u"server"_s); }
    QString administratorPassword() const;
    // Every row of the punch, daily and monthly tables, as one digest per table.
    QString snapshot() const;
    // The number of connections the server holds from this address, or -1 when the query fails.
    int attachmentsFrom(const QString& ip) const;
    // Waits until workstation n's job runs: its own connection beside the command's.
    bool waitForJobOn(int n) const;
    // Runs a computation on workstation 1 and returns the snapshot, or an empty string if the job
    // fails.
    QString computedReference();
    // A clock on 127.0.0.1:4370 in workstations 2 and 3, registered as "01", with May's punches.
    bool startClocks();

    // The import and download rows of the cut-off test add punches and then store the new state
    // here.
    QString m_reference; // the tables after a computation of the seeded company
    // Filled by startClocks() and stopped by cleanup(), even when the test that started them
    // fails.
    std::vector<std::unique_ptr<QProcess>> m_clocks;
};

QString TestCompanyNetwork::administratorPassword() const
{
    QString out;
    setupShell(u"setting firebird password"_s, {}, &out);
    return out.trimmed();
}

void TestCompanyNetwork::initTestCase()
{
    // Every path below is built from this folder, so it is checked before anything is opened.
    QVERIFY2(!work().isEmpty(), "run by company_network.sh, inside the server's namespace");
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QIBASE"_s, u"server"_s);
    db.setHostName(u"127.0.0.1"_s);
    db.setDatabaseName(databaseFile());
    db.setUserName(u"SYSDBA"_s);
    db.setPassword(administratorPassword());
    db.setConnectOptions(u"ISC_DPB_LC_CTYPE=UTF8"_s);
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    DbError error;
    QVERIFY2(bench::makeCompany(db, 100, 2, &error) > 0, qPrintable(error.text));

    // Each workstation as "setup.sh --workstation" prepares it: the company's logins from
    // the share, a short bound on a silent server.
    QString out;
    QCOMPARE(setupShell(u"setting sharing password"_s, {}, &out), 0);
    const QString sharePassword = out.trimmed();
    for (int n = 1; n <= 3; ++n) {
        // Two shells are nested here. The outer one gets the source folder as $1 and the namespace
        // as $2; the single quotes keep it from expanding the inner script, whose own $1 is the
        // source folder passed again at the end. The ten seconds set last are the
        // statement_timeout that DroppedJobBoundSeconds counts on.
        const QString script =
            u"ip netns exec \"$2\" bash -c 'source \"$1/scripts/common.sh\"; source "
            "\"$1/scripts/network.sh\"; write_settings; take_workstation_settings 10.251.0.2; "
            "set_setting database statement_timeout 10' bash \"$1\""_s;
        QProcess bash;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // Gives each workstation a settings file of its own, the same one startBatch() passes with
        // --settings later.
        e.insert(u"KOVA_SETTINGS"_s, stationSettings(n));
        e.insert(u"KOVA_SHARE_PASSWORD"_s, sharePassword);
        bash.setProcessEnvironment(e);
        bash.setProcessChannelMode(QProcess::MergedChannels);
        bash.start(u"bash"_s, {u"-c"_s, script, u"bash"_s, env("KOVA_NET_SOURCE"), station(n)});
        QVERIFY(bash.waitForFinished(60000));
        QVERIFY2(bash.exitCode() == 0, bash.readAll().constData());
    }
    // This comes last because the computation runs on workstation 1 and needs the settings written
    // above.
    m_reference = computedReference();
    QVERIFY(!m_reference.isEmpty());
}

// Qt Test calls this after each test and each data row, including failed ones. A cut or a clock
// left behind by a failed check would otherwise disturb the next row.
void TestCompanyNetwork::cleanup()
{
    for (int n = 1; n <= 3; ++n)
        cut(n, false);
    for (auto& clock : m_clocks) {
        clock->kill();
        // The wait lets the clock give up port 4370 before a later row starts another one on it.
        clock->waitForFinished();
    }
    m_clocks.clear();
}

// Gives one "table:rows:digest" part per table, separated by spaces. An empty table still gives a
// part with 0 rows, so an empty result means that a query failed.
QString TestCompanyNetwork::snapshot() const
{
    QStringList parts;
    for (const QString& table : {u"POINTAGE"_s, u"POINTAGE_P"_s, u"RESULT"_s}) {
        QSqlQuery q(server());
        q.setForwardOnly(true);
        if (!q.exec(u"SELECT * FROM "_s + table))
            return {};
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.record().count(); ++c)
                cells << q.value(c).toString();
            // The separator keeps cell borders in the digest: without it, the cells "1" and "23"
            // would read the same as "12" and "3".
            rows << cells.join(QChar(31));
        }
        // The server promises no row order without ORDER BY. Sorting makes two tables with the
        // same rows give the same digest, whatever order they were written in.
        rows.sort();
        parts << u"%1:%2:%3"_s.arg(table)
                     .arg(rows.size())
                     .arg(QString::fromLatin1(
                         QCryptographicHash::hash(rows.join(u'\n').toUtf8(), QCryptographicHash::Sha1)
                             .toHex()));
    }
    return parts.join(u' ');
}

int TestCompanyNetwork::attachmentsFrom(const QString& ip) const
{
    QSqlQuery q(server());
    if (!q.exec(
            u"SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_ADDRESS STARTING WITH '%1/'"_s.arg(ip)) ||
        !q.next())
        return -1;
    return q.value(0).toInt();
}

bool TestCompanyNetwork::waitForJobOn(int n) const
{
    // 1200 turns of 50 ms allow about a minute. A failed count of -1 is below 2 and simply leads
    // to another try.
    for (int i = 0; i < 1200; ++i) {
        if (attachmentsFrom(address(n)) >= 2)
            return true;
        QTest::qWait(50);
    }
    return false;
}

QString TestCompanyNetwork::computedReference()
{
    auto job = startBatch(1, {u"compute"_s});
    const Ended ended = finish(*job);
    if (ended.code != 0) {
        qWarning().noquote() << ended.out;
        return {};
    }
    return snapshot();
}

bool TestCompanyNetwork::startClocks()
{
    const QString log = work() + u"/pointeuse.log"_s;
    QFile file(log);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Writes 100 numbers, 31 days and 2 times, so 6200 lines, the first being "10000;2025-05-01
    // 07:58:00". The day is padded to two digits.
    for (int s = 0; s < 100; ++s)
        for (int d = 1; d <= 31; ++d)
            for (const char* time : {"07:58", "17:02"})
                file.write(QStringLiteral("%1;2025-05-%2 %3:00\n")
                               .arg(10000 + s)
                               .arg(d, 2, 10, QChar(u'0'))
                               .arg(QLatin1String(time))
                               .toUtf8());
    file.close();
    QSqlQuery q(server());
    if (!q.exec(u"DELETE FROM POINTEUS"_s) ||
        !q.exec(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('01', '127.0.0.1', 4370, "
                "'ZkTeco')"_s))
        return false;
    for (int n : {2, 3}) {
        auto clock = std::make_unique<QProcess>();
        clock->setProcessChannelMode(QProcess::MergedChannels);
        clock->start(u"ip"_s, {u"netns"_s, u"exec"_s, station(n), env("KOVA_NET_SIMULATOR"), u"--address"_s,
                               u"127.0.0.1"_s, u"--port"_s, u"4370"_s, u"--log"_s, log});
        // Waiting for this message ensures that the clock accepts connections before a job tries
        // to download from it. On failure the local pointer ends this clock, and cleanup() ends
        // one already stored.
        if (!clock->waitForReadyRead(10000) || !clock->readAll().contains("listening on"))
            return false;
        m_clocks.push_back(std::move(clock));
    }
    return true;
}

void TestCompanyNetwork::setupLeavesARunningServer_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("wrongPassword");
    QTest::addColumn<QString>("message");
    // With this row the script stores a password the running server does not accept, then asks for
    // a normal start.
    QTest::newRow("another SYSDBA password")
        << u"start_firebird"_s << true << u"la clé « password » de la section [firebird]"_s;
    QTest::newRow("a server the set-up did not start, to be reconfigured")
        << u"start_firebird restart"_s << false << u"que la mise en place n'a pas démarré"_s;
}

// Checks that the set-up refuses to take over a running server: it must fail with the expected
// message and leave the process and its password alone.
void TestCompanyNetwork::setupLeavesARunningServer()
{
    QFETCH(QString, script);
    QFETCH(bool, wrongPassword);
    QFETCH(QString, message);
    // The script works on a copy of the settings, so the false password never reaches the file the
    // other tests read.
    const QString settings = work() + u"/other.conf"_s;
    QFile::remove(settings);
    QVERIFY(QFile::copy(env("KOVA_SETTINGS"), settings));
    const QString pidFile = env("FIREBIRD_ROOT") + u"/firebird.pid"_s;
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    // Kept in memory because the second row's script deletes the file.
    const QString serverPid = QString::fromLatin1(pid.readAll()).trimmed();
    pid.close();
    QString prefix = u"set_setting firebird password Another0Password && "_s;
    if (!wrongPassword) // the process id file of a server someone else started is not there
        prefix = u"rm -f \"$FIREBIRD_ROOT/firebird.pid\" && "_s;
    QString out;
    const int code = setupShell(prefix + script, {{u"KOVA_SETTINGS"_s, settings}}, &out);
    // The process id file is written back before the checks, since a failed QVERIFY leaves the
    // function at once and would skip it.
    QFile::remove(pidFile);
    QFile restored(pidFile);
    QVERIFY(restored.open(QIODevice::WriteOnly));
    restored.write(serverPid.toLatin1() + '\n');
    restored.close();
    QVERIFY2(code != 0, qPrintable(out));
    QVERIFY2(out.contains(message), qPrintable(out));
    QVERIFY2(!out.contains(u"Another0Password"_s), "the message shows a password");
    // Still running, with its own password.
    QVERIFY(QFile::exists(u"/proc/"_s + serverPid));
    // A connection already open would prove nothing about the password, so it is closed and opened
    // again with the administrator's login. The later tests go on with this reopened connection.
    server().close();
    QVERIFY2(server().open(), qPrintable(server().lastError().text()));
}

void TestCompanyNetwork::workstationsHoldOnlyTheProgramLogin()
{
    QFile file(stationSettings(1));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString settings = QString::fromUtf8(file.readAll());
    // The newlines on both sides make the whole line match; a longer user name starting with
    // KOVA_APP would not pass.
    QVERIFY(settings.contains(u"\nuser = KOVA_APP\n"_s));
    QVERIFY(settings.contains(u"\nrole = KOVA_PROGRAMME\n"_s));
    QVERIFY(!settings.contains(administratorPassword()));

    // The program login does the program's work and nothing of the administrator's.
    QString out;
    QCOMPARE(setupShell(u"setting program password"_s, {}, &out), 0);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QIBASE"_s, u"program"_s);
    db.setHostName(u"127.0.0.1"_s);
    db.setDatabaseName(databaseFile());
    db.setUserName(u"KOVA_APP"_s);
    db.setPassword(out.trimmed());
    db.setConnectOptions(u"ISC_DPB_SQL_ROLE_NAME=KOVA_PROGRAMME"_s);
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    {
        // The inner block destroys the query before the connection is closed and removed.
        QSqlQuery q(db);
        QVERIFY2(q.exec(u"SELECT COUNT(*) FROM EFFECTIF"_s), qPrintable(q.lastError().text()));
    }
    // Firebird runs DDL at commit: each statement in a transaction of its own.
    for (const QString& statement :
         {u"CREATE USER KOVA_INTRUS PASSWORD 'x'"_s, u"DROP TABLE POINTAGE"_s,
          u"ALTER USER SYSDBA PASSWORD 'x'"_s, u"GRANT KOVA_PROGRAMME TO PUBLIC"_s}) {
        QVERIFY(db.transaction());
        QSqlQuery q(db);
        // A statement counts as done only if the commit succeeds as well, because exec() can
        // accept DDL that the server refuses at commit.
        const bool done = q.exec(statement) && db.commit();
        // Ends the refused transaction so that the next turn can begin its own.
        if (!done)
            db.rollback();
        QVERIFY2(!done, qPrintable(statement));
    }
    db.close();
    // removeDatabase() expects no handle to remain on the connection, so the local one is emptied
    // first.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"program"_s);
}

// Runs the dialog's own test program inside workstation 1, without a display, and takes its exit
// code as the verdict. The address and database file to find are passed in the environment.
void TestCompanyNetwork::connectionDialogFindsTheServer()
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(u"KOVA_SETTINGS"_s, stationSettings(1));
    e.insert(u"KOVA_LAN_SERVER"_s, ServerAddress);
    e.insert(u"KOVA_LAN_DATABASE"_s, databaseFile());
    e.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    p.setProcessEnvironment(e);
    p.start(u"ip"_s, {u"netns"_s, u"exec"_s, station(1), env("KOVA_NET_DIALOG")});
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAll().constData());
}

void TestCompanyNetwork::computationsQueueAndBothFinish()
{
    // The third workstation's link is slow: its computation lasts long enough to queue behind.
    QVERIFY(setDelay(u"10"_s));
    auto first = startBatch(3, {u"compute"_s, u"--wait"_s, u"300"_s});
    QVERIFY(waitForJobOn(3));
    // Leaves the first job another second of work, so that the second one starts while it is under
    // way.
    QTest::qWait(1000);
    auto second = startBatch(1, {u"compute"_s, u"--wait"_s, u"300"_s});
    const Ended a = finish(*first);
    const Ended b = finish(*second);
    QVERIFY2(a.code == 0, qPrintable(a.out));
    QVERIFY2(b.code == 0, qPrintable(b.out));
    // The waiting job must name the workstation that holds the lock by the host name startBatch()
    // gave it.
    QVERIFY2(b.out.contains(u"Le calcul des présences est en cours sur le poste « POSTE-3 »"_s),
             qPrintable(b.out));
    // Two computations one after the other must leave the same tables as the single one of
    // initTestCase().
    QCOMPARE(snapshot(), m_reference);
}

void TestCompanyNetwork::cutOffWorkstationLosesTheLock_data()
{
    QTest::addColumn<QString>("job");
    // This row has to come first: it compares with the reference of the seeded company, which the
    // two rows after it replace.
    QTest::newRow("computation") << u"compute"_s;
    QTest::newRow("import") << u"import-punches"_s;
    QTest::newRow("download") << u"download"_s;
}

// Starts a job on workstation 3, cuts its link midway and waits for the server to drop its
// connections. Workstation 2 then runs the same job and must succeed, while the cut-off job must
// end by itself with an error. The snapshots before, between and after show that the lost job left
// nothing half written.
void TestCompanyNetwork::cutOffWorkstationLosesTheLock()
{
    QFETCH(QString, job);
    QStringList args{job};
    if (job == u"compute") {
        // Nothing computed yet: a computation that was kept would show.
        QSqlQuery q(server());
        QVERIFY(q.exec(u"DELETE FROM RESULT"_s) && q.exec(u"DELETE FROM POINTAGE_P"_s));
    } else if (job == u"import-punches") {
        const QString file = work() + u"/pointages.csv"_s;
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("MATRICULE;TEMPS\r\n");
        // Writes 100 numbers, 30 days and 2 times, so 6000 punches after the heading, the first
        // being "10000;01/04/2025 08:01".
        for (int s = 0; s < 100; ++s)
            for (int d = 1; d <= 30; ++d)
                for (const char* time : {"08:01", "16:58"})
                    csv.write(QStringLiteral("%1;%2/04/2025 %3\r\n")
                                  .arg(10000 + s)
                                  .arg(d, 2, 10, QChar(u'0'))
                                  .arg(QLatin1String(time))
                                  .toUtf8());
        csv.close();
        args << file;
    } else {
        // May's punches on a clock of the workstation's own, for both workstations.
        QVERIFY(startClocks());
        args << u"--from"_s << u"2025-05-01"_s << u"--to"_s << u"2025-05-31"_s << u"--keep"_s;
    }
    // On the slow link, so that the cut falls in the middle of the job.
    QVERIFY(setDelay(u"10"_s));
    // Taken after the preparation above, so the deleted results are already missing from it.
    const QString before = snapshot();
    auto dropped = startBatch(3, args);
    QVERIFY(waitForJobOn(3));
    QTest::qWait(1500);
    QVERIFY(cut(3, true));
    QElapsedTimer clock;
    clock.start();
    qint64 endedMs = -1;
    // The cut-off job may end while the loop below is still waiting for the server. QTest::qWait()
    // runs the event loop, so the signal records the moment of the end, not the moment finish() is
    // called.
    connect(dropped.get(), &QProcess::finished, this, [&] { endedMs = clock.elapsed(); });
    while (attachmentsFrom(address(3)) > 0 && clock.elapsed() < LostBoundSeconds * 1000)
        QTest::qWait(100);
    const qint64 lostMs = clock.elapsed();
    // Taken after the server has dropped the lost job and before workstation 2 starts, so any
    // difference from before can only come from the lost job.
    const QString middle = snapshot();
    qInfo().noquote() << u"%1: the server dropped the cut-off workstation after %2 s"_s.arg(job).arg(
        double(lostMs) / 1000.0, 0, 'f', 1);
    QVERIFY2(lostMs < LostBoundSeconds * 1000, "the server still holds the cut-off workstation");
    // The others go on at once.
    auto other = startBatch(2, args);

    const Ended gone = finish(*dropped);
    if (endedMs < 0)
        endedMs = clock.elapsed();
    // The report quotes the line before the last. With a single line of output the index is -1,
    // and value() returns an empty string instead of failing.
    const QStringList lines = gone.out.trimmed().split(u'\n');
    qInfo().noquote() << u"%1: the cut-off workstation's job ended after %2 s, at « %3 »"_s.arg(job)
                             .arg(double(endedMs) / 1000.0, 0, 'f', 1)
                             .arg(lines.value(lines.size() - 2));
    // Both times run from the cut, but this bound is the workstation's: it must notice the silence
    // by itself within 40 s, whereas the server has 90 s.
    QVERIFY2(endedMs < DroppedJobBoundSeconds * 1000, "the cut-off workstation's job still runs");
    QVERIFY2(gone.code == 1, qPrintable(gone.out));
    QVERIFY2(gone.out.contains(u"ne répond plus"_s) && gone.out.contains(u"rien n'a été enregistré"_s),
             qPrintable(gone.out));
    const Ended went = finish(*other);
    QVERIFY2(went.code == 0, qPrintable(went.out));
    const QString after = snapshot();
    // All or nothing: the lost job either left the tables untouched or had finished its work. An
    // import stopped with 3000 of its 6000 punches kept would match neither snapshot.
    QVERIFY2(middle == before || middle == after, qPrintable(middle));
    // A computation must reproduce the reference exactly. The other two jobs add punches, so their
    // result becomes the new reference.
    if (job == u"compute")
        QCOMPARE(after, m_reference);
    else
        m_reference = after;
}

void TestCompanyNetwork::delayedLinkGivesTheSameResults_data()
{
    QTest::addColumn<QString>("delay"); // each way, wirefilter's "MS+JITTER"
    // The names give the round trip and the values one direction: 10 ms with 2.5 of jitter each
    // way makes 20 ± 5 ms.
    QTest::newRow("20 ms ± 5 ms, a busy office network") << u"10+2.5"_s;
    QTest::newRow("100 ms ± 20 ms, a remote site") << u"50+10"_s;
}

void TestCompanyNetwork::delayedLinkGivesTheSameResults()
{
    QFETCH(QString, delay);
    QVERIFY(setDelay(delay));
    // The same computation from a workstation without delay, then from the delayed one.
    QStringList snapshots;
    QList<double> seconds;
    for (int n : {1, 3}) {
        // The results are deleted before each run, so the second snapshot cannot match merely
        // because the first run's rows are still there.
        QSqlQuery q(server());
        QVERIFY(q.exec(u"DELETE FROM RESULT"_s) && q.exec(u"DELETE FROM POINTAGE_P"_s));
        QElapsedTimer clock;
        clock.start();
        auto job = startBatch(n, {u"compute"_s});
        const Ended ended = finish(*job);
        QVERIFY2(ended.code == 0, qPrintable(ended.out));
        seconds << double(clock.elapsed()) / 1000.0;
        snapshots << snapshot();
    }
    qInfo().noquote() << u"computation: %1 s without delay, %2 s over a link of %3 ms each way (%4x)"_s
                             .arg(seconds[0], 0, 'f', 1)
                             .arg(seconds[1], 0, 'f', 1)
                             .arg(delay)
                             .arg(seconds[1] / seconds[0], 0, 'f', 1);
    // The runs are compared with each other and not with m_reference, since the punches have
    // changed since the first computation.
    QCOMPARE(snapshots[1], snapshots[0]);
}

// The server's archive folder and the names in it.
QStringList archiveNames()
{
    // Hidden files are listed too, so a temporary file left under a dotted name would also show
    // up.
    return QDir(folder() + u"/ARCHIVE"_s).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Runs a command that needs the administrator's password and waits for its end. The password goes
// through standard input, not the command line; closing the channel afterwards tells the program
// that nothing more will come.
Ended batchWithPassword(int n, const QStringList& args, const QString& password)
{
    auto p = startBatch(n, args + QStringList{u"--admin-password-stdin"_s});
    p->waitForStarted();
    p->write(password.toUtf8() + '\n');
    p->closeWriteChannel();
    return finish(*p);
}

void TestCompanyNetwork::backupFromAWorkstationLandsInTheServersArchive_data()
{
    QTest::addColumn<bool>("rightPassword");
    QTest::newRow("the administrator's password") << true;
    QTest::newRow("a wrong password") << false;
}

void TestCompanyNetwork::backupFromAWorkstationLandsInTheServersArchive()
{
    QFETCH(bool, rightPassword);
    const QString password = rightPassword ? administratorPassword() : u"Faux0MotDePasse"_s;
    const QString name = rightPassword ? u"POSTE"_s : u"REFUS"_s;
    const QStringList before = archiveNames();
    const Ended ended = batchWithPassword(1, {u"backup"_s, u"--name"_s, name}, password);
    // Checked first, because the failure messages of the later checks print the whole output.
    QVERIFY2(!ended.out.contains(password), "the output shows the password");
    QStringList added = archiveNames();
    // Removing the earlier names leaves only what this backup added, whatever other archives the
    // folder holds.
    for (const QString& old : before)
        added.removeOne(old);
    if (!rightPassword) {
        QVERIFY2(ended.code == 1, qPrintable(ended.out));
        QVERIFY2(ended.out.contains(u"Sauvegarde de la base : échec"_s), qPrintable(ended.out));
        // A refused backup must leave no file at all in the archive folder, not even a partial
        // one.
        QCOMPARE(added, QStringList());
        return;
    }
    QVERIFY2(ended.code == 0, qPrintable(ended.out));
    qInfo().noquote() << ended.out.trimmed();
    // One archive, nothing else left behind, written by the share's account: it came
    // through the share, not through this machine's file system.
    QCOMPARE(added.size(), 1);
    QVERIFY2(added[0].startsWith(u"POSTE__"_s) && added[0].endsWith(u".zip"_s), qPrintable(added[0]));
    QVERIFY2(ended.out.contains(u"Archive : //10.251.0.2/KOVA/ARCHIVE/"_s + added[0]), qPrintable(ended.out));
    QCOMPARE(QFileInfo(folder() + u"/ARCHIVE/"_s + added[0]).owner(), u"kova"_s);
}

void TestCompanyNetwork::archivesOfTheServerListAndOpenAsACopy()
{
    QString name;
    // Needs an archive from the backup test before it. If there are several, the last in name
    // order is kept, and chopped(4) takes off ".zip" to give the name the command expects.
    for (const QString& file : archiveNames())
        if (file.startsWith(u"POSTE__"_s))
            name = file.chopped(4);
    QVERIFY2(!name.isEmpty(), "a workstation's backup is in the server's ARCHIVE");
    // The temporary pointer lives until the end of the statement, so the process outlasts the call
    // to finish().
    const Ended listed = finish(*startBatch(2, {u"archives"_s}));
    QVERIFY2(listed.code == 0, qPrintable(listed.out));
    QVERIFY2(listed.out.contains(u"Dossier : //10.251.0.2/KOVA/ARCHIVE/"_s), qPrintable(listed.out));
    QVERIFY2(listed.out.contains(u"  POSTE  (%1)"_s.arg(name)), qPrintable(listed.out));
    QVERIFY2(listed.out.contains(u"BASE VIDE  (VIDE)"_s), qPrintable(listed.out));

    const QString copy = folder() + u'/' + name + u".FDB"_s;
    // Opening an archive refuses to replace an existing file, so a copy left by an interrupted run
    // is removed first.
    QFile::remove(copy);
    const Ended opened = batchWithPassword(2, {u"archives"_s, u"--open"_s, name, u"--to"_s, folder()},
                                           administratorPassword());
    QVERIFY2(opened.code == 0, qPrintable(opened.out));
    qInfo().noquote() << listed.out.trimmed();
    qInfo().noquote() << opened.out.trimmed();
    QVERIFY2(opened.out.contains(u"Copie : 10.251.0.2:"_s + copy), qPrintable(opened.out));
    QVERIFY2(!archiveNames().join(u' ').contains(u".nbk"_s), qPrintable(archiveNames().join(u' ')));
    // The copy holds the company as it was, and the program login works in it.
    QString out;
    QCOMPARE(setupShell(u"setting program password"_s, {}, &out), 0);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QIBASE"_s, u"copy"_s);
        db.setHostName(u"127.0.0.1"_s);
        db.setDatabaseName(copy);
        db.setUserName(u"KOVA_APP"_s);
        db.setPassword(out.trimmed());
        db.setConnectOptions(u"ISC_DPB_SQL_ROLE_NAME=KOVA_PROGRAMME"_s);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery inCopy(db);
        QSqlQuery inWorking(server());
        QVERIFY2(inCopy.exec(u"SELECT COUNT(*) FROM EFFECTIF"_s) && inCopy.next(),
                 qPrintable(inCopy.lastError().text()));
        QVERIFY(inWorking.exec(u"SELECT COUNT(*) FROM EFFECTIF"_s) && inWorking.next());
        QCOMPARE(inCopy.value(0).toInt(), inWorking.value(0).toInt());
        // Two empty tables would also have equal counts, so the number must be above zero.
        QVERIFY(inCopy.value(0).toInt() > 0);
        // The connection is closed here and its handles go away with the block, which
        // removeDatabase() needs.
        db.close();
    }
    QSqlDatabase::removeDatabase(u"copy"_s);
    // A second opening never replaces the copy.
    const Ended again = batchWithPassword(2, {u"archives"_s, u"--open"_s, name, u"--to"_s, folder()},
                                          administratorPassword());
    // The refusal is checked twice: by the exit code, and by the first copy still being in place.
    QVERIFY2(again.code == 1, qPrintable(again.out));
    QVERIFY(QFileInfo::exists(copy));
    QFile::remove(copy);
}

void TestCompanyNetwork::updateFoundInTheServersUpdates()
{
    const QString program = folder() + u"/Updates/KOVA_ZEVIZEDEZ"_s;
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'k') +
               "\x01KOVA-VERSION-BLOCK\x02ProductVersion=99.0.0.1\nFileVersion=99.0.0.1\n"
               "MAJ=20/01/2027\n\x03" +
               QByteArray(4096, 'k'));
    file.close();
    // This local name hides the station() function for the rest of the test; inStation() takes the
    // workstation's number and is not affected.
    const QString station = work() + u"/poste1"_s;
    QVERIFY(QDir().mkpath(station));
    QString out;
    // Goes through inStation() because this command is given the server's address and a local
    // folder, not the --database option startBatch() adds.
    const int code = inStation(1, env("KOVA_NET_BATCH") + u"/kova-batch"_s,
                               {u"update"_s, u"--check"_s, u"--folder"_s, station, u"--server"_s,
                                ServerAddress, u"--settings"_s, stationSettings(1)},
                               &out);
    QFile::remove(program);
    QVERIFY2(out.contains(u"Version Server : 99.0.0.1"_s), qPrintable(out));
    QVERIFY2(out.contains(u"Version Applicable : 99.0.0.1"_s), qPrintable(out));
    QVERIFY2(code == 5 || code == 7, qPrintable(out));
    // Even with --check, the server's program must have been copied into the workstation's own
    // folder.
    QVERIFY(QFileInfo::exists(station + u"/Updates/.serveur/KOVA_ZEVIZEDEZ"_s));
}

// Provides an application object without a graphical interface, which is enough for the event loop
// behind QProcess and qWait() and needs no display.
QTEST_GUILESS_MAIN(TestCompanyNetwork)
#include "tst_company_network.moc"
