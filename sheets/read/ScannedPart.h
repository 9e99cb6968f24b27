#pragma once

#include "sheets/read/XlsxParts.h"
#include "sheets/read/XmlScanner.h"

#include <QStringDecoder>

#include <optional>

namespace kova::sheets::xlsx {

// A large XML part (a sheet, the shared strings) inflated a chunk at a time into the scanner.
// A part in another encoding than UTF-8 (UTF-16 by its byte order mark, or any encoding Qt knows
// by the name its declaration gives) is turned into UTF-8 on the way.
class ScannedPart
{
public:
    // maxBytes bounds the uncompressed size read, against zip bombs.
    ScannedPart(const ZipArchive& zip, const QString& name, qint64 maxBytes);
    ScannedPart(const ScannedPart&) = delete;
    ScannedPart& operator=(const ScannedPart&) = delete;

    bool open();
    // The next token; Invalid with error() on an error, and again after it.
    XmlScanner::Token next();
    const XmlScanner& scanner() const { return m_scanner; }
    // The reason, in French, without the file's name; empty when none.
    const QString& error() const { return m_error; }

private:
    qint64 read(char* buffer, qint64 size);
    bool chooseEncoding();

    PartStream m_stream;
    XmlScanner m_scanner;
    bool m_started = false;
    std::optional<QStringDecoder> m_decoder;
    QByteArray m_pending; // bytes read ahead (the start), or turned into UTF-8
    qsizetype m_pendingAt = 0;
    QString m_error;
};

} // namespace kova::sheets::xlsx
