#include "sheets/write/GridXlsx.h"

#include "sheets/write/XlsxFile.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kova::sheets {

namespace {

constexpr int MaxRows = 1048576; // rows of a worksheet, the header included
constexpr int MaxText = 32767;   // characters of a cell
constexpr double MsPerDay = 86400000.0;

// The workbook's formats, made once each.
class Formats
{
public:
    explicit Formats(lxw_workbook* book) : m_book(book) {}

    lxw_format* header()
    {
        if (!m_header) {
            m_header = workbook_add_format(m_book);
            format_set_bold(m_header);
            format_set_pattern(m_header, LXW_PATTERN_SOLID);
            format_set_bg_color(m_header, 0xB9CEFF);
            format_set_border(m_header, LXW_BORDER_THIN);
            format_set_align(m_header, LXW_ALIGN_VERTICAL_CENTER);
        }
        return m_header;
    }

    // A number format such as "dd/mm/yyyy" or "#,##0.00".
    lxw_format* numberFormat(const QByteArray& pattern)
    {
        if (lxw_format* found = m_numbers.value(pattern))
            return found;
        lxw_format* f = workbook_add_format(m_book);
        format_set_num_format(f, pattern.constData());
        m_numbers.insert(pattern, f);
        return f;
    }

private:
    lxw_workbook* m_book;
    lxw_format* m_header = nullptr;
    QHash<QByteArray, lxw_format*> m_numbers;
};

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The number pattern of a shown number: its decimals, and the thousands when it groups them.
std::optional<QByteArray> shownNumberPattern(const QString& text)
{
    QString plain = text;
    const bool grouped =
        plain.contains(u' ') || plain.contains(QChar(0x00A0)) || plain.contains(QChar(0x202F));
    plain.remove(u' ').remove(QChar(0x00A0)).remove(QChar(0x202F));
    bool ok = false;
    QLocale::c().toDouble(plain, &ok);
    if (!ok)
        return std::nullopt;
    const qsizetype point = plain.indexOf(u'.');
    const qsizetype decimals = point < 0 ? 0 : plain.size() - point - 1;
    QByteArray pattern = grouped ? "#,##0" : "0";
    if (decimals > 0)
        pattern += '.' + QByteArray(decimals, '0');
    return pattern;
}

// Seconds of a duration shown as "h:mm:ss" (hours unbounded).
std::optional<qint64> shownDuration(const QString& text)
{
    static const QRegularExpression form(u"^(\\d+):([0-5]\\d):([0-5]\\d)$"_s);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60 + m.captured(3).toLongLong();
}

QByteArray safeSheetName(const QString& name)
{
    QString s = name.isEmpty() ? u"Feuil1"_s : name;
    for (const QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        s.replace(bad, u'_');
    s = s.left(31);
    if (s.startsWith(u'\''))
        s[0] = u'_';
    if (s.endsWith(u'\''))
        s[s.size() - 1] = u'_';
    return s.toUtf8();
}

class SheetWriter
{
public:
    SheetWriter(XlsxFile& file, lxw_worksheet* sheet, Formats& formats)
        : m_file(file), m_sheet(sheet), m_formats(formats)
    {}

    // Writes one cell; returns the width its text needs, in characters.
    int write(int row, int column, const QVariant& value, const QString& text)
    {
        const lxw_row_t r = lxw_row_t(row);
        const lxw_col_t c = lxw_col_t(column);
        switch (value.typeId()) {
        case QMetaType::QDateTime: {
            const QDateTime moment = value.toDateTime();
            const bool dateOnly = moment.time() == QTime(0, 0) && !text.contains(u':');
            if (auto dt = toLxwDateTime(moment)) {
                m_file.check(worksheet_write_datetime(
                    m_sheet, r, c, &*dt,
                    m_formats.numberFormat(dateOnly ? "dd/mm/yyyy" : "dd/mm/yyyy hh:mm:ss")));
                return dateOnly ? 10 : 19;
            }
            break;
        }
        case QMetaType::QDate:
            if (auto dt = toLxwDateTime(QDateTime(value.toDate(), QTime(0, 0), Qt::UTC))) {
                m_file.check(
                    worksheet_write_datetime(m_sheet, r, c, &*dt, m_formats.numberFormat("dd/mm/yyyy")));
                return 10;
            }
            break;
        case QMetaType::QTime: {
            const QTime t = value.toTime();
            if (t.isValid()) {
                m_file.check(worksheet_write_number(m_sheet, r, c, t.msecsSinceStartOfDay() / MsPerDay,
                                                    m_formats.numberFormat("hh:mm:ss")));
                return 8;
            }
            break;
        }
        default:
            if (isNumber(value)) {
                const std::optional<QByteArray> pattern =
                    text.isEmpty() ? std::optional<QByteArray>("General") : shownNumberPattern(text);
                if (pattern) {
                    m_file.check(worksheet_write_number(m_sheet, r, c, value.toDouble(),
                                                        m_formats.numberFormat(*pattern)));
                    return int(text.isEmpty() ? value.toString().size() : text.size());
                }
                if (const auto seconds = shownDuration(text)) {
                    m_file.check(worksheet_write_number(m_sheet, r, c, double(*seconds) / 86400.0,
                                                        m_formats.numberFormat("[hh]:mm:ss")));
                    return int(text.size());
                }
            }
            break;
        }
        if (text.isEmpty())
            return 0;
        const QByteArray bytes = text.left(MaxText).toUtf8();
        m_file.check(worksheet_write_string(m_sheet, r, c, bytes.constData(), nullptr));
        return int(std::min<qsizetype>(text.size(), 80));
    }

private:
    XlsxFile& m_file;
    lxw_worksheet* m_sheet;
    Formats& m_formats;
};

} // namespace

bool writeGridXlsx(const GridSheet& grid, const QString& file, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QAbstractItemModel* model = grid.model;
    if (!model)
        return fail(u"aucune grille à écrire"_s);
    QList<int> columns = grid.columns;
    if (columns.isEmpty())
        for (int c = 0; c < model->columnCount(); ++c)
            columns << c;
    QList<int> order = grid.rows.value_or(QList<int>());
    if (!grid.rows)
        for (int r = 0; r < model->rowCount(); ++r)
            order << r;
    const int rows = int(order.size());
    if (rows + 1 > MaxRows)
        return fail(u"la grille a %1 lignes, plus qu'une feuille n'en contient"_s.arg(rows));

    // Rows go out in order and are not kept: a large grid needs little memory.
    XlsxFile workbook(file, true);
    if (!workbook.book())
        return fail(workbook.error());
    const QByteArray sheetName = safeSheetName(grid.sheetName);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.book(), sheetName.constData());
    if (!sheet)
        return fail(u"la feuille n'a pas pu être créée"_s);
    Formats formats(workbook.book());
    SheetWriter writer(workbook, sheet, formats);

