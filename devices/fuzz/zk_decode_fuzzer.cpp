// libFuzzer target for everything that decodes bytes coming from a device: the stream
// framing, packet headers, reply payloads, tables, records and packed time stamps.
// Run: kova_zk_decode_fuzzer -max_total_time=600 CORPUS_DIR

#include "devices/ZkCodec.h"
#include "devices/ZkRecords.h"

#include <cstddef>
#include <cstdint>

using namespace kova::zk;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void parseTable(QByteArrayView table, std::optional<quint32> count)
{
    const std::optional<QByteArrayView> records = tableRecords(table);
    if (!records)
        return;
    if (const int size = attendanceRecordSize(*records, count)) {
        for (qsizetype offset = 0; offset + size <= records->size(); offset += size) {
            const std::optional<AttendanceRecord> record = decodeAttendance(records->sliced(offset, size));
            check(record.has_value());
            (void)record->problem();
            (void)record->time.toDateTime();
            const std::optional<AttendanceRecord> again = decodeAttendance(encodeAttendance(*record, size));
            check(again && again->rawTime == record->rawTime && again->state == record->state &&
                  again->verifyMode == record->verifyMode);
        }
    }
    if (const int size = userRecordSize(*records, count)) {
        for (qsizetype offset = 0; offset + size <= records->size(); offset += size) {
            const std::optional<UserRecord> user = decodeUser(records->sliced(offset, size));
            check(user.has_value());
            if (const std::optional<QByteArray> bytes = encodeUser(*user, size)) {
                const std::optional<UserRecord> again = decodeUser(*bytes);
                check(again && again->uid == user->uid && again->privilege == user->privilege &&
                      again->card == user->card && again->group == user->group);
            }
        }
    }
}

void parsePacket(QByteArrayView raw, std::optional<quint32> count)
{
    const std::optional<Packet> packet = decodePacket(raw);
    if (!packet)
        return;
    const FreeSizes sizes = decodeFreeSizes(packet->data);
    (void)tableSizeFromReply(packet->data);
    (void)decodeTableRequest(packet->data);
    (void)decodeChunkRequest(packet->data);
    parseTable(packet->data, sizes.records ? sizes.records : count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<quint32> count = input.size() >= 2 && (uchar(input[1]) & 1)
                                             ? std::optional<quint32>(uchar(input[1]) >> 1)
                                             : std::nullopt;

    // The stream, cut in two segments at a place the input chooses.
    FrameReader reader(1u << 20);
    const qsizetype cut = input.isEmpty() ? 0 : uchar(input[0]) % (input.size() + 1);
    QByteArray packet;
    for (QByteArrayView segment : {input.first(cut), input.sliced(cut)}) {
        reader.append(segment);
        FrameReader::Status status;
        while ((status = reader.next(&packet)) == FrameReader::Status::Packet) {
            check(packet.size() >= kHeaderSize);
            parsePacket(packet, count);
        }
        check(status == FrameReader::Status::Error || reader.pending() < kWrapperSize + (1 << 20) + 1);
    }

    // The input as a whole table, and as packed time stamps.
    parseTable(input, count);
    for (qsizetype offset = 0; offset + 4 <= input.size(); offset += 4) {
        const quint32 value = readU32(input, offset);
        const PackedDateTime time = decodeTime(value);
        (void)time.toString();
        if (time.isValid())
            check(time.toDateTime().isValid());
        if (time.year <= 2099)
            check(encodeTime(time) == value);
    }
    (void)decodeText(input, QStringConverter::Utf8);
    (void)decodeText(input, QStringConverter::Latin1);
    return 0;
}
