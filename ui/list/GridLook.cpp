#include "ui/list/GridLook.h"

#include "ui/GridStyles.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

QString cssFont(const QFont& font)
{
    return u"font-family: \"%1\"; font-size: %2px; font-weight: %3;"_s.arg(font.family())
        .arg(font.pixelSize() > 0 ? font.pixelSize() : 15)
        .arg(font.bold() ? u"bold"_s : u"normal"_s);
}

// Draws cell text away from the grid lines; the background (selection, row colours,
// BackgroundRole) is the style's.
class GridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        if (text.isEmpty())
            return;
        const QRect area = opt.rect.adjusted(CellMargin, 0, -CellMargin, 0);
        const bool selected = opt.state & QStyle::State_Selected;
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(area, int(opt.displayAlignment),
                          QFontMetrics(opt.font).elidedText(text, Qt::ElideRight, area.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(2 * CellMargin, 0);
    }

private:
    static constexpr int CellMargin = 7;
};

class EnterFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || watched != parent())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // As Tab would: the window's own focus chain decides what comes next.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(parent(), &tab);
        return true;
    }
};

} // namespace

void applyGridStyle(QTableView* view, const GridStyles& styles)
{
    view->setFont(styles.Row_Blue.font);
    view->setItemDelegate(new GridDelegate(view));
    view->setAlternatingRowColors(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setShowGrid(true);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(QFontMetrics(styles.Row_Blue.font).height() + 10);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setMinimumHeight(QFontMetrics(styles.Head_Blue.font).height() + 12);
    view->setStyleSheet(
        u"QTableView { background: white; alternate-background-color: %1; gridline-color: #C9D4EE;"
        " selection-background-color: #3A64C8; selection-color: white; border: 1px solid #9FB3E0; }"
        "QHeaderView::section { background: %2; color: #1B2F5E; padding: 4px 8px; border: none;"
        " border-right: 1px solid #9FB3E0; border-bottom: 1px solid #9FB3E0; %3 }"_s.arg(
            styles.Row_Blue.background.name(), styles.Head_Blue.background.name(),
            cssFont(styles.Head_Blue.font)));
}

void keepHorizontalScroll(QTableView* view, const std::function<void()>& change)
{
    QScrollBar* bar = view->horizontalScrollBar();
    const int position = bar->value();
    change();
    bar->setValue(position);
}

void applyPanelStyle(QWidget* panel, const GridStyles& styles)
{
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, styles.FindPanel_Blue.background);
    panel->setPalette(palette);
}

QIcon listIcon(ListIcon which)
{
    const int size = 64;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (which == ListIcon::Find) {
        p.setPen(QPen(QColor(0x5A, 0x6B, 0x8C), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QRectF(10, 10, 30, 30));
        p.drawLine(QPointF(37, 37), QPointF(53, 53));
        return QIcon(pixmap);
    }
    const QColor ground = which == ListIcon::Add      ? QColor(0x2E, 0x9E, 0x4F)
                          : which == ListIcon::Modify ? QColor(0x2F, 0x6F, 0xD0)
                          : which == ListIcon::Delete ? QColor(0xD2, 0x3C, 0x3C)
                                                      : QColor(0xE0, 0x8A, 0x1E);
    QRadialGradient shade(QPointF(24, 20), 44);
    shade.setColorAt(0, ground.lighter(135));
    shade.setColorAt(1, ground);
    p.setPen(QPen(ground.darker(130), 2));
    p.setBrush(shade);
    p.drawEllipse(QRectF(3, 3, size - 6, size - 6));
    QPen white(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(white);
    p.setBrush(Qt::NoBrush);
    switch (which) {
    case ListIcon::Add:
        p.drawLine(QPointF(32, 17), QPointF(32, 47));
        p.drawLine(QPointF(17, 32), QPointF(47, 32));
        break;
    case ListIcon::Modify: {
        p.drawLine(QPointF(22, 42), QPointF(42, 22));
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(17, 47), QPointF(27, 47));
        break;
    }
    case ListIcon::Delete:
        p.drawLine(QPointF(21, 21), QPointF(43, 43));
        p.drawLine(QPointF(43, 21), QPointF(21, 43));
        break;
    case ListIcon::Tasks:
        p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QList<QPointF>{{18, 33}, {28, 43}, {46, 21}});
        break;
    case ListIcon::Find:
        break;
    }
    return QIcon(pixmap);
}

void enterMovesFocus(QWidget* window)
{
    window->installEventFilter(new EnterFilter(window));
}

} // namespace kova
