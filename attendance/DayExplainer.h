#pragma once

#include "attendance/DailyView.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kova {

// What the day explainer reads: schedules, staff, assignment lines, holidays, leave and
// the punches of a span of days. Loaded once, then any number of days are explained
// from memory.
struct ExplainSchedule
{
    QString name;
    // Offsets from 1899-12-30 00:00:00 of DEBUT_C and FIN_C; durations in milliseconds.
    std::optional<qint64> debutMs;
    std::optional<qint64> finMs;
    std::optional<qint64> dureeMs;
    qint64 minDebutMs = 0;
    qint64 maxDebutMs = 0;
    qint64 minFinMs = 0;
    qint64 maxFinMs = 0;
    bool breakPlaced = false; // both DEBUT_BREAK_TIME_C and FIN_BREAK_TIME_C set
    qint64 breakLengthMs = 0; // DUREE_BREAK_TIME, empty as 0
    qint64 breakDebutMs = 0;  // offsets of DEBUT_BREAK_TIME_C and FIN_BREAK_TIME_C
    qint64 breakFinMs = 0;
    std::optional<double> prixH;
    std::optional<double> prixHC;
    std::optional<double> prixHB;
    QString weekday1;
    std::optional<int> joursFeriesInclu;

    bool computable() const { return debutMs && finMs && dureeMs; }
};

struct ExplainStaff
{
    QString matricule;
    QString nomPrenom;
    std::optional<QString> type; // TYPE_TIMING1; empty when the staff member has none
    QString etablissement;
    QString departement;
    QString nPointeus;
    QString bloque; // "ACTIVE" or "BLOQUE"
};

struct ExplainLine
{
    QString type;
    QString schedule;
    QDate debut;
    QDate fin; // invalid: no last day, the line covers nothing
};

struct ExplainLeave
{
    QDate debut; // invalid: no first day
    QDate fin;
};

struct ExplainPunch
{
    QDateTime temps; // wall-clock, Qt::UTC spec
    QString state;   // "", "R", "O" or "N"
};

struct ExplainData
{
    Dialect dialect = Dialect::Firebird;
    QList<ExplainSchedule> schedules; // in the order the server returns them
    QHash<QString, ExplainStaff> staff;
    QHash<QString, QList<ExplainLine>> linesByType;
    QHash<QDate, std::optional<QString>> holidays; // day -> FETES (empty optional: no name)
    QHash<QString, QList<ExplainLeave>> leaveByStaff;
    QHash<QString, QList<ExplainPunch>> punchesByStaff; // sorted by time
    QDate firstDay;                                     // the punches held cover firstDay - 1 to lastDay + 2
    QDate lastDay;

    const ExplainSchedule* schedule(const QString& name) const;
};

// Reads what the explainer needs for the days `first` to `last` (punches from the day
// before to two days after), for one staff member or, with an empty `matricule`, for all.
std::optional<ExplainData> loadExplainData(const DbRef& db, const QDate& first, const QDate& last,
                                           const QString& matricule, DbError* error);

// How the punch taken for the start or the end was chosen.
enum class PickRule
{
    Exact, // a punch at the reference itself
    Above, // the nearest is after the reference (or a tie, which goes to the later one)
    Below, // the nearest is before the reference
    // The nearest is after the reference but dated two days later: the instant the
    // reference minus the distance is taken, where there may be no punch.
    Mirrored,
};

struct PickedPunch
{
    qint64 referenceMs = 0; // from the day's midnight
    qint64 windowOpenMs = 0;
    qint64 windowCloseMs = 0;
    std::optional<qint64> belowMs; // nearest candidate at or before the reference
    std::optional<qint64> aboveMs; // nearest candidate at or after it
    qint64 distanceMs = 0;
    qint64 pickedMs = 0; // the punch taken
    PickRule rule = PickRule::Exact;
    bool snapped = false;   // inside its window: taken as the reference
    qint64 retainedMs = 0;  // what is stored
    qint64 deviationMs = 0; // |retained - reference|
};

enum class BreakCase
{
    NoBreak,   // no break length, or the break is not placed
    Outside,   // begins at or after the retained end, or ends at or before the retained start
    Whole,     // lies wholly between the retained start and end
    CutAtEnd,  // begins inside, ends after the retained end
    CutAtStart // begins before the retained start
};

struct ExplainCandidate
{
    QDateTime temps;
    QString state;
    qint64 fromStartMs = 0; // signed: punch minus start reference
    qint64 fromEndMs = 0;
    bool pickedForStart = false;
    bool pickedForEnd = false;
};

// One day of one staff member under one schedule, worked out step by step.
struct DayExplanation
{
    enum class Outcome
    {
        Row,                // a daily row exists
        UnknownStaff,       // the number is no staff member
        NoType,             // the staff member has no schedule type
        NoPunch,            // no punch dated that day
        UnknownSchedule,    // no schedule of that name
        IncompleteSchedule, // start, end or length missing
        NotAssigned,        // no line of the type covers the date of the retained start
    };

    QString matricule;
    QDate jour;
    QString scheduleName;
    Outcome outcome = Outcome::Row;
    std::optional<ExplainStaff> staff;
    std::optional<ExplainSchedule> schedule;
    std::optional<ExplainLine> coveringLine; // the line that keeps the row

    QList<ExplainCandidate> candidates; // from the day before to two days after, in time order
    PickedPunch start;
    PickedPunch end;
    qint64 deviationMs = 0;  // R_MIN
    bool lateCapped = false; // deviation at least the length: lateness is the length
    BreakCase breakCase = BreakCase::NoBreak;
    qint64 breakStartMs = 0; // from the day's midnight
    qint64 breakEndMs = 0;

    DailyRow row;                // the daily view's row as this explanation computes it
    QString dayCode;             // J_nn of the monthly result
    QString stateCode;           // R_nn
    bool rateIsComplete = false; // PRIX_H_C (day worked in full) rather than PRIX_H

    // The retained punches, as instants (the start and end punches taken, before snapping).
    QDateTime startPunch() const;
    QDateTime endPunch() const;
    // The explanation in French, one short line per step.
    QStringList lines() const;
};

// Explains one day. Every pairing rule is worked out here from the loaded data.
DayExplanation explainDay(const ExplainData& data, const QString& matricule, const QDate& jour,
                          const QString& schedule);

// The schedules a staff member's type names (in the server's order), or every schedule
// when the staff member has no type.
QStringList schedulesOfStaff(const ExplainData& data, const QString& matricule);

// A stored daily row and its explanation that do not agree, or a row on one side only.
struct ExplainDisagreement
{
    QString matricule;
    QString schedule;
    QDate jour;
    QString what; // French: which columns differ, with both values
};

struct ExplainCheck
{
    int rowsChecked = 0;
    int daysExplained = 0;
    QList<ExplainDisagreement> disagreements;
};

// Explains every day of `month` ("yyyy-MM"; every month when empty) that has a punch,
// under every schedule, and compares with the stored daily rows as the daily view reads
// them (DEBUT, FIN, RETARD, BREAK_TIME, ETAT, SOMME and the flags).
std::optional<ExplainCheck> checkDailyRows(const DbRef& db, const QString& month, DbError* error);

} // namespace kova
