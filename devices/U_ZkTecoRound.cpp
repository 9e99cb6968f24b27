// The collector's visits of a clock: counters first, the log only when it changed.
#include "devices/U_ZkTeco.h"

namespace kova {

std::optional<qint64> ClockRound::drift() const
{
    if (!clockTime.isValid() || !readAt.isValid())
        return std::nullopt;
    return readAt.secsTo(clockTime);
}

ClockRound U_ZkTeco::ReadClockRound(const DeviceRow& row, std::optional<quint32> knownCount,
                                    const TimeClockDevice::Progress& progress)
{
    ClockRound round;
    ClockLog& log = round.log;
    auto failed = [](const TimeClockDevice& device, DeviceResult& result) {
        result.error = device.lastError().message;
        result.errorKind = device.lastError().kind;
    };
    log.result = frameRow(row, [&](TimeClockDevice& device, DeviceResult& result) {
        // A clock without a readable time still gives its log.
        if (const std::optional<QDateTime> time = device.readTime()) {
            round.clockTime = *time;
            round.readAt = workstationTime();
        } else if (!device.isOpen()) {
            return failed(device, result);
        }
        const std::optional<zk::FreeSizes> counters = device.readCounters();
        if (!counters)
            return failed(device, result);
        round.records = counters->records;
        round.capacity = counters->recordCapacity;
        if (knownCount && counters->records == knownCount) {
            log.recordsRead = int(*knownCount);
            log.delivered = true;
            return;
        }
        round.logRead = true;
        device.setProgressHandler(progress);
        const bool loaded = device.loadLog();
        log.badFrames = device.checksumMismatches();
        if (!loaded)
            return failed(device, result);
        for (const TimeClockDevice::LogIssue& issue : device.logIssues())
            result.issues << issue.message;
        log.rejected = int(device.logIssues().size());
        log.recordsRead = log.rejected;
        TimeClockDevice::LogRecord record;
        while (device.nextLogRecord(&record)) {
            ++log.recordsRead;
            log.punches.append({record.userId, record.time.toDateTime()});
        }
        log.delivered = true;
    });
    return round;
}

DeviceResult U_ZkTeco::ClearClockLog(const DeviceRow& row, quint32 expected)
{
    return frameRow(row, [&](TimeClockDevice& device, DeviceResult& result) {
        if (!device.clearLog(expected)) {
            result.error = device.lastError().message;
            result.errorKind = device.lastError().kind;
        }
    });
}

} // namespace kova
