#pragma once

#include <QStringList>

namespace kova {

// kova-batch collect (--folder DIR | --database HOST:PATH) [--every MINUTES] [--once]
//   [--wait SECONDS] [--settings FILE]: reads every registered clock every MINUTES
// ([collector] interval by default), stores the new punches and recomputes the days they
// touch, until SIGTERM or SIGINT, which end it between two clocks. --once runs one round:
// exits 0 when every clock delivered, 3 when some did not, 4 when a workstation held the
// punches after the wait, 1 on any other failure.
int runCollect(const QStringList& arguments);

} // namespace kova
