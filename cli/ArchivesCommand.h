#pragma once

#include <QStringList>

namespace kova {

// kova-batch archives --folder DIR [--open NAME --to DIR] [--settings FILE]: lists the
// Firebird archives of the program folder with their dates, newest first (names that do
// not read as archives marked with their reason); with --open, restores archive NAME as a
// separate database file NAME.FDB in the folder --to, never over an existing file.
int runArchives(const QStringList& arguments);

} // namespace kova
