#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <functional>

namespace kova::sheets::xlsx {

// A pull scanner for the large parts of a workbook (the sheets, the shared strings): the
// elements, attributes and texts of UTF-8 XML read from a byte stream a chunk at a time, with
// views into its buffer instead of strings for each event. It checks what a well-formed document
// needs (UTF-8, names, nesting, quoting, references) and refuses a DOCTYPE (the parts never
// have one).
// Names are matched by their local part: prefixes are dropped, namespaces are not resolved.
class XmlScanner
{
public:
    // Reads up to size bytes into buffer: how many, 0 at the end, -1 on an error of the source.
    using Source = std::function<qint64(char* buffer, qint64 size)>;
    enum class Token
    {
        StartElement,
        EndElement, // also right after the StartElement of an empty element (<c/>)
        Text,       // characters with references resolved; one text may come in several pieces
        EndDocument,
        Invalid // error() says why; again on every later call
    };
    enum class Failure
    {
        None,
        Source,    // the source returned -1
        Truncated, // the stream ended inside the document
        Malformed
    };

    explicit XmlScanner(Source source) : m_source(std::move(source)) {}

    Token next();

    // The current element's local name (StartElement, EndElement).
    QByteArrayView name() const { return m_name; }
    // An attribute of the current StartElement by its local name, references resolved; null
    // when the element does not have it.
    QByteArrayView attribute(QByteArrayView localName) const;
    // The current piece of text, in UTF-8 (Text).
    QByteArrayView text() const { return m_text; }

    Failure failure() const { return m_failure; }
    // Why the document is malformed, in French, and where (lines and characters from 1).
    const QString& error() const { return m_error; }
    qint64 errorLine() const { return m_errorLine; }
    qint64 errorColumn() const { return m_errorColumn; }

private:
    enum class Scan
    {
        Done,     // a token is ready (or the scan failed)
        Skipped,  // markup without a token (comment, processing instruction, blanks outside the root)
        NeedMore, // the buffer ends inside the markup
    };
    enum class Decoding
    {
        Text,
        Attribute, // blanks and line ends read as spaces
        Verbatim   // CDATA: line ends only
    };
    struct Attribute
    {
        QByteArrayView qualified;
        QByteArrayView name; // local name
        qsizetype at = 0;    // value: offset in the buffer, or in m_decoded when decoded
        qsizetype size = 0;
        bool decoded = false;
    };

    bool fill();
    Scan scanMarkup(Token* token);
    Scan scanText(Token* token);
    Scan scanStartTag(Token* token);
    Scan scanEndTag(Token* token);
    bool decode(const char* begin, const char* end, Decoding decoding, QByteArray* out);
    bool checkInstruction(QByteArrayView instruction);
    // Both record the first error at the buffer offset at; fail returns false, refuse Done.
    bool fail(qsizetype at, const QString& reason);
    Scan refuse(qsizetype at, const QString& reason);

    Source m_source;
    QByteArray m_buffer;
    qsizetype m_pos = 0;     // the next byte to scan
    qsizetype m_end = 0;     // the end of the bytes read
    qsizetype m_checked = 0; // the end of the bytes checked as UTF-8
    bool m_atEnd = false;
    qint64 m_offset = 0;    // the stream offset of m_buffer[0]
    qint64 m_lines = 0;     // newlines before m_buffer[0]
    qint64 m_lineStart = 0; // stream offset of the line m_buffer[0] is on
    bool m_begun = false;   // past the byte order mark
    bool m_rootDone = false;
    bool m_sawMarkup = false;  // anything before, where an XML declaration may no longer come
    bool m_pendingEnd = false; // the EndElement of an empty element comes next

    QByteArray m_stack; // the qualified names of the open elements, one after the other
    QList<qsizetype> m_stackStarts;
    QByteArrayView m_name;
    QByteArrayView m_text;
    QByteArray m_textDecoded;
    QByteArray m_decoded; // attribute values with references
    QVarLengthArray<Attribute, 8> m_attributes;

    Failure m_failure = Failure::None;
    QString m_error;
    qint64 m_errorLine = 0;
    qint64 m_errorColumn = 0;
};

} // namespace kova::sheets::xlsx
