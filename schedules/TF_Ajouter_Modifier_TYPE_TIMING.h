#pragma once

#include "data/Sql.h"
#include "ui/list/ListEditor.h"

class QComboBox;

namespace kova {

class DateField;

// The schedule type editor: its name.
class TF_Ajouter_Modifier_TYPE_TIMING : public ListEditor
{
    Q_OBJECT
public:
    explicit TF_Ajouter_Modifier_TYPE_TIMING(QWidget* parent = nullptr);

protected:
    void loadRow(const QSqlRecord& row) override;
};

// The line editor: a schedule chosen among the stored ones, its first and last day.
class TF_Ajouter_Modifier_TYPE_TIMING_LIG : public ListEditor
{
    Q_OBJECT
public:
    TF_Ajouter_Modifier_TYPE_TIMING_LIG(const QStringList& timings, QWidget* parent = nullptr);

protected:
    void loadRow(const QSqlRecord& row) override;
    void storeRow(QSqlRecord& row) const override;

private:
    QComboBox* m_timing;
    DateField* m_debut;
    DateField* m_fin;
};

} // namespace kova
