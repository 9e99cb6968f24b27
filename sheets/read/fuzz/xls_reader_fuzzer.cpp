// libFuzzer target for the XLS reading child's work: the input is written to a file that
// parseXlsFile reads with FreeXL, and its answer goes through the parent's check, which must
// accept every answer the child writes. A crash inside FreeXL here is what the child process
// exists for; a crash or a refused answer in our code is a bug.
// Run: kova_xls_reader_fuzzer -max_total_time=600 CORPUS_DIR [SEED_DIR]

#include "sheets/read/XlsParse.h"

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

using namespace kova::sheets;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// One in-memory file, rewritten for each input.
int memoryFile()
{
    static const int fd = memfd_create("fuzz.xls", 0);
    check(fd >= 0);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = memoryFile();
    check(ftruncate(fd, 0) == 0);
    check(pwrite(fd, data, size, 0) == ssize_t(size));
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);

    QByteArray answer;
    XlsAnswerWriter out([&answer](QByteArrayView bytes) { answer += bytes; });
    parseXlsFile(path, out);

    XlsAnswer decoded;
    QString problem;
    check(decodeXlsAnswer(answer, &decoded, &problem));
    for (const Row& row : std::as_const(decoded.rows)) {
        check(!row.cells.isEmpty() && row.cells.size() <= kMaxColumns);
        for (const Cell& cell : row.cells)
            if (cell.kind == Cell::Kind::Number && cell.dateFormatted)
                (void)dateTimeFromSerial(cell.number, decoded.system1904);
    }
    return 0;
}
