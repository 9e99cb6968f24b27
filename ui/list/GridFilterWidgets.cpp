#include "ui/list/GridFilterWidgets.h"

#include "ui/GridStyles.h"
#include "ui/list/GridFilterModel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QColor Ink(0x1B, 0x2F, 0x5E);
const QColor Active(0x2F, 0x5F, 0xD0);
constexpr int ButtonSize = 16;

// A funnel, the sign of a filter, in `box`.
void drawFunnel(QPainter& p, const QRectF& box, const QColor& colour)
{
    const double w = box.width(), h = box.height();
    QPainterPath funnel;
    funnel.moveTo(box.left() + 0.1 * w, box.top() + 0.15 * h);
    funnel.lineTo(box.right() - 0.1 * w, box.top() + 0.15 * h);
    funnel.lineTo(box.left() + 0.58 * w, box.top() + 0.55 * h);
    funnel.lineTo(box.left() + 0.58 * w, box.bottom() - 0.1 * h);
    funnel.lineTo(box.left() + 0.42 * w, box.bottom() - 0.2 * h);
    funnel.lineTo(box.left() + 0.42 * w, box.top() + 0.55 * h);
    funnel.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(funnel);
}

QIcon funnelIcon(const QColor& colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawFunnel(p, QRectF(2, 2, 28, 28), colour);
    return QIcon(pixmap);
}

QString shownValue(const QString& value)
{
    return value.isEmpty() ? GridFilterModel::emptyValueText() : value;
}

} // namespace

GridFilterHeader::GridFilterHeader(const GridFilterModel* filter, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_filter(filter)
{
    setMouseTracking(true);
    setSectionsClickable(true);
    connect(filter, &GridFilterModel::columnFilterChanged, viewport(), qOverload<>(&QWidget::update));
}

void GridFilterHeader::setFilterable(const QList<int>& columns)
{
    m_filterable = QSet<int>(columns.cbegin(), columns.cend());
    // Captions end before the buttons (the grid's own look gives the rest).
    setStyleSheet(m_filterable.isEmpty()
                      ? QString()
                      : u"QHeaderView::section { padding-right: %1px; }"_s.arg(ButtonSize + 20));
    // A filterable column at least as wide as its caption and button.
    for (int column : columns)
        if (column >= 0 && column < count())
            resizeSection(column, qMax(sectionSize(column), sectionSizeFromContents(column).width()));
    viewport()->update();
}

QRect GridFilterHeader::buttonIn(const QRect& section) const
{
    return QRect(section.right() - ButtonSize - 3, section.center().y() - ButtonSize / 2, ButtonSize,
                 ButtonSize);
}

QRect GridFilterHeader::buttonRect(int column) const
{
    if (!isFilterable(column) || isSectionHidden(column))
        return {};
    return buttonIn(QRect(sectionViewportPosition(column), 0, sectionSize(column), viewport()->height()));
}

int GridFilterHeader::buttonAt(const QPoint& pos) const
{
    const int column = logicalIndexAt(pos);
    return column >= 0 && buttonRect(column).contains(pos) ? column : -1;
}

void GridFilterHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // The style would draw the sort arrow under the button: it is drawn beside it instead.
    if (isFilterable(logicalIndex))
        option->sortIndicator = QStyleOptionHeader::None;
}

void GridFilterHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The style may leave the painter clipped to nothing once the section is drawn.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!isFilterable(logicalIndex))
        return;
    const QRect button = buttonIn(rect);
    const bool filtered = !m_filter->columnFilter(logicalIndex).isEmpty();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
        const QPointF c(button.left() - 7, button.center().y() + 0.5);
        // As the style draws it elsewhere: pointing down for an ascending order.
        const double tip = sortIndicatorOrder() == Qt::AscendingOrder ? 3 : -3;
        QPainterPath arrow;
        arrow.moveTo(c.x() - 4, c.y() - tip);
        arrow.lineTo(c.x() + 4, c.y() - tip);
        arrow.lineTo(c.x(), c.y() + tip);
        arrow.closeSubpath();
        painter->setPen(Qt::NoPen);
        painter->setBrush(Ink);
        painter->drawPath(arrow);
    }
    if (logicalIndex == m_hover || filtered) {
        painter->setPen(QColor(0x9F, 0xB3, 0xE0));
        painter->setBrush(filtered ? QColor(0xFF, 0xF4, 0xC2) : QColor(0xEE, 0xF3, 0xFF));
        painter->drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    // A funnel: grey while the column may be filtered, blue on yellow once it is.
    const QColor ink = filtered || logicalIndex == m_hover ? Active : QColor(0x7A, 0x8A, 0xAC);
    drawFunnel(*painter, QRectF(button).adjusted(2, 2, -2, -2), ink);
    painter->restore();
}

