#pragma once

#include "data/Sql.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

namespace kova::schedules {

// 1899-12-30: day 0 of the scale on which schedules place their times of day.
QDate referenceDay();

struct DerivedTimes
{
    QTime fin;
    QDateTime debutC;
    QDateTime finC;
    QDateTime debutBreakC;
    QDateTime finBreakC;
};

// The save rule: end of the window (a zero length means 24 hours) and the start, end and
// break placed on the reference day; a window that crosses midnight ends on the next day,
// and its break is on the next day too when it starts earlier in the day than the window.
DerivedTimes derive(QTime debut, QTime duree, QTime debutBreak, QTime dureeBreak);

// One row of the editor's weekend list: the day's name, its number, whether chosen.
struct WeekendDay
{
    QString jour;
    QString nomber;
    bool select1 = false;
};

// "Dimanche" first; Firebird numbers Monday 1 .. Sunday 7, SQL Server Sunday 1 .. Saturday 7.
QList<WeekendDay> dayList(Dialect dialect);
// Ticks the days whose number occurs in WEEKDAY1.
void markDays(QList<WeekendDay>& days, const QString& weekday1);
// The checked numbers in list order, comma-separated, at most 100 characters.
QString weekday1From(const QList<WeekendDay>& days);
// "Vendredi , Samedi": the chosen days' names in list order.
QString weekdayDisplay(const QString& weekday1, Dialect dialect);
// Whole-element test used by the computations: is day number `day` in WEEKDAY1?
bool isWeekend(const QString& weekday1, int day);

} // namespace kova::schedules
