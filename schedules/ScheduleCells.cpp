#include "schedules/ScheduleCells.h"

#include <QApplication>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace kova::schedules {

namespace {
const QColor HighlightGround(0xFF, 0xF4, 0xCC);
const QColor HighlightText(0x8A, 0x2B, 0x00);
} // namespace

void HighlightDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->font.setBold(true);
    option->backgroundBrush = HighlightGround;
    option->palette.setColor(QPalette::Text, HighlightText);
    option->displayAlignment = Qt::AlignCenter;
}

void CheckCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    QStyleOptionButton box;
    box.state = QStyle::State_Enabled |
                (index.data(Qt::EditRole).toInt() == 1 ? QStyle::State_On : QStyle::State_Off);
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
    box.rect =
        QRect(option.rect.center() - QPoint(indicator.width() / 2, indicator.height() / 2), indicator.size());
    style->drawControl(QStyle::CE_CheckBox, &box, painter, widget);
}

QString highlightStyleSheet()
{
    return u"background: #FFF4CC; color: #8A2B00; font-weight: bold;"_s;
}

} // namespace kova::schedules
