#pragma once

#include "TimeClockDevice.h"

#include <QString>

#include <functional>

namespace kova {

class TData1;

// True when the address answers an ICMP echo within `waitMs` and a time clock there
// accepts a connection on `port`.
bool ProbeAddress(const QString& address, int port = 4370, int waitMs = 10, TimeClockOptions options = {});
// One ICMP echo; false on any error or time-out.
bool pingAddress(const QString& address, int waitMs);

// Scans first..last (same /24, hosts 1 to 254) and registers every time clock found
// under the next device numbers; reports its messages through the data module's
// prompt, ending with "Terminer.".
class DeviceScan
{
public:
    explicit DeviceScan(TData1& data);

    std::function<void(const QString&)> probing = [](const QString&) {}; // shows the address
    std::function<bool(const QString&)> probe = [](const QString& a) { return ProbeAddress(a); };

    int ScanAddressRange(const QString& ip1, const QString& ip2); // devices added

private:
    TData1& m_data;
};

} // namespace kova
