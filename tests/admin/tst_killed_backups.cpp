#include "admin/DatabaseBackup.h"
#include "admin/WorkFolder.h"
#include "data/TData1.h"
#include "platform/PosixPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <ctime>

#include <sys/stat.h>
#include <sys/time.h>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

QString kovaBatch()
{
    return qEnvironmentVariable("KOVA_BUILD_DIR") + u"/cli/kova-batch"_s;
}

// Every file and folder under `root`, links not followed; a file that vanished while
// listed is skipped.
struct Found
{
    QString path;
    mode_t mode = 0;
};

QList<Found> everythingUnder(const QString& root)
{
    QList<Found> found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
            found.append({path, info.st_mode});
    }
    return found;
}

bool isLeftover(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.startsWith(u".kova-"_s) || name.endsWith(u".nbk"_s) || name.endsWith(u".restoring"_s) ||
           name.contains(QRegularExpression(u"\\.zip\\.[A-Za-z0-9]{6}$"_s));
}

} // namespace

// A backup or an archive opening killed at any moment leaves no copy of the database that
// others can read, and nothing that the next start does not remove; while a backup runs,
// no file under ARCHIVE is readable by the group or others.
class TestKilledBackups : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void killedJobLeavesNothingBehind_data();
    void killedJobLeavesNothingBehind();
    void noBackupFileIsEverReadableByOthers();

private:
    // What others could read under the program folder and the copies folder: any file with
    // the "others" read bit, and under ARCHIVE any file with the group or others read bit.
    QStringList readableByOthers() const;
    QStringList leftovers() const;
    bool reached(const QString& moment) const;

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_copies;
    QString m_archive;
};

void TestKilledBackups::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_copies = std::make_unique<QTemporaryDir>();
    QVERIFY(openToDatabaseServer(m_copies->path()));
    PosixPlatform platform;
    ScriptedPrompt prompt;
    TData1 data(m_db->settings(), platform, prompt, ProgramFolder(m_db->folder()));
    QVERIFY(data.connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
    DatabaseBackup backup(data);
    backup.now = [] { return QDateTime(QDate(2026, 12, 31), QTime(18, 0)); };
    const BackupOutcome made = backup.backupFirebird(u"Paie"_s);
    QVERIFY2(made.ok, qPrintable(made.message));
    data.closeConnection();
    m_archive = u"Paie__2026-12-31__18-00"_s;
}

void TestKilledBackups::cleanup()
{
    m_copies.reset();
    m_db.reset();
}

QStringList TestKilledBackups::readableByOthers() const
{
    QStringList exposed;
    const QString archive = m_db->folder() + u"/ARCHIVE/"_s;
    for (const QString& root : {m_db->folder(), m_copies->path()}) {
        for (const Found& file : everythingUnder(root)) {
            if (!S_ISREG(file.mode))
                continue;
            const mode_t forbidden = file.path.startsWith(archive) ? (S_IRGRP | S_IROTH) : S_IROTH;
            if (file.mode & forbidden)
                exposed << u"%1 (%2)"_s.arg(file.path).arg(uint(file.mode & 07777), 4, 8, QChar(u'0'));
        }
    }
    return exposed;
}

QStringList TestKilledBackups::leftovers() const
{
    QStringList left;
    for (const QString& root : {m_db->folder(), m_copies->path()}) {
        for (const Found& file : everythingUnder(root)) {
            if (isLeftover(file.path))
                left << file.path;
        }
    }
    return left;
}

bool TestKilledBackups::reached(const QString& moment) const
{
    if (moment == u"start")
        return true;
    for (const Found& file : everythingUnder(m_db->folder() + u"/ARCHIVE"_s)) {
        const QString name = QFileInfo(file.path).fileName();
        const bool inWork = file.path.contains(u"/.kova-work-"_s);
        if (moment == u"work folder" && S_ISDIR(file.mode) && name.startsWith(u".kova-work-"_s))
            return true;
        if (moment == u"dump" && inWork && name.endsWith(u".nbk"_s) && QFileInfo(file.path).size() > 0)
            return true;
        if (moment == u"zip" && inWork && name.contains(u".zip."_s))
            return true;
    }
    if (moment == u"restoring")
        return !QDir(m_copies->path()).entryList({u"*.restoring"_s}, QDir::Files).isEmpty();
    return false;
}

void TestKilledBackups::killedJobLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("moment"); // kill as soon as this is seen
    QTest::addColumn<int>("delayMs");    // or this long after the start
    for (const char* command : {"backup", "open"}) {
        const QStringList moments =
            QString::fromLatin1(command) == u"backup"_s
                ? QStringList{u"start"_s, u"work folder"_s, u"dump"_s, u"zip"_s}
                : QStringList{u"start"_s, u"work folder"_s, u"dump"_s, u"restoring"_s};
        for (const QString& moment : moments)
            QTest::addRow("%s, %s", command, qPrintable(moment))
                << QString::fromLatin1(command) << moment << 0;
        for (const int delay : {50, 200})
            QTest::addRow("%s, after %d ms", command, delay)
                << QString::fromLatin1(command) << u"start"_s << delay;
    }
}

