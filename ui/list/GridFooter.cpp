#include "ui/list/GridFooter.h"

#include "ui/GridStyles.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// The space left free on each side of a text inside its column.
constexpr int Margin = 6;

} // namespace

GridFooter::GridFooter(QTableView* view, const GridStyle& style, QWidget* parent)
    : QWidget(parent), m_view(view)
{
    setObjectName(u"Footer_"_s + view->objectName());
    setFont(style.font);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, style.background);
    setPalette(p);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto repaint = [this] { update(); };
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, repaint);
    connect(view->horizontalHeader(), &QHeaderView::sectionMoved, this, repaint);
    connect(view->horizontalHeader(), &QHeaderView::geometriesChanged, this, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    // Columns that come with a (new) model are fitted to the texts already set.
    connect(view->horizontalHeader(), &QHeaderView::sectionCountChanged, this, &GridFooter::fitColumns);
}

void GridFooter::setText(int column, const QString& text, Qt::Alignment alignment)
{
    if (m_texts.value(column) == text && m_alignments.value(column) == alignment)
        return;
    m_texts.insert(column, text);
    m_alignments.insert(column, alignment);
    fitColumn(column);
    update();
}

void GridFooter::clear()
{
    m_texts.clear();
    m_alignments.clear();
    update();
}

QSize GridFooter::sizeHint() const
{
    return {100, fontMetrics().height() + 10};
}

int GridFooter::requiredWidth(const QString& text) const
{
    const QFontMetrics metrics = fontMetrics();
    // The ink of a glyph (bold digits) may pass its advance by a pixel or two.
    return qMax(metrics.horizontalAdvance(text), metrics.boundingRect(text).width()) + 2 * Margin + 2;
}

void GridFooter::fitColumn(int column)
{
    QHeaderView* header = m_view->horizontalHeader();
    const QString text = m_texts.value(column);
    if (text.isEmpty() || column < 0 || column >= header->count() ||
        header->sectionResizeMode(column) != QHeaderView::Interactive)
        return;
    const int needed = requiredWidth(text);
    if (header->sectionSize(column) < needed)
        header->resizeSection(column, needed);
}

void GridFooter::fitColumns()
{
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        fitColumn(it.key());
}

QRect GridFooter::textRect(int column) const
{
    const QHeaderView* header = m_view->horizontalHeader();
    if (column < 0 || column >= header->count() || header->isSectionHidden(column))
        return {};
    const int origin = m_view->frameWidth() +
                       (m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0);
    const int x = origin + header->sectionViewportPosition(column);
    return QRect(x + Margin, 0, qMax(0, header->sectionSize(column) - 2 * Margin), height());
}

QString GridFooter::shownText(int column) const
{
    const QString text = m_texts.value(column);
    const int width = textRect(column).width();
    return requiredWidth(text) - 2 * Margin <= width ? text
                                                     : fontMetrics().elidedText(text, Qt::ElideRight, width);
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(rect().topLeft(), rect().topRight());
    p.setPen(QColor(0x1B, 0x1B, 0x1B));
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        const QRect cell = textRect(it.key());
        if (cell.isEmpty())
            continue;
        p.drawText(cell, Qt::AlignVCenter | m_alignments.value(it.key(), Qt::AlignRight),
                   shownText(it.key()));
    }
}

} // namespace kova
