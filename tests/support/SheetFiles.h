#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kova::test {

// Spreadsheets made by the tests. Workbook cells come from the variant's type: a text, a
// number (int, double), a date-time or a date (date cells with a date format), a time
// (a fraction of a day shown as a time), a bool; an invalid variant leaves the cell out.
bool writeXlsx(const QString& path, const QList<QVariantList>& rows);

// A CSV file of these lines, joined by CR LF, in UTF-8.
bool writeCsv(const QString& path, const QStringList& lines);

// The first sheet of a workbook as openpyxl reads it: JSON with "freeze", "widths" (per
// column letter), and "rows" of cells {"v": value, "t": type, "f": number format}.
QByteArray readXlsxWithOpenpyxl(const QString& path, QString* error);

} // namespace kova::test
