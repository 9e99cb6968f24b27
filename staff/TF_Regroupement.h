#pragma once

#include <QDialog>

class QComboBox;

namespace kova {

class TData1;

// The schedule type that "Regroupement" gives to the selected staff.
class TF_Regroupement : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Regroupement(TData1& data1, QWidget* parent = nullptr);
    QString chosenType() const;

private:
    QComboBox* m_type;
};

} // namespace kova
