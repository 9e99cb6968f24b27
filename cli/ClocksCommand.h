#pragma once

#include <QStringList>

namespace kova {

// kova-batch clocks (--folder DIR | --database HOST:PATH) [--set-time] [--settings FILE]:
// one line per registered clock (number, address, answered or why not, its time and
// drift from this machine, users and records held); --set-time sets every clock that
// answered to this machine's time. Exit 3 when some clock did not answer or could not
// be set, 1 on the command's own errors.
int runClocks(const QStringList& arguments);

} // namespace kova
