#pragma once

#include "attendance/PunchHistory.h"
#include "attendance/screens/AttendanceModels.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kova {

class AttendanceGrid;
class DateField;
class Prompt;

using PunchHistoryModel = RowTableModel<PunchHistoryRow>;

// "Historique": the punch audit rows, filtered by staff number and by the period of the
// change. Read-only: the window offers no way to change or delete a row.
class TF_HISTORIQUE : public QDialog
{
    Q_OBJECT
public:
    TF_HISTORIQUE(AttendanceDb db, Prompt& prompt, const GridStyles& styles, QWidget* parent = nullptr);

    const PunchHistoryModel& rows() const { return *m_model; }
    AttendanceGrid* grid() const { return m_grid; }

    // Reads the rows of the filter typed; false, the user told why, when they cannot be read.
    bool B_AfficherClick();

private:
    AttendanceDb m_db;
    Prompt& m_prompt;
    PunchHistoryModel* m_model;
    AttendanceGrid* m_grid;
    QLineEdit* m_matricule;
    DateField* m_from;
    DateField* m_to;
};

} // namespace kova
