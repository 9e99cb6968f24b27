#pragma once

#include "company/update/UpdateFetcher.h"
#include "company/update/VersionNumber.h"

#include <QMetaType>
#include <QString>

#include <functional>
#include <optional>

namespace kova {

using namespace Qt::StringLiterals;

class Platform;
class ProgramFolder;

// Where the four copies of the program file are.
struct UpdatePlaces
{
    QString programName; // "KOVA_ZEVIZEDEZ" and the platform's suffix
    QString programFile; // P, the running program file
    QString localCopy;   // L, in the program folder's "Updates"
    QString serverCopy;  // S, in the "Updates" of the server's shared program folder; empty when unknown
    bool serverIsOtherMachine = false;

    // The server is another machine unless it is empty, ".", "127.0.0.1" or "localhost".
    static bool isOtherMachine(const QString& server);
    static UpdatePlaces make(Platform& platform, const ProgramFolder& folder, const QString& server);
    QString previousCopy() const { return programFile + u".bak"_s; }
    QString newCopy() const { return programFile + u".new"_s; }
    // The web paths of the version list, the program and its signature.
    static QString versionListPath() { return u"/LOGICIEL/Version.txt"_s; }
    QString siteProgramPath() const { return u"/LOGICIEL/"_s + programName; }
};

// The four versions and what follows from them.
struct UpdateVersions
{
    QString application; // Application_Version
    QString updates;     // Updates_Version
    QString server;      // Server_Version
    QString site;        // Site_Version
    QString siteDate;    // Site_Date
    QString apply;       // Apply_Version
    QString siteProblem; // why the site's version is empty
    // The version list did not come from the verified update server (its address or
    // certificate refused, unreachable, no answer, no list): the site's version is
    // unknown, which is not the same as no newer version there. A list without the
    // program's entry is an answer, not this.
    bool siteUnverified = false;

    // ShouldUpdate.
    bool shouldUpdate() const { return isVersionGreater(apply, application); }
    // "le serveur de mises à jour n'a pas pu être vérifié : <why>"; empty when it was.
    QString siteFailure() const;
};

// Reads the versions: the program, the two "Updates" copies, and the server's version
// list. Any copy missing or unreadable gives an empty version. Blocking (files on a
// share, the web request): for worker threads and kova-batch.
class VersionGathering
{
public:
    VersionGathering(Platform& platform, UpdatePlaces places, std::optional<UpdateServer> server,
                     QString serverProblem = {});

    // With `removePreviousCopy`, the file the last update left as P.bak is deleted first:
    // the program that runs now has started.
    UpdateVersions gather(bool removePreviousCopy) const;
    // Run first by each gathering (the mirror of the server's share); none by default.
    std::function<void()> beforeGather;
    // The version embedded in a program file; empty when missing or unreadable.
    QString fileVersion(const QString& path) const;

    const UpdatePlaces& places() const { return m_places; }

private:
    Platform& m_platform;
    UpdatePlaces m_places;
    std::optional<UpdateServer> m_server;
    QString m_serverProblem;
};

} // namespace kova

Q_DECLARE_METATYPE(kova::UpdateVersions)
