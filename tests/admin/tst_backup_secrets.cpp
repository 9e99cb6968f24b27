#include "admin/DatabaseBackup.h"
#include "data/TData1.h"
#include "platform/PosixPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ownerOf(const QString& procFolder)
{
    for (const QByteArray& line : readAll(procFolder + u"/status"_s).split('\n')) {
        if (line.startsWith("Uid:"))
            return QString::fromLatin1(line.mid(4).simplified().split(' ').value(0));
    }
    return u"?"_s;
}

} // namespace

// While a backup and a restore run, every process's command line and environment are
// read from /proc: neither the archive password nor the database password may be there.
// The tests run as root and so read the processes of every user; the report names the
// owner of each process where a secret was found, never the secret.
class TestBackupSecrets : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void noSecretInAnyProcessWhileToolsRun();

private:
    // Reads every process once; holds each gate process until it has been read.
    void scan();

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_tools;
    QString m_gate;
    QList<QByteArray> m_secrets;
    QStringList m_leaks;
    QSet<QString> m_released;
    int m_scans = 0;
    int m_otherUsers = 0;
};

void TestBackupSecrets::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_secrets = {m_db->settings().archivePassword.toUtf8(), m_db->settings().firebirdPassword.toUtf8()};
    for (const QByteArray& secret : m_secrets)
        QVERIFY(secret.size() >= 8);
    // The Firebird folder of this test holds a "gbak" that waits until the test has read
    // its command line and environment, then becomes the real gbak with the same ones.
    m_gate = m_tools.filePath(u"gbak"_s);
    QFile gate(m_gate);
    QVERIFY(gate.open(QIODevice::WriteOnly));
    gate.write("#!/bin/sh\n"
               "while [ ! -e \"$0.release.$$\" ]; do sleep 0.02; done\n"
               "exec /usr/bin/gbak \"$@\"\n");
    gate.close();
    QVERIFY(gate.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_leaks.clear();
    m_released.clear();
    m_scans = 0;
}

void TestBackupSecrets::cleanup()
{
    m_db.reset();
}

void TestBackupSecrets::scan()
{
    ++m_scans;
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QString me = ownerOf(u"/proc/self"_s);
    m_otherUsers = 0;
    const QStringList pids = QDir(u"/proc"_s).entryList({u"[0-9]*"_s}, QDir::Dirs);
    for (const QString& pid : pids) {
        const QString folder = u"/proc/"_s + pid;
        const QByteArray cmdline = readAll(folder + u"/cmdline"_s);
        const QByteArray environment = readAll(folder + u"/environ"_s);
        const QString owner = ownerOf(folder);
        if (owner != me)
            ++m_otherUsers;
        for (const QByteArray& secret : m_secrets) {
            for (const auto& [what, bytes] :
                 {std::pair{"command line", &cmdline}, std::pair{"environment", &environment}}) {
                if (bytes->contains(secret)) {
                    QByteArray name = cmdline.left(cmdline.indexOf('\0'));
                    m_leaks << u"pid %1 (uid %2, %3): a password in its %4"_s.arg(
                        pid, owner, QString::fromLocal8Bit(name), QString::fromLatin1(what));
                }
            }
        }
        if (pid != self && cmdline.contains(QFile::encodeName(m_gate) + '\0') && !m_released.contains(pid)) {
            QFile release(m_gate + u".release."_s + pid);
            if (release.open(QIODevice::WriteOnly))
                m_released.insert(pid);
        }
    }
}

void TestBackupSecrets::noSecretInAnyProcessWhileToolsRun()
{
    PosixPlatform::Options options;
    options.firebirdRoot = m_tools.path();
    PosixPlatform platform(options);
    ScriptedPrompt prompt;
    TData1 data(m_db->settings(), platform, prompt, ProgramFolder(m_db->folder()));
    QVERIFY(data.connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
    DatabaseBackup backup(data);

    // Runs at every turn of the event loop that waits for the tool.
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, &TestBackupSecrets::scan);
    timer.start(0);
    const BackupOutcome made = backup.backupFirebird(u"SECRETS"_s);
    QVERIFY2(made.ok, qPrintable(made.message));
    QCOMPARE(m_released.size(), 1);
    const BackupOutcome restored = backup.restoreFirebirdArchive(made.file, m_db->file());
    QVERIFY2(restored.ok, qPrintable(restored.message));
    QCOMPARE(m_released.size(), 2);
    timer.stop();
    scan();

    QVERIFY2(m_leaks.isEmpty(), qPrintable(m_leaks.join(u'\n')));
    qInfo("%d readings of every process, the last one over %d processes of other users", m_scans,
          m_otherUsers);
    QVERIFY(data.connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
}

QTEST_GUILESS_MAIN(TestBackupSecrets)
#include "tst_backup_secrets.moc"
