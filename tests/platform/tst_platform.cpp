#include "platform/PosixPlatform.h"
#include "platform/RecordingPlatform.h"
#include "platform/VersionBlock.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {

// A file that counts the bytes read from it.
class CountingFile : public QIODevice
{
public:
    explicit CountingFile(const QString& path) : m_file(path) {}
    bool open(OpenMode mode) override { return m_file.open(mode) && QIODevice::open(mode | Unbuffered); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file.size(); }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && m_file.seek(pos); }
    qint64 bytesRead = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = m_file.read(data, maxSize);
        bytesRead += qMax<qint64>(0, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile m_file;
};

QByteArray blockOf(const QByteArray& version)
{
    return "\x01KOVA-VERSION-BLOCK\x02ProductVersion=" + version + "\nFileVersion=" + version +
           "\nMAJ=07/03/2025\n\x03";
}

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void parsesVersionBlock_data();
    void parsesVersionBlock();
    void programFilesCarryTheirVersion_data();
    void programFilesCarryTheirVersion();
    void programFilesAreReadByOffset_data();
    void programFilesAreReadByOffset();
    void otherFilesAreSearchedWindowByWindow_data();
    void otherFilesAreSearchedWindowByWindow();
    void namedMutexIsHeldOnce();
    void namedMutexIsPerProgramFolder();
    void lockFolderIsTheUsersOwn_data();
    void lockFolderIsTheUsersOwn();
    void lockFolderOthersMayWriteIsRefused();
    void runAndWaitPassesArgumentsWithoutShell();
    void runAndWaitRefusesProgramsWithoutPath();
    void runAndWaitWritesInputToTheTool();
    void runAndWaitReportsWhatCannotStart();
    void runAndWaitGivesExitCodeAndEnvironment();
    void registryStoreKeepsValues();
    void recordingPlatformAnswersLikeWindows();
};

void TestPlatform::parsesVersionBlock_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("maj");

    const QByteArray block =
        QByteArray("\x01KOVA-VERSION-BLOCK\x02ProductVersion=22.0.0.4\nFileVersion=22.0.0.4\n"
                   "MAJ=07/03/2025\n\x03");
    QTest::newRow("alone") << block << u"22.0.0.4"_s << u"07/03/2025"_s;
    QTest::newRow("inside binary") << QByteArray(300, '\0') + block + QByteArray(100, '\x7f') << u"22.0.0.4"_s
                                   << u"07/03/2025"_s;
    QTest::newRow("no block") << QByteArray("KOVA-VERSION-BLOCK ProductVersion=1") << QString() << QString();
    QTest::newRow("unterminated") << QByteArray("\x01KOVA-VERSION-BLOCK\x02ProductVersion=1.0.0.0\n")
                                  << QString() << QString();
}

void TestPlatform::parsesVersionBlock()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, product);
    QFETCH(QString, maj);
    const VersionInfo info = parseVersionBlock(content);
    QCOMPARE(info.productVersion, product);
    QCOMPARE(info.strings.value(u"MAJ"_s), maj);
}

void TestPlatform::programFilesCarryTheirVersion_data()
{
    QTest::addColumn<QString>("file");
    const QString build = qEnvironmentVariable("KOVA_BUILD_DIR");
    QTest::newRow("kova-batch") << build + u"/cli/kova-batch"_s;
    QTest::newRow("KOVA_ZEVIZEDEZ") << build + u"/app/KOVA_ZEVIZEDEZ"_s;
}

void TestPlatform::programFilesCarryTheirVersion()
{
    QFETCH(QString, file);
    PosixPlatform platform;
    const VersionInfo info = platform.readVersionInfo(file);
    QVERIFY2(!info.productVersion.isEmpty(), qPrintable(file));
    QCOMPARE(info.productVersion.split(u'.').size(), 4);
    QCOMPARE(info.fileVersion, info.productVersion);
    QVERIFY(QDate::fromString(info.strings.value(u"MAJ"_s), u"dd/MM/yyyy"_s).isValid());
}

