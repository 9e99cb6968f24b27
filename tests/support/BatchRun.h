#pragma once

#include <QString>
#include <QStringList>

namespace kova::test {

// What a run of kova-batch printed and returned.
struct BatchRun
{
    int code = -1; // -1: it did not end in time
    QString out;
    QString err;
};

// Runs the kova-batch of this build with `arguments` and waits for it to end.
BatchRun runKovaBatch(const QStringList& arguments, int timeoutMs = 120000);

} // namespace kova::test
