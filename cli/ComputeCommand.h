#pragma once

#include <QStringList>

namespace kova {

// kova-batch compute (--folder DIR | --database HOST:PATH) [--fill] [--settings FILE]:
// the placeholder fill when asked, then the daily computation and the monthly result.
int runCompute(const QStringList& arguments);

} // namespace kova
