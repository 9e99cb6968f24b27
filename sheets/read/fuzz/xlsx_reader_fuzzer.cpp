// libFuzzer target for the XLSX reader. An input that starts with "PK" is read as the zip file
// itself (damaged archives); any other input is split at NUL bytes into the XML parts of a
// workbook (sheet, shared strings, styles, workbook, workbook relationships, package
// relationships), which are zipped uncompressed, so that mutations reach the XML parsing.
// Parts the input does not give are those of a plain one-sheet workbook.
// Run: kova_xlsx_reader_fuzzer -max_total_time=600 CORPUS_DIR [SEED_DIR]

#include "sheets/read/XlsxReader.h"

#include <zip.h>

#include <array>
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

constexpr std::array<const char*, 6> kPartNames = {
    "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml",       "xl/styles.xml",
    "xl/workbook.xml",          "xl/_rels/workbook.xml.rels", "_rels/.rels"};

const std::array<QByteArray, 6> kDefaultParts = {
    QByteArray(),
    QByteArray(),
    QByteArray(),
    QByteArrayLiteral("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                      "<sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"),
    QByteArrayLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" "
                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                      "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                      "<Relationship Id=\"rId2\" "
                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                      "sharedStrings\" Target=\"sharedStrings.xml\"/>"
                      "<Relationship Id=\"rId3\" "
                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                      "styles\" Target=\"styles.xml\"/></Relationships>"),
    QByteArrayLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" "
                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                      "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"),
};

// The parts zipped without compression, in memory.
QByteArray zipParts(const std::array<QByteArray, 6>& parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    check(target != nullptr);
    zip_source_keep(target);
    zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    check(zip != nullptr);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].isNull())
            continue;
        zip_source_t* source = zip_source_buffer(zip, parts[i].constData(), zip_uint64_t(parts[i].size()), 0);
        const zip_int64_t index = zip_file_add(zip, kPartNames[i], source, ZIP_FL_ENC_UTF_8);
        check(index >= 0);
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    check(zip_close(zip) == 0);
    QByteArray bytes;
    zip_stat_t stat;
    if (zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0) {
        bytes.resize(qsizetype(stat.size));
        check(zip_source_read(target, bytes.data(), stat.size) == zip_int64_t(stat.size));
        zip_source_close(target);
    }
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray file = input;
    if (!input.startsWith("PK")) {
        std::array<QByteArray, 6> parts = kDefaultParts;
        const QList<QByteArray> given = input.split('\0');
        for (qsizetype i = 0; i < given.size() && i < qsizetype(parts.size()); ++i)
            if (i < 3 || !given[i].isEmpty())
                parts[size_t(i)] = given[i].isNull() ? QByteArray("") : given[i];
        file = zipParts(parts);
    }

    QString error;
    const std::unique_ptr<XlsxReader> reader = XlsxReader::fromBytes(file, u"fuzz.xlsx"_s, &error);
    if (!reader) {
        check(!error.isEmpty());
        return 0;
    }
    Row row;
    int last = 0;
    while (reader->nextRow(row)) {
        check(row.number > last && row.number <= kMaxRows);
        last = row.number;
        check(row.cells.size() <= kMaxColumns);
        for (const Cell& cell : std::as_const(row.cells)) {
            const QString text = cell.asText();
            check(text.size() <= kMaxCellChars || cell.kind == Cell::Kind::Number);
            if (cell.kind == Cell::Kind::Number && cell.dateFormatted)
                (void)dateTimeFromSerial(cell.number, reader->uses1904Dates());
        }
    }
    (void)reader->error();
    return 0;
}
