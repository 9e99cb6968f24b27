#include "OptionalDateEdit.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace kova {

namespace {
// The lowest date stands for "no date" and shows as a blank.
const QDate Empty(1900, 1, 1);
} // namespace

OptionalDateEdit::OptionalDateEdit(QWidget* parent) : QWidget(parent)
{
    m_edit = new QDateEdit(this);
    m_edit->setDisplayFormat(u"dd/MM/yyyy"_s);
    m_edit->setCalendarPopup(true);
    m_edit->setMinimumDate(Empty);
    m_edit->setSpecialValueText(u" "_s);
    m_edit->setDate(Empty);
    m_edit->setMinimumWidth(150);
    m_calendar = new QCalendarWidget(m_edit);
    m_calendar->setGridVisible(true);
    m_edit->setCalendarWidget(m_calendar);
    m_calendar->installEventFilter(this);
    m_edit->installEventFilter(this);
    m_clear = new QToolButton(this);
    m_clear->setText(u"\u2715"_s);
    m_clear->setToolTip(u"Effacer"_s);
    m_clear->setAutoRaise(true);
    m_clear->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_clear);
    setFocusProxy(m_edit);
    connect(m_clear, &QToolButton::clicked, this, [this] { m_edit->setDate(Empty); });
}

QVariant OptionalDateEdit::value() const
{
    return isEmpty() ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(m_edit->date());
}

void OptionalDateEdit::setValue(const QVariant& value)
{
    const QDate date = value.toDate();
    m_edit->setDate(value.isNull() || !date.isValid() || date <= Empty ? Empty : date);
}

bool OptionalDateEdit::isEmpty() const
{
    return m_edit->date() <= Empty;
}

bool OptionalDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (!isEmpty())
        return QWidget::eventFilter(watched, event);
    const bool startsEditing =
        (watched == m_edit && event->type() == QEvent::KeyPress &&
         (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Up ||
          static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down)) ||
        (watched == m_edit && event->type() == QEvent::Wheel) ||
        (watched == m_calendar && event->type() == QEvent::Show);
    if (startsEditing) {
        m_edit->setDate(QDate::currentDate());
        return watched == m_edit && event->type() != QEvent::Show;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kova
