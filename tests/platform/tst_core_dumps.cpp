// The program and kova-batch turn core dumps off before they read the settings: each is
// started with an unlimited core size in a folder of its own, its settings file a FIFO
// that holds it inside the settings' reading; then it is killed with SIGSEGV.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The soft and hard "Max core file size" of a running process.
QString coreLimits(pid_t pid)
{
    QFile limits(u"/proc/%1/limits"_s.arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : limits.readAll().split('\n')) {
        if (line.startsWith("Max core file size")) {
            const QList<QByteArray> fields = line.mid(18).simplified().split(' ');
            return QString::fromLatin1(fields.value(0) + ' ' + fields.value(1));
        }
    }
    return {};
}

// Started in `folder` with core dumps allowed, as a user's shell may allow them.
pid_t start(const QString& folder, const QStringList& command, const QStringList& environment)
{
    QList<QByteArray> args;
    for (const QString& a : command)
        args << QFile::encodeName(a);
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QList<QByteArray> env;
    for (const QString& e : environment)
        env << e.toLocal8Bit();
    for (char** e = environ; *e; ++e)
        env << QByteArray(*e);
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(folder);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
        if (::chdir(dir.constData()) != 0 || ::setrlimit(RLIMIT_CORE, &unlimited) != 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

} // namespace

class TestCoreDumps : public QObject
{
    Q_OBJECT
private slots:
    void crashWritesNoCore_data();
    void crashWritesNoCore();
};

void TestCoreDumps::crashWritesNoCore_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("settingsFromEnvironment");
    QTest::addColumn<bool>("guarded");
    const QString build = qEnvironmentVariable("KOVA_BUILD_DIR");
    QTest::newRow("kova-batch") << build + u"/cli/kova-batch"_s
                                << QStringList{u"update"_s, u"--check"_s, u"--settings"_s, u"@FIFO@"_s}
                                << false << true;
    QTest::newRow("KOVA_ZEVIZEDEZ") << build + u"/app/KOVA_ZEVIZEDEZ"_s << QStringList{} << true << true;
    // The same steps on a program without the guard leave a core: the check can see one.
    QTest::newRow("unguarded reader (control)")
        << u"/bin/cat"_s << QStringList{u"@FIFO@"_s} << false << false;
}

void TestCoreDumps::crashWritesNoCore()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(bool, settingsFromEnvironment);
    QFETCH(bool, guarded);
    QFile pattern(u"/proc/sys/kernel/core_pattern"_s);
    QVERIFY(pattern.open(QIODevice::ReadOnly));
    const QByteArray corePattern = pattern.readAll().trimmed();
    if (!guarded && (corePattern.startsWith('|') || corePattern.contains('/')))
        QSKIP("cores go elsewhere than the process's folder on this machine");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(u"kova.conf"_s);
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    arguments.replaceInStrings(u"@FIFO@"_s, fifo);
    const QStringList environment =
        settingsFromEnvironment ? QStringList{u"KOVA_SETTINGS="_s + fifo} : QStringList{};
    const pid_t pid = start(dir.path(), QStringList{program} + arguments, environment);
    QVERIFY(pid > 0);

    // The process has reached the settings once it opens the FIFO for reading.
    int writer = -1;
    int status = 0;
    for (int round = 0; writer < 0 && round < 6000; ++round) {
        writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) {
            QCOMPARE(errno, ENXIO);
            QVERIFY2(::waitpid(pid, &status, WNOHANG) == 0, "ended before reading its settings");
            ::usleep(10000);
        }
    }
    QVERIFY2(writer >= 0, "never opened its settings");
    const QString limits = coreLimits(pid);

    ::kill(pid, SIGSEGV);
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    ::close(writer);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGSEGV);
    const QStringList cores = QDir(dir.path()).entryList({u"core*"_s}, QDir::Files);
    if (guarded) {
        QCOMPARE(limits, u"0 0"_s);
        QVERIFY2(!WCOREDUMP(status), "the kernel wrote a core");
        QVERIFY2(cores.isEmpty(), qPrintable(cores.join(u' ')));
    } else {
        QCOMPARE(limits, u"unlimited unlimited"_s);
        QVERIFY(WCOREDUMP(status));
        QCOMPARE(cores.size(), 1);
    }
}

QTEST_GUILESS_MAIN(TestCoreDumps)
#include "tst_core_dumps.moc"
