#include "sheets/read/CsvReader.h"

#include "sheets/read/SheetMessages.h"

#include <QFile>

#include <array>

using namespace Qt::StringLiterals;

namespace kova::sheets {

namespace {

constexpr qint64 kSniffBytes = 1 << 20; // the start that decides the encoding
constexpr qint64 kChunkBytes = 64 * 1024;
constexpr int kSniffRecords = 20;                                    // the lines that decide the separator
constexpr std::array<char16_t, 3> kSeparators = {u';', u'\t', u','}; // in order of preference

// Windows-1252 bytes 0x80 to 0x9F; the five it leaves undefined keep their own code.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Control bytes that no text file holds (NUL and the like; tab, line breaks, form feed and the
// old end-of-file mark 0x1A are allowed).
bool looksBinary(QByteArrayView bytes)
{
    for (const char b : bytes) {
        const uchar u = uchar(b);
        if (u < 0x09 || (u > 0x0D && u < 0x20 && u != 0x1A))
            return true;
    }
    return false;
}

// The separator that the first records use: the one found the same number of times on every
// record, the most often on the first; otherwise the most frequent on the first record.
QChar detectSeparator(QStringView text, bool wholeFile)
{
    QList<std::array<int, 3>> counts;
    std::array<int, 3> current{};
    bool quoted = false;
    bool filled = false;
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
            filled = true;
        } else if (!quoted && (c == u'\n' || c == u'\r')) {
            if (filled)
                counts.append(current);
            current = {};
            filled = false;
            if (counts.size() == kSniffRecords)
                break;
        } else {
            filled = true;
            for (size_t k = 0; k < kSeparators.size(); ++k)
                if (!quoted && c == kSeparators[k])
                    ++current[k];
        }
    }
    if (filled && wholeFile && counts.size() < kSniffRecords)
        counts.append(current);
    if (counts.isEmpty())
        return kSeparators[0];

    int best = -1;
    for (size_t k = 0; k < kSeparators.size(); ++k) {
        bool consistent = counts.first()[k] > 0;
        for (const auto& record : std::as_const(counts))
            consistent = consistent && record[k] == counts.first()[k];
        if (consistent && (best < 0 || counts.first()[k] > counts.first()[size_t(best)]))
            best = int(k);
    }
    if (best < 0) {
        best = 0;
        for (size_t k = 1; k < kSeparators.size(); ++k)
            if (counts.first()[k] > counts.first()[size_t(best)])
                best = int(k);
    }
    return kSeparators[size_t(best)];
}

} // namespace

std::unique_ptr<CsvReader> CsvReader::open(const QString& path, QString* error)
{
    auto reader = std::make_unique<CsvReader>(std::make_unique<QFile>(path), path);
    if (!reader->start()) {
        *error = reader->error();
        return nullptr;
    }
    return reader;
}

CsvReader::CsvReader(std::unique_ptr<QIODevice> device, const QString& name)
    : m_device(std::move(device)), m_name(name)
{}

bool CsvReader::fail(const QString& reason)
{
    if (m_error.isEmpty())
        m_error = unreadable(m_name, reason);
    m_done = true;
    return false;
}

bool CsvReader::start()
{
    if (m_started)
        return m_error.isEmpty();
    m_started = true;
    if (!m_device->isOpen() && !m_device->open(QIODevice::ReadOnly))
        return fail(m_device->errorString());
    // read() reserves the size asked for: ask no more than the file holds.
    const qint64 left = m_device->isSequential() ? kSniffBytes : m_device->size() - m_device->pos();
    const QByteArray head = m_device->read(qBound(qint64(1), left, kSniffBytes));
    if (head.isEmpty() && !m_device->atEnd())
        return fail(m_device->errorString());
    m_atEnd = m_device->atEnd();

    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (head.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8;
    } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16;
        encoding = QStringConverter::Utf16;
    } else if (looksBinary(head)) {
        m_error = notASpreadsheet(m_name);
        m_done = true;
        return false;
    } else {
        QStringDecoder probe(QStringConverter::Utf8);
        const QString probed = probe.decode(head); // decode() is lazy: convert to look
        m_encoding = probe.hasError() ? Encoding::Windows1252 : Encoding::Utf8;
    }
    // Bytes that do not decode become NUL, which the parser reports with their place.
    m_decoder = QStringDecoder(encoding, QStringConverter::Flag::ConvertInvalidToNull);
    m_text = decode(head);
    m_separator = detectSeparator(m_text, m_atEnd);
    return true;
}

