// kova-batch against a database server that stops answering: a Firebird server of the
// test's own, on a free loopback port, paused with SIGSTOP before a command starts or
// while the command waits on the work lock. Each command ends within the bound, exits 1
// naming the server, and leaves no lock behind.
#include "admin/Tools.h"
#include "data/DbWatchdog.h"
#include "data/TData1.h"
#include "data/WorkLock.h"
#include "platform/PosixPlatform.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// Written into the command's settings as statement_timeout and also the base of the time limit
// checked later: 3 * 5 * 1000 + 5000 allows 20000 ms from the pause to the command's end. A change
// here moves both.
constexpr int TimeoutSeconds = 5;
const QString FirebirdLib = u"/usr/lib/x86_64-linux-gnu/firebird/3.0"_s;

// A Firebird server with its own root, lock and temporary folders and a copy of the
// machine's security database (same SYSDBA password), running as the server's user. The
// destructor resumes and kills it, whatever the test did.
class OwnFirebird
{
public:
    OwnFirebird()
    {
        // Takes the first port from 3051 to 3149 that accepts a listener. The probe goes out of
        // scope at the end of each turn, which frees the port again for the server. If none is
        // free, m_port stays 0.
        for (int p = 3051; p < 3150 && m_port == 0; ++p) {
            QTcpServer probe;
            if (probe.listen(QHostAddress(u"127.0.0.1"_s), quint16(p)))
                m_port = p;
        }
        const QString root = m_root.path();
        // QTemporaryDir creates its folder for the owner alone, while the server runs as the
        // firebird user and must enter it and read its configuration.
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther);
        // Links are enough for what the server only reads. The security database is copied
        // instead, so the machine's own file is not opened by this second server.
        for (const char* name : {"lib", "plugins", "intl", "UDF", "firebird.msg", "plugins.conf"})
            QFile::link(FirebirdLib + u'/' + QString::fromLatin1(name),
                        root + u'/' + QString::fromLatin1(name));
        QDir(root).mkpath(u"lock"_s);
        QDir(root).mkpath(u"tmp"_s);
        QFile::copy(u"/var/lib/firebird/3.0/system/security3.fdb"_s, root + u"/security3.fdb"_s);
        QFile conf(root + u"/firebird.conf"_s);
        if (!conf.open(QIODevice::WriteOnly))
            return;
        conf.write(
            u"RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2/security3.fdb\n"
            "UdfAccess = None\n"_s.arg(m_port)
                .arg(root)
                .toUtf8());
        // Closed before the server starts, so the buffered settings are on disk when it reads
        // them.
        conf.close();
        QProcess::execute(u"chown"_s, {u"-R"_s, u"firebird:firebird"_s, root + u"/lock"_s, root + u"/tmp"_s,
                                       root + u"/security3.fdb"_s});
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"FIREBIRD"_s, root);
        env.insert(u"FIREBIRD_LOCK"_s, root + u"/lock"_s);
        env.insert(u"FIREBIRD_TMP"_s, root + u"/tmp"_s);
        server.setProcessEnvironment(env);
        server.setWorkingDirectory(root);
        server.setStandardOutputFile(root + u"/server.log"_s);
        server.setStandardErrorFile(root + u"/server.log"_s);
        server.setProgram(u"setpriv"_s);
        // setpriv changes the user and then replaces itself with the server, so the process id
        // from startDetached is the server's own and the stop and continue signals reach it
        // directly.
        server.setArguments(
            {u"--reuid=firebird"_s, u"--regid=firebird"_s, u"--init-groups"_s, u"/usr/sbin/firebird"_s});
        qint64 pid = 0;
        if (!server.startDetached(&pid))
            return;
        m_pid = pid_t(pid);
        // Up to ten seconds for its listening socket.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(u"127.0.0.1"_s, quint16(m_port));
            if (socket.waitForConnected(100))
                return;
            QThread::msleep(100);
        }
        m_pid = 0;
    }
    ~OwnFirebird()
    {
        // A process id of 0 would make kill signal the test's own process group, and a negative
        // one a whole other group.
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGCONT);
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    bool isRunning() const { return m_pid > 0; }
    int port() const { return m_port; }
    QString server() const { return u"127.0.0.1/%1"_s.arg(m_port); }
    // A stopped process keeps its sockets, and the kernel still completes new TCP connections to
    // its listening port. Clients therefore meet silence, not a refusal or a disconnect, which is
    // the case under test.
    void pause() { ::kill(m_pid, SIGSTOP); }
    void resume() { ::kill(m_pid, SIGCONT); }

private:
    // Members are destroyed after the destructor's body, so the folder is removed only once the
    // server has been killed.
    QTemporaryDir m_root{u"/tmp/kova-fb-XXXXXX"_s};
    int m_port = 0;
    pid_t m_pid = 0;
};

// A punch on the hour in March 2025 for user 7, the same number as the employee that initTestCase
// inserts.
zksim::LogEntry punch(int day, int hour)
{
    zksim::LogEntry e;
    e.userId = u"7"_s;
    e.time = {2025, 3, day, hour, 0, 0};
    return e;
}

} // namespace

