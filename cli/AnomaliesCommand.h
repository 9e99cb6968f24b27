#pragma once

#include <QStringList>

namespace kova {

// kova-batch anomalies (--folder DIR | --database HOST:PATH) [--month YYYY-MM]
// [--settings FILE]: one line per daily row with an anomaly, then the count of each kind.
int runAnomalies(const QStringList& arguments);

} // namespace kova
