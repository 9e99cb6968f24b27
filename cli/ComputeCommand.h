#pragma once

#include <QStringList>

namespace kova {

class TData1;

// kova-batch compute (--folder DIR | --database HOST:PATH) [--fill] [--settings FILE]:
// the placeholder fill when asked, then the daily computation and the monthly result.
int runCompute(const QStringList& arguments);
// The fill (when asked) and the computation, one line per step.
bool fillAndCompute(TData1& data, bool fill, QString* error);

} // namespace kova
