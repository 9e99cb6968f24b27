#include "app/StartupSequence.h"

#include "admin/DatabaseBackup.h"
#include "admin/FolderSetup.h"
#include "admin/Tools.h"
#include "admin/WorkFolder.h"
#include "admin/ZipArchive.h"
#include "data/ConnectionStore.h"
#include "data/TData1.h"
#include "platform/Platform.h"
#include "platform/Prompt.h"
#include "platform/SystemLocale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace kova {

namespace {
const QString FirebirdExe = u"C:\\Program Files (x86)\\Firebird\\Firebird_3_0\\firebird.exe"_s;
const QString AccessScript = u"AccessDatabaseEngine_32_accdb_Silent.bat"_s;
const QString AccessInstaller = u"AccessDatabaseEngine_32_accdb.exe"_s;
const QString SevenZipInstaller = u"7z2301-x64.exe"_s;
const QString FirebirdInstaller = u"Firebird-3.0.9.33560_0_Win32_pdb.exe"_s;

QString nativeClient(bool windows64)
{
    return windows64 ? u"sqlncli 11.1 64 bit.msi"_s : u"sqlncli 11.1 32 bit.msi"_s;
}
} // namespace

const char* const StartupSequence::InternationalKey = "Control Panel\\International\\";

StartupSequence::StartupSequence(Platform& platform, Prompt& prompt, const Settings& settings,
                                 const ProgramFolder& folder, const QString& executablePath)
    : m_platform(platform), m_prompt(prompt), m_settings(settings), m_folder(folder),
      m_executable(executablePath)
{}

QString StartupSequence::expectedExecutableName(const Platform& platform)
{
    return u"KOVA_ZEVIZEDEZ"_s + platform.executableSuffix();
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
        return fail(u"%1 : %2"_s.arg(program, result.error));
    return true;
}

