#pragma once

#include <QByteArray>
#include <QList>

class QIODevice;

namespace kova::reports::pdf {

// Numbers as a PDF writes them: integers, and reals with at most `decimals` decimals and
// no trailing zeros.
void appendInt(QByteArray& out, qint64 value);
void appendReal(QByteArray& out, double value, int decimals = 3);
// A text string as UTF-16 with its byte order mark, in hexadecimal.
QByteArray textString(const QString& text);

// The objects of a PDF file written one after another to a device, then the
// cross-reference table that finds them. Writing stops at the first refused write.
class Document
{
public:
    explicit Document(QIODevice& device);

    // A number for an object written later.
    int reserve();
    // "n 0 obj `body` endobj"
    void object(int number, const QByteArray& body);
    // A stream object compressed with zlib; `entries` are the dictionary's other entries.
    void stream(int number, const QByteArray& entries, const QByteArray& data);
    // The same in two steps: the compression (on any thread), then the object.
    static QByteArray pack(const QByteArray& data);
    void packedStream(int number, const QByteArray& entries, const QByteArray& packed);
    // Hands what is gathered to the device; false once the device has refused a write.
    bool flush();
    // The cross-reference table and the trailer, after every reserved object.
    bool finish(int catalog, int info, const QByteArray& id);

private:
    void begin(int number);

    QIODevice& m_device;
    QByteArray m_buffer;
    qint64 m_written = 0;    // bytes handed to the device
    QList<qint64> m_offsets; // by object number, -1 until written; [0] unused
    bool m_ok = true;
};

} // namespace kova::reports::pdf
