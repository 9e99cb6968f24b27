#pragma once

#include <QStringList>

namespace kova {

// kova-batch explain (--folder DIR | --database HOST:PATH) --matricule M --date YYYY-MM-DD
// [--schedule NAME] [--settings FILE]: how the day's rows are worked out, step by step.
// kova-batch explain (--folder DIR | --database HOST:PATH) --check [--month YYYY-MM]
// [--settings FILE]: explains every stored daily row of the month (every month without
// --month) and lists those that disagree; exits 6 when any does.
int runExplain(const QStringList& arguments);

} // namespace kova
