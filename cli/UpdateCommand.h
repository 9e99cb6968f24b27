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

} // namespace kova
