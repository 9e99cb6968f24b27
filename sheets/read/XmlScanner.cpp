#include "sheets/read/XmlScanner.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace kova::sheets::xlsx {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kChunk = 64 * 1024;
constexpr qsizetype kMaxMarkup = 64 << 20; // one tag, comment or CDATA section
constexpr qsizetype kMaxReference = 32;    // "&#x0010FFFF;" and a few more leading zeros

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(char c)
{
    const uchar u = uchar(c);
    return ((u | 0x20) >= 'a' && (u | 0x20) <= 'z') || u == '_' || u == ':' || u >= 0x80;
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isXmlChar(char32_t u)
{
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
           (u >= 0x10000 && u <= 0x10FFFF);
}

void appendUtf8(QByteArray* out, char32_t u)
{
    if (u < 0x80) {
        out->append(char(u));
    } else if (u < 0x800) {
        out->append(char(0xC0 | (u >> 6)));
        out->append(char(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        out->append(char(0xE0 | (u >> 12)));
        out->append(char(0x80 | ((u >> 6) & 0x3F)));
        out->append(char(0x80 | (u & 0x3F)));
    } else {
        out->append(char(0xF0 | (u >> 18)));
        out->append(char(0x80 | ((u >> 12) & 0x3F)));
        out->append(char(0x80 | ((u >> 6) & 0x3F)));
        out->append(char(0x80 | (u & 0x3F)));
    }
}

// The character of a reference "#65" or "#x41"; 0 when it names none.
char32_t characterReference(QByteArrayView ref)
{
    const bool hex = ref.size() > 1 && ref[1] == 'x';
    qsizetype i = hex ? 2 : 1;
    if (i == ref.size())
        return 0;
    char32_t value = 0;
    for (; i < ref.size(); ++i) {
        const char c = ref[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            digit = (c | 0x20) - 'a' + 10;
        else
            return 0;
        value = value * (hex ? 16 : 10) + char32_t(digit);
        if (value > 0x10FFFF)
            return 0;
    }
    return isXmlChar(value) ? value : 0;
}

const char* find(const char* from, const char* end, QByteArrayView what)
{
    const char* at = std::search(from, end, what.begin(), what.end());
    return at == end ? nullptr : at;
}

// Whether [p, end) starts with prefix: 1 yes, 0 no, -1 cannot tell yet.
int startsWith(const char* p, const char* end, QByteArrayView prefix)
{
    const qsizetype n = std::min<qsizetype>(end - p, prefix.size());
    if (std::memcmp(p, prefix.data(), size_t(n)) != 0)
        return 0;
    return n == prefix.size() ? 1 : -1;
}

// Where the last whole UTF-8 character of the bytes ends: a character cut at the end is left out.
qsizetype wholeUtf8(const char* p, qsizetype n)
{
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const uchar c = uchar(p[n - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? n - back : n;
    }
    return n;
}

// The offset of the first byte that breaks UTF-8 (overlong forms, surrogates and values past
// U+10FFFF included), or n.
qsizetype firstBadUtf8(const uchar* p, qsizetype n)
{
    for (qsizetype i = 0; i < n;) {
        const uchar c = p[i];
        qsizetype length;
        uchar low = 0x80;
        uchar high = 0xBF;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        if (i + length > n || p[i + 1] < low || p[i + 1] > high)
            return i;
        for (qsizetype k = 2; k < length; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
        i += length;
    }
    return n;
}

} // namespace

XmlScanner::Token XmlScanner::next()
{
    if (m_failure != Failure::None)
        return Token::Invalid;
    if (m_pendingEnd) {
        m_pendingEnd = false;
        return Token::EndElement;
    }
    for (;;) {
        if (!m_begun && (m_end - m_pos >= 3 || m_atEnd)) {
            if (m_end - m_pos >= 3 && std::memcmp(m_buffer.constData() + m_pos, "\xEF\xBB\xBF", 3) == 0)
                m_pos += 3;
            m_begun = true;
        }
        Scan scan = Scan::NeedMore;
        Token token = Token::Invalid;
        if (m_begun && m_pos < m_end)
            scan = m_buffer.at(m_pos) == '<' ? scanMarkup(&token) : scanText(&token);
        if (m_failure != Failure::None)
            return Token::Invalid;
        if (scan != Scan::NeedMore)
            m_sawMarkup = true;
        if (scan == Scan::Done)
            return token;
        if (scan == Scan::Skipped)
            continue;
        if (m_atEnd) {
            if (m_pos == m_end && m_rootDone)
                return Token::EndDocument;
            m_failure = Failure::Truncated;
            return Token::Invalid;
        }
        if (m_end - m_pos > kMaxMarkup) {
            fail(m_pos, u"balise de plus de %1 octets"_s.arg(kMaxMarkup));
            return Token::Invalid;
        }
        if (!fill())
            return Token::Invalid;
    }
}

bool XmlScanner::fill()
{
    // The scanned bytes make room, but for a character that waits for the rest of its bytes;
    // their newlines are counted for the places of errors.
    if (const qsizetype drop = std::min(m_pos, m_checked); drop > 0) {
        const char* data = m_buffer.constData();
        const char* stop = data + drop;
        for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(stop - p))));) {
            ++p;
            ++m_lines;
            m_lineStart = m_offset + (p - data);
        }
        std::memmove(m_buffer.data(), data + drop, size_t(m_end - drop));
        m_offset += drop;
        m_end -= drop;
        m_checked -= drop;
        m_pos -= drop;
    }
    if (m_buffer.size() - m_end < kChunk)
        m_buffer.resize(std::max(m_buffer.size() * 2, m_end + kChunk));
    const qint64 n = m_source(m_buffer.data() + m_end, m_buffer.size() - m_end);
    if (n < 0) {
        m_failure = Failure::Source;
        return false;
    }
    m_atEnd = n == 0;
    m_end += qsizetype(n);
    // Every byte is checked as UTF-8 once, as it comes; a character cut by the chunk waits.
    const char* unchecked = m_buffer.constData() + m_checked;
    const qsizetype whole = m_atEnd ? m_end - m_checked : wholeUtf8(unchecked, m_end - m_checked);
    if (!QByteArrayView(unchecked, whole).isValidUtf8())
        return fail(m_checked + firstBadUtf8(reinterpret_cast<const uchar*>(unchecked), whole),
                    u"octets qui ne sont pas de l'UTF-8"_s);
    m_checked += whole;
    return true;
}

XmlScanner::Scan XmlScanner::scanText(Token* token)
{
    const char* data = m_buffer.constData();
    const char* begin = data + m_pos;
    const char* end = data + m_end;
    const char* stop = static_cast<const char*>(std::memchr(begin, '<', size_t(end - begin)));
    if (!stop) {
        stop = end;
        // A document that ends in a text ends inside its root.
        if (m_atEnd && !m_stackStarts.isEmpty()) {
            m_failure = Failure::Truncated;
            return Scan::Done;
        }
        if (!m_atEnd) {
            // What the next chunk may finish stays for then: a reference, a carriage return.
            const char* amp = nullptr;
            for (const char* p = stop - begin > kMaxReference ? stop - kMaxReference : begin; p < stop; ++p)
                if (*p == '&')
                    amp = p;
            if (amp && !std::memchr(amp, ';', size_t(stop - amp)))
                stop = amp;
            if (stop > begin && stop[-1] == '\r')
                --stop;
            if (stop == begin)
                return Scan::NeedMore;
        }
    }
    bool plain = true;
    for (const char* p = begin; p < stop; ++p) {
        const uchar c = uchar(*p);
        if (c == '&' || c == '\r')
            plain = false;
        else if (c < 0x20 && c != '\t' && c != '\n')
            return refuse(p - data, u"caractère de contrôle %1 dans le texte"_s.arg(c));
    }
    if (m_stackStarts.isEmpty()) {
        if (!std::all_of(begin, stop, isSpace))
            return refuse(m_pos, u"du texte hors de l'élément racine"_s);
        m_pos = stop - data;
        return Scan::Skipped;
    }
    if (plain) {
        m_text = QByteArrayView(begin, stop - begin);
    } else {
        m_textDecoded.clear();
        if (!decode(begin, stop, Decoding::Text, &m_textDecoded))
            return Scan::Done;
        m_text = m_textDecoded;
    }
    m_pos = stop - data;
    *token = Token::Text;
    return Scan::Done;
}

XmlScanner::Scan XmlScanner::scanMarkup(Token* token)
{
    const char* data = m_buffer.constData();
    const char* p = data + m_pos;
    const char* end = data + m_end;
    if (end - p < 2)
        return Scan::NeedMore;
    if (p[1] == '/')
        return scanEndTag(token);
    if (p[1] == '?') {
        const char* close = find(p + 2, end, "?>");
        if (!close)
            return Scan::NeedMore;
        if (!checkInstruction(QByteArrayView(p + 2, close - p - 2)))
            return Scan::Done;
        m_pos = close + 2 - data;
        return Scan::Skipped;
    }
    if (p[1] != '!')
        return scanStartTag(token);
    if (const int comment = startsWith(p, end, "<!--"); comment != 0) {
        const char* close = comment > 0 ? find(p + 4, end, "-->") : nullptr;
        if (!close)
            return Scan::NeedMore;
        m_pos = close + 3 - data;
        return Scan::Skipped;
    }
    if (const int cdata = startsWith(p, end, "<![CDATA["); cdata != 0) {
        const char* close = cdata > 0 ? find(p + 9, end, "]]>") : nullptr;
        if (!close)
            return Scan::NeedMore;
        if (m_stackStarts.isEmpty())
            return refuse(m_pos, u"section CDATA hors de l'élément racine"_s);
        m_textDecoded.clear();
        if (!decode(p + 9, close, Decoding::Verbatim, &m_textDecoded))
            return Scan::Done;
        m_text = m_textDecoded;
        m_pos = close + 3 - data;
        *token = Token::Text;
        return Scan::Done;
    }
    if (const int doctype = startsWith(p, end, "<!DOCTYPE"); doctype != 0) {
        if (doctype < 0)
            return Scan::NeedMore;
        return refuse(m_pos, u"déclaration DOCTYPE refusée"_s);
    }
    return refuse(m_pos, u"balise « <! » inconnue"_s);
}

// A processing instruction's target and, for the XML declaration, its place (the very start)
// and its pseudo-attributes.
bool XmlScanner::checkInstruction(QByteArrayView instruction)
{
    qsizetype n = 0;
    while (n < instruction.size() && isNameChar(instruction[n]))
        ++n;
    const QByteArrayView target = instruction.first(n);
    if (target.isEmpty() || !isNameStart(target[0]) || (n < instruction.size() && !isSpace(instruction[n])))
        return fail(m_pos, u"instruction de traitement sans nom"_s);
    if (target.compare("xml", Qt::CaseInsensitive) != 0)
        return true;
    if (target != "xml" || m_sawMarkup)
        return fail(m_pos, u"déclaration XML ailleurs qu'au début"_s);
    static const QRegularExpression declaration(
        uR"(^\s+version\s*=\s*(["'])1\.[0-9]+\1(\s+encoding\s*=\s*(["'])[A-Za-z][A-Za-z0-9._-]*\3)?)"
        uR"((\s+standalone\s*=\s*(["'])(yes|no)\5)?\s*$)"_s);
    if (!declaration.match(QString::fromUtf8(instruction.sliced(n))).hasMatch())
        return fail(m_pos, u"déclaration XML mal formée"_s);
    return true;
}

