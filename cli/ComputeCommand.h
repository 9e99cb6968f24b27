#pragma once

#include <QStringList>

namespace kova {

// kova-batch compute (--folder DIR | --database HOST:PATH) [--fill] [--wait SECONDS]
// [--settings FILE]: the placeholder fill when asked, then the daily computation and the
// monthly result. Exits 4 when another workstation holds the work after the wait.
int runCompute(const QStringList& arguments);

} // namespace kova
