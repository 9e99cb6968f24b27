// Reading one clock's log for the download, without storing anything.
#include "devices/U_ZkTeco.h"

namespace kova {

ClockLog U_ZkTeco::ReadClockLog(const DeviceRow& row, const std::function<bool(const QDateTime&)>& keep,
                                const TimeClockDevice::Progress& progress)
{
    ClockLog log;
    log.result = frameRow(row, [&](TimeClockDevice& device, DeviceResult& result) {
        device.setProgressHandler(progress);
        const bool loaded = device.loadLog();
        log.badFrames = device.checksumMismatches();
        if (!loaded) {
            result.error = device.lastError().message;
            result.errorKind = device.lastError().kind;
            return;
        }
        for (const TimeClockDevice::LogIssue& issue : device.logIssues())
            result.issues << issue.message;
        log.rejected = int(device.logIssues().size());
        log.recordsRead = log.rejected;
        TimeClockDevice::LogRecord record;
        while (device.nextLogRecord(&record)) {
            ++log.recordsRead;
            const QDateTime moment = record.time.toDateTime();
            if (keep(moment))
                log.punches.append({record.userId, moment});
        }
        log.delivered = true;
    });
    return log;
}

} // namespace kova