void TestPlatform::programFilesAreReadByOffset_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("version"); // empty: the build's own
    QTest::addColumn<qint64>("mostRead");
    const QString build = qEnvironmentVariable("KOVA_BUILD_DIR");
    QTest::newRow("kova-batch") << build + u"/cli/kova-batch"_s << QString() << qint64(16 * 1024);
    QTest::newRow("KOVA_ZEVIZEDEZ") << build + u"/app/KOVA_ZEVIZEDEZ"_s << QString() << qint64(16 * 1024);
    // Built as earlier versions were, the block among the other read-only data.
    const QString earlier = build + u"/tests/platform/earlier_version_program"_s;
    QTest::newRow("earlier version") << earlier << u"21.0.0.7"_s << QFileInfo(earlier).size() / 2;
}

void TestPlatform::programFilesAreReadByOffset()
{
    QFETCH(QString, file);
    QFETCH(QString, version);
    QFETCH(qint64, mostRead);
    CountingFile device(file);
    QVERIFY2(device.open(QIODevice::ReadOnly), qPrintable(file));
    const VersionInfo info = readVersionBlock(device);
    QCOMPARE(info.productVersion, version.isEmpty() ? QStringLiteral(KOVA_VERSION) : version);
    QCOMPARE(info.fileVersion, info.productVersion);
    QVERIFY(!info.strings.value(u"MAJ"_s).isEmpty());
    QVERIFY2(device.bytesRead <= mostRead,
             qPrintable(u"%1 bytes read of %2"_s.arg(device.bytesRead).arg(device.size())));
}

void TestPlatform::otherFilesAreSearchedWindowByWindow_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("product");
    const QByteArray block = blockOf("3.1.0.2");
    const QByteArray filler(VersionScanWindow, 'x');
    QTest::newRow("at the start") << block + filler << u"3.1.0.2"_s;
    QTest::newRow("across two windows")
        << filler.left(VersionScanWindow - 10) + block + filler << u"3.1.0.2"_s;
    QTest::newRow("in the third window") << filler + filler + QByteArray(77, '\0') + block << u"3.1.0.2"_s;
    QTest::newRow("first block wins") << filler + block + blockOf("9.9.9.9") << u"3.1.0.2"_s;
    QTest::newRow("none") << filler + filler << QString();
    QTest::newRow("cut at the end") << filler + block.chopped(1) << QString();
    // An ELF head whose section table lies past the end of the file.
    QByteArray elf(64, '\0');
    elf.replace(0, 6,
                "\x7f"
                "ELF\x02\x01");
    elf[0x28] = '\x7f';
    elf[0x3a] = 64;
    elf[0x3c] = 3;
    QTest::newRow("damaged ELF") << elf + filler + block << u"3.1.0.2"_s;
}

void TestPlatform::otherFilesAreSearchedWindowByWindow()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, product);
    QTemporaryDir dir;
    QFile file(dir.filePath(u"program"_s));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();
    const VersionInfo info = readVersionBlockFromFile(file.fileName());
    QCOMPARE(info.productVersion, product);
    QCOMPARE(info.strings.value(u"MAJ"_s), product.isEmpty() ? QString() : u"07/03/2025"_s);
}

void TestPlatform::namedMutexIsHeldOnce()
{
    QTemporaryDir dir;
    PosixPlatform::Options options;
    options.lockFolder = dir.path();
    PosixPlatform first(options);
    QVERIFY(first.createNamedMutex(u"KOVA_ZEVIZEDEZ.exe"_s));
    {
        PosixPlatform second(options);
        QVERIFY(!second.createNamedMutex(u"KOVA_ZEVIZEDEZ.exe"_s));
    }
    PosixPlatform other(options);
    QVERIFY(other.createNamedMutex(u"another"_s));
}

