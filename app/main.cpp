// KOVA_ZEVIZEDEZ: prepares the machine, opens the database through the connection
// dialog and shows the main window.
#include "admin/FolderSetup.h"
#include "admin/SqlServerExecutor.h"
#include "admin/TData_Creation_Messages.h"
#include "admin/screens/DatabaseAdmin.h"
#include "app/ArchiveMode.h"
#include "app/AttendanceTab.h"
#include "app/StartupSequence.h"
#include "app/TF_PRINCIPAL.h"
#include "app/users/AdminPassword.h"
#include "app/users/UsersWindows.h"
#include "company/TF_IDENTITE.h"
#include "company/update/TF_Telecharger_Mise_a_Jour.h"
#include "data/ConnectionStore.h"
#include "data/TData1.h"
#include "data/connect/SsrpBrowser.h"
#include "data/connect/TF_Connecter.h"
#include "devices/screens/DeviceScreens.h"
#include "platform/CoreDumps.h"
#include "platform/PosixPlatform.h"
#include "schedules/SchedulesWindows.h"
#include "staff/TF_EFFECTIF.h"
#include "staff/TF_GRID_Chargement_Excel.h"
#include "ui/LoadingIndicator.h"
#include "ui/QtFrench.h"
#include "ui/QtPrompt.h"
#include "ui/ShownProbe.h"
#include "ui/jobs/JobRunner.h"

#include <QApplication>
#include <QDebug>
#include <QLabel>
#include <QStyleFactory>

#include <optional>

using namespace Qt::StringLiterals;

using namespace kova;

int main(int argc, char* argv[])
{
    // Before any setting (and its passwords) is read.
    QString coreDumps;
    const bool coreDumpsOff = disableCoreDumps(&coreDumps);
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"KOVA_ZEVIZEDEZ"_s);
    QApplication::setApplicationDisplayName(u"KOVA ZEVIZEDEZ"_s);
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    // Qt's own dialogs and buttons in French; without the translations they stay English.
    QString missingTranslations;
    if (!installQtFrenchTexts(app, &missingTranslations))
        qWarning().noquote() << missingTranslations;
    QtPrompt prompt;
    if (!coreDumpsOff) {
        // A crash would write the settings' passwords to disk.
        prompt.error(u"Les vidages mémoire n'ont pas pu être désactivés : le logiciel ne démarre pas."_s,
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
    // The store's key takes a while to derive: while the start-up goes on.
    const auto storeKey = ConnectionStore::deriveKeyAhead(folder.storeFile(), settings->storePassword);
    StartupSequence startup(platform, prompt, *settings, folder, QApplication::applicationFilePath());
    startup.loading = [](bool on) { ShowLoading(on); };
    // The check of the database file goes on while the windows are built.
    if (!startup.begin())
        return 1;

    TData1 data(*settings, platform, prompt, folder);
    // Long work runs on worker threads under a progress window from here on.
    JobRunner jobs;
    data.setJobHost(&jobs);
    data.setServer_kova(u"127.0.0.1"_s);
    // The main window is built once the connection dialog is on screen, while it waits
    // for the user, or when the dialog ends first.
    std::optional<TF_PRINCIPAL> mainWindow;
    auto buildMainWindow = [&] {
        if (mainWindow)
            return;
        mainWindow.emplace(data);
        jobs.setWindow(&*mainWindow);
        mainWindow->setJobRunner(&jobs);
        mainWindow->Partager_DossierClick();
    };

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
        afterFirstPaint(dialog, buildMainWindow);
        if (closeWhenShownAsked())
            closeWhenShown(dialog); // installed last: says "shown" before the window is built
        if (!startup.finish() || dialog.exec() != QDialog::Accepted) {
            data.Killer_PID();
            return 1;
        }
    }
    buildMainWindow();
    TF_PRINCIPAL& window = *mainWindow;
    window.setConnectionFields(data.Server_kova(), data.databaseName());
    // Created hidden; it checks for new versions from now on.
    TF_Telecharger_Mise_a_Jour updates(data, &window);
    QObject::connect(&updates, &TF_Telecharger_Mise_a_Jour::applicationVersionChanged, &window,
                     [&window](const QString& version) {
                         if (auto* label = window.findChild<QLabel*>(u"version"_s))
                             label->setText(u"  "_s + version + u"  "_s);
                     });

    window.changeUser = [&] { return appel_user(data, adminPassword, &window); };
    window.createHomeBoard = [&](QWidget* parent) {
        return createHomeBoard(data, parent, [&] {
            return window.Form_To_cxpagecontrol(u"POINTAGFE"_s,
                                                [&] { return createAttendanceScreen(data, &window); });
        });
    };
    ArchiveMode archives(data, window, sqlServer);
    window.openCommand = [&](const QString& command) {
        if (command == u"B_Utilisateur") {
            showUsersWindow(data, &window);
        } else if (command == u"Taches") {
            showTasksWindow(data, &window);
        } else if (command == u"B_Effectif") {
            window.Form_To_cxpagecontrol(u"EFFECTIF"_s, [&] {
                auto* staff = static_cast<TF_EFFECTIF*>(createStaffScreen(data, &window));
                staff->showDeviceStatus = [&] { showDeviceStatus(data, &window); };
                return staff;
            });
        } else if (command == u"B_Pointage") {
            window.Form_To_cxpagecontrol(u"POINTAGFE"_s,
                                         [&] { return createAttendanceScreen(data, &window); });
        } else if (command == u"B_TIMING") {
            window.Form_To_cxpagecontrol(u"TIMING"_s, [&] { return createTimingScreen(data, &window); });
        } else if (command == u"B_TYPE_TIMING") {
            window.Form_To_cxpagecontrol(u"TYPE TIMING"_s,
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
