#include "app/StartupSequence.h"
#include "platform/RecordingPlatform.h"
#include "platform/SystemLocale.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {
const QString LocaleKey = SystemLocaleKey;
const QString SevenZip = u"C:\\Program Files\\7-Zip\\"_s;

QByteArray digest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// A program folder holding a copy of the start-up probe under the program's name.
std::unique_ptr<QTemporaryDir> programFolderWithProbe()
{
    auto dir = std::make_unique<QTemporaryDir>();
    const QString copy = dir->filePath(u"KOVA_ZEVIZEDEZ"_s);
    if (!openToDatabaseServer(dir->path()) ||
        !QFile::copy(qEnvironmentVariable("KOVA_BUILD_DIR") + u"/tests/app/startup_probe"_s, copy) ||
        !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return nullptr;
    return dir;
}
} // namespace

// The start-up as a Windows machine sees it, through the recording platform.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void wrongNameDoesNothingElse();
    void secondInstanceEnds();
    void firstStartRunsTheStepsInOrder();
    void secondStartInstallsNothing();
    void startRemovesWhatInterruptedBackupsLeftAndSaysSo();
    void systemLocaleProblems_data();
    void systemLocaleProblems();
    void missingDatabaseIsRestoredFromTheExistingZip();
    void damagedDatabaseStopsTheStartUntouched();
    void programWorksInItsOwnFolder();
    void secondCopyWithAnotherTmpdirEnds();

private:
    bool start(const QString& exeName = u"KOVA_ZEVIZEDEZ.exe"_s);
    void newProcess();
    QStringList runs() const;

    // A probe started with `cwd` as current folder and the environment changes `env`.
    QProcess* probe(const QString& program, const QString& cwd, const QProcessEnvironment& env,
                    const QStringList& arguments = {});

    std::unique_ptr<TestDatabase> m_template; // what the recorded gbak restores
    QTemporaryDir m_firebird;
    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    Settings m_settings;
};

void TestStartup::initTestCase()
{
    m_template = std::make_unique<TestDatabase>();
    QVERIFY2(m_template->isValid(), qPrintable(m_template->error()));
    QVERIFY(QDir(m_firebird.path()).mkpath(u"bin"_s));
    QFile gbak(m_firebird.filePath(u"bin/gbak.exe"_s));
    QVERIFY(gbak.open(QIODevice::WriteOnly));
}

void TestStartup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(openToDatabaseServer(m_dir->path()));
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
    m_platform.firebirdRootFolder = m_firebird.path();
    // gbak's restore leaves a real database where it was asked to, as the server does.
    m_platform.runner = [this](const QString& program, const QStringList& args) {
        ProcessResult ok;
        ok.started = true;
        ok.exitCode = 0;
        if (program.endsWith(u"gbak.exe"_s) && args.value(0) == u"-c") {
            const QString target = args.last().mid(args.last().indexOf(u':') + 1);
            ok.exitCode = QFile::copy(m_template->file(), target) ? 0 : 1;
        }
        return ok;
    };
}