void GridFilterHeader::mousePressEvent(QMouseEvent* event)
{
    const int column = event->button() == Qt::LeftButton ? buttonAt(event->position().toPoint()) : -1;
    if (column < 0) {
        m_pressedButton = false;
        QHeaderView::mousePressEvent(event);
        return;
    }
    // The button's press is the header's own: no sorting, no section move.
    m_pressedButton = true;
    event->accept();
    emit filterRequested(column);
}

void GridFilterHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressedButton) {
        m_pressedButton = false;
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

void GridFilterHeader::mouseMoveEvent(QMouseEvent* event)
{
    const int column = buttonAt(event->position().toPoint());
    if (column != m_hover) {
        m_hover = column;
        setCursor(column >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
    QHeaderView::mouseMoveEvent(event);
}

void GridFilterHeader::leaveEvent(QEvent* event)
{
    if (m_hover >= 0) {
        m_hover = -1;
        unsetCursor();
        viewport()->update();
    }
    QHeaderView::leaveEvent(event);
}

void GridFilterHeader::contextMenuEvent(QContextMenuEvent* event)
{
    const int column = logicalIndexAt(event->pos());
    if (!isFilterable(column)) {
        QHeaderView::contextMenuEvent(event);
        return;
    }
    const QString caption = model() ? model()->headerData(column, Qt::Horizontal).toString() : QString();
    QMenu menu(this);
    QAction* pick = menu.addAction(funnelIcon(Active), u"Filtrer « %1 »…"_s.arg(caption));
    QAction* clear = menu.addAction(u"Effacer le filtre de « %1 »"_s.arg(caption));
    clear->setEnabled(!m_filter->columnFilter(column).isEmpty());
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == pick)
        emit filterRequested(column);
    else if (chosen == clear)
        emit clearRequested(column);
}

GridFilterPopup::GridFilterPopup(GridFilterModel* filter, int column, const QString& gridName,
                                 QWidget* parent)
    : QFrame(parent, Qt::Popup), m_filter(filter), m_column(column)
{
    setObjectName(gridName + u"_FilterPopup"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(
        u"QFrame#%1 { background: white; border: 1px solid #9FB3E0; }"
        " QLabel { color: #1B2F5E; font-size: 14px; font-weight: bold; }"
        " QLineEdit { font-size: 14px; padding: 3px 6px; border: 1px solid #9FB3E0; border-radius: 3px; }"
        " QListWidget { font-size: 14px; border: 1px solid #C9D4EE; }"
        " QListWidget::item { padding: 2px 4px; }"
        " QPushButton { font-size: 14px; padding: 4px 16px; }"_s.arg(objectName()));

    const QString caption = filter->sourceModel()->headerData(column, Qt::Horizontal).toString();
    auto* title = new QLabel(caption, this);
    m_find = new QLineEdit(this);
    m_find->setObjectName(gridName + u"_FilterFind"_s);
    m_find->setPlaceholderText(u"Chercher une valeur"_s);
    m_find->setClearButtonEnabled(true);

    m_list = new QListWidget(this);
    m_list->setObjectName(gridName + u"_FilterValues"_s);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_all = new QListWidgetItem(u"(Tous)"_s, m_list);
    QFont bold = m_all->font();
    bold.setBold(true);
    m_all->setFont(bold);
    const QStringList picked = filter->columnFilter(column);
    for (const QString& value : filter->valuesOf(column)) {
        auto* item = new QListWidgetItem(shownValue(value), m_list);
        item->setData(Qt::UserRole, value);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(picked.isEmpty() || picked.contains(value) ? Qt::Checked : Qt::Unchecked);
    }
    m_all->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    updateAll();

    m_ok = new QPushButton(u"OK"_s, this);
    m_ok->setObjectName(gridName + u"_FilterOk"_s);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(u"Annuler"_s, this);
    cancel->setObjectName(gridName + u"_FilterCancel"_s);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(title);
    layout->addWidget(m_find);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(300, qBound(200, 120 + m_list->count() * 24, 420));

    connect(m_list, &QListWidget::itemChanged, this, &GridFilterPopup::itemChanged);
    connect(m_list, &QListWidget::itemClicked, this, &GridFilterPopup::itemClicked);
    connect(m_find, &QLineEdit::textChanged, this, &GridFilterPopup::find);
    connect(m_ok, &QPushButton::clicked, this, &GridFilterPopup::accept);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_find->setFocus();
}

QListWidgetItem* GridFilterPopup::item(const QString& value) const
{
    for (int i = 1; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toString() == value)
            return m_list->item(i);
    return nullptr;
}

void GridFilterPopup::accept()
{
    QStringList values;
    bool all = true;
    for (int i = 1; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked)
            values << m_list->item(i)->data(Qt::UserRole).toString();
        else
            all = false;
    }
    if (values.isEmpty())
        return; // nothing would show; OK is disabled meanwhile
    m_filter->setColumnFilter(m_column, all ? QStringList() : values);
    close();
}

void GridFilterPopup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        accept();
    else if (event->key() == Qt::Key_Escape)
        close();
    else
        QFrame::keyPressEvent(event);
}

void GridFilterPopup::itemChanged(QListWidgetItem* item)
{
    if (m_updating)
        return;
    m_toggled = item;
    if (item == m_all) {
        // "(Tous)" checks or clears the values shown (all of them unless a value is sought).
        const Qt::CheckState state = m_all->checkState() == Qt::Unchecked ? Qt::Unchecked : Qt::Checked;
        m_updating = true;
        for (int i = 1; i < m_list->count(); ++i)
            if (!m_list->item(i)->isHidden())
                m_list->item(i)->setCheckState(state);
        m_updating = false;
    }
    updateAll();
}

void GridFilterPopup::itemClicked(QListWidgetItem* item)
{
    // A click on the text toggles as a click on the box does (which has toggled already).
    if (m_toggled == item) {
        m_toggled = nullptr;
        return;
    }
    m_toggled = nullptr;
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    m_toggled = nullptr;
}

void GridFilterPopup::find(const QString& text)
{
    for (int i = 1; i < m_list->count(); ++i)
        m_list->item(i)->setHidden(!m_list->item(i)->text().contains(text, Qt::CaseInsensitive));
    updateAll();
}

void GridFilterPopup::updateAll()
{
    int shown = 0, checked = 0, anyChecked = 0;
    for (int i = 1; i < m_list->count(); ++i) {
        const bool on = m_list->item(i)->checkState() == Qt::Checked;
        anyChecked += on ? 1 : 0;
        if (m_list->item(i)->isHidden())
            continue;
        ++shown;
        checked += on ? 1 : 0;
    }
    m_updating = true;
    m_all->setCheckState(checked == 0       ? Qt::Unchecked
                         : checked == shown ? Qt::Checked
                                            : Qt::PartiallyChecked);
    m_updating = false;
    if (m_ok)
        m_ok->setEnabled(anyChecked > 0);
}

GridFilterBar::GridFilterBar(GridFilterModel* filter, const QString& gridName, const GridStyle& look,
                             QWidget* parent)
    : QFrame(parent), m_filter(filter)
{
    setObjectName(gridName + u"_FilterBar"_s);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, look.background);
    setPalette(palette);
    setStyleSheet(
        u"QLabel { color: #1B2F5E; font-size: 14px; }"
        " QToolButton { font-size: 13px; color: #1B2F5E; padding: 2px 8px; border: 1px solid #9FB3E0;"
        " border-radius: 3px; background: white; }"
        " QToolButton:hover { background: #DCE6FF; }"_s);

    auto* icon = new QLabel(this);
    icon->setPixmap(funnelIcon(Active).pixmap(16, 16));
    auto* label = new QLabel(u"Filtre :"_s, this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    m_text = new QLabel(this);
    m_text->setObjectName(gridName + u"_Filter"_s);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(gridName + u"_FilterClear"_s);
    m_clear->setText(u"Effacer le filtre"_s);
    m_clear->setToolTip(u"Afficher toutes les lignes"_s);
    m_clear->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    m_clear->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_clear->setCursor(Qt::PointingHandCursor);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(6);
    layout->addWidget(icon);
    layout->addWidget(label);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_clear);

    connect(m_clear, &QToolButton::clicked, filter, &GridFilterModel::clearColumnFilters);
    connect(filter, &GridFilterModel::columnFilterChanged, this, &GridFilterBar::refresh);
    refresh();
}

QString GridFilterBar::text() const
{
    return m_text->text();
}

void GridFilterBar::refresh()
{
    m_text->setText(m_filter->text());
    setVisible(m_filter->hasColumnFilter());
}

GridFilterHeader* installGridFilter(QTableView* view, GridFilterModel* filter)
{
    auto* header = new GridFilterHeader(filter, view);
    view->setHorizontalHeader(header);
    QObject::connect(header, &GridFilterHeader::clearRequested, filter,
                     [filter](int column) { filter->setColumnFilter(column, {}); });
    QObject::connect(header, &GridFilterHeader::filterRequested, view, [view, header, filter](int column) {
        auto* popup = new GridFilterPopup(filter, column, view->objectName(), view);
        const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                            header->height());
        popup->move(header->viewport()->mapToGlobal(section.bottomLeft()));
        popup->show();
    });
    return header;
}

} // namespace kova
