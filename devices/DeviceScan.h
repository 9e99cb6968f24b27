#pragma once

// The search of an address range for time clocks, and the probe of one address. No
// window and no message here: the scan runs as a job and returns what it found.

#include "data/JobProgress.h"
#include "data/Sql.h"
#include "devices/TimeClockDevice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kova {

// How an address was first asked whether something is there.
enum class ProbeMethod
{
    Icmp, // an ICMP echo
    Tcp,  // a TCP connection to the clock's port: the system refuses ICMP sockets to this user
};
QString probeMethodText(ProbeMethod method);

struct ProbeResult
{
    bool found = false; // a time clock accepted a session
    ProbeMethod method = ProbeMethod::Icmp;
    QString detail; // when something answered but opened no session: why
};

enum class PingResult
{
    Reply,
    NoReply,      // no echo reply in time, or a send error
    NotPermitted, // the system refuses an ICMP socket (an ordinary user on Linux)
};
// One ICMP echo.
PingResult pingAddress(const QString& address, int waitMs);
// True when address:port accepts a TCP connection within `waitMs`.
bool connectProbe(const QString& address, int port, int waitMs);

// Asks the address with an ICMP echo (waiting `waitMs`), or when ICMP is refused with a
// short TCP connection to `port`; then opens a session with the clock there.
ProbeResult ProbeAddress(const QString& address, int port = 4370, int waitMs = 10,
                         TimeClockOptions options = {});

// What the scan did with one address.
struct ScanOutcome
{
    enum class Kind
    {
        Registered,        // a clock answered and was added under `number`
        AlreadyRegistered, // in the register under `number` already: not probed
        NoAnswer,          // nothing answered, or no session (`detail` says why)
        NotSaved,          // a clock answered but its row was refused (`detail`)
    };
    QString address;
    Kind kind = Kind::NoAnswer;
    QString number;
    QString detail;

    QString text() const; // one French line
};

struct ScanResult
{
    QString error; // the range or the register could not be used: nothing was probed
    QList<ScanOutcome> addresses;
    std::optional<ProbeMethod> method; // the probe used; unset when nothing was probed
    int added = 0;
    bool cancelled = false;
    QString lastProbed;

    int count(ScanOutcome::Kind kind) const;
    // French lines: the probe, each address that answered or was skipped, the counts.
    QStringList summary() const;
};

// Scans first..last (same /24, hosts 1 to 254) and registers every time clock found on
// port 4370 under the next device numbers: the counter starts at the last N_POINTEUS
// in text order, written "%2.2d". Addresses already in the register are skipped.
class DeviceScan
{
public:
    explicit DeviceScan(DbRef db, TimeClockOptions options = {});

    // Replaces ProbeAddress (tests).
    std::function<ProbeResult(const QString& address)> probe;

    // Reports each address through `progress` and stops between addresses when it is
    // cancelled.
    ScanResult ScanAddressRange(const QString& ip1, const QString& ip2, JobProgress* progress = nullptr);

private:
    DbRef m_db;
    TimeClockOptions m_options;
};

} // namespace kova
