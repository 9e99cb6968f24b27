#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QSpinBox;

namespace kova {

class DateField;
class TData1;

// "Période Ramadan": the period of a year from the Islamic calendar (its days may be
// moved), and the schedule the type follows during it. OK asks before changing the lines.
class RamadanPeriodDialog : public QDialog
{
    Q_OBJECT
public:
    RamadanPeriodDialog(TData1& data1, const QString& type, QWidget* parent = nullptr);

public slots:
    void B_OKClick();

private:
    void propose();

    TData1& m_data1;
    QString m_type;
    QSpinBox* m_year;
    QComboBox* m_timing;
    DateField* m_first;
    DateField* m_last;
};

} // namespace kova