void TestKilledBackups::killedJobLeavesNothingBehind()
{
    QFETCH(QString, command);
    QFETCH(QString, moment);
    QFETCH(int, delayMs);
    const QStringList arguments =
        command == u"backup"_s
            ? QStringList{u"backup"_s, u"--folder"_s, m_db->folder(), u"--name"_s, u"Tuee"_s}
            : QStringList{u"archives"_s, u"--folder"_s, m_db->folder(),  u"--open"_s,
                          m_archive,     u"--to"_s,     m_copies->path()};
    QProcess job;
    job.start(kovaBatch(), arguments);
    QVERIFY(job.waitForStarted());
    if (delayMs > 0)
        QThread::msleep(delayMs);
    while (!reached(moment) && !job.waitForFinished(0))
        QThread::usleep(200);
    const bool running = job.state() != QProcess::NotRunning && !job.waitForFinished(0);
    if (running)
        ::kill(pid_t(job.processId()), SIGKILL);
    QVERIFY(job.waitForFinished());
    // A moment watched for is caught before the job ends (the delays may come too late).
    if (delayMs == 0)
        QVERIFY2(running, qPrintable(u"the job ended before %1"_s.arg(moment)));

    QStringList exposed = readableByOthers();
    QVERIFY2(exposed.isEmpty(), qPrintable(exposed.join(u'\n')));
    const QStringList left = leftovers();
    // A folder killed before it was locked and renamed is left to its creator for a
    // bound; the next start comes after it.
    for (const QString& path : left) {
        if (!QFileInfo(path).fileName().startsWith(WorkFolder::NewPrefix))
            continue;
        const std::time_t before = std::time(nullptr) - WorkFolder::NewFolderBoundSeconds - 60;
        const struct timeval times[2] = {{before, 0}, {before, 0}};
        QVERIFY(::utimes(QFile::encodeName(path).constData(), times) == 0);
    }

    // The next start removes every leftover and names it.
    QProcess init;
    init.start(kovaBatch(), {u"init"_s, u"--folder"_s, m_db->folder()});
    QVERIFY(init.waitForFinished());
    const QString said = QString::fromUtf8(init.readAllStandardOutput());
    QVERIFY2(init.exitCode() == 0, qPrintable(said + QString::fromUtf8(init.readAllStandardError())));
    for (const QString& path : left) {
        // Files inside a work folder go with their folder, which is named.
        const qsizetype work = path.indexOf(u"/.kova-work-"_s);
        const QString named = work < 0 ? path : path.left(path.indexOf(u'/', work + 1));
        QVERIFY2(said.contains(u"interrompue supprimé : "_s + named), qPrintable(named + u"\n"_s + said));
    }
    QCOMPARE(leftovers(), QStringList());
    exposed = readableByOthers();
    QVERIFY2(exposed.isEmpty(), qPrintable(exposed.join(u'\n')));

    // Every zip left in ARCHIVE is a whole archive of this installation.
    QProcess list;
    list.start(kovaBatch(), {u"archives"_s, u"--folder"_s, m_db->folder()});
    QVERIFY(list.waitForFinished());
    const QString listed = QString::fromUtf8(list.readAllStandardOutput());
    QCOMPARE(list.exitCode(), 0);
    QVERIFY2(!listed.contains(u"⚠"_s), qPrintable(listed));
    QVERIFY2(listed.contains(u"Paie  ("_s + m_archive + u")"_s), qPrintable(listed));
}

void TestKilledBackups::noBackupFileIsEverReadableByOthers()
{
    const QString archive = m_db->folder() + u"/ARCHIVE"_s;
    QStringList exposed;
    QSet<QString> workFiles;
    for (int run = 0; run < 3; ++run) {
        QProcess job;
        job.start(kovaBatch(), {u"backup"_s, u"--folder"_s, m_db->folder(), u"--name"_s, u"Surveillee"_s});
        QVERIFY(job.waitForStarted());
        do {
            for (const Found& file : everythingUnder(archive)) {
                if (file.path.contains(u"/.kova-work-"_s) && S_ISREG(file.mode))
                    workFiles.insert(QFileInfo(file.path).fileName());
                if (S_ISREG(file.mode) && (file.mode & (S_IRGRP | S_IROTH)))
                    exposed << u"%1 (%2)"_s.arg(file.path).arg(uint(file.mode & 07777), 4, 8, QChar(u'0'));
            }
        } while (!job.waitForFinished(0));
        QCOMPARE(job.exitCode(), 0);
    }
    exposed.removeDuplicates();
    QVERIFY2(exposed.isEmpty(), qPrintable(exposed.join(u'\n')));
    // The watcher did see the dump and the zip being written.
    const QStringList seen(workFiles.begin(), workFiles.end());
    QVERIFY2(!seen.filter(QRegularExpression(u"\\.nbk$"_s)).isEmpty(), qPrintable(seen.join(u", "_s)));
    QVERIFY2(!seen.filter(QRegularExpression(u"\\.zip"_s)).isEmpty(), qPrintable(seen.join(u", "_s)));
    QCOMPARE(leftovers(), QStringList());
}

QTEST_GUILESS_MAIN(TestKilledBackups)
#include "tst_killed_backups.moc"