XmlScanner::Scan XmlScanner::scanStartTag(Token* token)
{
    const char* data = m_buffer.constData();
    const char* end = data + m_end;
    const char* q = data + m_pos + 1;
    if (!isNameStart(*q))
        return refuse(q - data, u"nom d'élément attendu après « < »"_s);
    const char* nameBegin = q;
    const char* local = q;
    for (; q < end && isNameChar(*q); ++q)
        if (*q == ':')
            local = q + 1;
    const QByteArrayView qualified(nameBegin, q - nameBegin);
    m_attributes.clear();
    m_decoded.clear();
    bool empty = false;
    for (;;) {
        const char* spaces = q;
        while (q < end && isSpace(*q))
            ++q;
        if (q == end)
            return Scan::NeedMore;
        if (*q == '>') {
            ++q;
            break;
        }
        if (*q == '/') {
            if (q + 1 == end)
                return Scan::NeedMore;
            if (q[1] != '>')
                return refuse(q - data, u"« > » attendu après « / »"_s);
            q += 2;
            empty = true;
            break;
        }
        if (q == spaces || !isNameStart(*q))
            return refuse(q - data, u"attribut mal formé dans <%1>"_s.arg(QString::fromUtf8(qualified)));
        Attribute attribute;
        const char* attributeBegin = q;
        const char* attributeLocal = q;
        for (; q < end && isNameChar(*q); ++q)
            if (*q == ':')
                attributeLocal = q + 1;
        attribute.qualified = QByteArrayView(attributeBegin, q - attributeBegin);
        attribute.name = QByteArrayView(attributeLocal, q - attributeLocal);
        while (q < end && isSpace(*q))
            ++q;
        if (q + 1 >= end)
            return Scan::NeedMore;
        if (*q != '=')
            return refuse(q - data,
                          u"« = » attendu après l'attribut %1"_s.arg(QString::fromUtf8(attribute.qualified)));
        for (++q; q < end && isSpace(*q);)
            ++q;
        if (q == end)
            return Scan::NeedMore;
        const char quote = *q++;
        if (quote != '"' && quote != '\'')
            return refuse(q - 1 - data, u"valeur de l'attribut %1 sans guillemets"_s.arg(
                                            QString::fromUtf8(attribute.qualified)));
        const char* valueEnd = static_cast<const char*>(std::memchr(q, quote, size_t(end - q)));
        if (!valueEnd)
            return Scan::NeedMore;
        bool plain = true;
        for (const char* v = q; v < valueEnd; ++v) {
            const uchar c = uchar(*v);
            if (c == '<')
                return refuse(v - data, u"« < » dans la valeur d'un attribut"_s);
            if (c == '&' || c == '\t' || c == '\n' || c == '\r')
                plain = false;
            else if (c < 0x20)
                return refuse(v - data, u"caractère de contrôle %1 dans un attribut"_s.arg(c));
        }
        attribute.decoded = !plain;
        if (plain) {
            attribute.at = q - data;
            attribute.size = valueEnd - q;
        } else {
            attribute.at = m_decoded.size();
            if (!decode(q, valueEnd, Decoding::Attribute, &m_decoded))
                return Scan::Done;
            attribute.size = m_decoded.size() - attribute.at;
        }
        for (const Attribute& other : std::as_const(m_attributes))
            if (other.qualified == attribute.qualified)
                return refuse(attributeBegin - data,
                              u"attribut %1 en double"_s.arg(QString::fromUtf8(attribute.qualified)));
        m_attributes.append(attribute);
        q = valueEnd + 1;
    }
    if (m_rootDone)
        return refuse(m_pos, u"un second élément après l'élément racine"_s);
    m_name = QByteArrayView(local, qualified.end() - local);
    if (empty) {
        m_pendingEnd = true;
        m_rootDone = m_stackStarts.isEmpty();
    } else {
        m_stackStarts.append(m_stack.size());
        m_stack.append(qualified);
    }
    m_pos = q - data;
    *token = Token::StartElement;
    return Scan::Done;
}

