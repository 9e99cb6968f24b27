#pragma once

#include <QDateTime>
#include <QDialog>

#include <functional>

class QDateTimeEdit;
class QLineEdit;
class QPushButton;

namespace kova {

// The punch typed by hand: a staff number, an instant and the reason for typing it. On OK
// the screen's `save` stores it; a refused punch (the user told why) keeps the dialog open
// with what was typed.
class TF_Ajouter_Modifier_Pointage : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Ajouter_Modifier_Pointage(QWidget* parent = nullptr);

    // True when the punch was stored; without it OK just accepts.
    std::function<bool(const QString& matricule, const QDateTime& temps, const QString& motif)> save;

    // Starts from this staff number and instant instead of an empty number and now.
    void prefill(const QString& matricule, const QDateTime& temps);

    QString matricule() const;
    // The instant as typed, a wall-clock value.
    QDateTime temps() const;
    QString motif() const;

private:
    QLineEdit* m_matricule;
    QDateTimeEdit* m_temps;
    QLineEdit* m_motif;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace kova