QStringList TestStartup::runs() const
{
    QStringList lines;
    const QString folder = ProgramFolder(m_dir->path()).path();
    for (QString line : m_platform.log) {
        if (line.startsWith(u"run "_s) || line.startsWith(u"start "_s) || line == u"restart")
            lines << line.replace(folder, u"<dir>/"_s)
                         .replace(m_firebird.path(), u"<fb>"_s)
                         .replace(QRegularExpression(u"/\\.kova-work-[A-Za-z0-9]{6}/"_s), u"/<work>/"_s);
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
        u"run <dir>/zkemkeeper/Register_SDK_x86.bat"_s,
        u"restart"_s,
        u"start netsh.exe advfirewall firewall delete rule name=\"FIREBIRD_3.0\""_s,
        u"run <dir>/Firebird-3.0.9.33560_0_Win32_pdb.exe /SP- /VERYSILENT /NORESTART"_s,
        u"start netsh.exe advfirewall firewall add rule name=\"FIREBIRD_3.0\" dir=in action=allow "
        "program=\"C:\\Program Files (x86)\\Firebird\\Firebird_3_0\\firebird.exe\" enable=yes"_s,
        u"run <fb>/bin/gbak.exe -c -v -user %1 -fetch_password stdin <dir>/ARCHIVE/<work>/VIDE.nbk "
        "127.0.0.1/3050:<dir>/KOVA_ZEVIZEDEZ.FDB.restoring"_s.arg(m_settings.firebirdUser)};
    QCOMPARE(runs(), expected);
    // The archive password is on no command line; the zips are packed and read in the program.
    for (const QString& line : m_platform.log) {
        QVERIFY(!line.contains(m_settings.archivePassword));
        QVERIFY(!line.contains(m_settings.firebirdPassword));
    }
    QVERIFY(m_platform.inputs.last() == m_settings.firebirdPassword.toUtf8());
    QVERIFY(m_prompt.shown.contains(
        u"confirm: Le système va redémarrer pour appliquer les changements. Continuer ?"_s));
    QVERIFY(m_platform.log.contains(
        u"regwrite HKLM\\SYSTEM\\CurrentControlSet\\Control\\Nls\\Locale\\=00001401"_s));
    QVERIFY(m_platform.log.contains(u"regwrite HKCU\\Control Panel\\International\\sShortDate=dd/MM/yyyy"_s));
    QVERIFY(m_platform.log.contains(u"regwrite HKCU\\Control Panel\\International\\sDecimal=."_s));

    // Installers and the unpacked component are gone; the store is there and hidden.
    const QDir dir(m_dir->path());
    QCOMPARE(dir.entryList(QDir::Files),
             (QStringList{u"KOVA_ZEVIZEDEZ.FDB"_s, u"libeay32.dll"_s, u"libmysql.dll"_s, u"ssleay32.dll"_s}));
    QVERIFY(!QFileInfo::exists(dir.filePath(u"zkemkeeper"_s)));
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

void TestStartup::startRemovesWhatInterruptedBackupsLeftAndSaysSo()
{
    QVERIFY(start());
    newProcess();
    m_prompt = ScriptedPrompt();
    // What killed backups and restores leave: an unlocked work folder, a dump and a partial
    // zip in ARCHIVE, a half restored database in the program folder.
    const QString archive = ProgramFolder(m_dir->path()).archiveFolder();
    QVERIFY(QDir(archive).mkpath(u".kova-work-Ab12Cd"_s));
    const QStringList files{archive + u".kova-work-Ab12Cd/Paie__2027-01-02__09-00.nbk"_s,
                            archive + u"Paie__2027-01-02__09-00.nbk"_s,
                            archive + u"Paie__2027-01-02__09-00.zip.x1Y2z3"_s,
                            m_dir->filePath(u"KOVA_ZEVIZEDEZ_admin.FDB.restoring"_s)};
    for (const QString& path : files) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(start());
    for (const QString& path : files.mid(1) + QStringList{archive + u".kova-work-Ab12Cd"_s})
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    const QString said = m_prompt.shown.join(u'\n');
    for (const QString& path : files.mid(1) + QStringList{archive + u".kova-work-Ab12Cd"_s})
        QVERIFY2(said.contains(u'\n' + path), qPrintable(said));
    QVERIFY2(
        said.startsWith(u"message: Restes de sauvegardes ou de restaurations interrompues supprimés :\n"_s),
        qPrintable(said));
    QVERIFY(QFileInfo::exists(archive + u"VIDE.zip"_s));
    QVERIFY(QFileInfo::exists(ProgramFolder(m_dir->path()).databaseFile()));
}

void TestStartup::systemLocaleProblems_data()
{
    QTest::addColumn<bool>("keyExists");
    QTest::addColumn<QString>("current"); // the key's default value; empty: none
    QTest::addColumn<QString>("message");
    QTest::newRow("no key") << false << QString() << u"error: Impossible d’accéder à la clé de registre."_s;
    QTest::newRow("no default value") << true << QString() << u"error: Valeur \"Default\" introuvable."_s;
    QTest::newRow("write refused")
        << true << u"0000040C"_s
        << u"error: Les paramètres régionaux du système n'ont pas pu être modifiés."_s;
}

void TestStartup::systemLocaleProblems()
{
    QFETCH(bool, keyExists);
    QFETCH(QString, current);
    QFETCH(QString, message);
    newProcess();
    if (keyExists)
        m_platform.writeRegistry(RegistryRoot::LocalMachine, LocaleKey, u"Other"_s, u"x"_s);
    if (!current.isEmpty()) {
        m_platform.writeRegistry(RegistryRoot::LocalMachine, LocaleKey, {}, current);
        m_platform.registryWritable = false;
    }
    QVERIFY(!start());
    QCOMPARE(m_prompt.shown, QStringList{message});
    QVERIFY(!m_platform.log.contains(u"restart"_s));
}

void TestStartup::missingDatabaseIsRestoredFromTheExistingZip()
{
    QVERIFY(start());
    const ProgramFolder folder(m_dir->path());
    const QByteArray zip = digest(folder.emptyDatabaseZip());
    QVERIFY(QFile::remove(folder.databaseFile()));
    newProcess();
    QVERIFY(start());
    QCOMPARE(runs().size(), 1);
    QVERIFY2(runs().first().contains(u"gbak.exe -c "_s), qPrintable(runs().first()));
    QCOMPARE(digest(folder.emptyDatabaseZip()), zip);
    QVERIFY(QFileInfo::exists(folder.databaseFile()));
}

void TestStartup::damagedDatabaseStopsTheStartUntouched()
{
    QVERIFY(start());
    const QString file = ProgramFolder(m_dir->path()).databaseFile();
    {
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray(64 * 1024, '\x3c'));
    }
    const QByteArray before = digest(file);
    newProcess();
    m_prompt = ScriptedPrompt();
    QVERIFY(!start());
    QCOMPARE(m_prompt.shown.size(), 1);
    QVERIFY2(m_prompt.shown.first().startsWith(u"error: KOVA_ZEVIZEDEZ.FDB : la base ne s'ouvre pas"_s),
             qPrintable(m_prompt.shown.first()));
    QCOMPARE(runs(), QStringList());
    QCOMPARE(digest(file), before);
}