XmlScanner::Scan XmlScanner::scanEndTag(Token* token)
{
    const char* data = m_buffer.constData();
    const char* end = data + m_end;
    const char* q = data + m_pos + 2;
    if (q == end)
        return Scan::NeedMore;
    if (!isNameStart(*q))
        return refuse(q - data, u"nom d'élément attendu après « </ »"_s);
    const char* nameBegin = q;
    const char* local = q;
    for (; q < end && isNameChar(*q); ++q)
        if (*q == ':')
            local = q + 1;
    const QByteArrayView qualified(nameBegin, q - nameBegin);
    while (q < end && isSpace(*q))
        ++q;
    if (q == end)
        return Scan::NeedMore;
    if (*q != '>')
        return refuse(q - data, u"« > » attendu à la fin de </%1>"_s.arg(QString::fromUtf8(qualified)));
    if (m_stackStarts.isEmpty())
        return refuse(m_pos, u"</%1> sans balise de début"_s.arg(QString::fromUtf8(qualified)));
    const qsizetype top = m_stackStarts.last();
    const QByteArrayView open = QByteArrayView(m_stack).sliced(top);
    if (open != qualified)
        return refuse(m_pos,
                      u"</%1> ferme <%2>"_s.arg(QString::fromUtf8(qualified), QString::fromUtf8(open)));
    m_stack.truncate(top);
    m_stackStarts.removeLast();
    m_rootDone = m_stackStarts.isEmpty();
    m_name = QByteArrayView(local, qualified.end() - local);
    m_pos = q + 1 - data;
    *token = Token::EndElement;
    return Scan::Done;
}

