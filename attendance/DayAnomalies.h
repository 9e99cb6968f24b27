#pragma once

#include "attendance/DailyView.h"
#include "attendance/DayExplainer.h"

#include <QList>
#include <QString>

#include <optional>

namespace kova {

// What looks wrong in a daily row, worked out from the real punches (placeholders "N"
// are not punches) and the start and end the computation retained. An anomaly informs;
// states, pay and the monthly codes stay as computed.
enum class AnomalyKind
{
    None,
    MissingEntry,   // "entrée manquante"
    MissingExit,    // "sortie manquante"
    OutsideWindows, // "pointage hors fenêtres"
    ClosePunches,   // "pointages rapprochés"
    HolidayWorked,  // "jour férié travaillé"
    AbsentWorkday,  // "absent un jour ouvré sans congé"
};

// The kinds in the order they are listed and counted.
const QList<AnomalyKind>& anomalyKinds();
QString anomalyName(AnomalyKind kind);
AnomalyKind anomalyKindOf(const QString& name); // None for an unknown name

// Two real punches closer than this are "rapprochés".
constexpr qint64 ClosePunchMs = 2 * 60 * 1000;

// Each row gets at most one anomaly, the first that applies:
// - the row's punches are the real punches from the opening of its arrival window to the
//   closing of its departure window, and the punches taken as its start and end;
// - none of them on a working day (not "W", no leave, no holiday off under the schedule):
//   "absent un jour ouvré sans congé";
// - a single one (punches less than 2 minutes apart count once), or start and end taken
//   from the same punch, or an end before the start: a punch is missing. The lone punch
//   nearer the scheduled start than the scheduled end is the entry, so the exit is
//   missing ("sortie manquante"); nearer the end, it is the exit ("entrée manquante");
//   equally near counts as the entry;
// - a real punch of the row that no row of the staff member takes as its start or end and
//   that lies in none of their arrival and departure windows: "pointage hors fenêtres";
// - two real punches of the staff member less than 2 minutes apart: "pointages rapprochés";
// - a real punch on a public holiday (F): "jour férié travaillé".
// A punch that belongs to no row's span is given to the first row dated its day.
void nameAnomalies(const ExplainData& data, QList<DailyRow>& rows);

// The same after reading what it needs for the rows' days (and the day before them).
bool annotateAnomalies(const DbRef& db, QList<DailyRow>& rows, DbError* error);

// The daily rows of `month` ("yyyy-MM"; every month when empty) that have an anomaly.
std::optional<QList<DailyRow>> readAnomalies(const DbRef& db, const QString& month, DbError* error);

// "08:05" for a punch on the row's day, "06:00 (+1)" on the next, joined by ", ".
QString punchesText(const DailyRow& row);

} // namespace kova
