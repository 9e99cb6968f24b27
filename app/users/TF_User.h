#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QPushButton;

namespace kova {

class TData1;

// The change-of-user window: the user list CH (choosing a user makes it the current
// user of the data module), the password PASS, the login picture and "Fermer". The
// login test keeps the window open and clears PASS on a wrong password.
class TF_User : public QDialog
{
    Q_OBJECT
public:
    explicit TF_User(TData1& data1, QWidget* parent = nullptr);

    QString chosenUser() const;
    QString typedPassword() const;
    void clearPassword();
    // Puts the user named in OLD_user back into CH.
    void restoreOldUser();

public slots:
    void LoginClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CHChange(int index);
    QWidget* buildBrandPanel();

    TData1& m_data;
    QComboBox* m_users;
    QLineEdit* m_pass;
    QToolButton* m_login;
    QPushButton* m_close;
    QLabel* m_oldUser;
    QLabel* m_programName;
    QLabel* m_version;
    QLabel* m_icon;
};

} // namespace kova
