// libFuzzer target for the parent's check of the XLS reading child's answer: any bytes are
// either refused with a reason or give rows within the readers' limits, and an accepted answer
// written again reads the same.
// Run: kova_xls_answer_fuzzer -max_total_time=600 CORPUS_DIR

#include "sheets/read/XlsAnswer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace kova::sheets;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool sameCell(const Cell& a, const Cell& b)
{
    return a.kind == b.kind && a.text == b.text && a.dateFormatted == b.dateFormatted &&
           std::memcmp(&a.number, &b.number, sizeof a.number) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XlsAnswer answer;
    QString problem;
    if (!decodeXlsAnswer(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), &answer,
                         &problem)) {
        check(!problem.isEmpty());
        return 0;
    }
    int last = 0;
    for (const Row& row : std::as_const(answer.rows)) {
        check(row.number > last && row.number <= kMaxRows);
        last = row.number;
        check(!row.cells.isEmpty() && row.cells.size() <= kMaxColumns);
        check(row.cells.last().kind != Cell::Kind::Empty);
    }

    QByteArray again;
    XlsAnswerWriter out([&again](QByteArrayView bytes) { again += bytes; });
    out.header(answer.system1904);
    for (const Row& row : std::as_const(answer.rows))
        out.row(row);
    if (!answer.error.isEmpty())
        out.error(answer.error);
    out.end();
    XlsAnswer reread;
    check(decodeXlsAnswer(again, &reread, &problem));
    check(reread.system1904 == answer.system1904 && reread.rows.size() == answer.rows.size());
    check(reread.error == boundedXlsReason(answer.error));
    for (qsizetype r = 0; r < answer.rows.size(); ++r) {
        const Row& a = answer.rows.at(r);
        const Row& b = reread.rows.at(r);
        check(a.number == b.number && a.cells.size() == b.cells.size());
        for (qsizetype c = 0; c < a.cells.size(); ++c)
            check(sameCell(a.cells.at(c), b.cells.at(c)));
    }
    return 0;
}
