#pragma once

// The parts of an XLSX package: the zip archive, XML parts streamed out of it, and the small
// parts read whole before the sheet (relationships, workbook, styles, shared strings).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QXmlStreamReader>

#include <memory>

typedef struct zip zip_t;
typedef struct zip_file zip_file_t;

namespace kova::sheets::xlsx {

// A zip archive opened read-only from a file or from bytes.
class ZipArchive
{
public:
    static std::unique_ptr<ZipArchive> open(const QString& path, QString* reason);
    static std::unique_ptr<ZipArchive> fromBytes(QByteArray bytes, QString* reason);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool contains(const QString& name) const;
    zip_t* handle() const { return m_zip; }

private:
    ZipArchive(zip_t* zip, QByteArray bytes) : m_zip(zip), m_bytes(std::move(bytes)) {}
    zip_t* m_zip;
    QByteArray m_bytes; // the buffer a zip opened from bytes reads
};

// One part of the archive inflated a chunk at a time.
class PartStream
{
public:
    // maxBytes bounds the uncompressed size read, against zip bombs.
    PartStream(const ZipArchive& zip, QString name, qint64 maxBytes);
    ~PartStream();
    PartStream(const PartStream&) = delete;
    PartStream& operator=(const PartStream&) = delete;

    bool open();
    // Up to size bytes: how many, 0 at the end, -1 on an error.
    qint64 read(char* buffer, qint64 size);
    const QString& name() const { return m_name; }
    // The reason, in French, without the file's name; empty when none.
    const QString& error() const { return m_error; }

private:
    const ZipArchive& m_zip;
    QString m_name;
    qint64 m_maxBytes;
    qint64 m_read = 0;
    zip_file_t* m_file = nullptr;
    QString m_error;
};

// One XML part streamed from the archive for QXmlStreamReader: only the chunk being parsed is
// held. For the small parts, whose namespaces matter; the sheet and the shared strings are
// scanned (ScannedPart).
class XmlPart
{
public:
    XmlPart(const ZipArchive& zip, QString name, qint64 maxBytes);
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    bool open();
    // The next token, reading more of the part when the parser runs dry. Invalid on an error
    // (error() says which) and after the end of the document.
    QXmlStreamReader::TokenType next();
    QXmlStreamReader& xml() { return m_xml; }
    const QString& name() const { return m_stream.name(); }
    // The reason, in French, without the file's name; empty when none.
    const QString& error() const { return m_error; }

private:
    bool feed();

    PartStream m_stream;
    bool m_atEnd = false;
    QXmlStreamReader m_xml;
    QString m_error;
};

// The shared strings in one flat table: their characters end to end and where each ends.
class SharedStrings
{
public:
    qsizetype size() const { return m_ends.size(); }
    QString at(qsizetype index) const;
    void append(QStringView text);

private:
    QString m_chars;
    QList<qsizetype> m_ends;
};

struct Relationship
{
    QString type;   // the last segment of the type URI: "worksheet", "sharedStrings", ...
    QString target; // the part's name in the archive, resolved against the source part
};

// What the workbook part says about the sheets, the date system and the other parts.
struct WorkbookInfo
{
    QString workbookPart;
    QString sheetPart;         // the first visible worksheet
    QString sharedStringsPart; // empty when there is none
    QString stylesPart;
    bool date1904 = false;
};

// Every reader below returns false with a French reason (without the file's name).
bool readRelationships(const ZipArchive& zip, const QString& sourcePart, QHash<QString, Relationship>* rels,
                       QString* reason);
bool readWorkbook(const ZipArchive& zip, WorkbookInfo* info, QString* reason);
// dateStyles[i] is true when the cell style i (cellXfs) shows numbers as dates or times.
bool readStyles(const ZipArchive& zip, const QString& part, QList<bool>* dateStyles, QString* reason);
bool readSharedStrings(const ZipArchive& zip, const QString& part, SharedStrings* strings, QString* reason);

// A number format (its id and, for custom ones, its code) shows a date or a time.
bool isDateFormat(int id, const QString& code);
// Text with the "_xHHHH_" escapes of the package format turned back into characters.
QString unescapeText(const QString& text);

// The messages of a part that ends inside its XML, or whose XML is invalid at a place.
QString truncatedPart(const QString& part);
QString invalidXml(const QString& part, qint64 line, qint64 column, const QString& why);

// Limits on what is held in memory or read from one part.
inline constexpr qint64 kMaxSmallPartBytes = 64LL << 20; // workbook, relationships, styles
inline constexpr qint64 kMaxSheetBytes = 4LL << 30;      // the sheet, streamed
inline constexpr qint64 kMaxSharedStringsBytes = 512LL << 20;
inline constexpr qsizetype kMaxSharedStrings = 5'000'000;
inline constexpr qsizetype kMaxSharedChars = 50'000'000;

} // namespace kova::sheets::xlsx
