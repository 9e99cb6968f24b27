#pragma once

#include <QStringList>

namespace kova {

// kova-batch download (--folder DIR | --database HOST:PATH) --from YYYY-MM-DD
//   --to YYYY-MM-DD [--keep] [--settings FILE]: the punches of every registered time clock
// (the punch table emptied first unless --keep), then the fill and the computation.
int runDownload(const QStringList& arguments);

} // namespace kova
