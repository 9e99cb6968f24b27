// KOVA_ZEVIZEDEZ: prepares its folder, opens its database and shows the main window.
#include "DatabaseBackup.h"
#include "FolderSetup.h"
#include "PosixPlatform.h"
#include "QtPrompt.h"
#include "TData1.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVA_ZEVIZEDEZ"));
    QApplication::setApplicationDisplayName(QStringLiteral("KOVA ZEVIZEDEZ"));
    kova::QtPrompt prompt;
    kova::PosixPlatform platform;

    const QString exeName = QFileInfo(QApplication::applicationFilePath()).fileName();
    const QString expected = QStringLiteral("KOVA_ZEVIZEDEZ") + platform.executableSuffix();
    if (exeName != expected) {
        prompt.message(QStringLiteral("Renemer Votre Application Par : ") + expected, kova::Prompt::Kind::Warning);
        return 1;
    }
    if (!platform.createNamedMutex(expected)) {
        prompt.message(QStringLiteral("Application déja lancer."), kova::Prompt::Kind::Warning);
        return 1;
    }
    QString error;
    const auto settings = kova::Settings::load(kova::Settings::defaultPath(), &error);
    if (!settings) {
        prompt.error(error, {});
        return 1;
    }
    // The program folder is the current folder, as the desktop launcher sets it.
    kova::TData1 data(*settings, platform, prompt, kova::ProgramFolder(QDir::currentPath()));
    kova::FolderSetup setup(data);
    if (!setup.prepareAll(&error)) {
        prompt.error(error, {});
        return 1;
    }
    if (!data.Params_Connection_FB(QStringLiteral("127.0.0.1"), data.folder().databaseFile()))
        return 1;

    QMainWindow window;
    window.setObjectName(QStringLiteral("F_PRINCIPAL"));
    window.setWindowTitle(QStringLiteral("KOVA ZEVIZEDEZ"));
    auto* label = new QLabel(QStringLiteral("Base ouverte : %1").arg(data.folder().databaseFile()), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.statusBar()->showMessage(QStringLiteral("Serveur : 127.0.0.1    Utilisateur : %1")
                                        .arg(data.UTILISATEUR().value(QStringLiteral("UTILISATEUR")).toString()));
    window.resize(1024, 700);
    window.show();
    return QApplication::exec();
}
