#include "BatchRun.h"

#include <QProcess>

namespace kova::test {

BatchRun runKovaBatch(const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.start(qEnvironmentVariable("KOVA_BUILD_DIR") + QStringLiteral("/cli/kova-batch"), arguments);
    if (!process.waitForFinished(timeoutMs))
        return {-1, {}, QStringLiteral("timed out")};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace kova::test
