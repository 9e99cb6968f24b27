#pragma once

#include "sheets/read/SheetReader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace kova::sheets {

// What the XLS reading child (kova-xls-read) writes on its standard output, and the parent's
// check of it. The answer is a sequence of frames: one type byte, a 32-bit little-endian
// payload length, the payload.
//   'H' header: u8 flags (bit 0: 1904 dates)                      first frame, once
//   'R' row:    u32 row number, u16 cell count, then per cell u16 column (0-based), u8 kind:
//               'N' f64 (little-endian) and u8 date-formatted, or 'T' u32 length and UTF-8 text
//   'E' error:  the reason, UTF-8                                 at most once, after the rows
//   'Z' end:    empty                                             last frame, nothing after it
// Rows come in ascending row number, cells in ascending column, no text cell is empty.

// Exit code of the child when an allocation failed.
inline constexpr int kXlsChildOutOfMemory = 3;

// Largest answer the parent accepts, and largest single frame.
inline constexpr qsizetype kMaxXlsAnswerBytes = 256 * 1024 * 1024;
inline constexpr quint32 kMaxXlsFrameBytes = 64 * 1024 * 1024;
inline constexpr qsizetype kMaxXlsReasonBytes = 4096;

// The reason as an error frame holds it: at most kMaxXlsReasonBytes / 3 UTF-16 units (three
// UTF-8 bytes at most each), never half a surrogate pair.
QString boundedXlsReason(const QString& reason);

class XlsAnswerWriter
{
public:
    explicit XlsAnswerWriter(std::function<void(QByteArrayView)> out) : m_out(std::move(out)) {}
    void header(bool system1904);
    void row(const Row& row);
    void error(const QString& reason);
    void end();

private:
    void frame(char type, const QByteArray& payload);
    std::function<void(QByteArrayView)> m_out;
};

struct XlsAnswer
{
    bool system1904 = false;
    QList<Row> rows;
    QString error; // the child's reason when it could not read the whole sheet
};

// False with what is wrong (in French) when the bytes are not a complete, well-formed answer.
bool decodeXlsAnswer(QByteArrayView bytes, XlsAnswer* answer, QString* problem);

} // namespace kova::sheets
