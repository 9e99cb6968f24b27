#pragma once

#include <QDateEdit>
#include <QVariant>

class QCalendarWidget;

namespace kova {

// The program's one date field: day/month/year, a French calendar that starts on Monday
// and opens on the field's date (today when the field is empty). An optional field may be
// empty: it shows a blank, reads as a null date, takes a typed date as soon as a digit is
// typed, and "Suppr" empties it again. Its `value` (a QDate, or null when empty) is what
// the list editors bind.
class DateField : public QDateEdit
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue USER true)
public:
    explicit DateField(QWidget* parent = nullptr);
    DateField(const QDate& date, QWidget* parent = nullptr);

    // The program's calendar (French, Monday first), also for the date-and-time fields.
    static QCalendarWidget* makeCalendar(QWidget* parent);

    void setOptional(bool optional);
    bool isOptional() const { return m_optional; }
    bool isEmpty() const;

    QVariant value() const;
    void setValue(const QVariant& value);
    void clear() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void stepBy(int steps) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startFromToday();

    QCalendarWidget* m_calendar;
    bool m_optional = false;
};

} // namespace kova
