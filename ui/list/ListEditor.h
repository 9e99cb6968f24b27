#pragma once

#include <QDialog>
#include <QHash>
#include <QSqlRecord>
#include <QStringList>

#include <functional>

class QFormLayout;
class QLabel;
class QPushButton;

namespace kova {

// The modal editor of one row of a list. A subclass adds its fields with bind(), which
// ties a control's user property (text, checked state, date...) to a column; fields
// that need more than that are handled in loadRow()/storeRow(). "OK" accepts,
// "Annuler" and Escape cancel, Enter moves to the next field.
class ListEditor : public QDialog
{
    Q_OBJECT
public:
    explicit ListEditor(QWidget* parent = nullptr);

    // Fills the fields from `row`; the fields bound to `lockedFields` are disabled.
    void setRow(const QSqlRecord& row, bool isNew, const QStringList& lockedFields = {});
    // The row with the fields' values.
    QSqlRecord row() const;
    bool isNew() const { return m_isNew; }
    const QSqlRecord& storedRow() const { return m_stored; }
    bool isLocked(const QString& field) const { return m_locked.contains(field, Qt::CaseInsensitive); }

    // Called by "OK" with the typed row; the editor closes only when it returns true, so
    // a refused save keeps what was typed.
    void setSaveHandler(std::function<bool(const QSqlRecord& row)> handler) { m_save = std::move(handler); }
    // The caption of a bound field ("N° POINTEUS"), or the field's name.
    QString label(const QString& field) const;
    // Puts the cursor in a bound field, its text selected.
    void focusField(const QString& field);

    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QWidget* field(const QString& name) const;

    void accept() override;

protected:
    void bind(const QString& field, const QString& label, QWidget* control);
    // A field the subclass reads and writes itself (in loadRow/storeRow).
    void addField(const QString& label, QWidget* control);
    QFormLayout* form() const { return m_form; }
    virtual void loadRow(const QSqlRecord& row) { Q_UNUSED(row) }
    virtual void storeRow(QSqlRecord& row) const { Q_UNUSED(row) }

private:
    struct Binding
    {
        QString field;
        QWidget* control;
    };
    QHash<QString, QString> m_labels; // field (upper case) -> caption
    std::function<bool(const QSqlRecord&)> m_save;
    QList<Binding> m_bindings;
    QFormLayout* m_form;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QSqlRecord m_stored;
    QStringList m_locked;
    bool m_isNew = true;
};

} // namespace kova
