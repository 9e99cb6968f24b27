#include "GridFooter.h"

#include "GridStyles.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

namespace kova {

GridFooter::GridFooter(QTableView* view, const GridStyle& style, QWidget* parent)
    : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("Footer_") + view->objectName());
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
}

void GridFooter::setText(int column, const QString& text, Qt::Alignment alignment)
{
    if (m_texts.value(column) == text && m_alignments.value(column) == alignment)
        return;
    m_texts.insert(column, text);
    m_alignments.insert(column, alignment);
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

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(rect().topLeft(), rect().topRight());
    p.setPen(QColor(0x1B, 0x1B, 0x1B));
    const QHeaderView* header = m_view->horizontalHeader();
    const int origin = m_view->frameWidth() +
                       (m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0);
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        if (it.key() < 0 || it.key() >= header->count() || header->isSectionHidden(it.key()))
            continue;
        const int x = origin + header->sectionViewportPosition(it.key());
        const QRect cell(x + 6, 0, header->sectionSize(it.key()) - 12, height());
        p.drawText(cell, Qt::AlignVCenter | m_alignments.value(it.key(), Qt::AlignRight), it.value());
    }
}

} // namespace kova
