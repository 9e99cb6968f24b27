#include "sheets/read/XlsParse.h"

#include "sheets/read/SheetMessages.h"

#include <freexl.h>

using namespace Qt::StringLiterals;

namespace kova::sheets {

namespace {

QString freexlReason(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return u"fichier introuvable"_s;
    case FREEXL_INSUFFICIENT_MEMORY:
        return u"mémoire insuffisante"_s;
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return u"pas de classeur Excel dans le fichier (un classeur XLSX protégé par mot de "
               "passe se présente ainsi)"_s;
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return u"jeu de caractères non pris en charge (code FreeXL %1)"_s.arg(code);
    default:
        return u"fichier XLS endommagé (code FreeXL %1)"_s.arg(code);
    }
}

// FreeXL gives date and time cells as text ("2025-06-03", "2025-06-03 08:02:00", "08:02:00").
QDateTime freexlDateTime(int type, const char* text)
{
    const QString value = QString::fromLatin1(text);
    const QString format = u"HH:mm:ss"_s;
    switch (type) {
    case FREEXL_CELL_DATE:
        return QDateTime(QDate::fromString(value, Qt::ISODate), QTime(0, 0), Qt::UTC);
    case FREEXL_CELL_DATETIME: {
        const QTime time = QTime::fromString(value.mid(11), format);
        return time.isValid() ? QDateTime(QDate::fromString(value.left(10), Qt::ISODate), time, Qt::UTC)
                              : QDateTime();
    }
    default: {
        const QTime time = QTime::fromString(value, format);
        return time.isValid() ? QDateTime(QDate(1899, 12, 30), time, Qt::UTC) : QDateTime();
    }
    }
}

// One cell; empty on success, else the reason.
QString readCell(const void* handle, unsigned row, unsigned short column, bool system1904, Cell* cell)
{
    FreeXL_CellValue value;
    const int code = freexl_get_cell_value(handle, row, column, &value);
    if (code != FREEXL_OK)
        return cellPlace(int(row) + 1, column + 1) + u" : "_s + freexlReason(code);
    switch (value.type) {
    case FREEXL_CELL_INT:
        cell->kind = Cell::Kind::Number;
        cell->number = value.value.int_value;
        break;
    case FREEXL_CELL_DOUBLE:
        cell->kind = Cell::Kind::Number;
        cell->number = value.value.double_value;
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        cell->text = QString::fromUtf8(value.value.text_value);
        if (cell->text.size() > kMaxCellChars)
            return cellPlace(int(row) + 1, column + 1) +
                   u" : cellule de plus de %1 caractères"_s.arg(grouped(kMaxCellChars));
        cell->kind = cell->text.isEmpty() ? Cell::Kind::Empty : Cell::Kind::Text;
        break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        // Back to the workbook's own serial number, so that dateTimeFromSerial gives it again.
        const std::optional<double> serial =
            serialFromDateTime(freexlDateTime(value.type, value.value.text_value), system1904);
        if (!serial)
            return u"%1 : date « %2 » illisible"_s.arg(cellPlace(int(row) + 1, column + 1),
                                                       QString::fromUtf8(value.value.text_value));
        cell->kind = Cell::Kind::Number;
        cell->number = *serial;
        cell->dateFormatted = true;
        break;
    }
    default:
        break;
    }
    return QString();
}

// The rows into out; empty at the end of the sheet, else the reason that stopped it.
QString readRows(const void* handle, bool system1904, XlsAnswerWriter& out)
{
    unsigned rows = 0;
    unsigned short columns = 0;
    const int result = freexl_select_active_worksheet(handle, 0);
    if (result != FREEXL_OK)
        return freexlReason(result);
    const int dimensions = freexl_worksheet_dimensions(handle, &rows, &columns);
    if (dimensions != FREEXL_OK)
        return freexlReason(dimensions);
    rows = qMin(rows, unsigned(kMaxRows));
    columns = qMin(columns, (unsigned short)(kMaxColumns));
    for (unsigned r = 0; r < rows; ++r) {
        Row row;
        qsizetype chars = 0;
        for (unsigned short c = 0; c < columns; ++c) {
            Cell cell;
            const QString reason = readCell(handle, r, c, system1904, &cell);
            if (!reason.isEmpty())
                return reason;
            if (cell.kind == Cell::Kind::Empty)
                continue;
            chars += cell.text.size();
            if (chars > kMaxRowChars)
                return u"ligne %1 : plus de %2 caractères"_s.arg(r + 1).arg(grouped(kMaxRowChars));
            row.cells.resize(c + 1);
            row.cells[c] = std::move(cell);
        }
        // FreeXL gives every row up to the last one used; the empty ones are left out, as the
        // file leaves them out.
        if (!row.cells.isEmpty()) {
            row.number = int(r) + 1;
            out.row(row);
        }
    }
    return QString();
}

} // namespace

void parseXlsFile(const QByteArray& path, XlsAnswerWriter& out)
{
    const void* handle = nullptr;
    const int code = freexl_open(path.constData(), &handle);
    QString reason;
    bool system1904 = false;
    unsigned int info = 0;
    if (code != FREEXL_OK)
        reason = freexlReason(code);
    else if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
             info == FREEXL_BIFF_OBFUSCATED)
        reason = u"le classeur est protégé par un mot de passe"_s;
    else
        system1904 = freexl_get_info(handle, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK &&
                     info == FREEXL_BIFF_DATEMODE_1904;
    out.header(system1904);
    if (reason.isEmpty())
        reason = readRows(handle, system1904, out);
    if (!reason.isEmpty())
        out.error(reason);
    out.end();
    if (handle)
        freexl_close(handle);
}

} // namespace kova::sheets
