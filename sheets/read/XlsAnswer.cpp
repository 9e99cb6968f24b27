#include "sheets/read/XlsAnswer.h"

#include <QStringDecoder>

#include <cstring>

using namespace Qt::StringLiterals;

namespace kova::sheets {

namespace {

void putU16(QByteArray& out, quint16 v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void putU32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// Reads little-endian values from a payload; any read past its end sets failed.
class Input
{
public:
    explicit Input(QByteArrayView bytes) : m_bytes(bytes) {}
    bool failed() const { return m_failed; }
    bool atEnd() const { return m_at == m_bytes.size(); }
    qsizetype left() const { return m_bytes.size() - m_at; }

    quint64 unsignedValue(int size)
    {
        if (left() < size) {
            m_failed = true;
            m_at = m_bytes.size();
            return 0;
        }
        quint64 v = 0;
        for (int i = 0; i < size; ++i)
            v |= quint64(quint8(m_bytes[m_at + i])) << (8 * i);
        m_at += size;
        return v;
    }
    QByteArrayView bytes(qsizetype size)
    {
        if (size > left()) {
            m_failed = true;
            m_at = m_bytes.size();
            return {};
        }
        const QByteArrayView part = m_bytes.sliced(m_at, size);
        m_at += size;
        return part;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_failed = false;
};

bool utf8(QByteArrayView bytes, QString* text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = decoder.decode(bytes);
    return !decoder.hasError();
}

// One row frame's payload; empty on success, else what is wrong.
QString decodeRow(QByteArrayView payload, int previous, Row* row)
{
    Input in(payload);
    row->number = int(in.unsignedValue(4));
    const int count = int(in.unsignedValue(2));
    if (in.failed())
        return u"trame de ligne tronquée"_s;
    if (row->number <= previous || row->number > kMaxRows)
        return u"numéro de ligne %1 après la ligne %2"_s.arg(row->number).arg(previous);
    if (count == 0)
        return u"ligne %1 sans cellule"_s.arg(row->number);
    int lastColumn = -1;
    qsizetype rowChars = 0;
    for (int i = 0; i < count; ++i) {
        const int column = int(in.unsignedValue(2));
        const char kind = char(in.unsignedValue(1));
        if (in.failed() || column <= lastColumn || column >= kMaxColumns)
            return u"colonne %1 après la colonne %2, ligne %3"_s.arg(column).arg(lastColumn).arg(row->number);
        lastColumn = column;
        Cell cell;
        if (kind == 'N') {
            const quint64 bits = in.unsignedValue(8);
            std::memcpy(&cell.number, &bits, sizeof cell.number);
            const quint64 date = in.unsignedValue(1);
            if (date > 1)
                return u"marque de date %1, ligne %2"_s.arg(date).arg(row->number);
            cell.kind = Cell::Kind::Number;
            cell.dateFormatted = date == 1;
        } else if (kind == 'T') {
            const quint64 size = in.unsignedValue(4);
            if (size == 0 || size > quint64(in.left()))
                return u"longueur de texte %1, ligne %2"_s.arg(size).arg(row->number);
            if (!utf8(in.bytes(qsizetype(size)), &cell.text))
                return u"texte qui n'est pas de l'UTF-8, ligne %1"_s.arg(row->number);
            rowChars += cell.text.size();
            if (cell.text.size() > kMaxCellChars || rowChars > kMaxRowChars)
                return u"texte trop long, ligne %1"_s.arg(row->number);
            cell.kind = Cell::Kind::Text;
        } else {
            return u"genre de cellule %1, ligne %2"_s.arg(int(quint8(kind))).arg(row->number);
        }
        if (in.failed())
            return u"ligne %1 tronquée"_s.arg(row->number);
        row->cells.resize(column + 1);
        row->cells[column] = std::move(cell);
    }
    if (!in.atEnd())
        return u"octets en trop après la ligne %1"_s.arg(row->number);
    return QString();
}

} // namespace

QString boundedXlsReason(const QString& reason)
{
    QString bounded = reason.left(kMaxXlsReasonBytes / 3);
    if (bounded.size() < reason.size() && !bounded.isEmpty() && bounded.back().isHighSurrogate())
        bounded.chop(1);
    return bounded;
}

void XlsAnswerWriter::frame(char type, const QByteArray& payload)
{
    QByteArray bytes;
    bytes.reserve(payload.size() + 5);
    bytes += type;
    putU32(bytes, quint32(payload.size()));
    bytes += payload;
    m_out(bytes);
}

void XlsAnswerWriter::header(bool system1904)
{
    frame('H', QByteArray(1, system1904 ? '\1' : '\0'));
}

void XlsAnswerWriter::row(const Row& row)
{
    QByteArray payload;
    putU32(payload, quint32(row.number));
    quint16 count = 0;
    for (const Cell& cell : row.cells)
        count += cell.kind == Cell::Kind::Empty ? 0 : 1;
    putU16(payload, count);
    for (qsizetype c = 0; c < row.cells.size(); ++c) {
        const Cell& cell = row.cells.at(c);
        if (cell.kind == Cell::Kind::Empty)
            continue;
        putU16(payload, quint16(c));
        if (cell.kind == Cell::Kind::Text) {
            const QByteArray text = cell.text.toUtf8();
            payload += 'T';
            putU32(payload, quint32(text.size()));
            payload += text;
        } else {
            quint64 bits;
            std::memcpy(&bits, &cell.number, sizeof bits);
            payload += 'N';
            for (int i = 0; i < 8; ++i)
                payload += char((bits >> (8 * i)) & 0xFF);
            payload += cell.dateFormatted ? '\1' : '\0';
        }
    }
    frame('R', payload);
}

void XlsAnswerWriter::error(const QString& reason)
{
    frame('E', boundedXlsReason(reason).toUtf8());
}

void XlsAnswerWriter::end()
{
    frame('Z', QByteArray());
}

bool decodeXlsAnswer(QByteArrayView bytes, XlsAnswer* answer, QString* problem)
{
    *answer = XlsAnswer();
    if (bytes.size() > kMaxXlsAnswerBytes) {
        *problem = u"réponse de plus de %1 octets"_s.arg(kMaxXlsAnswerBytes);
        return false;
    }
    Input in(bytes);
    bool started = false;
    bool errored = false;
    while (!in.atEnd()) {
        const char type = char(in.unsignedValue(1));
        const quint64 size = in.unsignedValue(4);
        if (in.failed() || size > kMaxXlsFrameBytes || size > quint64(in.left())) {
            *problem = u"trame tronquée"_s;
            return false;
        }
        const QByteArrayView payload = in.bytes(qsizetype(size));
        if (!started && type != 'H') {
            *problem = u"la réponse ne commence pas par son en-tête"_s;
            return false;
        }
        switch (type) {
        case 'H':
            if (started || size != 1 || quint8(payload[0]) > 1) {
                *problem = u"en-tête inattendu"_s;
                return false;
            }
            started = true;
            answer->system1904 = payload[0] == 1;
            break;
        case 'R': {
            Row row;
            const QString wrong =
                errored ? u"ligne après l'erreur"_s
                        : decodeRow(payload, answer->rows.isEmpty() ? 0 : answer->rows.last().number, &row);
            if (!wrong.isEmpty()) {
                *problem = wrong;
                return false;
            }
            answer->rows.append(std::move(row));
            break;
        }
        case 'E':
            if (errored || size == 0 || size > quint64(kMaxXlsReasonBytes) ||
                !utf8(payload, &answer->error)) {
                *problem = u"message d'erreur illisible"_s;
                return false;
            }
            errored = true;
            break;
        case 'Z':
            if (!in.atEnd()) {
                *problem = u"octets après la fin de la réponse"_s;
                return false;
            }
            if (size != 0) {
                *problem = u"fin de réponse inattendue"_s;
                return false;
            }
            return true;
        default:
            *problem = u"trame de type %1 inconnue"_s.arg(int(quint8(type)));
            return false;
        }
    }
    *problem = started ? u"la réponse s'arrête avant sa fin"_s : u"réponse vide"_s;
    return false;
}

} // namespace kova::sheets
