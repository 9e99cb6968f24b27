// kova-xls-read FILE: reads the first sheet of an XLS workbook and writes it on standard output
// in the answer format of XlsAnswer.h. The program starts it for every .xls file it reads, with
// limits on memory and time, so that a crash of FreeXL on a crafted file ends only this process.

#include "sheets/read/XlsParse.h"

#include <cerrno>
#include <cstdio>
#include <new>

#include <unistd.h>

namespace {

void writeAll(QByteArrayView bytes)
{
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ::_exit(1); // the parent stopped listening
        at += n;
        left -= n;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: kova-xls-read FILE\n", stderr);
        return 2;
    }
    try {
        kova::sheets::XlsAnswerWriter out(writeAll);
        kova::sheets::parseXlsFile(QByteArray(argv[1]), out);
    } catch (const std::bad_alloc&) {
        return kova::sheets::kXlsChildOutOfMemory;
    }
    return 0;
}
