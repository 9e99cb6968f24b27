#pragma once

#include <QStringList>

namespace kova {

// Runs one subcommand; returns the process exit code.
int runBatch(const QStringList& arguments);

} // namespace kova
