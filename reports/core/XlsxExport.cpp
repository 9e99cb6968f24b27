#include "reports/core/XlsxExport.h"

#include "sheets/write/XlsxFile.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace kova::reports {

namespace {

enum class Kind
{
    Text,
    Integer,
    Money,
    DateTime
};

// The workbook's formats, made once per combination that is used.
class Formats
{
public:
    explicit Formats(lxw_workbook* book) : m_book(book) {}

    lxw_format* cell(Kind kind, const ReportColour& ground, bool turned, bool bold = false)
    {
        const QString key = u"%1/%2/%3/%4"_s.arg(int(kind))
                                .arg(ground.isValid() ? ground.rgb() : 0u)
                                .arg(int(turned))
                                .arg(int(bold));
        if (lxw_format* found = m_cells.value(key))
            return found;
        lxw_format* f = workbook_add_format(m_book);
        format_set_font_name(f, "Arial");
        format_set_font_size(f, 9);
        format_set_border(f, LXW_BORDER_THIN);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (bold)
            format_set_bold(f);
        if (ground.isValid()) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, ground.rgb() & 0xFFFFFF);
        }
        if (turned)
            format_set_rotation(f, 90);
        switch (kind) {
        case Kind::Money:
            format_set_num_format(f, "#,##0.00");
            break;
        case Kind::DateTime:
            format_set_num_format(f, "dd/mm/yyyy hh:mm:ss");
            break;
        case Kind::Integer:
            format_set_num_format(f, "0");
            format_set_align(f, LXW_ALIGN_CENTER);
            break;
        case Kind::Text:
            break;
        }
        m_cells.insert(key, f);
        return f;
    }

    lxw_format* title(double size, bool bold)
    {
        lxw_format* f = workbook_add_format(m_book);
        format_set_font_name(f, "Arial");
        format_set_font_size(f, size);
        if (bold)
            format_set_bold(f);
        return f;
    }

private:
    lxw_workbook* m_book;
    QHash<QString, lxw_format*> m_cells;
};

// "A", "B", ..., "Z", "AA", ...: the letters of a column.
QByteArray columnName(int column)
{
    QByteArray name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(char('A' + (c - 1) % 26));
    return name;
}

lxw_error writeCell(lxw_worksheet* sheet, Formats& formats, int row, int column, const TableCell& cell,
                    const ReportTable& table, bool bold = false)
{
    const QVariant& v = cell.value;
    const lxw_row_t r = lxw_row_t(row);
    const lxw_col_t c = lxw_col_t(column);
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime t = v.toDateTime();
        if (!t.isValid())
            return worksheet_write_blank(sheet, r, c, formats.cell(Kind::Text, cell.ground, false, bold));
        lxw_datetime dt{t.date().year(), t.date().month(),  t.date().day(),
                        t.time().hour(), t.time().minute(), t.time().second() + t.time().msec() / 1000.0};
        return worksheet_write_datetime(sheet, r, c, &dt,
                                        formats.cell(Kind::DateTime, cell.ground, false, bold));
    }
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double ||
        v.typeId() == QMetaType::LongLong) {
        const Kind kind = table.moneyColumns.contains(column) ? Kind::Money : Kind::Integer;
        return worksheet_write_number(sheet, r, c, v.toDouble(),
                                      formats.cell(kind, cell.ground, false, bold));
    }
    const QByteArray text = v.toString().toUtf8();
    lxw_format* format = formats.cell(Kind::Text, cell.ground, cell.turned, bold);
    if (text.isEmpty())
        return worksheet_write_blank(sheet, r, c, format);
    return worksheet_write_string(sheet, r, c, text.constData(), format);
}

} // namespace

bool exportXlsx(const PreparedReport& report, const QString& file, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    sheets::XlsxFile workbook(file);
    lxw_workbook* book = workbook.book();
    if (!book)
        return fail(workbook.error());
    const ReportTable& table = report.table;
    const QByteArray sheetName = report.title.left(31).toUtf8();
    lxw_worksheet* sheet =
        workbook_add_worksheet(book, sheetName.isEmpty() ? nullptr : sheetName.constData());
    Formats formats(book);
    worksheet_set_landscape(sheet);
    worksheet_set_paper(sheet, 9); // A4

    auto check = [&workbook](lxw_error e) { workbook.check(e); };
    int row = 0;
    for (int i = 0; i < table.titleLines.size(); ++i) {
        const QByteArray line = table.titleLines.at(i).toUtf8();
        if (!line.isEmpty())
            check(worksheet_write_string(sheet, lxw_row_t(row), 0, line.constData(),
                                         formats.title(i < 2 ? 13 : 10, i < 2)));
        ++row;
    }
    ++row;
    const int headerRow = row;
    for (int c = 0; c < table.headers.size(); ++c) {
        const QByteArray header = table.headers.at(c).toUtf8();
        lxw_format* f = formats.cell(Kind::Text, ReportColour(0xB9, 0xCE, 0xFF), false, true);
        check(worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(c), header.constData(), f));
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), table.widths.value(c, 8), nullptr));
    }
    worksheet_freeze_panes(sheet, lxw_row_t(headerRow + 1), 0);
    ++row;
    const int firstRow = row;
    for (const QList<TableCell>& cells : table.rows) {
        for (int c = 0; c < cells.size(); ++c)
            check(writeCell(sheet, formats, row, c, cells.at(c), table));
        ++row;
    }
    for (int c = 0; c < table.totals.size(); ++c) {
        const TableCell& cell = table.totals.at(c);
        if (table.summedColumns.contains(c) && row > firstRow) {
            const QByteArray letters = columnName(c);
            const QByteArray formula = "=SUM(" + letters + QByteArray::number(firstRow + 1) + ":" + letters +
                                       QByteArray::number(row) + ")";
            check(worksheet_write_formula_num(sheet, lxw_row_t(row), lxw_col_t(c), formula.constData(),
                                              formats.cell(Kind::Money, cell.ground, false, true),
                                              cell.value.toDouble()));
        } else {
            check(writeCell(sheet, formats, row, c, cell, table, true));
        }
    }
    return workbook.close(error);
}

} // namespace kova::reports
