#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace kova {

// Staff-days whose daily and monthly rows must be made again: the days from `first` to
// `last` of one staff member (`matricule`), or of every staff member when it is empty.
struct StaffDays
{
    QString matricule;
    QDate first;
    QDate last;
};

// What an incremental recomputation covers: the staff-days whose punches changed. The
// recomputation also redoes the two days before and the day after each range (a window
// may reach them; see recomputedDays) and the monthly rows of every month those days fall
// in, so that its rows equal a full rebuild's.
struct ComputeScope
{
    QList<StaffDays> days;
    bool isEmpty() const { return days.isEmpty(); }
};

} // namespace kova
