#pragma once

#include "attendance/DailyView.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

namespace kova {

// The home page's figures for a day and its month, taken from the daily view's rows (the
// rules of the attendance grids), never worked out a second time.

// Where a daily row of the day counts. A row counts once; "Late" rows are also present.
enum class BoardCount
{
    Present,   // came on time ("P"), or punched in and not out yet
    Late,      // came late ("R"), with its minutes
    Absent,    // "absent un jour ouvré sans congé"
    OnLeave,   // on leave ("C")
    NotYetDue, // no punch yet and the schedule starts after now
};
QString boardCountName(BoardCount count); // "Présents", "En retard", ...

// `now` decides "not yet due" on its own day; `scheduledStart` is the row's schedule start.
// Nothing for a rest day (weekend or public holiday off) without punches.
std::optional<BoardCount> boardCountOf(const DailyRow& row, const QDateTime& now,
                                       const QTime& scheduledStart);

// The counts of one establishment and department.
struct BoardGroup
{
    QString etablissement;
    QString departement;
    int present = 0; // on time and late
    int late = 0;
    qint64 lateMs = 0;
    int absent = 0;
    int onLeave = 0;
    int notYetDue = 0;
    int count(BoardCount which) const;
};

// One row behind a count.
struct BoardEntry
{
    BoardCount count = BoardCount::Present;
    DailyRow row;
};

struct BoardDay
{
    QDate day;
    double hours = 0;     // worked (T_H)
    double lateHours = 0; // lateness of the late rows
};

struct BoardDepartment
{
    QString departement;
    double hours = 0;
    double lateHours = 0;
};

// A clock as its health row holds it.
struct BoardClock
{
    QString key;
    QString state;
    QDateTime lastContact;
    QDateTime lastRead;
    QString lastError;
    int failures = 0;
};

struct HomeBoardData
{
    QDate day;
    QDateTime asOf;
    QList<BoardGroup> groups; // by establishment, then department
    QList<BoardEntry> entries;
    QList<BoardDay> days;                     // every day of the month
    QList<BoardDepartment> departments;       // by name
    QList<std::pair<QString, int>> anomalies; // per kind, in the kinds' order
    QList<BoardClock> clocks;
    bool clockTable = true; // false: the database has no health table
    BoardGroup total() const;
    // The rows behind a count, of one group (none: every group).
    QList<DailyRow> rowsOf(BoardCount count, const BoardGroup* group = nullptr) const;
};

// Builds the board from the month's daily rows; `starts` gives each schedule's start.
HomeBoardData buildHomeBoard(const QList<DailyRow>& monthRows, const QDate& day, const QDateTime& now,
                             const QHash<QString, QTime>& starts);

// Reads the day's month through the daily view, the schedules' starts and the clocks'
// health, and builds the board. A job: it runs on a connection of its own.
std::optional<HomeBoardData> readHomeBoard(const DbRef& db, const QDate& day, const QDateTime& now,
                                           DbError* error);

// The SQL Server statements of the board besides the daily view's, by name.
QList<std::pair<QString, QString>> homeBoardSqlServerTexts();

} // namespace kova
