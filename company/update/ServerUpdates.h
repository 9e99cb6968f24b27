#pragma once

#include "company/update/UpdateVersions.h"
#include "platform/ServerShare.h"

#include <QString>

namespace kova {

struct Settings;

// The server's "Updates" folder brought to this machine through its share: the program
// file and its signature are copied into the mirror folder when their size or time
// changed, so that the versions are read and the copies checked as local files. A copy
// gone from the share leaves the mirror too. False with the reason.
bool mirrorServerUpdates(ServerShare& share, const QString& programName, const QString& mirrorFolder,
                         QString* error);

// Points `places` at the mirror of the server's "Updates" (in the program folder's
// "Updates/.serveur") and sets `gathering`'s refresh to fill it, when the server is
// another machine whose share is not a folder here and the settings hold the share's
// password. False when it does not apply.
bool useServerShare(const Settings& settings, const QString& server, const QString& updatesFolder,
                    UpdatePlaces* places);
// The refresh that useServerShare calls for: run before each gathering.
std::function<void()> serverShareRefresh(Platform& platform, const Settings& settings, const QString& server,
                                         const UpdatePlaces& places);

} // namespace kova
