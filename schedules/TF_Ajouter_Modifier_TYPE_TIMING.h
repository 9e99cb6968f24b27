#pragma once

#include "ListEditor.h"
#include "Sql.h"

class QComboBox;

namespace kova {

namespace schedules {
class OptionalDateEdit;
}

// The schedule type editor: its name. A type named "Matin_Soire" is never saved.
class TF_Ajouter_Modifier_TYPE_TIMING : public ListEditor
{
    Q_OBJECT
public:
    explicit TF_Ajouter_Modifier_TYPE_TIMING(QWidget* parent = nullptr);
    void accept() override;

protected:
    void loadRow(const QSqlRecord& row) override;
};

// The line editor: a schedule chosen among the stored ones, its first and last day.
class TF_Ajouter_Modifier_TYPE_TIMING_LIG : public ListEditor
{
    Q_OBJECT
public:
    TF_Ajouter_Modifier_TYPE_TIMING_LIG(const QStringList& timings, QWidget* parent = nullptr);
    void accept() override;

protected:
    void loadRow(const QSqlRecord& row) override;
    void storeRow(QSqlRecord& row) const override;

private:
    QComboBox* m_timing;
    schedules::OptionalDateEdit* m_debut;
    schedules::OptionalDateEdit* m_fin;
};

} // namespace kova
