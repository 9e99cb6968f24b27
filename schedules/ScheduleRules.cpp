#include "schedules/ScheduleRules.h"

using namespace Qt::StringLiterals;

namespace kova::schedules {

QDate referenceDay()
{
    return QDate(1899, 12, 30);
}

namespace {
QDateTime onReferenceDay(QTime time, qint64 extraSeconds = 0)
{
    const QTime t = time.isValid() ? time : QTime(0, 0);
    return QDateTime(referenceDay(), QTime(0, 0), Qt::UTC)
        .addSecs(t.msecsSinceStartOfDay() / 1000 + extraSeconds);
}

qint64 seconds(QTime time)
{
    return time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
}
} // namespace

DerivedTimes derive(QTime debut, QTime duree, QTime debutBreak, QTime dureeBreak)
{
    DerivedTimes d;
    const qint64 length = seconds(duree) > 0 ? seconds(duree) : 24 * 3600;
    d.debutC = onReferenceDay(debut);
    d.finC = onReferenceDay(debut, length);
    d.fin = d.finC.time();
    // A break earlier in the day than the start of a window that runs past midnight lies
    // after midnight, inside the window.
    const bool nextDay = seconds(dureeBreak) > 0 && seconds(debut) + length > 24 * 3600 &&
                         seconds(debutBreak) < seconds(debut);
    const qint64 breakDay = nextDay ? 24 * 3600 : 0;
    d.debutBreakC = onReferenceDay(debutBreak, breakDay);
    d.finBreakC = onReferenceDay(debutBreak, breakDay + seconds(dureeBreak));
    return d;
}

QList<WeekendDay> dayList(Dialect dialect)
{
    static const std::pair<const char*, int> firebird[] = {{"Dimanche", 7}, {"Lundi", 1}, {"Mardi", 2},
                                                           {"Mercredi", 3}, {"Jeudi", 4}, {"Vendredi", 5},
                                                           {"Samedi", 6}};
    QList<WeekendDay> days;
    for (const auto& [name, number] : firebird) {
        // SQL Server counts from Sunday: 7 becomes 1, every other n becomes n + 1.
        const int n = dialect == Dialect::SqlServer ? (number == 7 ? 1 : number + 1) : number;
        days.append({QString::fromLatin1(name), QString::number(n), false});
    }
    return days;
}

void markDays(QList<WeekendDay>& days, const QString& weekday1)
{
    for (WeekendDay& day : days)
        day.select1 = weekday1.contains(day.nomber);
}

QString weekday1From(const QList<WeekendDay>& days)
{
    QString text;
    for (const WeekendDay& day : days) {
        if (day.select1)
            text += u',' + day.nomber;
    }
    return text.mid(1).left(100);
}

QString weekdayDisplay(const QString& weekday1, Dialect dialect)
{
    QList<WeekendDay> days = dayList(dialect);
    markDays(days, weekday1);
    QString text;
    for (const WeekendDay& day : days) {
        if (day.select1)
            text += u" , "_s + day.jour;
    }
    return text.mid(3);
}

bool isWeekend(const QString& weekday1, int day)
{
    return (u',' + weekday1 + u',').contains(u',' + QString::number(day) + u',');
}

} // namespace kova::schedules
