#pragma once

#include <QStyledItemDelegate>

namespace kova {

// A check box column: the box centred in its cell; a click anywhere in the cell or
// Space on it toggles the value through Qt::CheckStateRole.
class CheckDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

} // namespace kova
