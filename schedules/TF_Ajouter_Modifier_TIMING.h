#pragma once

#include "schedules/ScheduleRules.h"
#include "ui/list/ListEditor.h"

#include <QMap>

class QCheckBox;
class QLineEdit;
class QStandardItemModel;
class QTableView;
class QTimeEdit;

namespace kova {

// The schedule editor: times, break, rates, holiday flag and the weekend day list
// numbered for the database kind. Saving applies the save rule to the row.
class TF_Ajouter_Modifier_TIMING : public ListEditor
{
    Q_OBJECT
public:
    explicit TF_Ajouter_Modifier_TIMING(Dialect dialect, QWidget* parent = nullptr);

    QTableView* dayGrid() const { return m_dayGrid; }
    // The day list as it stands (names, numbers, check marks).
    QList<schedules::WeekendDay> days() const;

protected:
    void loadRow(const QSqlRecord& row) override;
    void storeRow(QSqlRecord& row) const override;

private:
    QTimeEdit* timeField(const QString& field, bool highlighted);
    QLineEdit* moneyField(const QString& field);

    Dialect m_dialect;
    QMap<QString, QTimeEdit*> m_times;
    QMap<QString, QLineEdit*> m_money;
    QCheckBox* m_feries = nullptr;
    QStandardItemModel* m_dayModel = nullptr;
    QTableView* m_dayGrid = nullptr;
};

} // namespace kova
