#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kova::sheets {

// One cell as the file holds it. Every reader (XLSX, XLS, CSV) gives cells in this form, so the
// imports read one way whatever the file.
struct Cell
{
    enum class Kind
    {
        Empty,
        Text,
        Number,
        Boolean,
        Error
    };
    Kind kind = Kind::Empty;
    QString text;               // Text cells; the code ("#DIV/0!") of Error cells
    double number = 0;          // Number cells; 1 or 0 for Boolean cells
    bool dateFormatted = false; // a Number cell shown with a date or time format (XLSX, XLS)

    // The cell read as text: empty gives "", a number its decimal form (a whole number without
    // a decimal part, "12" not "12.0"; no exponent, no thousands separator), a boolean "1"/"0"
    // (spreadsheets show TRUE/FALSE, but 1/0 is what a number column expects), a text itself.
    QString asText() const;
    // asText() is empty, told without writing a number as text.
    bool readsEmpty() const
    {
        return kind == Kind::Empty || ((kind == Kind::Text || kind == Kind::Error) && text.isEmpty());
    }
};

// One row of the sheet. Rows are numbered from 1 as the file numbers them; cells by column
// from 1 (column A is 1). A cell the file does not hold reads as an empty cell.
struct Row
{
    int number = 0;
    QList<Cell> cells; // cells[0] is column 1; may be shorter than the widest row
    const Cell& cell(int column) const;
};

class SheetReader
{
public:
    virtual ~SheetReader() = default;

    // The next row the file holds, in ascending row number. Rows the file leaves out are not
    // returned (their numbers are skipped). Returns false at the end of the sheet or on an error;
    // error() is then non-empty for an error and empty at a clean end.
    virtual bool nextRow(Row& row) = 0;
    virtual QString error() const = 0;

    // Serial date numbers count from 1904-01-01 instead of 1899-12-30 (XLSX workbooks saved
    // with the 1904 system, old Mac XLS files).
    virtual bool uses1904Dates() const { return false; }
};

// Opens the first sheet of an XLSX or XLS workbook, or a CSV file, by its content (a zip, an
// OLE2 compound file, anything else as CSV). Returns null with a French reason that names the
// file when it cannot be opened as a spreadsheet.
std::unique_ptr<SheetReader> openSheet(const QString& path, QString* error);

// A serial date number (whole days and a fraction of a day) as a zone-less date-time, to the
// second, in the 1900 or the 1904 system. Excel's phantom 29 February 1900 (serial 60) has no
// date; serials below 61 follow Excel's numbering.
std::optional<QDateTime> dateTimeFromSerial(double serial, bool system1904);

// The reverse: a zone-less date-time as a serial number of the 1900 or the 1904 system (a time
// alone on 1899-12-30 gives its fraction of a day); none for a day the system cannot hold.
std::optional<double> serialFromDateTime(const QDateTime& dateTime, bool system1904);

// A column's letters ("A" for 1, "AA" for 27) and a cell's place as messages name it
// ("ligne 12, colonne C").
QString columnName(int column);
QString cellPlace(int row, int column);

// Limits shared by the readers: a sheet larger than a spreadsheet program allows, or a cell or a
// row of absurd size, is refused with a message instead of being read into memory.
inline constexpr int kMaxRows = 1'048'576;
inline constexpr int kMaxColumns = 16'384;
inline constexpr qsizetype kMaxCellChars = 1'000'000;
inline constexpr qsizetype kMaxRowChars = 10'000'000;

} // namespace kova::sheets
