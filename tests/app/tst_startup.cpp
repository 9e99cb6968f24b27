#include "RecordingPlatform.h"
#include "ScriptedPrompt.h"
#include "StartupSequence.h"
#include "TestDatabase.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {
const QString LocaleKey = QString::fromLatin1(StartupSequence::LocaleKey);
const QString SevenZip = u"C:\\Program Files\\7-Zip\\"_s;
} // namespace

// The start-up as a Windows machine sees it, through the recording platform.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void wrongNameDoesNothingElse();
    void secondInstanceEnds();
    void firstStartRunsTheStepsInOrder();
    void secondStartInstallsNothing();
    void systemLocaleProblems_data();
    void systemLocaleProblems();
    void emptyDatabaseIsNotRecreatedFromAnExistingZip();

private:
    bool start(const QString& exeName = u"KOVA_ZEVIZEDEZ.exe"_s);
    void newProcess();
    QStringList runs() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    Settings m_settings;
};

void TestStartup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    newProcess();
    m_platform.writeRegistry(RegistryRoot::LocalMachine, LocaleKey, {}, u"00001401"_s);
    m_platform.log.clear();
    m_prompt = ScriptedPrompt();
    m_settings = machineSettings();
}

bool TestStartup::start(const QString& exeName)
{
    StartupSequence sequence(m_platform, m_prompt, m_settings, ProgramFolder(m_dir->path()),
                             m_dir->filePath(exeName));
    return sequence.run();
}

void TestStartup::newProcess()
{
    m_platform = RecordingPlatform();
    m_platform.comPaths.insert(QString::fromUtf16(SevenZipClassId), SevenZip);
    // 7-Zip's "a" leaves its archive behind, as the real one does.
    m_platform.runner = [](const QString&, const QStringList& args) {
        if (args.value(0) == u"a") {
            QFile zip(args.value(args.size() - 2));
            zip.open(QIODevice::WriteOnly);
        }
        ProcessResult ok;
        ok.started = true;
        ok.exitCode = 0;
        return ok;
    };
}

QStringList TestStartup::runs() const
{
    QStringList lines;
    const QString folder = ProgramFolder(m_dir->path()).path();
    for (QString line : m_platform.log) {
        if (line.startsWith(u"run "_s) || line.startsWith(u"start "_s) || line == u"restart")
            lines << line.replace(folder, u"<dir>/"_s).replace(m_settings.archivePassword, u"<pw>"_s);
    }
    return lines;
}

