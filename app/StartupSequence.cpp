#include "StartupSequence.h"

#include "ConnectionStore.h"
#include "DatabaseBackup.h"
#include "FolderSetup.h"
#include "Platform.h"
#include "Prompt.h"
#include "SystemLocale.h"
#include "TData1.h"
#include "Tools.h"
#include "WorkFolder.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace kova {

namespace {
const QString FirebirdExe = QStringLiteral("C:\\Program Files (x86)\\Firebird\\Firebird_3_0\\firebird.exe");
const QString AccessScript = QStringLiteral("AccessDatabaseEngine_32_accdb_Silent.bat");
const QString AccessInstaller = QStringLiteral("AccessDatabaseEngine_32_accdb.exe");
const QString SevenZipInstaller = QStringLiteral("7z2301-x64.exe");
const QString FirebirdInstaller = QStringLiteral("Firebird-3.0.9.33560_0_Win32_pdb.exe");

QString nativeClient(bool windows64)
{
    return windows64 ? QStringLiteral("sqlncli 11.1 64 bit.msi") : QStringLiteral("sqlncli 11.1 32 bit.msi");
}
} // namespace

const char* const StartupSequence::InternationalKey = "Control Panel\\International\\";

StartupSequence::StartupSequence(Platform& platform, Prompt& prompt, const Settings& settings,
                                 const ProgramFolder& folder, const QString& executablePath)
    : m_platform(platform), m_prompt(prompt), m_settings(settings), m_folder(folder), m_executable(executablePath)
{
}

QString StartupSequence::expectedExecutableName(const Platform& platform)
{
    return QStringLiteral("KOVA_ZEVIZEDEZ") + platform.executableSuffix();
}

bool StartupSequence::fail(const QString& message)
{
    m_prompt.error(message, {});
    return false;
}

bool StartupSequence::runStep(const QString& program, const QStringList& arguments)
{
    // Installers and scripts are not checked once started; one that cannot start ends
    // the start-up with the system's reason.
    const ProcessResult result = m_platform.runAndWait(program, arguments);
    if (!result.started)
        return fail(QStringLiteral("%1 : %2").arg(program, result.error));
    return true;
}

bool StartupSequence::savePacked(const QString& name, bool hidden)
{
    // The Windows prerequisites are carried as stand-ins here; what binds is their
    // names, their order and their command lines.
    const QString path = m_folder.path() + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("Impossible d'écrire %1 : %2").arg(path, file.errorString()));
    file.write("packed file " + name.toUtf8() + '\n');
    file.close();
    if (hidden)
        m_platform.setHidden(path, true);
    return true;
}

bool StartupSequence::saveDeviceComponent(const QString& zip)
{
    // The stand-in of the packed component: its two scripts in a zip protected by the
    // archive password, as the real one is.
    QTemporaryDir work;
    QString error;
    QFile::remove(zip);
    for (const QString& script : {QStringLiteral("Register_SDK_x86.bat"), QStringLiteral("Delete_SDK_x86.bat")}) {
        QFile file(work.filePath(script));
        if (!file.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("Impossible d'écrire %1 : %2").arg(file.fileName(), file.errorString()));
        file.write("packed file zkemkeeper/" + script.toUtf8() + '\n');
        file.close();
        if (!zip::packFileAs(zip, file.fileName(), QStringLiteral("zkemkeeper/") + script, m_settings.archivePassword,
                             &error))
            return fail(error);
    }
    return true;
}

bool StartupSequence::checkName()
{
    const QString expected = expectedExecutableName(m_platform);
    if (QFileInfo(m_executable).fileName() == expected)
        return true;
    m_prompt.message(QStringLiteral("Renemer Votre Application Par : ") + expected, Prompt::Kind::Warning);
    return false;
}

bool StartupSequence::singleInstance()
{
    if (m_platform.createNamedMutex(expectedExecutableName(m_platform)))
        return true;
    m_prompt.message(QStringLiteral("Application déja lancer."), Prompt::Kind::Warning);
    return false;
}

