#pragma once

#include "reports/core/PreparedReport.h"

#include <QMarginsF>

namespace kova::reports {

// Points in a millimetre.
constexpr double PointsPerMm = 72.0 / 25.4;

// How a cell prints: its font (index into the definition's fonts), ground, ink,
// alignment, whether it is turned 90 degrees and framed.
struct CellStyle
{
    int font = 0;
    ReportColour ground; // invalid: none
    ReportColour ink = ReportColour::black();
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool turned = false;
    bool frame = false;
};

// A cell of a band: its place in the band (points from the band's top-left corner, the
// page's left margin being x = 0), a text or a picture, and its style. In a text,
// "[PAGE#]" and "[TOTALPAGES#]" stand for the page number and the number of pages.
struct BandCell
{
    QRectF rect;
    QString text;
    CellStyle style;
    int image = -1; // index into the definition's images
};

// A horizontal strip of the report. A stretching band grows, up to `maxHeight`, so that
// its turned texts fit; its cells then take the band's whole height.
struct Band
{
    double height = 0;
    QList<BandCell> cells;
    bool stretch = false;
    double maxHeight = 0;

    bool isEmpty() const { return cells.isEmpty(); }
};

// An outline entry that points at a detail band; the layout finds its page.
struct OutlineMark
{
    QString text;
    int level = 0;
    int detail = 0;
};

// A banded report: the title (top of the first page), the column header (top of every
// page, under the title on the first), one detail band per row, the summary (after the
// last row) and the page footer (bottom of every page).
struct ReportDefinition
{
    QString name;
    QString title;
    QSizeF pageSize;   // points
    QMarginsF margins; // points
    QList<ReportFont> fonts;
    QList<QByteArray> images;
    Band titleBand;
    Band columnHeader;
    QList<Band> details;
    Band summary;
    Band pageFooter;
    QList<OutlineMark> outline;
    ReportTable table;

    int addFont(const ReportFont& font);
    double contentWidth() const { return pageSize.width() - margins.left() - margins.right(); }
};

// A4 landscape, 297 x 210 mm, with margins of 2.5 mm left and right and 5 mm top and
// bottom: the page of every attendance report.
QSizeF a4Landscape();
QMarginsF attendanceMargins();

} // namespace kova::reports
