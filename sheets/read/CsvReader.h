#pragma once

#include "sheets/read/SheetReader.h"

#include <QIODevice>
#include <QStringDecoder>

namespace kova::sheets {

// A CSV file read as a sheet, streamed a chunk at a time. The separator (';', tab or ',') is the
// one that the first lines use, outside quotes; quoted fields may hold doubled quotes, separators
// and line breaks. The encoding is UTF-8 with or without BOM (or UTF-16 with its BOM), and
// Windows-1252 when the start of the file is not valid UTF-8. Every field is a Text cell; an
// empty field an Empty one.
class CsvReader : public SheetReader
{
public:
    enum class Encoding
    {
        Utf8,
        Utf16,
        Windows1252
    };

    static std::unique_ptr<CsvReader> open(const QString& path, QString* error);
    // Reads the device (opened here if it is not open); name is the file that messages name.
    CsvReader(std::unique_ptr<QIODevice> device, const QString& name);

    // Reads the start of the file and picks the encoding and the separator. False, with
    // error(), when the device cannot be read or does not hold text. nextRow() calls it first.
    bool start();

    bool nextRow(Row& row) override;
    QString error() const override { return m_error; }

    QChar separator() const { return m_separator; }
    Encoding encoding() const { return m_encoding; }

private:
    bool fail(const QString& reason);
    bool fill();
    bool peek(QChar* c);
    QString decode(QByteArrayView bytes);

    std::unique_ptr<QIODevice> m_device;
    QString m_name;
    QString m_error;
    Encoding m_encoding = Encoding::Utf8;
    QStringDecoder m_decoder;
    QChar m_separator = u';';
    QString m_text; // decoded text not yet parsed, from m_pos
    qsizetype m_pos = 0;
    bool m_started = false;
    bool m_atEnd = false;
    bool m_done = false;
    int m_record = 0;
};

} // namespace kova::sheets
