#include "sheets/read/XlsxReader.h"

#include "sheets/read/SheetMessages.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kova::sheets {

using namespace xlsx;
using namespace Qt::StringLiterals;

namespace {

// A cell reference: column letters, then an optional row number ("B12", "B"). Returns false for
// anything else or a place beyond the largest sheet.
bool parseReference(QByteArrayView reference, int* column, int* row)
{
    qsizetype i = 0;
    qint64 c = 0;
    for (; i < reference.size() && ((reference[i] | 0x20) >= 'a' && (reference[i] | 0x20) <= 'z'); ++i) {
        c = c * 26 + ((reference[i] | 0x20) - 'a' + 1);
        if (c > kMaxColumns)
            return false;
    }
    qint64 r = 0;
    for (; i < reference.size() && reference[i] >= '0' && reference[i] <= '9'; ++i) {
        r = r * 10 + (reference[i] - '0');
        if (r > kMaxRows)
            return false;
    }
    *column = int(c);
    *row = int(r);
    return i == reference.size() && (c > 0 || r > 0);
}

bool isAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
}

// The value without the blanks around it, as QString::trimmed() leaves it.
QByteArrayView trimmedValue(QByteArrayView value, QByteArray* converted)
{
    if (!isAscii(value)) {
        *converted = QString::fromUtf8(value).trimmed().toUtf8();
        return *converted;
    }
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!value.isEmpty() && blank(value.front()))
        value = value.sliced(1);
    while (!value.isEmpty() && blank(value.back()))
        value.chop(1);
    return value;
}

// Numbers as QString::toInt() and toDouble() read them; plain digits the quick way.
int toInt(QByteArrayView text, bool* ok)
{
    if (!text.isEmpty() && text.size() <= 9 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int value = 0;
        for (char c : text)
            value = value * 10 + (c - '0');
        *ok = true;
        return value;
    }
    return QString::fromUtf8(text).toInt(ok);
}

double toDouble(QByteArrayView text, bool* ok)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
    *ok = error == std::errc() && end == text.end() && !text.isEmpty();
    return *ok ? value : QString::fromUtf8(text).toDouble(ok);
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
        reader->m_sheet = std::make_unique<ScannedPart>(archive, info.sheetPart, kMaxSheetBytes);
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
    const XmlScanner& xml = m_sheet->scanner();
    while (!m_done) {
        switch (m_sheet->next()) {
        case XmlScanner::Token::Invalid:
            return fail(m_sheet->error());
        case XmlScanner::Token::EndDocument:
            m_done = true;
            break;
        case XmlScanner::Token::StartElement: {
            const QByteArrayView name = xml.name();
            if (!m_inSheetData) {
                m_inSheetData = name == "sheetData";
            } else if (!m_inRow) {
                if (name == "row" && !startRow(xml))
                    return false;
            } else if (!m_inCell) {
                if (name == "c" && !startCell(xml))
                    return false;
            } else if (name == "v") {
                m_cell.hasValue = true;
                m_collect = &m_cell.value;
            } else if (name == "is") {
                m_cell.hasInline = true;
            } else if (name == "rPh") {
                ++m_phonetic;
            } else if (name == "t" && m_cell.hasInline && m_phonetic == 0) {
                m_collect = &m_cell.inlineText;
            }
            break;
        }
        case XmlScanner::Token::Text:
            if (m_collect && !appendText(m_collect, xml.text()))
                return false;
            break;
        case XmlScanner::Token::EndElement: {
            const QByteArrayView name = xml.name();
            if (m_inCell) {
                if (name == "c") {
                    m_inCell = false;
                    m_collect = nullptr;
                    if (!finishCell())
                        return false;
                } else if (name == "v" || name == "t") {
                    m_collect = nullptr;
                } else if (name == "rPh") {
                    --m_phonetic;
                }
            } else if (m_inRow) {
                if (name == "row") {
                    m_inRow = false;
                    return finishRow(row);
                }
            } else if (m_inSheetData && name == "sheetData") {
                m_done = true;
            }
            break;
        }
        }
    }
    return false;
}

int XlsxReader::currentRow() const
{
    return m_rowAttribute ? m_rowAttribute : (m_refRow ? m_refRow : m_lastRow + 1);
}

bool XlsxReader::startRow(const XmlScanner& xml)
{
    m_inRow = true;
    m_rowAttribute = 0;
    m_refRow = 0;
    m_lastColumn = 0;
    m_rowChars = 0;
    m_cells.clear();
    const QByteArrayView r = xml.attribute("r");
    bool valid = true;
    if (!r.isEmpty())
        m_rowAttribute = toInt(r, &valid);
    if (!valid || m_rowAttribute < 0 || m_rowAttribute > kMaxRows)
        return fail(
            u"numéro de ligne « %1 » invalide après la ligne %2"_s.arg(QString::fromUtf8(r)).arg(m_lastRow));
    return true;
}

