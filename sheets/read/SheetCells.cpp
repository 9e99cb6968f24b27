// Cells, rows and serial dates, shared by the readers and by the XLS reading child.
#include "sheets/read/SheetReader.h"

#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kova::sheets {

namespace {

// Digits of a spreadsheet number: 15 significant digits, as spreadsheets show and keep them, so
// that 0.1 + 0.2 reads "0.3" and not "0.30000000000000004".
QString decimalText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0)
        return u"0"_s;
    // A whole number of up to 15 digits is its digits (a staff number, a count): the quick way.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(qint64(value));
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14);
    const std::string_view text(buffer, result.ptr);
    const size_t e = text.find('e');
    std::string digits;
    digits += text[0];
    digits += text.substr(2, e - 2); // skip the point
    const int exponent = std::stoi(std::string(text.substr(e + 1)));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = value < 0 ? "-" : "";
    if (exponent < 0) {
        out += "0.";
        out.append(size_t(-exponent - 1), '0');
        out += digits;
    } else if (size_t(exponent) + 1 >= digits.size()) {
        out += digits;
        out.append(size_t(exponent) + 1 - digits.size(), '0');
    } else {
        out += digits.substr(0, size_t(exponent) + 1);
        out += '.';
        out += digits.substr(size_t(exponent) + 1);
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

const QDate kDay0(1899, 12, 30);    // serial 0 of the 1900 system, where a time alone sits
const QDate kDay1904(1904, 1, 1);   // serial 0 of the 1904 system
const QDate kMarch1900(1900, 3, 1); // serial 61: below it, Excel counts its phantom 29 February

} // namespace

QString Cell::asText() const
{
    switch (kind) {
    case Kind::Empty:
        return QString();
    case Kind::Text:
    case Kind::Error:
        return text;
    case Kind::Boolean:
        return number != 0 ? u"1"_s : u"0"_s;
    case Kind::Number:
        return decimalText(number);
    }
    return QString();
}

const Cell& Row::cell(int column) const
{
    static const Cell empty;
    return column >= 1 && column <= cells.size() ? cells.at(column - 1) : empty;
}

std::optional<QDateTime> dateTimeFromSerial(double serial, bool system1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 3'000'000)
        return std::nullopt;
    const qint64 seconds = std::llround(serial * 86400.0);
    const qint64 days = seconds / 86400;
    const QTime time = QTime(0, 0).addSecs(int(seconds % 86400));
    QDate date;
    if (system1904)
        date = kDay1904.addDays(days);
    else if (days == 60)
        return std::nullopt; // 29 February 1900, a day Excel counts but the calendar lacks
    else if (days == 0 || days > 60)
        date = kDay0.addDays(days);
    else
        date = kDay0.addDays(days + 1);
    if (!date.isValid() || date.year() > 9999)
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

std::optional<double> serialFromDateTime(const QDateTime& dateTime, bool system1904)
{
    const QDate date = dateTime.date();
    if (!dateTime.isValid() || date.year() > 9999)
        return std::nullopt;
    qint64 days;
    if (date == kDay0) {
        days = 0; // a time alone, in either system
    } else if (system1904) {
        days = kDay1904.daysTo(date);
    } else {
        if (date < QDate(1900, 1, 1))
            return std::nullopt;
        days = kDay0.daysTo(date) - (date < kMarch1900 ? 1 : 0);
    }
    if (days < 0)
        return std::nullopt;
    const qint64 msecs = dateTime.time().msecsSinceStartOfDay();
    return double(days) + double(msecs) / 86'400'000.0;
}

QString columnName(int column)
{
    QString name;
    for (int n = column; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

QString cellPlace(int row, int column)
{
    return u"ligne %1, colonne %2"_s.arg(row).arg(columnName(column));
}

} // namespace kova::sheets
