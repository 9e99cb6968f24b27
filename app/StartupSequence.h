#pragma once

#include "data/ProgramFolder.h"
#include "data/Settings.h"

#include <QString>

#include <functional>
#include <future>

namespace kova {

class Platform;
class Prompt;

// The machine preparation that runs before any window: the name check, the single
// instance, 7-Zip, the first start (store, prerequisites, system locale), the clean-up,
// the Firebird server, the regional formats, the folders and the empty database.
// Windows prerequisites run only where the platform needs them; elsewhere each such
// step is reported as skipped with its command line.
class StartupSequence
{
public:
    StartupSequence(Platform& platform, Prompt& prompt, const Settings& settings, const ProgramFolder& folder,
                    const QString& executablePath);

    std::function<void(bool)> loading = [](bool) {};
    std::function<void(const QString&)> report = [](const QString&) {};

    // Steps 1 to 13; false when the program must end (its message has been shown).
    bool run();
    // The same in two parts, so that the program builds its windows meanwhile: begin()
    // leaves the check of a database file already there running on a thread of its own,
    // finish() waits for it. Both false when the program must end.
    bool begin();
    bool finish();

    static QString expectedExecutableName(const Platform& platform);
    static const char* const InternationalKey;

private:
    bool checkName();
    bool singleInstance();
    QString sevenZipFolder();
    bool firstStart();
    bool systemLocale();
    void cleanUp();
    bool firebirdServer();
    void regionalFormats();
    bool folders();

    bool savePacked(const QString& name, bool hidden = false);
    bool saveDeviceComponent(const QString& zip);
    bool runStep(const QString& program, const QStringList& arguments);
    bool fail(const QString& message);

    Platform& m_platform;
    Prompt& m_prompt;
    Settings m_settings;
    ProgramFolder m_folder;
    QString m_executable;
    std::future<QString> m_databaseCheck;
};

} // namespace kova
