#include "sheets/import/CellValues.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kova::sheets {

namespace {

// "« 31/02/2025 »", or what kind of cell it is when it shows no text.
QString shown(const Cell& cell)
{
    switch (cell.kind) {
    case Cell::Kind::Empty:
        return u"la cellule est vide"_s;
    case Cell::Kind::Boolean:
        return u"la cellule contient une valeur logique (%1)"_s.arg(cell.asText());
    case Cell::Kind::Error:
        return u"la cellule contient l'erreur %1"_s.arg(cell.text);
    default:
        return u"« %1 »"_s.arg(cell.asText().left(60));
    }
}

std::optional<qint64> timeFromParts(const QString& hours, const QString& minutes, const QString& seconds,
                                    const QString& fraction)
{
    const int h = hours.toInt();
    const int m = minutes.toInt();
    const int s = seconds.isEmpty() ? 0 : seconds.toInt();
    const int ms =
        fraction.isEmpty() ? 0 : QStringView(fraction).left(3).toString().leftJustified(3, u'0').toInt();
    if (h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return ((h * 60LL + m) * 60 + s) * 1000 + ms;
}

const QString TimePattern = u"(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,3}))?)?"_s;

} // namespace

QString importText(const Cell& cell, bool system1904)
{
    if (cell.kind == Cell::Kind::Number && cell.dateFormatted) {
        if (const auto moment = dateTimeFromSerial(cell.number, system1904)) {
            const QString day = moment->date().toString(u"dd/MM/yyyy"_s);
            return moment->time() == QTime(0, 0) ? day : day + moment->time().toString(u" hh:mm:ss"_s);
        }
    }
    return cell.asText();
}

bool isBlank(const Cell& cell)
{
    switch (cell.kind) {
    case Cell::Kind::Empty:
        return true;
    case Cell::Kind::Text:
    case Cell::Kind::Error:
        return std::all_of(cell.text.cbegin(), cell.text.cend(), [](QChar c) { return c.isSpace(); });
    case Cell::Kind::Number:
    case Cell::Kind::Boolean:
        return false;
    }
    return false;
}

std::optional<TextMoment> parseTextMoment(const QString& text)
{
    static const QRegularExpression dayFirst(
        u"^(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{4}|\\d{2})(?:(?:\\s+|T)%1)?$"_s.arg(TimePattern));
    static const QRegularExpression yearFirst(
        u"^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:(?:\\s+|T)%1)?$"_s.arg(TimePattern));
    const QString t = text.trimmed();
    int day = 0, month = 0, year = 0, timeAt = 0;
    QRegularExpressionMatch m = dayFirst.match(t);
    if (m.hasMatch()) {
        day = m.captured(1).toInt();
        month = m.captured(3).toInt();
        year = m.captured(4).toInt();
        if (m.captured(4).size() == 2)
            year += 2000;
        timeAt = 5;
    } else {
        m = yearFirst.match(t);
        if (!m.hasMatch())
            return std::nullopt;
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
        timeAt = 4;
    }
    const QDate date(year, month, day);
    if (!date.isValid() || year < 1)
        return std::nullopt;
    TextMoment moment{date, std::nullopt};
    if (m.hasCaptured(timeAt)) {
        moment.timeMs = timeFromParts(m.captured(timeAt), m.captured(timeAt + 1), m.captured(timeAt + 2),
                                      m.captured(timeAt + 3));
        if (!moment.timeMs)
            return std::nullopt;
    }
    return moment;
}

std::optional<qint64> parseTextTime(const QString& text)
{
    static const QRegularExpression alone(u"^%1$"_s.arg(TimePattern));
    const QRegularExpressionMatch m = alone.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return timeFromParts(m.captured(1), m.captured(2), m.captured(3), m.captured(4));
}

std::optional<QDateTime> cellInstant(const Cell& cell, bool system1904, QString* why)
{
    if (cell.kind == Cell::Kind::Number) {
        // Below 1 the serial is a time alone, with no day.
        const auto moment = cell.number >= 1 ? dateTimeFromSerial(cell.number, system1904) : std::nullopt;
        if (moment)
            return moment;
        *why = u"le nombre %1 n'est pas une date"_s.arg(cell.asText());
        return std::nullopt;
    }
    if (cell.kind == Cell::Kind::Text) {
        if (const auto moment = parseTextMoment(cell.text))
            return QDateTime(moment->date, QTime(0, 0), Qt::UTC).addMSecs(moment->timeMs.value_or(0));
        *why = u"%1 n'est pas une date (jour/mois/année heure:minute:seconde)"_s.arg(shown(cell));
        return std::nullopt;
    }
    *why = shown(cell) + u", une date y est attendue"_s;
    return std::nullopt;
}

std::optional<QDate> cellDate(const Cell& cell, bool system1904, QString* why)
{
    if (cell.kind == Cell::Kind::Number) {
        const auto moment =
            cell.number >= 1 ? dateTimeFromSerial(std::floor(cell.number), system1904) : std::nullopt;
        if (moment)
            return moment->date();
        *why = u"le nombre %1 n'est pas une date"_s.arg(cell.asText());
        return std::nullopt;
    }
    if (cell.kind == Cell::Kind::Text) {
        if (const auto moment = parseTextMoment(cell.text))
            return moment->date;
        *why = u"%1 n'est pas une date (jour/mois/année)"_s.arg(shown(cell));
        return std::nullopt;
    }
    *why = shown(cell) + u", une date y est attendue"_s;
    return std::nullopt;
}

// The fraction of a day is the same in both date systems.
std::optional<qint64> cellTimeOfDay(const Cell& cell, bool, QString* why)
{
    if (cell.kind == Cell::Kind::Number) {
        if (std::isfinite(cell.number) && cell.number >= 0) {
            const double fraction = cell.number - std::floor(cell.number);
            // To the second, as serial dates are read.
            return std::llround(fraction * 86400.0) * 1000;
        }
        *why = u"le nombre %1 n'est pas une heure"_s.arg(cell.asText());
        return std::nullopt;
    }
    if (cell.kind == Cell::Kind::Text) {
        if (const auto time = parseTextTime(cell.text))
            return time;
        if (const auto moment = parseTextMoment(cell.text); moment && moment->timeMs)
            return moment->timeMs;
        *why = u"%1 n'est pas une heure (heure:minute:seconde)"_s.arg(shown(cell));
        return std::nullopt;
    }
    *why = shown(cell) + u", une heure y est attendue"_s;
    return std::nullopt;
}

} // namespace kova::sheets
