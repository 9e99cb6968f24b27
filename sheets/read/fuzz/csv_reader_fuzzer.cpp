// libFuzzer target for the CSV reader: encoding and separator detection, quoting, line breaks,
// limits. Run: kova_csv_reader_fuzzer -max_total_time=600 CORPUS_DIR [SEED_DIR]

#include "sheets/read/CsvReader.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

using namespace kova::sheets;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(reinterpret_cast<const char*>(data), qsizetype(size));
    CsvReader reader(std::move(buffer), u"fuzz.csv"_s);
    if (!reader.start()) {
        check(!reader.error().isEmpty());
        return 0;
    }
    check(reader.separator() == u';' || reader.separator() == u',' || reader.separator() == u'\t');
    Row row;
    int last = 0;
    qsizetype chars = 0;
    while (reader.nextRow(row)) {
        check(row.number == last + 1);
        last = row.number;
        check(!row.cells.isEmpty() && row.cells.size() <= kMaxColumns);
        for (const Cell& cell : std::as_const(row.cells)) {
            check(cell.kind == Cell::Kind::Text || cell.kind == Cell::Kind::Empty);
            check((cell.kind == Cell::Kind::Empty) == cell.text.isEmpty());
            check(cell.asText() == cell.text);
            chars += cell.text.size();
        }
    }
    // Every character of a field comes from at least one byte of the input.
    check(chars <= qsizetype(size));
    (void)reader.error();
    return 0;
}
