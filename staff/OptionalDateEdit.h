#pragma once

#include <QVariant>
#include <QWidget>

class QCalendarWidget;
class QDateEdit;
class QToolButton;

namespace kova {

// A date field that may be empty: shows nothing while empty, starts at today when
// the user steps or opens the calendar, and empties with its clear button. Its value
// is a QDate, or a null QDate when empty.
class OptionalDateEdit : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue USER true)
public:
    explicit OptionalDateEdit(QWidget* parent = nullptr);

    QVariant value() const;
    void setValue(const QVariant& value);
    bool isEmpty() const;
    QDateEdit* dateEdit() const { return m_edit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDateEdit* m_edit;
    QToolButton* m_clear;
    QCalendarWidget* m_calendar;
};

} // namespace kova
