#pragma once

#include <QStringList>

namespace kova {

// kova-batch audit (--folder DIR | --database HOST:PATH) [--from YYYY-MM-DD --to YYYY-MM-DD]
// [--matricule M] [--settings FILE]: the punch audit rows, one line each, changes made from
// --from to --to (both included), of one staff number with --matricule.
int runAudit(const QStringList& arguments);

} // namespace kova