void TestStartup::wrongNameDoesNothingElse()
{
    QVERIFY(!start(u"KOVA.exe"_s));
    QCOMPARE(m_prompt.shown, QStringList{u"message: Renemer Votre Application Par : KOVA_ZEVIZEDEZ.exe"_s});
    QVERIFY(m_platform.log.isEmpty());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestStartup::secondInstanceEnds()
{
    QVERIFY(m_platform.createNamedMutex(u"KOVA_ZEVIZEDEZ.exe"_s));
    QVERIFY(!start());
    QCOMPARE(m_prompt.shown, QStringList{u"message: Application déja lancer."_s});
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestStartup::firstStartRunsTheStepsInOrder()
{
    m_platform.nativeClientInstalled = false;
    m_platform.firebirdServerInstalled = false;
    m_platform.writeRegistry(RegistryRoot::LocalMachine, LocaleKey, {}, u"0000040C"_s);
    m_prompt.confirmAnswers = {true};
    QVERIFY(start());

    const QStringList expected{
        u"run MsiExec.exe /i sqlncli 11.1 64 bit.msi IACCEPTSQLNCLILICENSETERMS=YES /qn"_s,
        u"run <dir>/AccessDatabaseEngine_32_accdb_Silent.bat"_s,
        u"run C:\\Program Files\\7-Zip\\7z.exe x -p<pw> <dir>/zkemkeeper.zip -o<dir>/ -y"_s,
        u"run <dir>/zkemkeeper/Register_SDK_x86.bat"_s,
        u"restart"_s,
        u"start netsh.exe advfirewall firewall delete rule name=\"FIREBIRD_3.0\""_s,
        u"run <dir>/Firebird-3.0.9.33560_0_Win32_pdb.exe /SP- /VERYSILENT /NORESTART"_s,
        u"start netsh.exe advfirewall firewall add rule name=\"FIREBIRD_3.0\" dir=in action=allow "
        "program=\"C:\\Program Files (x86)\\Firebird\\Firebird_3_0\\firebird.exe\" enable=yes"_s,
        u"run C:\\Program Files\\7-Zip\\7z.exe a -tzip -mem=AES256 -p<pw> -y <dir>/ARCHIVE/VIDE.zip <dir>/ARCHIVE/VIDE.nbk"_s,
        u"run C:\\Program Files\\7-Zip\\7z.exe x -p<pw> <dir>/ARCHIVE/VIDE.zip -o<dir>/ARCHIVE/ -y"_s,
        u"run gbak.exe -c -v -user %1 <dir>/ARCHIVE/VIDE.nbk 127.0.0.1/3050:<dir>/KOVA_ZEVIZEDEZ.FDB"_s.arg(
            m_settings.firebirdUser)};
    QCOMPARE(runs(), expected);
    QVERIFY(m_prompt.shown.contains(u"confirm: Le système va redémarrer pour appliquer les changements. Continuer ?"_s));
    QVERIFY(m_platform.log.contains(u"regwrite HKLM\\SYSTEM\\CurrentControlSet\\Control\\Nls\\Locale\\=00001401"_s));
    QVERIFY(m_platform.log.contains(u"regwrite HKCU\\Control Panel\\International\\sShortDate=dd/MM/yyyy"_s));
    QVERIFY(m_platform.log.contains(u"regwrite HKCU\\Control Panel\\International\\sDecimal=."_s));

    // Installers and the unpacked component are gone; the store is there and hidden.
    const QDir dir(m_dir->path());
    QCOMPARE(dir.entryList(QDir::Files), QStringList{u"libeay32.dll"_s} + QStringList{u"libmysql.dll"_s}
                                             + QStringList{u"ssleay32.dll"_s});
    QVERIFY(QFileInfo::exists(dir.filePath(u"KOVA_DOC/Connection.Kova"_s)));
    QVERIFY(QFileInfo::exists(dir.filePath(u"Updates"_s)));
    QVERIFY(m_platform.log.contains(u"hide "_s + ProgramFolder(m_dir->path()).storeFile()));
}

void TestStartup::secondStartInstallsNothing()
{
    QVERIFY(start());
    newProcess();
    QVERIFY(start());
    QCOMPARE(runs(), QStringList());
    int regional = 0;
    for (const QString& line : m_platform.log)
        regional += line.startsWith(u"regwrite HKCU\\Control Panel\\International\\"_s);
    QCOMPARE(regional, 7);
}

void TestStartup::systemLocaleProblems_data()
{
    QTest::addColumn<bool>("keyExists");
    QTest::addColumn<QString>("message");
    QTest::newRow("no key") << false << u"error: Impossible d’accéder à la clé de registre."_s;
    QTest::newRow("no default value") << true << u"error: Valeur \"Default\" introuvable."_s;
}

void TestStartup::systemLocaleProblems()
{
    QFETCH(bool, keyExists);
    QFETCH(QString, message);
    newProcess();
    if (keyExists)
        m_platform.writeRegistry(RegistryRoot::LocalMachine, LocaleKey, u"Other"_s, u"x"_s);
    QVERIFY(!start());
    QCOMPARE(m_prompt.shown, QStringList{message});
}

void TestStartup::emptyDatabaseIsNotRecreatedFromAnExistingZip()
{
    QVERIFY(start());
    QVERIFY(QFile::exists(ProgramFolder(m_dir->path()).emptyDatabaseZip()));
    QFile::remove(ProgramFolder(m_dir->path()).databaseFile());
    newProcess();
    QVERIFY(start());
    for (const QString& line : runs())
        QVERIFY2(!line.contains(u"gbak"_s) && !line.contains(u"VIDE"_s), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
