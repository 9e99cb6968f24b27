/*
 * Runs kova-batch from the directory in KOVA_BUILD_DIR and returns its exit code and both output
 * streams.
 */
#include "tests/support/BatchRun.h"

#include <QProcess>

using namespace Qt::StringLiterals;

namespace kova::test {

BatchRun runKovaBatch(const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.start(qEnvironmentVariable("KOVA_BUILD_DIR") + u"/cli/kova-batch"_s, arguments);
    // A process still running here is killed when `process` is destroyed.
    if (!process.waitForFinished(timeoutMs))
        return {-1, {}, u"timed out"_s};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace kova::test
