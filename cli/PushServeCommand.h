#pragma once

#include <QStringList>

namespace kova {

// kova-batch push-serve: the push receiver alone, until the process is stopped.
int runPushServe(const QStringList& arguments);

} // namespace kova
