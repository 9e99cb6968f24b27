#pragma once

#include <QDate>
#include <QStyledItemDelegate>

namespace kova::schedules {

// A grid cell drawn in the highlighted style of the fields to fill.
class HighlightDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// A read-only check box showing a 0/1 value of the cell (EditRole).
class CheckCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// Colours of the highlighted fields of the editors.
QString highlightStyleSheet();

} // namespace kova::schedules