void TestPlatform::namedMutexIsPerProgramFolder()
{
    QTemporaryDir locks;
    QTemporaryDir programs;
    QVERIFY(QDir(programs.path()).mkpath(u"a"_s) && QDir(programs.path()).mkpath(u"b"_s));
    PosixPlatform::Options options;
    options.lockFolder = locks.path();
    options.programFolder = programs.filePath(u"a"_s);
    PosixPlatform first(options);
    QVERIFY(first.createNamedMutex(u"KOVA_ZEVIZEDEZ"_s));
    // The same folder by another spelling is the same program.
    options.programFolder = programs.filePath(u"b/../a/"_s);
    PosixPlatform same(options);
    QVERIFY(!same.createNamedMutex(u"KOVA_ZEVIZEDEZ"_s));
    options.programFolder = programs.filePath(u"b"_s);
    PosixPlatform elsewhere(options);
    QVERIFY(elsewhere.createNamedMutex(u"KOVA_ZEVIZEDEZ"_s));
}

void TestPlatform::lockFolderIsTheUsersOwn_data()
{
    QTest::addColumn<QString>("runtimeMode"); // the XDG_RUNTIME_DIR folder's rights; "" when unset
    QTest::addColumn<bool>("inRuntime");
    QTest::newRow("runtime folder of the user") << u"700"_s << true;
    QTest::newRow("no runtime folder") << QString() << false;
    QTest::newRow("runtime folder others may write") << u"777"_s << false;
}

void TestPlatform::lockFolderIsTheUsersOwn()
{
    QFETCH(QString, runtimeMode);
    QFETCH(bool, inRuntime);
    QTemporaryDir home;
    QTemporaryDir runtime;
    QTemporaryDir tmp;
    const QByteArray saved[] = {qgetenv("HOME"), qgetenv("XDG_RUNTIME_DIR"), qgetenv("XDG_STATE_HOME"),
                                qgetenv("TMPDIR")};
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_STATE_HOME");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    if (runtimeMode.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        QVERIFY(QFile::setPermissions(
            runtime.path(), runtimeMode == u"700" ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  : QFile::Permissions(0x7777)));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    const QString folder = PosixPlatform().lockFolder();
    PosixPlatform platform;
    const bool locked = platform.createNamedMutex(u"KOVA_ZEVIZEDEZ"_s);
    const char* names[] = {"HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME", "TMPDIR"};
    for (int i = 0; i < 4; ++i) {
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
    QVERIFY(locked);
    QCOMPARE(folder, inRuntime ? runtime.path() + u"/kova"_s : home.path() + u"/.local/state/kova/locks"_s);
    QCOMPARE(QFileInfo(folder).permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther),
             QFile::Permissions());
    QCOMPARE(QDir(folder).entryList({u"KOVA_ZEVIZEDEZ-*.lock"_s}, QDir::Files | QDir::Hidden).size(), 1);
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestPlatform::lockFolderOthersMayWriteIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFile::Permissions(0x7777)));
    PosixPlatform::Options options;
    options.lockFolder = dir.path();
    PosixPlatform platform(options);
    QVERIFY(platform.lockFolder().isEmpty());
    QVERIFY(!platform.createNamedMutex(u"KOVA_ZEVIZEDEZ"_s));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestPlatform::runAndWaitPassesArgumentsWithoutShell()
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(u"touched"_s);
    PosixPlatform platform;
    const QString tricky = u"x; touch "_s + marker + u" $(touch "_s + marker + u")"_s;
    const ProcessResult result = platform.runAndWait(u"/bin/echo"_s, {tricky});
    QVERIFY(result.succeeded());
    QCOMPARE(QString::fromUtf8(result.output).trimmed(), tricky);
    QVERIFY(!QFile::exists(marker));
}

void TestPlatform::runAndWaitRefusesProgramsWithoutPath()
{
    // A bare name would be looked up through PATH, where anyone's "7z" may come first.
    QTemporaryDir dir;
    const QString marker = dir.filePath(u"ran"_s);
    QFile fake(dir.filePath(u"sh"_s));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\ntouch " + QFile::encodeName(marker) + "\n");
    fake.close();
    QVERIFY(fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()) + ':' + path);
    PosixPlatform platform;
    const ProcessResult result = platform.runAndWait(u"sh"_s, {u"-c"_s, u"exit 0"_s});
    const bool detached = platform.startDetached(u"sh"_s, {u"-c"_s, u"exit 0"_s});
    qputenv("PATH", path);
    QVERIFY(!result.started);
    QVERIFY2(result.error.contains(u"chemin complet"_s), qPrintable(result.error));
    QVERIFY(!detached);
    QVERIFY(!QFile::exists(marker));
}

