#include "sheets/read/XlsxReader.h"

#include "sheets/read/SheetMessages.h"

#include <cmath>

namespace kova::sheets {

using namespace xlsx;
using namespace Qt::StringLiterals;

namespace {

// A cell reference: column letters, then an optional row number ("B12", "B"). Returns false for
// anything else or a place beyond the largest sheet.
bool parseReference(QStringView reference, int* column, int* row)
{
    qsizetype i = 0;
    qint64 c = 0;
    for (; i < reference.size() && reference[i].isLetter() && reference[i].unicode() < 128; ++i) {
        c = c * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
        if (c > kMaxColumns)
            return false;
    }
    qint64 r = 0;
    for (; i < reference.size() && reference[i] >= u'0' && reference[i] <= u'9'; ++i) {
        r = r * 10 + (reference[i].unicode() - u'0');
        if (r > kMaxRows)
            return false;
    }
    *column = int(c);
    *row = int(r);
    return i == reference.size() && (c > 0 || r > 0);
}

// An ISO 8601 date, date-time or time (cells of type "d"), as a zone-less date-time.
QDateTime isoDateTime(const QString& text)
{
    QDateTime dateTime = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (dateTime.isValid())
        return QDateTime(dateTime.date(), dateTime.time(), Qt::UTC);
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid())
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    const QTime time = QTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? QDateTime(QDate(1899, 12, 30), time, Qt::UTC) : QDateTime();
}

} // namespace

XlsxReader::XlsxReader(std::unique_ptr<ZipArchive> zip, const QString& name)
    : m_zip(std::move(zip)), m_name(name)
{}

std::unique_ptr<XlsxReader> XlsxReader::open(const QString& path, QString* error)
{
    QString reason;
    std::unique_ptr<ZipArchive> zip = ZipArchive::open(path, &reason);
    if (!zip) {
        *error = unreadable(path, reason);
        return nullptr;
    }
    return start(std::move(zip), path, error);
}

std::unique_ptr<XlsxReader> XlsxReader::fromBytes(QByteArray bytes, const QString& name, QString* error)
{
    QString reason;
    std::unique_ptr<ZipArchive> zip = ZipArchive::fromBytes(std::move(bytes), &reason);
    if (!zip) {
        *error = unreadable(name, reason);
        return nullptr;
    }
    return start(std::move(zip), name, error);
}

std::unique_ptr<XlsxReader> XlsxReader::start(std::unique_ptr<ZipArchive> zip, const QString& name,
                                              QString* error)
{
    std::unique_ptr<XlsxReader> reader(new XlsxReader(std::move(zip), name));
    const ZipArchive& archive = *reader->m_zip;
    WorkbookInfo& info = reader->m_info;
    QString reason;
    // The shared strings are read by name before the sheet, wherever the zip stores them.
    const bool ok =
        readWorkbook(archive, &info, &reason) &&
        (info.stylesPart.isEmpty() || readStyles(archive, info.stylesPart, &reader->m_dateStyles, &reason)) &&
        (info.sharedStringsPart.isEmpty() ||
         readSharedStrings(archive, info.sharedStringsPart, &reader->m_sharedStrings, &reason));
    if (ok) {
        reader->m_sheet = std::make_unique<XmlPart>(archive, info.sheetPart, kMaxSheetBytes);
        if (!reader->m_sheet->open())
            reason = reader->m_sheet->error();
    }
    if (!reason.isEmpty()) {
        *error = unreadable(name, reason);
        return nullptr;
    }
    return reader;
}

bool XlsxReader::fail(const QString& reason)
{
    if (m_error.isEmpty())
        m_error = unreadable(m_name, reason);
    m_done = true;
    return false;
}

