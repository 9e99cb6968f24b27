#include "reports/preview/PageView.h"

#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace kova::reports {

namespace {

constexpr int Gap = 16;         // pixels around and between pages
constexpr int CachedPages = 12; // page images kept at the current zoom
const QColor Backdrop(0x80, 0x88, 0x96);

} // namespace

PageView::PageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"Pages"_s);
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PageView::setReport(const PreparedReport* report)
{
    m_report = report;
    m_marks.clear();
    refresh();
}

void PageView::setZoom(double zoom)
{
    m_zoom = qBound(0.1, zoom, 8.0);
    refresh();
}

double PageView::scale() const
{
    return m_zoom * logicalDpiX() / 72.0;
}

QSize PageView::pagePixels() const
{
    if (!m_report)
        return {};
    return QSize(qRound(m_report->pageSize.width() * scale()), qRound(m_report->pageSize.height() * scale()));
}

QSize PageView::sizeHint() const
{
    const QSize page = pagePixels();
    const int pages = m_report ? int(m_report->pages.size()) : 0;
    return {page.width() + 2 * Gap, pages * (page.height() + Gap) + Gap};
}

QRect PageView::pageRect(int page) const
{
    const QSize size = pagePixels();
    const int x = qMax(Gap, (width() - size.width()) / 2);
    return {QPoint(x, Gap + page * (size.height() + Gap)), size};
}

QPoint PageView::toWidget(int page, const QPointF& points) const
{
    return pageRect(page).topLeft() + (points * scale()).toPoint();
}

QPointF PageView::toPoints(int page, const QPoint& widget) const
{
    return QPointF(widget - pageRect(page).topLeft()) / scale();
}

int PageView::pageAt(const QPoint& point) const
{
    if (!m_report)
        return -1;
    const int step = pagePixels().height() + Gap;
    const int page = step > 0 ? (point.y() - Gap) / step : -1;
    if (page < 0 || page >= m_report->pages.size() || !pageRect(page).contains(point))
        return -1;
    return page;
}

double PageView::zoomToFit(int width) const
{
    if (!m_report || m_report->pageSize.width() <= 0)
        return 1.0;
    return (width - 2 * Gap) / (m_report->pageSize.width() * logicalDpiX() / 72.0);
}

double PageView::zoomToFit(const QSize& size) const
{
    if (!m_report || m_report->pageSize.height() <= 0)
        return 1.0;
    const double byHeight = (size.height() - 2 * Gap) / (m_report->pageSize.height() * logicalDpiY() / 72.0);
    return qMin(zoomToFit(size.width()), byHeight);
}

void PageView::setMarks(const QHash<int, PageMarks>& marks)
{
    QSet<int> touched;
    for (auto it = m_marks.cbegin(); it != m_marks.cend(); ++it)
        touched.insert(it.key());
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        touched.insert(it.key());
    m_marks = marks;
    for (int page : touched)
        m_images.remove(page);
    update();
}

void PageView::selectCells(int page, const QList<int>& cells, bool add)
{
    QHash<int, PageMarks> marks = m_marks;
    if (!add)
        for (PageMarks& m : marks)
            m.selected.clear();
    for (int cell : cells) {
        QSet<int>& selected = marks[page].selected;
        if (add && selected.contains(cell))
            selected.remove(cell);
        else
            selected.insert(cell);
    }
    setMarks(marks);
    emit selectionChanged();
}

void PageView::selectArea(int page, const QRectF& area)
{
    if (!m_report || page < 0 || page >= m_report->pages.size())
        return;
    // A drag along a line covers the cells it crosses.
    const QRectF swept = area.normalized().adjusted(-0.5, -0.5, 0.5, 0.5);
    QList<int> cells;
    const QList<PlacedCell>& placed = m_report->pages.at(page).cells;
    for (int i = 0; i < placed.size(); ++i)
        if (!placed.at(i).fullText.isEmpty() && swept.intersects(placed.at(i).rect))
            cells << i;
    selectCells(page, cells);
}

void PageView::clearSelection()
{
    selectCells(0, {});
}

int PageView::cellAt(int page, const QPointF& points) const
{
    const QList<PlacedCell>& cells = m_report->pages.at(page).cells;
    // The last drawn cell on top; texts before pictures and empty frames.
    for (int i = int(cells.size()) - 1; i >= 0; --i)
        if (!cells.at(i).fullText.isEmpty() && cells.at(i).rect.contains(points))
            return i;
    return -1;
}

void PageView::refresh()
{
    m_images.clear();
    m_imageOrder.clear();
    setMinimumSize(sizeHint());
    updateGeometry();
    update();
}

const QImage& PageView::pageImage(int page)
{
    auto found = m_images.find(page);
    if (found != m_images.end()) {
        m_imageOrder.removeOne(page);
        m_imageOrder.append(page);
        return *found;
    }
    const double ratio = devicePixelRatioF();
    const double dpi = scale() * 72.0 * ratio;
    QImage image = renderPage(*m_report, page, dpi, m_marks.contains(page) ? &m_marks[page] : nullptr);
    image.setDevicePixelRatio(ratio);
    if (m_imageOrder.size() >= CachedPages)
        m_images.remove(m_imageOrder.takeFirst());
    m_imageOrder.append(page);
    return *m_images.insert(page, image);
}

void PageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Backdrop);
    if (!m_report)
        return;
    for (int page = 0; page < m_report->pages.size(); ++page) {
        const QRect rect = pageRect(page);
        if (rect.bottom() < event->rect().top())
            continue;
        if (rect.top() > event->rect().bottom())
            break;
        painter.fillRect(rect.translated(3, 3), QColor(0, 0, 0, 60));
        painter.drawImage(rect.topLeft(), pageImage(page));
    }
    if (!m_rubber.isNull()) {
        painter.setPen(QPen(QColor(0x33, 0x66, 0xCC), 1, Qt::DashLine));
        painter.setBrush(QColor(0x33, 0x66, 0xCC, 0x30));
        painter.drawRect(m_rubber);
    }
}

void PageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_report)
        return;
    m_pressPoint = event->position().toPoint();
    m_pressPage = pageAt(m_pressPoint);
    if (m_pressPage < 0) {
        clearSelection();
        return;
    }
    const int cell = cellAt(m_pressPage, toPoints(m_pressPage, m_pressPoint));
    const bool add = event->modifiers() & Qt::ControlModifier;
    if (cell >= 0)
        selectCells(m_pressPage, {cell}, add);
    else if (!add)
        clearSelection();
}

void PageView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressPage < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    m_rubber = QRect(m_pressPoint, event->position().toPoint()).normalized();
    update();
}

void PageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressPage >= 0 && !m_rubber.isNull() && m_rubber.width() + m_rubber.height() > 6) {
        const QRectF area(toPoints(m_pressPage, m_rubber.topLeft()),
                          toPoints(m_pressPage, m_rubber.bottomRight()));
        selectArea(m_pressPage, area);
    }
    m_rubber = {};
    m_pressPage = -1;
    update();
    QWidget::mouseReleaseEvent(event);
}

} // namespace kova::reports
