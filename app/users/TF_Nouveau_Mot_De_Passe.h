#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kova {

class TData1;

// Asks a user whose password is empty for a new one, typed twice. OK stores it hashed and
// closes with Accepted; a refused password is explained in the window, which stays open
// with what was typed. "Plus tard" (and Escape) close with Rejected, only when the window
// is told that putting the choice off is allowed; otherwise only OK closes it.
class TF_Nouveau_Mot_De_Passe : public QDialog
{
    Q_OBJECT
public:
    TF_Nouveau_Mot_De_Passe(TData1& data1, const QString& user, bool canPostpone, QWidget* parent = nullptr);

    QString reason() const;

public slots:
    void OKClick();
    void reject() override;

private:
    TData1& m_data;
    QString m_user;
    bool m_canPostpone;
    QLineEdit* m_password;
    QLineEdit* m_confirmation;
    QLabel* m_reason;
    QPushButton* m_ok;
    QPushButton* m_later;
};

} // namespace kova
