#pragma once

#include <QDialog>
#include <QHash>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kova {

class TData1;

// The company record window. It edits the shared IDENTITE row; "OK" is enabled only
// while something was typed, and any way of closing other than "OK" drops the changes.
class TF_IDENTITE : public QDialog
{
    Q_OBJECT
public:
    explicit TF_IDENTITE(TData1& data1, QWidget* parent = nullptr);

    bool isEditing() const { return m_editing; }

public slots:
    void B_Save_IDENTITEClick();
    void B_Cancel_IDENTITEClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* addField(const QString& column);
    void load();
    void setEditing(bool on);
    void showLogo();

    TData1& m_data;
    QHash<QString, QLineEdit*> m_fields;
    QLabel* m_logo = nullptr;
    QByteArray m_logoBytes;
    QString m_loadedName;
    QPushButton* m_ok = nullptr;
    bool m_editing = false;
};

// The about box: program name and version, and the maker's details from the settings.
class TF_A_propos : public QDialog
{
    Q_OBJECT
public:
    explicit TF_A_propos(TData1& data1, QWidget* parent = nullptr);
};

} // namespace kova
