#include "reports/render/PdfDocument.h"

#include <QIODevice>
#include <QString>

#include <charconv>
#include <cmath>

namespace kova::reports::pdf {

namespace {

// zlib's fastest level: pages are mostly short repeated commands, which compress well
// enough at once.
constexpr int CompressionLevel = 1;
constexpr qsizetype FlushSize = 256 * 1024;

} // namespace

void appendInt(QByteArray& out, qint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    out.append(digits, end - digits);
}

void appendReal(QByteArray& out, double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    if (rounded == std::trunc(rounded)) {
        appendInt(out, qint64(rounded));
        return;
    }
    char digits[48];
    char* end =
        std::to_chars(digits, digits + sizeof(digits), rounded, std::chars_format::fixed, decimals).ptr;
    while (end[-1] == '0')
        --end;
    out.append(digits, end - digits);
}

QByteArray textString(const QString& text)
{
    QByteArray out = "<FEFF";
    for (QChar c : text)
        out += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
    return out + '>';
}

Document::Document(QIODevice& device) : m_device(device), m_offsets{0}
{
    m_buffer.reserve(FlushSize + 64 * 1024);
    // The binary comment tells transfer programs that the file is not text.
    m_buffer.append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

int Document::reserve()
{
    m_offsets.append(-1);
    return int(m_offsets.size()) - 1;
}

void Document::begin(int number)
{
    m_offsets[number] = m_written + m_buffer.size();
    appendInt(m_buffer, number);
    m_buffer.append(" 0 obj\n");
}

void Document::object(int number, const QByteArray& body)
{
    begin(number);
    m_buffer.append(body);
    m_buffer.append("\nendobj\n");
}

void Document::stream(int number, const QByteArray& entries, const QByteArray& data)
{
    packedStream(number, entries, pack(data));
}

QByteArray Document::pack(const QByteArray& data)
{
    return qCompress(data, CompressionLevel);
}

void Document::packedStream(int number, const QByteArray& entries, const QByteArray& packed)
{
    // qCompress puts the length before the zlib stream; FlateDecode reads the stream.
    const qsizetype length = qMax<qsizetype>(0, packed.size() - 4);
    begin(number);
    m_buffer.append("<<");
    m_buffer.append(entries);
    m_buffer.append(" /Filter /FlateDecode /Length ");
    appendInt(m_buffer, length);
    m_buffer.append(">>\nstream\n");
    m_buffer.append(packed.constData() + 4, length);
    m_buffer.append("\nendstream\nendobj\n");
    if (m_buffer.size() >= FlushSize)
        flush();
}

bool Document::flush()
{
    if (m_ok && !m_buffer.isEmpty())
        m_ok = m_device.write(m_buffer) == m_buffer.size();
    m_written += m_buffer.size();
    m_buffer.clear();
    return m_ok;
}

bool Document::finish(int catalog, int info, const QByteArray& id)
{
    const qint64 xref = m_written + m_buffer.size();
    m_buffer.append("xref\n0 ");
    appendInt(m_buffer, m_offsets.size());
    m_buffer.append("\n0000000000 65535 f \n");
    for (qsizetype i = 1; i < m_offsets.size(); ++i) {
        if (m_offsets.at(i) < 0)
            return false; // reserved, never written
        m_buffer.append(QByteArray::number(m_offsets.at(i)).rightJustified(10, '0'));
        m_buffer.append(" 00000 n \n");
    }
    m_buffer.append("trailer\n<< /Size ");
    appendInt(m_buffer, m_offsets.size());
    m_buffer.append(" /Root ");
    appendInt(m_buffer, catalog);
    m_buffer.append(" 0 R /Info ");
    appendInt(m_buffer, info);
    m_buffer.append(" 0 R /ID [<" + id + "> <" + id + ">] >>\nstartxref\n");
    appendInt(m_buffer, xref);
    m_buffer.append("\n%%EOF\n");
    return flush();
}

} // namespace kova::reports::pdf