QString CsvReader::decode(QByteArrayView bytes)
{
    if (m_encoding != Encoding::Windows1252)
        return m_decoder.decode(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        const uchar u = uchar(b);
        *out++ = QChar(u >= 0x80 && u < 0xA0 ? kWindows1252[u - 0x80] : char16_t(u));
    }
    return text;
}

bool CsvReader::fill()
{
    if (m_atEnd)
        return false;
    const QByteArray chunk = m_device->read(kChunkBytes);
    if (chunk.isEmpty()) {
        m_atEnd = true;
        if (!m_device->atEnd())
            fail(m_device->errorString());
        return false;
    }
    m_text.remove(0, m_pos);
    m_pos = 0;
    m_text += decode(chunk);
    return true;
}

bool CsvReader::peek(QChar* c)
{
    while (m_pos >= m_text.size())
        if (!fill())
            return false;
    *c = m_text.at(m_pos);
    return true;
}

bool CsvReader::nextRow(Row& row)
{
    if (!start() || m_done)
        return false;
    QChar c;
    if (!peek(&c)) {
        m_done = true;
        return false;
    }
    ++m_record;
    QList<Cell> cells;
    QString field;
    qsizetype rowChars = 0;
    enum class State
    {
        FieldStart,
        Unquoted,
        Quoted,
        AfterQuote
    } state = State::FieldStart;
    const auto endField = [&] {
        rowChars += field.size();
        Cell cell;
        if (!field.isEmpty()) {
            cell.kind = Cell::Kind::Text;
            cell.text = std::move(field);
        }
        cells.append(std::move(cell));
        field = QString();
        state = State::FieldStart;
    };
    const auto place = [&] { return cellPlace(m_record, int(cells.size()) + 1); };

    for (;;) {
        if (!peek(&c)) {
            if (!m_error.isEmpty())
                return false;
            if (state == State::Quoted)
                return fail(place() + u" : guillemet ouvert qui n'est jamais fermé"_s);
            endField();
            break;
        }
        ++m_pos;
        if (c.unicode() == 0)
            return fail(place() + (m_encoding == Encoding::Windows1252
                                       ? u" : octet nul, ce n'est pas du texte"_s
                                       : u" : caractère illisible, le fichier n'est pas entièrement en "
                                         "UTF-8"_s));
        const bool lineEnd = c == u'\n' || c == u'\r';
        if (lineEnd && state != State::Quoted) {
            if (c == u'\r' && peek(&c) && c == u'\n')
                ++m_pos;
            endField();
            break;
        }
        switch (state) {
        case State::FieldStart:
            if (c == u'"') {
                state = State::Quoted;
                break;
            }
            state = State::Unquoted;
            [[fallthrough]];
        case State::Unquoted:
            if (c == m_separator)
                endField();
            else
                field += c;
            break;
        case State::Quoted:
            if (c == u'"')
                state = State::AfterQuote;
            else
                field += c;
            break;
        case State::AfterQuote:
            if (c == u'"') {
                field += c;
                state = State::Quoted;
            } else if (c == m_separator) {
                endField();
            } else {
                field += c; // text after the closing quote is kept, as spreadsheets do
                state = State::Unquoted;
            }
            break;
        }
        if (field.size() > kMaxCellChars)
            return fail(u"%1 : cellule de plus de %2 caractères"_s.arg(place()).arg(grouped(kMaxCellChars)));
        if (cells.size() >= kMaxColumns)
            return fail(u"ligne %1 : plus de %2 colonnes"_s.arg(m_record).arg(grouped(kMaxColumns)));
        if (rowChars + field.size() > kMaxRowChars)
            return fail(u"ligne %1 : plus de %2 caractères"_s.arg(m_record).arg(grouped(kMaxRowChars)));
    }
    if (m_record > kMaxRows)
        return fail(u"plus de %1 lignes"_s.arg(grouped(kMaxRows)));
    row.number = m_record;
    row.cells = std::move(cells);
    return true;
}

} // namespace kova::sheets
