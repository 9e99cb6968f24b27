// The clock routines of U_ZkTeco: status check and setting the time.
#include "devices/U_ZkTeco.h"

namespace kova {

namespace {

// A refused or garbled answer to one question leaves the rest of the check standing; a
// broken link ends it.
bool endsTheCheck(DeviceError::Kind kind)
{
    return kind != DeviceError::Kind::Rejected && kind != DeviceError::Kind::Malformed;
}

} // namespace

QDateTime workstationTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QTime time = now.time();
    return QDateTime(now.date(), QTime(time.hour(), time.minute(), time.second()), Qt::UTC);
}

std::optional<qint64> ClockStatus::drift() const
{
    if (!clockTime.isValid() || !readAt.isValid())
        return std::nullopt;
    return readAt.secsTo(clockTime);
}

ClockStatus U_ZkTeco::ReadClockStatus(const QString& number)
{
    ClockStatus status;
    status.result = frame(number, [&](TimeClockDevice& device, DeviceResult& result) {
        const std::optional<QDateTime> time = device.readTime();
        status.readAt = workstationTime();
        if (time) {
            status.clockTime = *time;
        } else {
            const DeviceError& error = device.lastError();
            if (endsTheCheck(error.kind)) {
                result.error = error.message;
                result.errorKind = error.kind;
                return;
            }
            result.issues << error.message;
        }
        const std::optional<zk::FreeSizes> counters = device.readCounters();
        if (!counters) {
            result.error = device.lastError().message;
            result.errorKind = device.lastError().kind;
            return;
        }
        status.users = counters->users;
        status.records = counters->records;
    });
    return status;
}

DeviceResult U_ZkTeco::SetClockTime(const QString& number, const QDateTime& wallClock)
{
    return frame(number, [&](TimeClockDevice& device, DeviceResult& result) {
        if (!device.setTime(wallClock.isValid() ? wallClock : workstationTime())) {
            result.error = device.lastError().message;
            result.errorKind = device.lastError().kind;
        }
    });
}

} // namespace kova
