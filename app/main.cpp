// KOVA_ZEVIZEDEZ: prepares the machine, opens the database through the connection
// dialog and shows the main window.
#include "AdminPassword.h"
#include "ArchiveMode.h"
#include "ConnectionStore.h"
#include "CoreDumps.h"
#include "DatabaseAdmin.h"
#include "FolderSetup.h"
#include "JobRunner.h"
#include "LoadingIndicator.h"
#include "PosixPlatform.h"
#include "QtFrench.h"
#include "QtPrompt.h"
#include "SqlServerExecutor.h"
#include "SsrpBrowser.h"
#include "TData_Creation_Messages.h"
#include "StartupSequence.h"
#include "TData1.h"
#include "TF_Connecter.h"
#include "DeviceScreens.h"
#include "SchedulesWindows.h"
#include "TF_EFFECTIF.h"
#include "TF_GRID_Chargement_Excel.h"
#include "AttendanceTab.h"
#include "TF_IDENTITE.h"
#include "TF_PRINCIPAL.h"
#include "TF_Telecharger_Mise_a_Jour.h"
#include "UsersWindows.h"

#include <QApplication>
#include <QDebug>
#include <QLabel>
#include <QStyleFactory>

using namespace kova;

int main(int argc, char* argv[])
{
    // Before any setting (and its passwords) is read.
    QString coreDumps;
    const bool coreDumpsOff = disableCoreDumps(&coreDumps);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVA_ZEVIZEDEZ"));
    QApplication::setApplicationDisplayName(QStringLiteral("KOVA ZEVIZEDEZ"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Qt's own dialogs and buttons in French; without the translations they stay English.
    QString missingTranslations;
    if (!installQtFrenchTexts(app, &missingTranslations))
        qWarning().noquote() << missingTranslations;
    QtPrompt prompt;
    if (!coreDumpsOff) {
        // A crash would write the settings' passwords to disk.
        prompt.error(QStringLiteral("Les vidages mémoire n'ont pas pu être désactivés : le logiciel ne démarre pas."),
                     coreDumps);
        return 1;
    }
    PosixPlatform platform;

    QString error;
    const auto settings = Settings::load(Settings::defaultPath(), &error);
    if (!settings) {
        prompt.error(error, {});
        return 1;
    }
    // The program folder is the program file's own folder, whatever the current folder.
    const ProgramFolder folder(platform.programFolder());
    StartupSequence startup(platform, prompt, *settings, folder, QApplication::applicationFilePath());
    startup.loading = [](bool on) { ShowLoading(on); };
    if (!startup.run())
        return 1;

    TData1 data(*settings, platform, prompt, folder);
    TF_PRINCIPAL window(data);
    // Long work runs on worker threads under a progress window from here on.
    JobRunner jobs(&window);
    data.setJobHost(&jobs);
    window.setJobRunner(&jobs);
    window.Partager_DossierClick();
    data.setServer_kova(QStringLiteral("127.0.0.1"));

    FolderSetup setup(data);
    ConnectionStore store;
    if (!setup.registerDatabase(&error) || !store.open(folder.storeFile(), settings->storePassword, &error)) {
        prompt.error(error, {});
        data.Killer_PID();
        return 1;
    }
    OdbcSqlServerExecutor sqlServer;
    TData_Creation_Messages creation(data, sqlServer);
    AdminPasswordPolicy adminPassword; // "Plus tard" once per run
    {
        TF_Connecter dialog(data, store);
        plugDatabaseAdmin(dialog, data, creation, sqlServer);
        dialog.afterLogin = [&](const QString& user) {
            return askNewPasswordIfEmpty(data, adminPassword, user, &dialog);
        };
        SsrpBrowser browser;
        dialog.setServerBrowser(&browser);
        dialog.selectFirstKind();
        if (dialog.exec() != QDialog::Accepted) {
            data.Killer_PID();
            return 1;
        }
    }
    window.setConnectionFields(data.Server_kova(), data.databaseName());
    // Created hidden; it checks for new versions from now on.
    TF_Telecharger_Mise_a_Jour updates(data, &window);
    QObject::connect(&updates, &TF_Telecharger_Mise_a_Jour::applicationVersionChanged, &window,
                     [&window](const QString& version) {
                         if (auto* label = window.findChild<QLabel*>(QStringLiteral("version")))
                             label->setText(QStringLiteral("  ") + version + QStringLiteral("  "));
                     });

    window.changeUser = [&] { return appel_user(data, adminPassword, &window); };
    ArchiveMode archives(data, window, sqlServer);
    window.openCommand = [&](const QString& command) {
        if (command == u"B_Utilisateur") {
            showUsersWindow(data, &window);
        } else if (command == u"Taches") {
            showTasksWindow(data, &window);
        } else if (command == u"B_Effectif") {
            window.Form_To_cxpagecontrol(QStringLiteral("EFFECTIF"), [&] {
                auto* staff = static_cast<TF_EFFECTIF*>(createStaffScreen(data, &window));
                staff->showDeviceStatus = [&] { showDeviceStatus(data, &window); };
                return staff;
            });
        } else if (command == u"B_Pointage") {
            window.Form_To_cxpagecontrol(QStringLiteral("POINTAGFE"), [&] { return createAttendanceScreen(data, &window); });
        } else if (command == u"B_TIMING") {
            window.Form_To_cxpagecontrol(QStringLiteral("TIMING"), [&] { return createTimingScreen(data, &window); });
        } else if (command == u"B_TYPE_TIMING") {
            window.Form_To_cxpagecontrol(QStringLiteral("TYPE TIMING"),
                                         [&] { return createTypeTimingScreen(data, &window); });
        } else if (command == u"B_JOURS_FERIES") {
            showHolidaysWindow(data, &window);
        } else if (command == u"B_GRID_Chargement_Excel") {
            showColumnMappingDialog(data, &window);
        } else if (command == u"B_POINTEUS") {
            showDeviceRegister(data, &window);
        } else if (command == u"B_IDENTITE") {
            TF_IDENTITE identity(data, &window);
            identity.exec();
        } else if (command == u"B_Telecharger_Mise_a_Jour") {
            updates.show();
            updates.raise();
        } else if (command == u"B_Restore_base") {
            archives.B_Restore_baseClick();
        } else if (command == u"B_a_propos") {
            TF_A_propos about(data, &window);
            about.exec();
        }
    };
    window.showMaximized();
    return QApplication::exec();
}
