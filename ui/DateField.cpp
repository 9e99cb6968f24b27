#include "ui/DateField.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTextCharFormat>

using namespace Qt::StringLiterals;

namespace kova {

namespace {
// The lowest date of an optional field stands for "no date" and shows as a blank.
const QDate Blank(1900, 1, 1);
} // namespace

DateField::DateField(QWidget* parent) : DateField(QDate::currentDate(), parent) {}

DateField::DateField(const QDate& date, QWidget* parent) : QDateEdit(parent)
{
    setLocale(QLocale(QLocale::French, QLocale::France));
    setDisplayFormat(u"dd/MM/yyyy"_s);
    setCalendarPopup(true);
    setMinimumDate(QDate(1900, 1, 1));
    setMaximumDate(QDate(2999, 12, 31));
    setMinimumWidth(130);
    m_calendar = makeCalendar(this);
    setCalendarWidget(m_calendar);
    m_calendar->installEventFilter(this);
    setDate(date.isValid() ? date : QDate::currentDate());
}

QCalendarWidget* DateField::makeCalendar(QWidget* parent)
{
    auto* calendar = new QCalendarWidget(parent);
    calendar->setLocale(QLocale(QLocale::French, QLocale::France));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(true);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    QTextCharFormat weekend;
    weekend.setForeground(QColor(0x8A, 0x2B, 0x00));
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    return calendar;
}

void DateField::setOptional(bool optional)
{
    m_optional = optional;
    setSpecialValueText(optional ? u" "_s : QString());
    setToolTip(optional ? u"Suppr : vider le champ"_s : QString());
    if (optional)
        setDate(Blank); // an optional field starts empty
}

bool DateField::isEmpty() const
{
    return m_optional && date() <= Blank;
}

QVariant DateField::value() const
{
    return isEmpty() ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(date());
}

void DateField::setValue(const QVariant& value)
{
    const QDate d = value.isNull() ? QDate() : value.toDate();
    if (d.isValid() && d > Blank)
        setDate(d);
    else if (m_optional)
        setDate(Blank);
}

void DateField::clear()
{
    if (m_optional)
        setDate(Blank);
    else
        QDateEdit::clear();
}

void DateField::startFromToday()
{
    setDate(QDate::currentDate());
    setSelectedSection(QDateTimeEdit::DaySection);
}

void DateField::keyPressEvent(QKeyEvent* event)
{
    if (m_optional && event->key() == Qt::Key_Delete) {
        setDate(Blank);
        return;
    }
    const QString text = event->text();
    const QChar typed = text.isEmpty() ? QChar() : text.at(0);
    if (isEmpty()) {
        // Typing into an empty field starts a date: the digits go to the day, then the
        // month and the year, as in a field that shows a date. Nothing else is typed.
        if (typed.isDigit())
            startFromToday();
        else if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            startFromToday();
            return;
        } else if (typed.isPrint()) {
            return;
        }
    } else {
        // At the start of a part ("dd/MM/yyyy" parts start at 0, 3 and 6) a digit replaces
        // the part, and a separator that a full part already moved past is not taken as
        // a second move.
        const QLineEdit* line = lineEdit();
        const bool selected = line->hasSelectedText();
        const int position = selected ? line->selectionStart() : line->cursorPosition();
        const bool atPartStart = position == 0 || position == 3 || position == 6;
        if (atPartStart && !selected && typed.isDigit())
            setSelectedSection(position == 0   ? QDateTimeEdit::DaySection
                               : position == 3 ? QDateTimeEdit::MonthSection
                                               : QDateTimeEdit::YearSection);
        else if (atPartStart && position > 0 && (typed == u'/' || typed == u'.' || typed == u'-'))
            return;
    }
    QDateEdit::keyPressEvent(event);
}

void DateField::wheelEvent(QWheelEvent* event)
{
    if (isEmpty()) {
        startFromToday();
        return;
    }
    QDateEdit::wheelEvent(event);
}

void DateField::stepBy(int steps)
{
    if (isEmpty()) {
        startFromToday();
        return;
    }
    QDateEdit::stepBy(steps);
}

bool DateField::eventFilter(QObject* watched, QEvent* event)
{
    // The popup shows the field's month; an empty field's calendar opens on today's.
    if (watched == m_calendar && event->type() == QEvent::Show && isEmpty()) {
        const QDate today = QDate::currentDate();
        m_calendar->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

} // namespace kova
