#pragma once

#include "reports/render/ReportPainter.h"

#include <QHash>
#include <QImage>
#include <QWidget>

namespace kova::reports {

// The pages of a prepared report one under the other at a zoom, drawn on demand, with
// the cells the user selected and the ones a search found marked on them. A click
// selects a cell, Ctrl+click adds or removes one, a drag selects the cells it covers.
class PageView : public QWidget
{
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    void setReport(const PreparedReport* report);
    // 1.0 shows the page at its printed size on the screen.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    // Screen pixels per point at the current zoom.
    double scale() const;

    // Where a page and a point of it (in points) lie in the widget.
    QRect pageRect(int page) const;
    QPoint toWidget(int page, const QPointF& points) const;
    // The page under a widget point, -1 between pages.
    int pageAt(const QPoint& point) const;
    // The zoom at which a page fills `width` (or `size`) pixels.
    double zoomToFit(int width) const;
    double zoomToFit(const QSize& size) const;

    // Selection and search marks, as cell indices per page.
    void setMarks(const QHash<int, PageMarks>& marks);
    const QHash<int, PageMarks>& marks() const { return m_marks; }
    void selectCells(int page, const QList<int>& cells, bool add = false);
    void selectArea(int page, const QRectF& area); // area in points
    void clearSelection();

    QSize sizeHint() const override;

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QSize pagePixels() const;
    const QImage& pageImage(int page);
    int cellAt(int page, const QPointF& points) const;
    QPointF toPoints(int page, const QPoint& widget) const;
    void refresh();

    const PreparedReport* m_report = nullptr;
    double m_zoom = 1.0;
    QHash<int, PageMarks> m_marks;
    QHash<int, QImage> m_images;
    QList<int> m_imageOrder; // least recently drawn first
    QPoint m_pressPoint;
    int m_pressPage = -1;
    QRect m_rubber;
};

} // namespace kova::reports
