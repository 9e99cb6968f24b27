#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>
#include <optional>

class QAbstractItemModel;

namespace kova::sheets {

// A grid as it is written to a workbook: which model columns, in which order, under
// which captions, and the role that gives each cell's typed value.
struct GridSheet
{
    const QAbstractItemModel* model = nullptr;
    std::optional<QList<int>> rows; // model rows shown, in the grid's order; none: every row
    QList<int> columns;             // model columns shown, in the grid's order; empty: every column
    QStringList captions;           // one per shown column; empty: the model's horizontal headers
    int valueRole = Qt::EditRole;
    QString sheetName;                                 // empty: "Feuil1"
    std::function<void(int done, int total)> progress; // rows written, now and then
};

// Writes the rows of the grid to an XLSX workbook of one sheet: a bold header row,
// frozen, with a filter; column widths fitted to the texts. Each cell is written from its
// typed value (`valueRole`) and its shown text (DisplayRole):
//   - a date, a date-time or a time of day: a date cell in the grid's format
//     (dd/mm/yyyy, dd/mm/yyyy hh:mm:ss, hh:mm:ss);
//   - a number whose text is that number (blanks between thousands allowed) or empty: a
//     number cell with as many decimals as the text shows;
//   - a number shown as a duration "h:mm:ss": a duration cell ([hh]:mm:ss);
//   - anything else: its shown text.
// The target is replaced whole or not at all. False with a French reason.
bool writeGridXlsx(const GridSheet& grid, const QString& file, QString* error);

} // namespace kova::sheets
