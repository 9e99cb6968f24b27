#pragma once

#include "ui/list/ListEditor.h"

#include <QDialog>

class QLineEdit;

namespace kova {

class ListScreen;
class TData1;
class DateField;

// The holiday editor: the day and its name.
class TF_Ajouter_Modifier_JOURS_FERIES : public ListEditor
{
    Q_OBJECT
public:
    explicit TF_Ajouter_Modifier_JOURS_FERIES(QWidget* parent = nullptr);

protected:
    void loadRow(const QSqlRecord& row) override;
    void storeRow(QSqlRecord& row) const override;

private:
    DateField* m_date;
};

// The public holidays window "JOURS FERIES".
class TF_JOURS_FERIES : public QDialog
{
    Q_OBJECT
public:
    explicit TF_JOURS_FERIES(TData1& data1, QWidget* parent = nullptr);
    ListScreen* holidays() const { return m_holidays; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    ListScreen* m_holidays;
    bool m_opened = false;
};

} // namespace kova