QString StartupSequence::sevenZipFolder()
{
    QString folder = m_platform.findComObjectPath(QString::fromUtf16(SevenZipClassId)).trimmed();
    if (!folder.isEmpty() || !m_platform.needsWindowsPrerequisites())
        return folder;
    if (savePacked(SevenZipInstaller) && runStep(m_folder.path() + SevenZipInstaller, {QStringLiteral("/S")})) {
        QFile::remove(m_folder.path() + SevenZipInstaller);
        folder = m_platform.findComObjectPath(QString::fromUtf16(SevenZipClassId)).trimmed();
    }
    return folder;
}

bool StartupSequence::firstStart()
{
    if (QFileInfo::exists(m_folder.docFolder()))
        return true;
    loading(true);
    struct Hide
    {
        const std::function<void(bool)>& loading;
        ~Hide() { loading(false); }
    } hide{loading};

    if (!QDir().mkpath(m_folder.docFolder()))
        return fail(QStringLiteral("Impossible de créer le dossier %1.").arg(m_folder.docFolder()));
    m_platform.setHidden(m_folder.docFolder(), true);
    QString error;
    if (!ConnectionStore::createInitial(m_folder.storeFile(), m_settings.storePassword, &error))
        return fail(error);
    m_platform.setHidden(m_folder.storeFile(), true);
    report(QStringLiteral("Premier démarrage : KOVA_DOC et le fichier de connexion créés"));

    if (!m_platform.needsWindowsPrerequisites()) {
        report(QStringLiteral("Prérequis Windows ignorés : fournis par la commande d'installation"));
        return true;
    }
    const bool windows64 = m_platform.isWindows64();
    const QString client = nativeClient(windows64);
    if (!savePacked(AccessScript, true) || !savePacked(AccessInstaller, true) || !savePacked(client, true))
        return false;
    if (!m_platform.isNativeClientInstalled()
        && !runStep(QStringLiteral("MsiExec.exe"),
                    {QStringLiteral("/i"), client, QStringLiteral("IACCEPTSQLNCLILICENSETERMS=YES"), QStringLiteral("/qn")}))
        return false;
    if (!m_platform.isProgramInstalled(QStringLiteral("Microsoft Access database engine 2010 (French)"))
        && !runStep(m_folder.path() + AccessScript, {}))
        return false;

    // The device component: unpacked in the program (the archive password on no command
    // line), registered, removed. An unpacking that fails is reported and not fatal.
    const QString zip = m_folder.path() + QStringLiteral("zkemkeeper.zip");
    if (!saveDeviceComponent(zip))
        return false;
    Tools tools(m_platform, m_settings);
    if (!tools.unpackAll(zip, m_folder.path(), &error))
        report(error);
    if (!runStep(m_folder.path() + QStringLiteral("zkemkeeper/Register_SDK_x86.bat"), {}))
        return false;
    QDir(m_folder.path() + QStringLiteral("zkemkeeper")).removeRecursively();
    QFile::remove(zip);
    return systemLocale();
}

bool StartupSequence::systemLocale()
{
    switch (setArabicAlgeriaLocale(m_platform)) {
    case SystemLocaleOutcome::KeyMissing:
        return fail(QStringLiteral("Impossible d’accéder à la clé de registre."));
    case SystemLocaleOutcome::ValueMissing:
        return fail(QStringLiteral("Valeur \"Default\" introuvable."));
    case SystemLocaleOutcome::WriteRefused:
        return fail(QStringLiteral("Les paramètres régionaux du système n'ont pas pu être modifiés."));
    case SystemLocaleOutcome::AlreadySet:
        return true;
    case SystemLocaleOutcome::Changed:
        break;
    }
    if (m_prompt.confirm(QStringLiteral("Le système va redémarrer pour appliquer les changements. Continuer ?")))
        m_platform.restartSystem();
    return true;
}