bool StartupSequence::savePacked(const QString& name, bool hidden)
{
    // The Windows prerequisites are carried as stand-ins here; what binds is their
    // names, their order and their command lines.
    const QString path = m_folder.path() + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(u"Impossible d'écrire %1 : %2"_s.arg(path, file.errorString()));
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
    for (const QString& script : {u"Register_SDK_x86.bat"_s, u"Delete_SDK_x86.bat"_s}) {
        QFile file(work.filePath(script));
        if (!file.open(QIODevice::WriteOnly))
            return fail(u"Impossible d'écrire %1 : %2"_s.arg(file.fileName(), file.errorString()));
        file.write("packed file zkemkeeper/" + script.toUtf8() + '\n');
        file.close();
        if (!zip::packFileAs(zip, file.fileName(), u"zkemkeeper/"_s + script, m_settings.archivePassword,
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
    m_prompt.message(u"Renemer Votre Application Par : "_s + expected, Prompt::Kind::Warning);
    return false;
}

bool StartupSequence::singleInstance()
{
    if (m_platform.createNamedMutex(expectedExecutableName(m_platform)))
        return true;
    m_prompt.message(u"Application déja lancer."_s, Prompt::Kind::Warning);
    return false;
}

QString StartupSequence::sevenZipFolder()
{
    QString folder = m_platform.findComObjectPath(QString::fromUtf16(SevenZipClassId)).trimmed();
    if (!folder.isEmpty() || !m_platform.needsWindowsPrerequisites())
        return folder;
    if (savePacked(SevenZipInstaller) && runStep(m_folder.path() + SevenZipInstaller, {u"/S"_s})) {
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
        return fail(u"Impossible de créer le dossier %1."_s.arg(m_folder.docFolder()));
    m_platform.setHidden(m_folder.docFolder(), true);
    QString error;
    if (!ConnectionStore::createInitial(m_folder.storeFile(), m_settings.storePassword, &error))
        return fail(error);
    m_platform.setHidden(m_folder.storeFile(), true);
    report(u"Premier démarrage : KOVA_DOC et le fichier de connexion créés"_s);

    if (!m_platform.needsWindowsPrerequisites()) {
        report(u"Prérequis Windows ignorés : fournis par la commande d'installation"_s);
        return true;
    }
    const bool windows64 = m_platform.isWindows64();
    const QString client = nativeClient(windows64);
    if (!savePacked(AccessScript, true) || !savePacked(AccessInstaller, true) || !savePacked(client, true))
        return false;
    if (!m_platform.isNativeClientInstalled() &&
        !runStep(u"MsiExec.exe"_s, {u"/i"_s, client, u"IACCEPTSQLNCLILICENSETERMS=YES"_s, u"/qn"_s}))
        return false;
    if (!m_platform.isProgramInstalled(u"Microsoft Access database engine 2010 (French)"_s) &&
        !runStep(m_folder.path() + AccessScript, {}))
        return false;

    // The device component: unpacked in the program (the archive password on no command
    // line), registered, removed. An unpacking that fails is reported and not fatal.
    const QString zip = m_folder.path() + u"zkemkeeper.zip"_s;
    if (!saveDeviceComponent(zip))
        return false;
    Tools tools(m_platform, m_settings);
    if (!tools.unpackAll(zip, m_folder.path(), &error))
        report(error);
    if (!runStep(m_folder.path() + u"zkemkeeper/Register_SDK_x86.bat"_s, {}))
        return false;
    QDir(m_folder.path() + u"zkemkeeper"_s).removeRecursively();
    QFile::remove(zip);
    return systemLocale();
}

bool StartupSequence::systemLocale()
{
    switch (setArabicAlgeriaLocale(m_platform)) {
    case SystemLocaleOutcome::KeyMissing:
        return fail(u"Impossible d’accéder à la clé de registre."_s);
    case SystemLocaleOutcome::ValueMissing:
        return fail(u"Valeur \"Default\" introuvable."_s);
    case SystemLocaleOutcome::WriteRefused:
        return fail(u"Les paramètres régionaux du système n'ont pas pu être modifiés."_s);
    case SystemLocaleOutcome::AlreadySet:
        return true;
    case SystemLocaleOutcome::Changed:
        break;
    }
    if (m_prompt.confirm(u"Le système va redémarrer pour appliquer les changements. Continuer ?"_s))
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
        report(u"Serveur Firebird absent : lancez la commande d'installation"_s);
        return true;
    }
    m_platform.startDetached(u"netsh.exe"_s, {u"advfirewall"_s, u"firewall"_s, u"delete"_s, u"rule"_s,
                                              u"name=\"FIREBIRD_3.0\""_s});
    if (!savePacked(FirebirdInstaller) ||
        !runStep(m_folder.path() + FirebirdInstaller, {u"/SP-"_s, u"/VERYSILENT"_s, u"/NORESTART"_s}))
        return false;
    QFile::remove(m_folder.path() + FirebirdInstaller);
    m_platform.startDetached(u"netsh.exe"_s, {u"advfirewall"_s, u"firewall"_s, u"add"_s, u"rule"_s,
                                              u"name=\"FIREBIRD_3.0\""_s, u"dir=in"_s, u"action=allow"_s,
                                              u"program=\"%1\""_s.arg(FirebirdExe), u"enable=yes"_s});
    return true;
}

void StartupSequence::regionalFormats()
{
    // The program itself converts with fixed formats; these keep other tools in line.
    const QString key = QString::fromLatin1(InternationalKey);
    const std::pair<const char*, const char*> values[] = {
        {"sDecimal", "."},        {"sMonDecimalSep", "."}, {"sCurrency", " "},          {"sThousand", " "},
        {"sMonThousandSep", " "}, {"sDate", "/"},          {"sShortDate", "dd/MM/yyyy"}};
    for (const auto& [name, value] : values)
        m_platform.writeRegistry(RegistryRoot::CurrentUser, key, QString::fromLatin1(name),
                                 QString::fromLatin1(value));
}

bool StartupSequence::run()
{
    return begin() && finish();
}

bool StartupSequence::finish()
{
    if (!m_databaseCheck.valid())
        return true;
    const QString problem = m_databaseCheck.get();
    if (!problem.isEmpty())
        return fail(problem);
    report(FolderSetup::checkedDatabaseReport());
    return true;
}

bool StartupSequence::begin()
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
    if (m_platform.needsWindowsPrerequisites() && !QFileInfo::exists(m_folder.path() + u"libmysql.dll"_s) &&
        !savePacked(u"libmysql.dll"_s))
        return false;
    if (!setup.prepareEmptyDatabase(&error, &m_databaseCheck))
        return fail(error);
    if (m_platform.needsWindowsPrerequisites()) {
        for (const QString& dll : {u"libeay32.dll"_s, u"ssleay32.dll"_s})
            if (!QFileInfo::exists(m_folder.path() + dll) && !savePacked(dll))
                return false;
    }
    return true;
}

} // namespace kova
