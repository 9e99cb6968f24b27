#include "sheets/read/ScannedPart.h"

#include <QRegularExpression>

#include <cstring>

namespace kova::sheets::xlsx {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kChunk = 64 * 1024;

} // namespace

ScannedPart::ScannedPart(const ZipArchive& zip, const QString& name, qint64 maxBytes)
    : m_stream(zip, name, maxBytes),
      m_scanner([this](char* buffer, qint64 size) { return read(buffer, size); })
{}

bool ScannedPart::open()
{
    if (m_stream.open())
        return true;
    m_error = m_stream.error();
    return false;
}

XmlScanner::Token ScannedPart::next()
{
    const XmlScanner::Token token = m_scanner.next();
    if (token == XmlScanner::Token::Invalid && m_error.isEmpty()) {
        switch (m_scanner.failure()) {
        case XmlScanner::Failure::Truncated:
            m_error = truncatedPart(m_stream.name());
            break;
        case XmlScanner::Failure::Malformed:
            m_error = invalidXml(m_stream.name(), m_scanner.errorLine(), m_scanner.errorColumn(),
                                 m_scanner.error());
            break;
        default:
            m_error = m_stream.error();
        }
    }
    return token;
}

// The encoding from the first chunk: a UTF-16 byte order mark or start, or the declaration's.
bool ScannedPart::chooseEncoding()
{
    m_pending.resize(kChunk);
    const qint64 n = m_stream.read(m_pending.data(), kChunk);
    if (n < 0)
        return false;
    m_pending.resize(qsizetype(n));
    const QByteArrayView head(m_pending);
    if (head.startsWith("\xFF\xFE") || head.startsWith(QByteArrayView("<\0?\0", 4))) {
        m_decoder.emplace(QStringConverter::Utf16LE);
    } else if (head.startsWith("\xFE\xFF") || head.startsWith(QByteArrayView("\0<\0?", 4))) {
        m_decoder.emplace(QStringConverter::Utf16BE);
    } else if (head.startsWith("<?xml")) {
        static const QRegularExpression declared(uR"(^<\?xml[^>]*\sencoding\s*=\s*["']([^"']*)["'])"_s);
        const qsizetype close = head.indexOf("?>");
        const QRegularExpressionMatch match =
            declared.match(QString::fromLatin1(head.first(close < 0 ? 0 : close)));
        const QString name = match.captured(1);
        if (!name.isEmpty() && name.compare(u"UTF-8"_s, Qt::CaseInsensitive) != 0) {
            const std::optional<QStringConverter::Encoding> encoding =
                QStringConverter::encodingForName(name.toLatin1().constData());
            if (!encoding) {
                m_error = u"la partie %1 est codée en « %2 », un codage inconnu"_s.arg(m_stream.name(), name);
                return false;
            }
            if (*encoding != QStringConverter::Utf8)
                m_decoder.emplace(*encoding);
        }
    }
    if (m_decoder) {
        const QByteArray raw = std::move(m_pending);
        m_pending = QString(m_decoder->decode(raw)).toUtf8();
    }
    return true;
}

qint64 ScannedPart::read(char* buffer, qint64 size)
{
    if (!m_started) {
        m_started = true;
        if (!chooseEncoding())
            return -1;
    }
    while (m_pendingAt == m_pending.size() && m_decoder) {
        QByteArray raw(kChunk, Qt::Uninitialized);
        const qint64 n = m_stream.read(raw.data(), kChunk);
        if (n <= 0)
            return n;
        raw.resize(qsizetype(n));
        m_pending = QString(m_decoder->decode(raw)).toUtf8();
        m_pendingAt = 0;
    }
    if (m_pendingAt < m_pending.size()) {
        const qint64 n = std::min<qint64>(size, m_pending.size() - m_pendingAt);
        std::memcpy(buffer, m_pending.constData() + m_pendingAt, size_t(n));
        m_pendingAt += qsizetype(n);
        return n;
    }
    return m_stream.read(buffer, size);
}

} // namespace kova::sheets::xlsx
