#pragma once

#include <QStringList>

namespace kova {

// kova-batch download (--folder DIR | --database HOST:PATH) --from YYYY-MM-DD
//   --to YYYY-MM-DD [--keep] [--wait SECONDS] [--settings FILE]: the punches of every
// registered time clock, then the fill and the computation. Without --keep the previous
// punches are replaced, but only when every clock delivered its log. Exits 0 when every
// registered clock delivered, 3 when some did not, 4 when another workstation holds the
// work after the wait, 1 on any other failure.
int runDownload(const QStringList& arguments);

} // namespace kova