QProcess* TestStartup::probe(const QString& program, const QString& cwd, const QProcessEnvironment& env,
                             const QStringList& arguments)
{
    auto* process = new QProcess(this);
    QProcessEnvironment full = QProcessEnvironment::systemEnvironment();
    // The settings stay this machine's; the probe's registry writes go to a folder of the test.
    full.insert(u"KOVA_SETTINGS"_s, Settings::defaultPath());
    full.insert(u"XDG_CONFIG_HOME"_s, m_config.path());
    full.insert(env);
    process->setProcessEnvironment(full);
    process->setWorkingDirectory(cwd);
    process->start(program, arguments);
    return process;
}

void TestStartup::programWorksInItsOwnFolder()
{
    const auto program = programFolderWithProbe();
    QVERIFY(program);
    QTemporaryDir elsewhere;
    QProcess* run = probe(program->filePath(u"KOVA_ZEVIZEDEZ"_s), elsewhere.path(), {});
    QVERIFY(run->waitForFinished(120000));
    const QString output = QString::fromUtf8(run->readAllStandardOutput());
    QCOMPARE(run->exitCode(), 0);
    QVERIFY2(output.contains(u"folder: "_s + program->path() + u"/\n"_s), qPrintable(output));
    for (const char* path : {"KOVA_DOC/Connection.Kova", "ARCHIVE/VIDE.zip", "Updates", "KOVA_ZEVIZEDEZ.FDB"})
        QVERIFY2(QFileInfo::exists(program->filePath(QString::fromLatin1(path))), path);
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestStartup::secondCopyWithAnotherTmpdirEnds()
{
    const auto program = programFolderWithProbe();
    const auto other = programFolderWithProbe();
    QVERIFY(program && other);
    QTemporaryDir tmpA, tmpB, cwd;
    QProcessEnvironment first;
    first.insert(u"TMPDIR"_s, tmpA.path());
    QProcess* holder = probe(program->filePath(u"KOVA_ZEVIZEDEZ"_s), cwd.path(), first, {u"--hold"_s});
    QString held;
    while (!held.contains(u"started\n"_s) && !held.contains(u"stopped\n"_s) &&
           holder->waitForReadyRead(120000))
        held += QString::fromUtf8(holder->readAllStandardOutput());
    QVERIFY2(held.endsWith(u"started\n"_s), qPrintable(held));

    // The same program folder, another temporary folder: the lock still holds.
    QProcessEnvironment second;
    second.insert(u"TMPDIR"_s, tmpB.path());
    QProcess* again = probe(program->filePath(u"KOVA_ZEVIZEDEZ"_s), cwd.path(), second);
    QVERIFY(again->waitForFinished(120000));
    QCOMPARE(again->exitCode(), 1);
    QCOMPARE(QString::fromUtf8(again->readAllStandardOutput()),
             u"folder: %1/\nmessage: Application déja lancer.\nstopped\n"_s.arg(program->path()));

    // Another program folder is another program.
    QProcess* beside = probe(other->filePath(u"KOVA_ZEVIZEDEZ"_s), cwd.path(), second);
    QVERIFY(beside->waitForFinished(120000));
    QVERIFY2(beside->exitCode() == 0, beside->readAllStandardOutput().constData());

    holder->closeWriteChannel();
    QVERIFY(holder->waitForFinished(120000));
    QCOMPARE(holder->exitCode(), 0);
    QCOMPARE(QDir(tmpA.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(QDir(tmpB.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