void StartupSequence::cleanUp()
{
    for (const QString& name : {AccessScript, nativeClient(m_platform.isWindows64()), AccessInstaller})
        QFile::remove(m_folder.path() + name);
    m_platform.setHidden(m_folder.storeFile(), true);
    m_platform.setHidden(m_folder.docFolder(), true);
}

bool StartupSequence::firebirdServer()
{
    if (m_platform.isFirebirdServerInstalled())
        return true;
    if (!m_platform.needsWindowsPrerequisites()) {
        report(QStringLiteral("Serveur Firebird absent : lancez la commande d'installation"));
        return true;
    }
    m_platform.startDetached(QStringLiteral("netsh.exe"),
                             {QStringLiteral("advfirewall"), QStringLiteral("firewall"), QStringLiteral("delete"),
                              QStringLiteral("rule"), QStringLiteral("name=\"FIREBIRD_3.0\"")});
    if (!savePacked(FirebirdInstaller)
        || !runStep(m_folder.path() + FirebirdInstaller,
                    {QStringLiteral("/SP-"), QStringLiteral("/VERYSILENT"), QStringLiteral("/NORESTART")}))
        return false;
    QFile::remove(m_folder.path() + FirebirdInstaller);
    m_platform.startDetached(QStringLiteral("netsh.exe"),
                             {QStringLiteral("advfirewall"), QStringLiteral("firewall"), QStringLiteral("add"),
                              QStringLiteral("rule"), QStringLiteral("name=\"FIREBIRD_3.0\""), QStringLiteral("dir=in"),
                              QStringLiteral("action=allow"), QStringLiteral("program=\"%1\"").arg(FirebirdExe),
                              QStringLiteral("enable=yes")});
    return true;
}

void StartupSequence::regionalFormats()
{
    // The program itself converts with fixed formats; these keep other tools in line.
    const QString key = QString::fromLatin1(InternationalKey);
    const std::pair<const char*, const char*> values[] = {
        {"sDecimal", "."}, {"sMonDecimalSep", "."}, {"sCurrency", " "},     {"sThousand", " "},
        {"sMonThousandSep", " "}, {"sDate", "/"}, {"sShortDate", "dd/MM/yyyy"}};
    for (const auto& [name, value] : values)
        m_platform.writeRegistry(RegistryRoot::CurrentUser, key, QString::fromLatin1(name), QString::fromLatin1(value));
}

bool StartupSequence::run()
{
    if (!checkName() || !singleInstance())
        return false;
    // 7-Zip stays installed for the user's own use of the archives; the program packs
    // and reads them itself.
    sevenZipFolder();
    if (!firstStart())
        return false;
    cleanUp();
    loading(true);
    const bool serverReady = firebirdServer();
    regionalFormats();
    loading(false);
    if (!serverReady)
        return false;

    // The data module here only carries the folder, the settings and the tools.
    TData1 data(m_settings, m_platform, m_prompt, m_folder);
    FolderSetup setup(data);
    setup.report = report;
    QString error;
    if (!setup.prepareFolders(&error))
        return fail(error);
    // What interrupted backups and restores left behind has just been removed: say so.
    if (!setup.removedLeftovers.isEmpty())
        m_prompt.message(leftoversMessage(setup.removedLeftovers));
    if (m_platform.needsWindowsPrerequisites() && !QFileInfo::exists(m_folder.path() + QStringLiteral("libmysql.dll"))
        && !savePacked(QStringLiteral("libmysql.dll")))
        return false;
    if (!setup.prepareEmptyDatabase(&error))
        return fail(error);
    if (m_platform.needsWindowsPrerequisites()) {
        for (const QString& dll : {QStringLiteral("libeay32.dll"), QStringLiteral("ssleay32.dll")})
            if (!QFileInfo::exists(m_folder.path() + dll) && !savePacked(dll))
                return false;
    }
    return true;
}

} // namespace kova
