// A stand-in for kova-xls-read that misbehaves as its file's base name says, so that the tests
// see what the reader makes of each way a child can fail: hang, drip (a byte now and then,
// never the end), hog (memory), spin (CPU time), flood (endless answer), garbage, cut (answer
// without its end), quit (exit code 7), segv, and limits (answers one row: the core, CPU and
// address-space limits it runs under and how many files it inherited beyond its standard
// channels).

#include "sheets/read/XlsAnswer.h"

#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace kova::sheets;

namespace {

void writeOut(QByteArrayView bytes)
{
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout);
}

double limitOf(int resource)
{
    rlimit value{};
    getrlimit(resource, &value);
    return value.rlim_cur == RLIM_INFINITY ? -1.0 : double(value.rlim_cur);
}

// Open file descriptors beyond the standard channels.
int inheritedFiles()
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        count += fd > 2 && fd != dirfd(dir) ? 1 : 0;
    }
    closedir(dir);
    return count;
}

Row numbers(const QList<double>& values)
{
    Row row;
    row.number = 1;
    for (double v : values) {
        Cell cell;
        cell.kind = Cell::Kind::Number;
        cell.number = v;
        row.cells.append(cell);
    }
    return row;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const QString mode = QFileInfo(QString::fromLocal8Bit(argv[1])).baseName();
    XlsAnswerWriter out(writeOut);
    if (mode == u"hang") {
        for (;;)
            pause();
    } else if (mode == u"hog") {
        // Bounded, so that a missing limit fails the test instead of the machine.
        std::vector<std::unique_ptr<char[]>> blocks;
        try {
            for (int i = 0; i < 256; ++i) {
                blocks.emplace_back(new char[16 << 20]);
                std::memset(blocks.back().get(), 1, 16 << 20);
            }
        } catch (const std::bad_alloc&) {
            return kXlsChildOutOfMemory;
        }
    } else if (mode == u"drip") {
        out.header(false);
        for (;;) {
            writeOut("R");
            std::fflush(stdout);
            usleep(50'000);
        }
    } else if (mode == u"spin") {
        volatile unsigned long n = 0;
        for (;;)
            n = n + 1;
    } else if (mode == u"flood") {
        out.header(false);
        const QByteArray block(1 << 20, 'x');
        for (;;)
            writeOut(block);
    } else if (mode == u"garbage") {
        out.header(false);
        writeOut(QByteArrayView("R\x03\x00\x00\x00\x01\x02\x03", 8));
        out.end();
    } else if (mode == u"cut") {
        out.header(false);
        out.row(numbers({1, 2}));
    } else if (mode == u"quit") {
        return 7;
    } else if (mode == u"segv") {
        std::signal(SIGSEGV, SIG_DFL); // past a sanitizer's handler
        std::raise(SIGSEGV);
    } else if (mode == u"limits") {
        out.header(false);
        out.row(numbers(
            {limitOf(RLIMIT_CORE), limitOf(RLIMIT_CPU), limitOf(RLIMIT_AS), double(inheritedFiles())}));
        out.end();
    }
    std::fflush(stdout);
    return 0;
}