    QList<int> widths(columns.size(), 0);
    for (int i = 0; i < columns.size(); ++i) {
        const QString caption =
            i < grid.captions.size()
                ? grid.captions.at(i)
                : model->headerData(columns.at(i), Qt::Horizontal, Qt::DisplayRole).toString();
        const QByteArray bytes = caption.toUtf8();
        workbook.check(worksheet_write_string(sheet, 0, lxw_col_t(i), bytes.constData(), formats.header()));
        widths[i] = int(caption.size()) + 3; // bold, and room for the filter button
    }
    for (int row = 0; row < rows; ++row) {
        if (grid.progress && row % 1000 == 0)
            grid.progress(row, rows);
        for (int i = 0; i < columns.size(); ++i) {
            const QModelIndex index = model->index(order.at(row), columns.at(i));
            const int width = writer.write(row + 1, i, model->data(index, grid.valueRole),
                                           model->data(index, Qt::DisplayRole).toString());
            widths[i] = std::max(widths[i], width + 1);
        }
    }
    for (int i = 0; i < columns.size(); ++i)
        workbook.check(worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i),
                                            std::clamp(widths.at(i), 6, 60), nullptr));
    worksheet_freeze_panes(sheet, 1, 0);
    if (!columns.isEmpty())
        workbook.check(worksheet_autofilter(sheet, 0, 0, lxw_row_t(rows), lxw_col_t(columns.size() - 1)));
    return workbook.close(error);
}

} // namespace kova::sheets