bool XmlScanner::decode(const char* begin, const char* end, Decoding decoding, QByteArray* out)
{
    const char* data = m_buffer.constData();
    out->reserve(out->size() + (end - begin));
    for (const char* p = begin; p < end;) {
        const char c = *p;
        if (c == '&' && decoding != Decoding::Verbatim) {
            const char* semi = static_cast<const char*>(
                std::memchr(p + 1, ';', size_t(std::min<qsizetype>(end - p - 1, kMaxReference))));
            if (!semi)
                return fail(p - data, u"« & » sans référence"_s);
            const QByteArrayView ref(p + 1, semi - p - 1);
            if (ref == "lt")
                out->append('<');
            else if (ref == "gt")
                out->append('>');
            else if (ref == "amp")
                out->append('&');
            else if (ref == "quot")
                out->append('"');
            else if (ref == "apos")
                out->append('\'');
            else if (const char32_t u = ref.startsWith('#') ? characterReference(ref) : 0)
                appendUtf8(out, u);
            else
                return fail(p - data, u"référence « &%1; » inconnue"_s.arg(QString::fromUtf8(ref)));
            p = semi + 1;
        } else if (c == '\r') {
            // Line ends read as one line feed; in an attribute, as a space like the tabs.
            out->append(decoding == Decoding::Attribute ? ' ' : '\n');
            p += p + 1 < end && p[1] == '\n' ? 2 : 1;
        } else {
            if (decoding != Decoding::Verbatim && uchar(c) < 0x20 && c != '\t' && c != '\n')
                return fail(p - data, u"caractère de contrôle %1"_s.arg(int(uchar(c))));
            out->append(decoding == Decoding::Attribute && (c == '\t' || c == '\n') ? ' ' : c);
            ++p;
        }
    }
    return true;
}

QByteArrayView XmlScanner::attribute(QByteArrayView localName) const
{
    for (const Attribute& a : m_attributes)
        if (a.name == localName)
            return QByteArrayView((a.decoded ? m_decoded.constData() : m_buffer.constData()) + a.at, a.size);
    return {};
}

XmlScanner::Scan XmlScanner::refuse(qsizetype at, const QString& reason)
{
    fail(at, reason);
    return Scan::Done;
}

bool XmlScanner::fail(qsizetype at, const QString& reason)
{
    if (m_failure != Failure::None)
        return false;
    m_failure = Failure::Malformed;
    m_error = reason;
    const char* data = m_buffer.constData();
    qint64 line = m_lines + 1;
    qint64 lineStart = m_lineStart;
    const char* stop = data + at;
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(stop - p))));) {
        ++p;
        ++line;
        lineStart = m_offset + (p - data);
    }
    m_errorLine = line;
    m_errorColumn = m_offset + at - lineStart + 1;
    return false;
}

} // namespace kova::sheets::xlsx
