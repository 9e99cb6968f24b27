#include "XlsReader.h"

#include "SheetMessages.h"

#include <QFile>

#include <freexl.h>

namespace kova::sheets {

namespace {

QString freexlReason(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("fichier introuvable");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("mémoire insuffisante");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("pas de classeur Excel dans le fichier (un classeur XLSX protégé par mot de "
                              "passe se présente ainsi)");
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("jeu de caractères non pris en charge (code FreeXL %1)").arg(code);
    default:
        return QStringLiteral("fichier XLS endommagé (code FreeXL %1)").arg(code);
    }
}

// FreeXL gives date and time cells as text ("2025-06-03", "2025-06-03 08:02:00", "08:02:00").
QDateTime freexlDateTime(int type, const char* text)
{
    const QString value = QString::fromLatin1(text);
    const QString format = QStringLiteral("HH:mm:ss");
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

} // namespace

std::unique_ptr<XlsReader> XlsReader::open(const QString& path, QString* error)
{
    const void* handle = nullptr;
    const int code = freexl_open(QFile::encodeName(path).constData(), &handle);
    std::unique_ptr<XlsReader> reader(new XlsReader(handle, path));
    if (code != FREEXL_OK) {
        *error = unreadable(path, freexlReason(code));
        return nullptr;
    }
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        *error = unreadable(path, QStringLiteral("le classeur est protégé par un mot de passe"));
        return nullptr;
    }
    reader->m_1904 = freexl_get_info(handle, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK &&
                     info == FREEXL_BIFF_DATEMODE_1904;
    int result = freexl_select_active_worksheet(handle, 0);
    if (result == FREEXL_OK)
        result = freexl_worksheet_dimensions(handle, &reader->m_rows, &reader->m_columns);
    if (result != FREEXL_OK) {
        *error = unreadable(path, freexlReason(result));
        return nullptr;
    }
    reader->m_rows = qMin(reader->m_rows, unsigned(kMaxRows));
    return reader;
}

XlsReader::~XlsReader()
{
    if (m_handle)
        freexl_close(m_handle);
}

bool XlsReader::readCell(unsigned row, unsigned short column, Cell* cell)
{
    FreeXL_CellValue value;
    const int code = freexl_get_cell_value(m_handle, row, column, &value);
    if (code != FREEXL_OK) {
        m_error = unreadable(m_path, cellPlace(int(row) + 1, column + 1) + QStringLiteral(" : ") +
                                         freexlReason(code));
        return false;
    }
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
        cell->kind = cell->text.isEmpty() ? Cell::Kind::Empty : Cell::Kind::Text;
        break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        // Back to the workbook's own serial number, so that dateTimeFromSerial gives it again.
        const std::optional<double> serial =
            serialFromDateTime(freexlDateTime(value.type, value.value.text_value), m_1904);
        if (!serial) {
            m_error = unreadable(m_path, QStringLiteral("%1 : date « %2 » illisible")
                                             .arg(cellPlace(int(row) + 1, column + 1),
                                                  QString::fromUtf8(value.value.text_value)));
            return false;
        }
        cell->kind = Cell::Kind::Number;
        cell->number = *serial;
        cell->dateFormatted = true;
        break;
    }
    default:
        break;
    }
    return true;
}

bool XlsReader::nextRow(Row& row)
{
    while (m_error.isEmpty() && m_next < m_rows) {
        const unsigned r = m_next++;
        QList<Cell> cells;
        for (unsigned short c = 0; c < m_columns; ++c) {
            Cell cell;
            if (!readCell(r, c, &cell))
                return false;
            if (cell.kind == Cell::Kind::Empty)
                continue;
            cells.resize(c + 1);
            cells[c] = std::move(cell);
        }
        // FreeXL gives every row up to the last one used; the empty ones are left out, as the
        // file leaves them out.
        if (!cells.isEmpty()) {
            row.number = int(r) + 1;
            row.cells = std::move(cells);
            return true;
        }
    }
    return false;
}

} // namespace kova::sheets