// All rows share one server, one database and one simulated clock, so each test has to leave the
// server running, the locks free and the tables as it found them, or the next row starts from a
// wrong state.
class TestFrozenServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void frozenServerEndsTheCommand_data();
    void frozenServerEndsTheCommand();
    void busyServerKeepsALongStatement();

private:
    std::unique_ptr<OwnFirebird> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<zksim::ZkSimulatorThread> m_clock;
    QString m_settingsFile;
    QString m_database;
};

void TestFrozenServer::initTestCase()
{
    m_server = std::make_unique<OwnFirebird>();
    QVERIFY(m_server->isRunning());
    m_dir = std::make_unique<QTemporaryDir>();
    // Comes before the restore because the server, running as another user, creates the database
    // file inside this folder.
    QVERIFY(openToDatabaseServer(m_dir->path()));
    // The machine's settings with a short statement time-out.
    QFile machine(Settings::defaultPath());
    QVERIFY(machine.open(QIODevice::ReadOnly));
    m_settingsFile = m_dir->filePath(u"kova.conf"_s);
    QFile own(m_settingsFile);
    QVERIFY(own.open(QIODevice::WriteOnly));
    // Set before the write, so the machine's settings land in a file already restricted to its
    // owner.
    own.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    own.write(machine.readAll() + "\n[database]\nstatement_timeout = " + QByteArray::number(TimeoutSeconds) +
              '\n');
    own.close();

    m_database = m_dir->filePath(u"KOVA_ZEVIZEDEZ.FDB"_s);
    const QString nbk = m_dir->filePath(u"VIDE.nbk"_s);
    // gbak is a separate program and cannot read a Qt resource, so the backup is first written out
    // as a real file.
    QVERIFY(QFile::copy(u":/packed/VIDE.nbk"_s, nbk));
    PosixPlatform platform;
    const Settings settings = machineSettings();
    Tools tools(platform, settings);
    const ProcessResult restored =
        tools.gbakRestore(tools.findGbak(), nbk, m_server->server() + u':' + m_database);
    QVERIFY2(restored.succeeded(), qPrintable(Tools::failure(u"gbak"_s, restored)));

    m_clock = std::make_unique<zksim::ZkSimulatorThread>();
    // Started before the POINTEUS row is inserted, since that row needs the port the simulator is
    // listening on. Both punches fall on 3 March, inside the download's range of 1 to 10 March.
    QVERIFY(m_clock->start({}, {}, {punch(3, 8), punch(3, 17)}, QHostAddress(u"127.0.0.2"_s)));
    RecordingPlatform recording;
    ScriptedPrompt prompt;
    TData1 data(settings, recording, prompt, ProgramFolder(m_dir->path()));
    QVERIFY(data.connectFirebird(m_server->server(), m_database, nullptr));
    QSqlQuery q(data.C1());
    QVERIFY(q.exec(
        u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, TYPE_TIMING1, BLOQUE) VALUES ('7', 'A', 'B', 'JOUR', 0)"_s));
    QVERIFY(q.exec(
        u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('01', '127.0.0.2', %1, 'ZkTeco')"_s
            .arg(m_clock->port())));
    QVERIFY(q.exec(
        u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('7', '2025-03-05 08:00:00', 'R')"_s));
    QFile csv(m_dir->filePath(u"pointages.csv"_s));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    // These punches are on 6 March, a day used neither by the simulated clock (3 March) nor by the
    // stored punch (5 March), so an import that went through would add rows of its own.
    csv.write("MATRICULE;TEMPS\n7;06/03/2025 08:00\n7;06/03/2025 17:00\n");
}

void TestFrozenServer::cleanupTestCase()
{
    // Also runs when initTestCase fails part way; resetting an empty pointer does nothing.
    m_clock.reset();
    m_server.reset();
}

void TestFrozenServer::frozenServerEndsTheCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("whileWaiting"); // else paused before the command starts
    const QStringList download{u"download"_s, u"--from"_s,     u"2025-03-01"_s,
                               u"--to"_s,     u"2025-03-10"_s, u"--keep"_s};
    const QStringList compute{u"compute"_s};
    const QStringList import{u"import-punches"_s, u"@CSV@"_s};
    // Two moments times three commands gives six rows.
    for (bool waiting : {false, true}) {
        const char* when = waiting ? "while waiting on the lock" : "before start";
        QTest::addRow("compute, %s", when) << compute << waiting;
        // The download waits on the computation's lock before it stores anything: its
        // punches, fill and computation commit together.
        QTest::addRow("download, %s", when) << download << waiting;
        QTest::addRow("import-punches, %s", when) << import << waiting;
    }
}

void TestFrozenServer::frozenServerEndsTheCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, whileWaiting);
    // The data rows carry a token in place of the CSV path, filled in here.
    arguments.replaceInStrings(u"@CSV@"_s, m_dir->filePath(u"pointages.csv"_s));
    arguments << u"--database"_s << m_server->server() + u':' + m_database << u"--wait"_s << u"60"_s;

    const Settings settings = machineSettings();
    RecordingPlatform recording;
    ScriptedPrompt prompt;
    // This connection stays open through the pause, but it is used only before it and after the
    // resume: a query in between would block the test itself.
    TData1 holder(settings, recording, prompt, ProgramFolder(m_dir->path()));
    QVERIFY(holder.connectFirebird(m_server->server(), m_database, nullptr));
    // Gives -1 when the query fails, which cannot be mistaken for an empty table's 0.
    const auto count = [&](const QString& table) {
        QSqlQuery q(holder.C1());
        return q.exec(u"SELECT COUNT(*) FROM "_s + table) && q.next() ? q.value(0).toInt() : -1;
    };
    const QList<int> before{count(u"POINTAGE"_s), count(u"RESULT"_s)};
    // Another workstation computes: the command waits on that lock, holding the punches one
    // where it takes it first.
    auto computing = std::make_unique<WorkLock>(holder.db(), WorkKind::Computation,
                                                WorkHolder{u"gestion"_s, u"POSTE-2"_s});
    // Has to be held before the command starts, otherwise the command would find the lock free and
    // never reach the wait.
    QCOMPARE(computing->acquire(nullptr, 0), WorkLock::Outcome::Acquired);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KOVA_SETTINGS"_s, m_settingsFile);
    process.setProcessEnvironment(env);
    QElapsedTimer paused;
    if (!whileWaiting) {
        m_server->pause();
        paused.start();
    }
    process.start(qEnvironmentVariable("KOVA_BUILD_DIR") + u"/cli/kova-batch"_s, arguments);
    QString out;
    if (whileWaiting) {
        // The French message shows that the command has connected and is queued on the lock.
        // Pausing any earlier would repeat the other case. The loop also ends if the command exits
        // or stays silent for 60 seconds, and the check below then fails with the output so far.
        while (!out.contains(u"En attente de la fin de ce travail"_s) && process.waitForReadyRead(60000))
            out += QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(out.contains(u"En attente"_s), qPrintable(out));
        m_server->pause();
        paused.start();
    }
    // Much longer than the 20 second limit, so a command that is merely slow is still measured and
    // reported with its time.
    const bool ended = process.waitForFinished(90000);
    const qint64 took = paused.elapsed();
    // Resumed before any check, because a failing QVERIFY returns at once and would leave the
    // server stopped for the following rows.
    m_server->resume();
    QVERIFY2(ended, "the command still waits on the paused server");
    out += QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(err.contains(u"Le serveur de base de données 127.0.0.1:%1 ne répond"_s.arg(m_server->port())),
             qPrintable(out + err));
    // The job's deadline, then the closing of the command's own connection.
    QVERIFY2(took < 3 * TimeoutSeconds * 1000 + 5000, qPrintable(QString::number(took)));

    // Needs an answering server, and must precede the loop below, which takes the same Computation
    // lock under another name.
    computing->release();
    computing.reset();
    // Nothing written, and the locks the command held come free once the server sees its
    // connection gone.
    QCOMPARE((QList<int>{count(u"POINTAGE"_s), count(u"RESULT"_s)}), before);
    for (WorkKind kind : {WorkKind::Punches, WorkKind::Computation}) {
        WorkLock lock(holder.db(), kind, WorkHolder{u"test"_s, u"POSTE-3"_s});
        // The test's own lock is already released, so a failure here points to one left by the
        // command. The non-zero wait gives the server time to notice the closed connection.
        QCOMPARE(lock.acquire(nullptr, 10), WorkLock::Outcome::Acquired);
    }
}

