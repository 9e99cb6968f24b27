#pragma once

#include <QString>

namespace kova {

// Turns core dumps off for this process before any secret is read: the settings'
// passwords would otherwise be written out with the memory of a crashed process. On
// Linux the core size limit drops to 0 (soft and hard) and the process is no longer
// dumpable, which also keeps other processes of the same user from reading its memory.
// False with the system's reason when a step failed.
bool disableCoreDumps(QString* error = nullptr);

} // namespace kova
