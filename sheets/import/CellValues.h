#pragma once

#include "sheets/read/SheetReader.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace kova::sheets {

// A cell as an import stores it in a text column: Cell::asText(), except that a number
// shown as a date gives that date as the program writes dates ("dd/MM/yyyy", followed by
// "hh:mm:ss" when it has a time of day).
QString importText(const Cell& cell, bool system1904);
// importText(cell).trimmed() is empty, told without writing the cell as text: an empty cell, or a
// text or an error code of blanks only.
bool isBlank(const Cell& cell);

// A date written as text, day first as the program's regional formats write it: d/M/yyyy
// (or a two-digit year, taken in 2000-2099), with '/', '-' or '.' between the parts; or
// year first, yyyy-M-d. A time of day H:mm, H:mm:ss or H:mm:ss.zzz may follow after
// blanks or a 'T'.
struct TextMoment
{
    QDate date;
    std::optional<qint64> timeMs; // milliseconds since midnight, when the text has a time
};
std::optional<TextMoment> parseTextMoment(const QString& text);
// A time of day written alone: H:mm, H:mm:ss or H:mm:ss.zzz; milliseconds since midnight.
std::optional<qint64> parseTextTime(const QString& text);

// The cell read as an instant: a number is a serial date (with its fraction of a day), a
// text a date with an optional time. On failure `why` says, in French, what the cell holds
// instead.
std::optional<QDateTime> cellInstant(const Cell& cell, bool system1904, QString* why);
// The date of the cell (a serial number's whole days, or a text date; a time is ignored).
std::optional<QDate> cellDate(const Cell& cell, bool system1904, QString* why);
// The time of day of the cell in milliseconds since midnight, 0 to 86 400 000 (a serial
// number's fraction of a day, or a text time, alone or after a date).
std::optional<qint64> cellTimeOfDay(const Cell& cell, bool system1904, QString* why);

} // namespace kova::sheets
