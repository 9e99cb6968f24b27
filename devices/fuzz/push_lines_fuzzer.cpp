// libFuzzer target for the text a push clock sends: attendance lines, command
// confirmations and counters.
// Run: kova_push_lines_fuzzer -max_total_time=600 CORPUS_DIR

#include "devices/push/PushLines.h"

#include <cstddef>
#include <cstdint>

using namespace kova::push;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const AttLogLines lines = parseAttLog(body);
    for (const PushRecord& record : lines.records) {
        check(!record.pin.isEmpty() && record.pin.size() <= PinWidth);
        check(record.moment.isValid() && record.moment.timeSpec() == Qt::UTC);
    }
    for (const RejectedLine& line : lines.rejected)
        check(!line.reason.isEmpty());
    for (const Confirmation& confirmation : parseConfirmations(body))
        check(!confirmation.id.isEmpty());
    const ClockCounters pairs = countersFromPairs(body);
    check(!pairs.records || *pairs.records >= 0);
    const ClockCounters info = countersFromInfo(QString::fromUtf8(body));
    check(!info.records || *info.records >= 0);
    (void)parsePushTime(QString::fromUtf8(body.left(19)));
    return 0;
}