bool XlsxReader::startCell(const XmlScanner& xml)
{
    m_cell.value.resize(0);
    m_cell.inlineText.resize(0);
    m_cell.hasValue = false;
    m_cell.hasInline = false;
    m_phonetic = 0;
    m_collect = nullptr;
    const QByteArrayView reference = xml.attribute("r");
    int column = 0;
    int row = 0;
    if (!reference.isEmpty() && !parseReference(reference, &column, &row))
        return fail(u"ligne %1 : référence de cellule « %2 » invalide"_s.arg(currentRow())
                        .arg(QString::fromUtf8(reference)));
    if (row && !m_refRow)
        m_refRow = row;
    // A cell without a column follows the previous cell of its row.
    m_cell.column = column ? column : m_lastColumn + 1;
    if (m_cell.column > kMaxColumns)
        return fail(
            u"ligne %1 : cellule au-delà de la colonne %2"_s.arg(currentRow()).arg(columnName(kMaxColumns)));
    m_lastColumn = m_cell.column;
    m_cell.type.resize(0);
    m_cell.type.append(xml.attribute("t"));
    bool ok = false;
    m_cell.style = toInt(xml.attribute("s"), &ok);
    m_inCell = true;
    return true;
}

bool XlsxReader::appendText(QByteArray* target, QByteArrayView text)
{
    target->append(text);
    // Characters as the text counts them: UTF-8 has at least one byte for each.
    if (target->size() > kMaxCellChars && QString::fromUtf8(*target).size() > kMaxCellChars)
        return fail(u"%1 : cellule de plus de %2 caractères"_s.arg(cellPlace(currentRow(), m_cell.column))
                        .arg(grouped(kMaxCellChars)));
    return true;
}

bool XlsxReader::finishCell()
{
    const auto place = [this] { return cellPlace(currentRow(), m_cell.column); };
    const QByteArrayView type = m_cell.type;
    QByteArray converted;
    const QByteArrayView value = trimmedValue(m_cell.value, &converted);
    Cell cell;
    if (type == "s") {
        if (m_cell.hasValue) {
            bool ok = false;
            const int index = toInt(value, &ok);
            if (!ok || index < 0 || index >= m_sharedStrings.size())
                return fail(
                    u"%1 : le texte partagé n° %2 n'existe pas"_s.arg(place(), QString::fromUtf8(value)));
            cell.kind = Cell::Kind::Text;
            cell.text = m_sharedStrings.at(index);
        }
    } else if (type == "inlineStr" || type == "str") {
        cell.kind = Cell::Kind::Text;
        cell.text = unescapeText(
            QString::fromUtf8(m_cell.hasInline && type == "inlineStr" ? m_cell.inlineText : m_cell.value));
    } else if (type == "e") {
        cell.kind = Cell::Kind::Error;
        cell.text = QString::fromUtf8(value);
    } else if (type == "b") {
        if (m_cell.hasValue) {
            if (value != "1" && value != "0" && value != "true" && value != "false")
                return fail(u"%1 : valeur logique « %2 » illisible"_s.arg(place(), QString::fromUtf8(value)));
            cell.kind = Cell::Kind::Boolean;
            cell.number = value == "1" || value == "true" ? 1 : 0;
        }
    } else if (type == "d") {
        if (!value.isEmpty()) {
            const std::optional<double> serial =
                serialFromDateTime(isoDateTime(QString::fromUtf8(value)), m_info.date1904);
            if (!serial)
                return fail(u"%1 : date « %2 » illisible"_s.arg(place(), QString::fromUtf8(value)));
            cell.kind = Cell::Kind::Number;
            cell.number = *serial;
            cell.dateFormatted = true;
        }
    } else if (type.isEmpty() || type == "n") {
        if (!value.isEmpty()) {
            bool ok = false;
            cell.number = toDouble(value, &ok);
            if (!ok || !std::isfinite(cell.number))
                return fail(u"%1 : nombre « %2 » illisible"_s.arg(place(), QString::fromUtf8(value)));
            cell.kind = Cell::Kind::Number;
            cell.dateFormatted =
                m_cell.style >= 0 && m_cell.style < m_dateStyles.size() && m_dateStyles.at(m_cell.style);
        }
    } else {
        return fail(u"%1 : type de cellule « %2 » inconnu"_s.arg(place(), QString::fromUtf8(type)));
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
