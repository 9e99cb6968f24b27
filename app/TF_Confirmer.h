#pragma once

#include <QDialog>

namespace kova {

// The exit confirmation: "Oui", "Non" and "Archiver et Quiter ".
class TF_Confirmer : public QDialog
{
    Q_OBJECT
public:
    enum Answer
    {
        Cancel,
        Yes,
        ArchiveAndQuit
    };

    explicit TF_Confirmer(QWidget* parent = nullptr);
    Answer answer() const { return m_answer; }

private:
    Answer m_answer = Cancel;
};

} // namespace kova
