// The program's start-up as KOVA_ZEVIZEDEZ runs it (platform, settings, program folder,
// start-up sequence), with a scripted prompt instead of message boxes so that no test
// waits on a window. Prints the program folder, each message shown, then "started" or
// "stopped". With --hold, a started copy keeps running (and holding its single-instance
// lock) until its standard input closes.
#include "app/StartupSequence.h"
#include "data/Settings.h"
#include "platform/PosixPlatform.h"
#include "tests/support/ScriptedPrompt.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

using namespace kova;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QString error;
    const auto settings = Settings::load(Settings::defaultPath(), &error);
    if (!settings) {
        out << "settings: " << error << Qt::endl;
        return 3;
    }
    test::ScriptedPrompt prompt;
    PosixPlatform platform;
    const ProgramFolder folder(platform.programFolder());
    StartupSequence startup(platform, prompt, *settings, folder, QCoreApplication::applicationFilePath());
    const bool started = startup.run();
    out << "folder: " << folder.path() << '\n';
    for (const QString& line : prompt.shown)
        out << line << '\n';
    out << (started ? "started" : "stopped") << Qt::endl;
    if (started && QCoreApplication::arguments().contains(u"--hold"_s)) {
        QFile in;
        if (in.open(stdin, QIODevice::ReadOnly))
            in.readAll();
    }
    return started ? 0 : 1;
}
