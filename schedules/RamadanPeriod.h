#pragma once

#include "data/Sql.h"
#include "schedules/IslamicCalendar.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace kova::holidays {

// A line of a schedule type (TYPE_TIMING_LIG); an invalid `fin` is open-ended.
struct TypeLine
{
    QString timing;
    QDate debut;
    QDate fin;
    bool operator==(const TypeLine&) const = default;
};

// What "Période Ramadan" does to a type's lines: the lines that cover some of Ramadan
// stop the day before it (or go, when they start inside it) and come back the day after;
// the Ramadan schedule fills the period.
struct RamadanPlan
{
    QString type;
    QString timing;
    DayRange period;
    QList<TypeLine> shortened; // as they will read (same DEBUT, new FIN)
    QList<TypeLine> removed;   // started inside the period
    QList<TypeLine> added;     // the Ramadan line and the lines that resume after it
    // "du 08/02/2027 au 09/03/2027 : « RAMADAN »", then one line per change.
    QStringList describe() const;
};

// The plan for `lines` of `type`; nothing when the period is not a valid range.
std::optional<RamadanPlan> planRamadan(const QString& type, const QList<TypeLine>& lines,
                                       const QString& timing, const DayRange& period);

// The type's lines as stored.
std::optional<QList<TypeLine>> readTypeLines(const DbRef& db, const QString& type, DbError* error);
// Applies the plan in one transaction.
bool applyRamadan(const DbRef& db, const RamadanPlan& plan, DbError* error);

// The SQL Server statements of the lines, by name.
QList<std::pair<QString, QString>> ramadanSqlServerTexts();

} // namespace kova::holidays