bool XlsxReader::nextRow(Row& row)
{
    while (!m_done) {
        const QXmlStreamReader::TokenType token = m_sheet->next();
        const QXmlStreamReader& xml = m_sheet->xml();
        switch (token) {
        case QXmlStreamReader::Invalid:
            return fail(m_sheet->error());
        case QXmlStreamReader::EndDocument:
            m_done = true;
            break;
        case QXmlStreamReader::StartElement: {
            const QStringView name = xml.name();
            if (!m_inSheetData) {
                m_inSheetData = name == u"sheetData"_s;
            } else if (!m_inRow) {
                if (name == u"row"_s) {
                    m_inRow = true;
                    m_rowAttribute = 0;
                    m_refRow = 0;
                    m_lastColumn = 0;
                    m_rowChars = 0;
                    m_cells.clear();
                    const QStringView r = xml.attributes().value(u"r"_s);
                    bool valid = true;
                    if (!r.isEmpty())
                        m_rowAttribute = r.toInt(&valid);
                    if (!valid || m_rowAttribute < 0 || m_rowAttribute > kMaxRows)
                        return fail(u"numéro de ligne « %1 » invalide après la ligne %2"_s.arg(r.toString())
                                        .arg(m_lastRow));
                }
            } else if (!m_inCell) {
                if (name == u"c"_s && !startCell(xml))
                    return false;
            } else if (name == u"v"_s) {
                m_cell.hasValue = true;
                m_collect = &m_cell.value;
            } else if (name == u"is"_s) {
                m_cell.hasInline = true;
            } else if (name == u"rPh"_s) {
                ++m_phonetic;
            } else if (name == u"t"_s && m_cell.hasInline && m_phonetic == 0) {
                m_collect = &m_cell.inlineText;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (m_collect && !appendText(m_collect, xml.text()))
                return false;
            break;
        case QXmlStreamReader::EndElement: {
            const QStringView name = xml.name();
            if (m_inCell) {
                if (name == u"c"_s) {
                    m_inCell = false;
                    m_collect = nullptr;
                    if (!finishCell())
                        return false;
                } else if (name == u"v"_s || name == u"t"_s) {
                    m_collect = nullptr;
                } else if (name == u"rPh"_s) {
                    --m_phonetic;
                }
            } else if (m_inRow) {
                if (name == u"row"_s) {
                    m_inRow = false;
                    return finishRow(row);
                }
            } else if (m_inSheetData && name == u"sheetData"_s) {
                m_done = true;
            }
            break;
        }
        default:
            break;
        }
    }
    return false;
}

int XlsxReader::currentRow() const
{
    return m_rowAttribute ? m_rowAttribute : (m_refRow ? m_refRow : m_lastRow + 1);
}

bool XlsxReader::startCell(const QXmlStreamReader& xml)
{
    m_cell.value.clear();
    m_cell.inlineText.clear();
    m_cell.hasValue = false;
    m_cell.hasInline = false;
    m_phonetic = 0;
    m_collect = nullptr;
    const QXmlStreamAttributes attributes = xml.attributes();
    const QStringView reference = attributes.value(u"r"_s);
    int column = 0;
    int row = 0;
    if (!reference.isEmpty() && !parseReference(reference, &column, &row))
        return fail(
            u"ligne %1 : référence de cellule « %2 » invalide"_s.arg(currentRow()).arg(reference.toString()));
    if (row && !m_refRow)
        m_refRow = row;
    // A cell without a column follows the previous cell of its row.
    m_cell.column = column ? column : m_lastColumn + 1;
    if (m_cell.column > kMaxColumns)
        return fail(
            u"ligne %1 : cellule au-delà de la colonne %2"_s.arg(currentRow()).arg(columnName(kMaxColumns)));
    m_lastColumn = m_cell.column;
    m_cell.type = attributes.value(u"t"_s).toString();
    m_cell.style = attributes.value(u"s"_s).toInt();
    m_inCell = true;
    return true;
}

bool XlsxReader::appendText(QString* target, QStringView text)
{
    target->append(text);
    if (target->size() > kMaxCellChars)
        return fail(u"%1 : cellule de plus de %2 caractères"_s.arg(cellPlace(currentRow(), m_cell.column))
                        .arg(grouped(kMaxCellChars)));
    return true;
}

bool XlsxReader::finishCell()
{
    const auto place = [this] { return cellPlace(currentRow(), m_cell.column); };
    const QString& type = m_cell.type;
    const QStringView value = QStringView(m_cell.value).trimmed();
    Cell cell;
    if (type == u"s"_s) {
        if (m_cell.hasValue) {
            bool ok = false;
            const int index = value.toInt(&ok);
            if (!ok || index < 0 || index >= m_sharedStrings.size())
                return fail(u"%1 : le texte partagé n° %2 n'existe pas"_s.arg(place(), value.toString()));
            cell.kind = Cell::Kind::Text;
            cell.text = m_sharedStrings.at(index);
        }
    } else if (type == u"inlineStr"_s) {
        cell.kind = Cell::Kind::Text;
        cell.text = unescapeText(m_cell.hasInline ? m_cell.inlineText : m_cell.value);
    } else if (type == u"str"_s) {
        cell.kind = Cell::Kind::Text;
        cell.text = unescapeText(m_cell.value);
    } else if (type == u"e"_s) {
        cell.kind = Cell::Kind::Error;
        cell.text = value.toString();
    } else if (type == u"b"_s) {
        if (m_cell.hasValue) {
            if (value != u"1"_s && value != u"0"_s && value != u"true"_s && value != u"false"_s)
                return fail(u"%1 : valeur logique « %2 » illisible"_s.arg(place(), value.toString()));
            cell.kind = Cell::Kind::Boolean;
            cell.number = value == u"1"_s || value == u"true"_s ? 1 : 0;
        }
    } else if (type == u"d"_s) {
        if (!value.isEmpty()) {
            const std::optional<double> serial =
                serialFromDateTime(isoDateTime(value.toString()), m_info.date1904);
            if (!serial)
                return fail(u"%1 : date « %2 » illisible"_s.arg(place(), value.toString()));
            cell.kind = Cell::Kind::Number;
            cell.number = *serial;
            cell.dateFormatted = true;
        }
    } else if (type.isEmpty() || type == u"n"_s) {
        if (!value.isEmpty()) {
            bool ok = false;
            cell.number = value.toDouble(&ok);
            if (!ok || !std::isfinite(cell.number))
                return fail(u"%1 : nombre « %2 » illisible"_s.arg(place(), value.toString()));
            cell.kind = Cell::Kind::Number;
            cell.dateFormatted =
                m_cell.style >= 0 && m_cell.style < m_dateStyles.size() && m_dateStyles.at(m_cell.style);
        }
    } else {
        return fail(u"%1 : type de cellule « %2 » inconnu"_s.arg(place(), type));
    }
    if (cell.kind == Cell::Kind::Text && cell.text.isEmpty())
        cell.kind = Cell::Kind::Empty;
    if (cell.kind == Cell::Kind::Empty) {
        if (m_cell.column <= m_cells.size())
            m_cells[m_cell.column - 1] = cell;
        return true;
    }
    m_rowChars += cell.text.size();
    if (m_rowChars > kMaxRowChars)
        return fail(u"ligne %1 : plus de %2 caractères"_s.arg(currentRow()).arg(grouped(kMaxRowChars)));
    if (m_cell.column > m_cells.size())
        m_cells.resize(m_cell.column);
    m_cells[m_cell.column - 1] = std::move(cell);
    return true;
}

bool XlsxReader::finishRow(Row& row)
{
    const int number = currentRow();
    if (number <= m_lastRow)
        return fail(u"la ligne %1 suit la ligne %2 : lignes dans le désordre"_s.arg(number).arg(m_lastRow));
    if (number > kMaxRows)
        return fail(
            u"ligne %1 au-delà de la dernière ligne possible (%2)"_s.arg(number).arg(grouped(kMaxRows)));
    m_lastRow = number;
    row.number = number;
    const qsizetype width = m_cells.size();
    row.cells = std::move(m_cells);
    m_cells = QList<Cell>();
    m_cells.reserve(width);
    return true;
}

} // namespace kova::sheets
