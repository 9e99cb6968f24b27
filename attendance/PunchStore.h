#pragma once

#include "attendance/AttendanceSql.h"
#include "attendance/DownloadRange.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kova {

// A row of the punch list (placeholders are never listed).
struct PunchRow
{
    QString matricule;
    QString nomPrenom; // empty for a number that is not a staff member
    QString nPointeus;
    QString mois; // "yyyy-MM"
    QDate date1;
    QTime time1;
    QDateTime temps;   // wall-clock, Qt::UTC spec
    QString pointage1; // "", "R" or "O"
    QString auteur;    // a typed punch: who typed it and why (punch list only)
    QString motif;
};

// The punch table POINTAGE: list, manual punches, emptying and the placeholder fill.
// Nothing here opens a transaction; callers that need one hold it.
class PunchStore
{
public:
    explicit PunchStore(AttendanceDb db) : m_db(std::move(db)) {}

    // Every punch but the placeholders, by staff number then time.
    std::optional<QList<PunchRow>> punchList(DbError* error) const;
    // POINTAGE_P_Lig: the listed punches of one staff member from 00:00:00 of `first` to
    // 00:00:00 of the day after `last`, both included, by time.
    std::optional<QList<PunchRow>> punchesOf(const QString& matricule, const QDate& first, const QDate& last,
                                             DbError* error) const;
    // Dates of the earliest and latest punch, placeholders included; invalid dates when empty.
    bool minMaxDates(QDate* minDate, QDate* maxDate, DbError* error) const;

    // A punch typed by hand ("R"). Refused (false) for an empty number or time, or an
    // existing (number, time). A placeholder at that instant becomes the typed punch.
    bool addPunch(const QString& matricule, const QDateTime& temps, DbError* error);
    // Whether a listed punch (not a placeholder) stands at (number, time); nullopt on error.
    std::optional<bool> hasPunch(const QString& matricule, const QDateTime& temps, DbError* error) const;
    // Deletes a listed punch; true also when it was gone already.
    bool deletePunch(const QString& matricule, const QDateTime& temps, DbError* error);

    bool deleteAll(DbError* error);          // Del_POINTAGE
    bool deletePlaceholders(DbError* error); // DEL_Pointage_N
    // Only the placeholders of the staff-days given (staff number, day).
    bool deletePlaceholdersOn(const QList<std::pair<QString, QDate>>& staffDays, DbError* error);

    // Every (year, month) holding a punch, ascending.
    std::optional<QList<std::pair<int, int>>> months(DbError* error) const;

    // Adds a placeholder ("N", 12:00:00) for every staff member on every day of every
    // month that holds an ordinary punch and on each reach day (placeholderSpans),
    // where that staff member has no punch. One statement per month; returns the number
    // of placeholders added, or -1 on failure.
    int fillPlaceholders(DbError* error, const Progress& progress = {});
    // The same for one range of days.
    int fillRange(const QDate& first, const QDate& last, DbError* error);
    // The fill of the days of `ranges` only (each clipped to placeholderSpans), on a
    // table whose other placeholders stand as a full fill left them.
    int fillWithin(const QList<DayRange>& ranges, DbError* error);

    static QList<NamedSql> sqlTexts();

private:
    AttendanceDb m_db;
};

} // namespace kova
