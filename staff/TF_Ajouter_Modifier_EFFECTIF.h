#pragma once

#include "ui/list/ListEditor.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kova {

class TData1;

// The staff editor. Its lists (establishments, departments of the chosen
// establishment, device numbers, schedule types) are read when it is created for
// its showing.
class TF_Ajouter_Modifier_EFFECTIF : public ListEditor
{
    Q_OBJECT
public:
    explicit TF_Ajouter_Modifier_EFFECTIF(TData1& data1, QWidget* parent = nullptr);

protected:
    void loadRow(const QSqlRecord& row) override;
    void storeRow(QSqlRecord& row) const override;

private:
    void ETABLISSEMENTChange(const QString& establishment);

    TData1& m_data;
    QLineEdit* m_matricule;
    QComboBox* m_establishment;
    QComboBox* m_department;
    QComboBox* m_device;
    QComboBox* m_type;
    QCheckBox* m_blocked;
};

} // namespace kova
