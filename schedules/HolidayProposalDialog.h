#pragma once

#include "schedules/HolidayProposal.h"

#include <QDialog>

class QComboBox;
class QSpinBox;
class QTableWidget;

namespace kova {

class TData1;

// "Proposer les fêtes de l'année": a country's holidays of a year, the Islamic ones
// "estimée" until the user confirms them or moves them by a day. Nothing is written
// before "Accepter".
class HolidayProposalDialog : public QDialog
{
    Q_OBJECT
public:
    explicit HolidayProposalDialog(TData1& data1, QWidget* parent = nullptr);

    const QList<holidays::ProposedHoliday>& proposal() const { return m_proposal; }
    // "fixe", "estimée" or "confirmée" for each proposed row.
    QString stateOf(int row) const;

public slots:
    void B_ConfirmerClick();
    void B_Jour_PrecedentClick() { move(-1); }
    void B_Jour_SuivantClick() { move(1); }
    void B_AccepterClick();

private:
    void propose();
    void move(int days);
    void showRows();

    TData1& m_data1;
    QComboBox* m_country;
    QSpinBox* m_year;
    QTableWidget* m_grid;
    QList<holidays::ProposedHoliday> m_proposal;
    QList<bool> m_confirmed;
};

} // namespace kova
