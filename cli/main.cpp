// kova-batch: the program's work without windows.
#include "cli/BatchCommands.h"
#include "cli/ReportCommand.h"
#include "platform/CoreDumps.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    // Before any setting (and its passwords) is read.
    QString coreDumps;
    if (!kova::disableCoreDumps(&coreDumps)) {
        QTextStream(stderr) << "kova-batch: les vidages mémoire n'ont pas pu être désactivés (" << coreDumps
                            << ")\n";
        return 1;
    }
    // Reports measure and draw text: they need the GUI application, on no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<QTemporaryDir> runtime;
    if (kova::needsGuiApplication(arguments)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // A private runtime folder where the session has none (cron, services).
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            runtime = std::make_unique<QTemporaryDir>();
            if (runtime->isValid())
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
        }
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(u"kova-batch"_s);
    return kova::runBatch(QCoreApplication::arguments().mid(1));
}
