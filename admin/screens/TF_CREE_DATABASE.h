#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kova {

class Prompt;

// F_CREE_DATABASE: the name of a new database, typed in capitals. The folder of its
// files and the box that asks for the database to be created on the server stay hidden
// until Ctrl+Y. "OK" accepts, "Fermer" or Escape closes; Enter moves to the next field.
class TF_CREE_DATABASE : public QDialog
{
    Q_OBJECT
public:
    explicit TF_CREE_DATABASE(Prompt& prompt, QWidget* parent = nullptr);

    QString name() const;
    QString folder() const;
    void setFolder(const QString& folder);
    bool createNew() const;

public slots:
    void B1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showAdvanced();

    Prompt& m_prompt;
    QLineEdit* m_name;
    QLabel* m_driveLabel;
    QLineEdit* m_folder;
    QPushButton* m_b1;
    QCheckBox* m_create;
    QLabel* m_hint;
};

} // namespace kova
