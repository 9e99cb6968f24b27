#pragma once

// Makers of the spreadsheet files that the reader tests read.

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace kova::test {

using Parts = QList<std::pair<QString, QByteArray>>;

// Zips the parts, deflated, in the order given. False with a reason on failure.
bool writeZip(const QString& path, const Parts& parts, QString* error);

struct PackageOptions
{
    QByteArray sharedStrings; // none when null
    QByteArray styles;        // none when null
    bool date1904 = false;
    bool sharedStringsLast = false; // store the shared strings after the sheet
};

// The parts of a one-sheet workbook around the given sheet XML.
Parts packageParts(const QByteArray& sheet, const PackageOptions& options);

// The same workbook written by libxlsxwriter, with shared strings or, in constant-memory mode,
// inline strings.
bool writeWithXlsxWriter(const QString& path, bool constantMemory, QString* error);

// The workbook of tests/sheets/make_openpyxl.py, written by openpyxl (Debian's python3).
bool writeWithOpenpyxl(const QString& path, bool date1904, QString* error);

// Namespaces of the package's XML.
inline constexpr char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

} // namespace kova::test