// A statement that keeps the server silent for longer than the watchdog's time is busy,
// not lost: the server still answers a fresh attach, so the statement runs to its end.
void TestFrozenServer::busyServerKeepsALongStatement()
{
    RecordingPlatform recording;
    ScriptedPrompt prompt;
    TData1 data(machineSettings(), recording, prompt, ProgramFolder(m_dir->path()));
    QVERIFY(data.connectFirebird(m_server->server(), m_database, nullptr));
    QSqlQuery q(data.C1());
    QElapsedTimer clock;
    clock.start();
    bool ran = false;
    {
        DbWatchdog watchdog(data.C1(), 1);
        // SUSPEND makes the block return a row, and Firebird may run the loop only when that row
        // is fetched, so next() belongs inside the watchdog's scope along with exec().
        ran = q.exec(u"EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN N = 0;"
                     " WHILE (N < 40000000) DO N = N + 1; SUSPEND; END"_s) &&
              q.next();
        // Asked after the statement has ended but while the watchdog still exists.
        QVERIFY(!watchdog.fired());
    }
    QVERIFY2(ran, qPrintable(q.lastError().text()));
    QVERIFY2(clock.elapsed() > 1500,
             qPrintable(u"%1 ms: the statement must outlast the watchdog's time"_s.arg(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestFrozenServer)
#include "tst_frozen_server.moc"