void TestPlatform::runAndWaitWritesInputToTheTool()
{
    PosixPlatform platform;
    const ProcessResult result = platform.runAndWait(
        u"/bin/sh"_s, {u"-c"_s, u"IFS= read -r line; printf '[%s]' \"$line\"; cat >/dev/null; exit 4"_s}, {},
        QByteArrayLiteral("pass word\nrest"));
    QVERIFY(result.started);
    QCOMPARE(result.exitCode, 4); // the tool saw the end of its input
    QCOMPARE(QString::fromUtf8(result.output), u"[pass word]"_s);
}

void TestPlatform::runAndWaitReportsWhatCannotStart()
{
    PosixPlatform platform;
    const ProcessResult result = platform.runAndWait(u"/nonexistent/7z"_s, {u"a"_s});
    QVERIFY(!result.started);
    QVERIFY(!result.succeeded());
    QVERIFY(!result.error.isEmpty());
}

void TestPlatform::runAndWaitGivesExitCodeAndEnvironment()
{
    PosixPlatform platform;
    QProcessEnvironment env;
    env.insert(u"KOVA_PROBE"_s, u"secret value"_s);
    const ProcessResult result =
        platform.runAndWait(u"/bin/sh"_s, {u"-c"_s, u"printf %s \"$KOVA_PROBE\"; exit 3"_s}, env);
    QVERIFY(result.started);
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(QString::fromUtf8(result.output), u"secret value"_s);
}

void TestPlatform::registryStoreKeepsValues()
{
    QTemporaryDir dir;
    PosixPlatform::Options options;
    options.registryFile = dir.filePath(u"registry.ini"_s);
    PosixPlatform platform(options);
    const QString key = u"Control Panel\\International\\"_s;
    QVERIFY(!platform.readRegistry(RegistryRoot::CurrentUser, key, u"sDecimal"_s));
    QVERIFY(platform.writeRegistry(RegistryRoot::CurrentUser, key, u"sDecimal"_s, u"."_s));
    QVERIFY(platform.writeRegistry(RegistryRoot::CurrentUser, key, u"sCurrency"_s, u" "_s));
    PosixPlatform again(options);
    QCOMPARE(again.readRegistry(RegistryRoot::CurrentUser, key, u"sDecimal"_s).value_or(QString()), u"."_s);
    QCOMPARE(again.readRegistry(RegistryRoot::CurrentUser, key, u"sCurrency"_s).value_or(QString()), u" "_s);
    QVERIFY(again.registryKeyExists(RegistryRoot::CurrentUser, key));
    QVERIFY(!again.registryKeyExists(RegistryRoot::LocalMachine, key));
}

void TestPlatform::recordingPlatformAnswersLikeWindows()
{
    RecordingPlatform platform;
    QVERIFY(platform.createNamedMutex(u"KOVA_ZEVIZEDEZ.exe"_s));
    QVERIFY(!platform.createNamedMutex(u"KOVA_ZEVIZEDEZ.exe"_s));
    platform.writeRegistry(RegistryRoot::LocalMachine, u"\\Software\\Uninstall\\A1\\"_s, u"DisplayName"_s,
                           u"X"_s);
    QCOMPARE(platform.registrySubKeys(RegistryRoot::LocalMachine, u"Software\\Uninstall"_s),
             QStringList{u"A1"_s});
    QVERIFY(platform.runAndWait(u" MsiExec.exe "_s, {u"/i"_s, u"a.msi"_s}).succeeded());
    platform.killProcess();
    QCOMPARE(platform.log.last(2), (QStringList{u"run MsiExec.exe /i a.msi"_s, u"kill"_s}));
    QCOMPARE(platform.executableSuffix(), u".exe"_s);
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
