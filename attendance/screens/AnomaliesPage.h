#pragma once

#include "attendance/screens/AttendanceModels.h"

#include <QWidget>

#include <functional>

class QComboBox;

namespace kova {

class AttendanceGrid;

// The page "ANOMALIES": the daily rows of a month that have an anomaly, narrowed to one
// kind when asked; a double click asks for the punch to add, with the staff number and
// the reference time of the missing punch.
class AnomaliesPage : public QWidget
{
    Q_OBJECT
public:
    AnomaliesPage(const GridStyles& styles, QWidget* parent = nullptr);

    // Rows with an anomaly, of every month; the newest month is shown.
    void setRows(QList<DailyRow> rows);
    void clear();
    const DailyModel& shown() const { return *m_model; }
    AttendanceGrid* grid() const { return m_grid; }

    std::function<void()> open;                                                  // B_Ouvrir_ANOMALIES
    std::function<void(const QString& matricule, const QDateTime& at)> addPunch; // double click

private:
    void showSelection();

    QList<DailyRow> m_rows;
    DailyModel* m_model;
    AttendanceGrid* m_grid;
    QComboBox* m_month;
    QComboBox* m_kind;
};

// The columns of the page: number, name, day, schedule, anomaly and the day's punches.
QList<GridColumn<DailyRow>> anomalyColumns();

} // namespace kova
