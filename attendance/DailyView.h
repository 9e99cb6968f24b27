#pragma once

#include "attendance/AttendanceSql.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace kova {

// A row of the daily view (query POINTAGE_P of the attendance screen). Durations and
// times of day are whole milliseconds since 00:00:00.
struct DailyRow
{
    // From the daily row.
    QString matricule;
    QString nomTiming;
    QString mois;
    QDate jour;
    QDateTime debut; // wall-clock, Qt::UTC spec
    QDateTime fin;
    qint64 retardMs = 0;
    qint64 breakTimeMs = 0;
    // From the staff member and the schedule.
    QString nomPrenom;
    QString etablissement;
    QString departement;
    QString nPointeus;
    QString bloque; // "ACTIVE" or "BLOQUE"
    qint64 dureeMs = 0;
    qint64 dureeBreakTimeMs = 0;
    std::optional<double> prixHB;
    std::optional<int> joursFeriesInclu;
    // Worked out on the server.
    QString weekend; // "W" or empty
    qint64 travailMs = 0;
    std::optional<double> prixH;
    QString fetes;
    QString f;     // "F" or empty
    QString conge; // "C" or empty
    QString etat;  // "P", "R" or "A"
    // Worked out on the client (calculateDailyFields).
    qint64 tHMs = 0;
    double sommeBr = 0;
    double somme = 0;
    // Named from the real punches by DayAnomalies (empty on a clean day).
    QString anomalie;
    QList<QDateTime> punches; // the day's real punches, in time order
    QDateTime missingAt; // the reference of the punch to add: the end's for a missing exit, else the start's
};

// T_H, SOMME_BR and SOMME of a row read from the view.
void calculateDailyFields(DailyRow& row);

// "hh:mm:ss" of a time of day held in milliseconds (wrapped into one day).
QString timeOfDayText(qint64 ms);

// The daily view: the daily rows that belong to a staff member assigned to their
// schedule on the date of their start, with the flags, state, time worked and pay,
// ordered by staff number, date of start and schedule.
class DailyView
{
public:
    explicit DailyView(AttendanceDb db) : m_db(std::move(db)) {}

    // Each row read carries its anomaly (DayAnomalies).
    // A filter on the columns of the daily table (MATRICULE, MOIS, NOM_TIMING, JOUR, ...)
    // narrows the view, as the punch status of one staff member and month does.
    std::optional<QList<DailyRow>> read(DbError* error, const SqlFilter& filter = {}) const;
    // Row by row, for the monthly rebuild; stops (false) on a read error.
    bool forEach(const std::function<void(const DailyRow&)>& visit, DbError* error,
                 const SqlFilter& filter = {}) const;
    // The same rows in the same order with only what the monthly fold reads (the staff
    // member's name, place and device, the start, end, length and holiday name stay empty).
    bool forEachFolded(const std::function<void(const DailyRow&)>& visit, DbError* error,
                       const SqlFilter& filter = {}) const;
    // POINTAGE_P narrowed by the filter, for both database kinds, as read() sends it.
    static NamedSql readSql(const SqlFilter& filter);
    // The view's columns the monthly fold reads, narrowed by the filter.
    static NamedSql foldSql(const SqlFilter& filter);

    static QList<NamedSql> sqlTexts();

private:
    AttendanceDb m_db;
};

} // namespace kova
