#include "PosixPlatform.h"
#include "RecordingPlatform.h"
#include "VersionBlock.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace Qt::StringLiterals;

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void parsesVersionBlock_data();
    void parsesVersionBlock();
    void programFilesCarryTheirVersion_data();
    void programFilesCarryTheirVersion();
    void namedMutexIsHeldOnce();
    void runAndWaitPassesArgumentsWithoutShell();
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

    const QByteArray block = QByteArray("\x01KOVA-VERSION-BLOCK\x02ProductVersion=22.0.0.4\nFileVersion=22.0.0.4\n"
                                        "MAJ=07/03/2025\n\x03");
    QTest::newRow("alone") << block << u"22.0.0.4"_s << u"07/03/2025"_s;
    QTest::newRow("inside binary") << QByteArray(300, '\0') + block + QByteArray(100, '\x7f') << u"22.0.0.4"_s
                                   << u"07/03/2025"_s;
    QTest::newRow("no block") << QByteArray("KOVA-VERSION-BLOCK ProductVersion=1") << QString() << QString();
    QTest::newRow("unterminated") << QByteArray("\x01KOVA-VERSION-BLOCK\x02ProductVersion=1.0.0.0\n") << QString()
                                  << QString();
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
    QCOMPARE(platform.registrySubKeys(RegistryRoot::LocalMachine, u"Software\\Uninstall"_s), QStringList{u"A1"_s});
    QVERIFY(platform.runAndWait(u" MsiExec.exe "_s, {u"/i"_s, u"a.msi"_s}).succeeded());
    platform.killProcess();
    QCOMPARE(platform.log.last(2), (QStringList{u"run MsiExec.exe /i a.msi"_s, u"kill"_s}));
    QCOMPARE(platform.executableSuffix(), u".exe"_s);
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
