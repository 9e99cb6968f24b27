#pragma once

#include <QDateTime>
#include <QDialog>

class QDateTimeEdit;
class QLineEdit;
class QPushButton;

namespace kova {

// The punch typed by hand: a staff number and an instant. The screen stores it on OK.
class TF_Ajouter_Modifier_Pointage : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Ajouter_Modifier_Pointage(QWidget* parent = nullptr);

    QString matricule() const;
    // The instant as typed, a wall-clock value.
    QDateTime temps() const;

private:
    QLineEdit* m_matricule;
    QDateTimeEdit* m_temps;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace kova
