#pragma once

#include <QStringList>

namespace kova {

// kova-batch scan (--folder DIR | --database HOST:PATH) --from IP --to IP [--settings FILE]:
// searches the range for time clocks on port 4370 and registers the new ones, one line
// per address, then the counts. Addresses already registered are skipped.
int runScan(const QStringList& arguments);

} // namespace kova
