#pragma once

#include <QStringList>

namespace kova {

// kova-batch update (--check | --install) [--folder DIR] [--server HOST] [--settings FILE]:
// prints the program's version and those of the local and server "Updates" copies and of
// the update server, and whether a newer one applies; --install installs it (signature
// and version checked) without restarting anything. The program folder defaults to
// kova-batch's own, the database server to this machine.
int runUpdate(const QStringList& arguments);

// --check found a newer version.
constexpr int ExitUpdateAvailable = 5;
// The update server could not be verified (address, certificate, no answer): the site's
// version is unknown. Wins over ExitUpdateAvailable and over an installation from the
// "Updates" folders, which still happens.
constexpr int ExitUpdateServerUnverified = 7;

} // namespace kova
