/*
 * Turns a report definition into pages of cells with their rectangles, text origins and cut texts,
 * all in points. layoutReport goes once down the bands: it works out the height of each detail,
 * opens a page when the next band would cross the footer, and adds the footers last. Layout keeps
 * the running height and writes straight into the report being built, while TextMeasure supplies
 * the widths that decide both the stretched heights and where a text is cut.
 */
#include "reports/render/ReportLayout.h"

#include "data/JobProgress.h"
#include "reports/render/TextShaper.h"

#include <QBuffer>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace kova::reports {

namespace {

// The measuring device: 1200 dots per inch, so hinting and rounding stay far below a
// hundredth of a point.
constexpr double MeasureDpi = 1200;
// 0.06 point per dot: a text 500 dots wide takes 30 points.
constexpr double PointsPerDot = 72.0 / MeasureDpi;

// Replaced in placeAt, and only for a band given a page number; elsewhere the tokens stay in the
// text as written.
const QString PageToken = u"[PAGE#]"_s;
const QString TotalPagesToken = u"[TOTALPAGES#]"_s;

// The box a text is aligned in: the cell less its padding, in the cell's own frame
// (turned cells: the frame turned with them, centred on the cell's centre).
QRectF textBox(const QRectF& cell, bool turned)
{
    if (!turned)
        return cell.adjusted(CellPadding, CellPadding, -CellPadding, -CellPadding);
    // Width and height change places and the origin moves to the cell's centre: a cell 20 wide and
    // 100 high gives a frame from (-50, -10) to (50, 10), which leaves 97 points for the length of
    // the text.
    const QRectF frame(-cell.height() / 2, -cell.width() / 2, cell.height(), cell.width());
    return frame.adjusted(CellPadding, CellPadding, -CellPadding, -CellPadding);
}

// Gives the left end of the baseline, not the text's top left corner. Without a horizontal flag
// the text goes left, without a vertical one to the middle.
QPointF textOrigin(const QRectF& box, Qt::Alignment align, double width, double ascent, double descent)
{
    double x = box.left();
    if (align & Qt::AlignRight)
        x = box.right() - width;
    else if (align & Qt::AlignHCenter)
        x = box.center().x() - width / 2;
    // Centres the span from ascent to descent: with the centre at 50, ascent 9 and descent 3, the
    // baseline falls at 53 and the text covers 44 to 56.
    double y = box.center().y() + (ascent - descent) / 2;
    if (align & Qt::AlignTop)
        y = box.top() + ascent;
    else if (align & Qt::AlignBottom)
        y = box.bottom() - descent;
    return {x, y};
}

// The picture's rectangle inside its cell: as large as fits, proportions kept, placed
// by the cell's alignment.
QRectF pictureRect(const QRectF& cell, const QSize& size, Qt::Alignment align)
{
    // A picture whose size could not be read has no proportions to keep and takes the whole cell.
    if (size.isEmpty())
        return cell;
    // A 200 x 100 picture in a 50 x 50 cell becomes 50 x 25; centred vertically, it starts 12.5
    // below the cell's top.
    QSizeF fitted = QSizeF(size).scaled(cell.size(), Qt::KeepAspectRatio);
    double x = cell.left();
    if (align & Qt::AlignRight)
        x = cell.right() - fitted.width();
    else if (align & Qt::AlignHCenter)
        x = cell.center().x() - fitted.width() / 2;
    double y = cell.top();
    if (align & Qt::AlignBottom)
        y = cell.bottom() - fitted.height();
    else if (align & Qt::AlignVCenter)
        y = cell.center().y() - fitted.height() / 2;
    return {QPointF(x, y), fitted};
}

// Keeps references to the definition and the report, so both must outlive it. Bands go down the
// last page one after the other; placeAt alone can reach an earlier page.
class Layout
{
public:
    Layout(const ReportDefinition& def, PreparedReport& out) : m_def(def), m_out(out), m_measure(def.fonts)
    {
        // An unreadable image still adds an entry, so the sizes keep the same indexes as the
        // definition's images.
        for (const QByteArray& bytes : def.images) {
            QBuffer buffer;
            buffer.setData(bytes);
            QImageReader reader(&buffer);
            m_imageSizes.append(reader.size());
        }
    }

    const TextMeasure& measure() const { return m_measure; }
    double y() const { return m_y; }
    // -1 until the first newPage, which must therefore come before any place.
    int pageIndex() const { return int(m_out.pages.size()) - 1; }

    void newPage()
    {
        // Pages hold about as many cells as the one before: room made once.
        const qsizetype before = m_out.pages.isEmpty() ? 0 : m_out.pages.last().cells.size();
        m_out.pages.append(ReportPage{});
        m_out.pages.last().cells.reserve(before + before / 8);
        m_y = m_def.margins.top();
    }

    // The band at the current height of the last page.
    void place(const Band& band, double height, int row)
    {
        placeAt(pageIndex(), m_y, band, height, row);
        m_y += height;
    }

    // The band at `top` of page `page`, with the page numbers resolved.
    void placeAt(int page, double top, const Band& band, double height, int row,
                 const QString& pageNumber = {}, const QString& pageCount = {})
    {
        const double left = m_def.margins.left();
        QList<PlacedCell>& cells = m_out.pages[page].cells;
        for (const BandCell& c : band.cells) {
            PlacedCell p;
            p.rect = QRectF(left + c.rect.x(), top + c.rect.y(), c.rect.width(),
                            band.stretch ? height : c.rect.height());
            p.font = c.style.font;
            p.ground = c.style.ground;
            p.ink = c.style.ink;
            p.align = c.style.align;
            p.turned = c.style.turned;
            p.frame = c.style.frame;
            p.row = row;
            // A cell with an image shows no text, even if it has one.
            if (c.image >= 0) {
                p.image = c.image;
                p.rect = pictureRect(p.rect, m_imageSizes.value(c.image), c.style.align);
            } else if (!c.text.isEmpty()) {
                QString text = c.text;
                if (!pageNumber.isEmpty())
                    text.replace(PageToken, pageNumber).replace(TotalPagesToken, pageCount);
                // setText reads the rectangle, font, alignment and turn of the cell, so it comes
                // after they are set.
                setText(p, text);
            }
            cells.append(std::move(p));
        }
    }

private:
    void setText(PlacedCell& p, const QString& text)
    {
        const QRectF box = textBox(p.rect, p.turned);
        p.fullText = text;
        // Most texts fit: their width is measured once.
        const double full = m_measure.width(p.font, text);
        const bool fits = full <= box.width();
        p.text = fits ? text : m_measure.fit(p.font, text, box.width());
        // The origin needs the width of the text as cut, or a shortened text would be set off its
        // right edge or centre.
        p.origin = textOrigin(box, p.align, fits ? full : m_measure.width(p.font, p.text),
                              m_measure.ascent(p.font), m_measure.descent(p.font));
    }

    const ReportDefinition& m_def;
    PreparedReport& m_out;
    TextMeasure m_measure;
    QList<QSize> m_imageSizes;
    double m_y = 0;
};

} // namespace

// The one-dot image is never drawn on: it only gives the metrics their resolution. Metrics,
// ascents and descents follow the order of the fonts, so one index serves all three.
TextMeasure::TextMeasure(const QList<ReportFont>& fonts) : m_device(1, 1, QImage::Format_ARGB32)
{
    const int dotsPerMetre = qRound(MeasureDpi / 0.0254);
    m_device.setDotsPerMeterX(dotsPerMetre);
    m_device.setDotsPerMeterY(dotsPerMetre);
    for (const ReportFont& f : fonts) {
        m_metrics.append(QFontMetricsF(qtFont(f), &m_device));
        m_ascents.append(m_metrics.last().ascent() * PointsPerDot);
        m_descents.append(m_metrics.last().descent() * PointsPerDot);
    }
}

double TextMeasure::width(int font, const QString& text) const
{
    const std::pair<int, QString> key(font, text);
    const auto found = m_widths.constFind(key);
    if (found != m_widths.cend())
        return *found;
    const double w = m_metrics.at(font).horizontalAdvance(text) * PointsPerDot;
    // Bounds the memory of a very large report. Past the limit a new text is measured at each
    // call, with the same result.
    if (m_widths.size() < 100'000)
        m_widths.insert(key, w);
    return w;
}

double TextMeasure::ascent(int font) const
{
    return m_ascents.at(font);
}

double TextMeasure::descent(int font) const
{
    return m_descents.at(font);
}

QString TextMeasure::fit(int font, const QString& text, double room) const
{
    if (width(font, text) <= room)
        return text;
    // The metrics count in dots: a room of 60 points is passed as 1000.
    return m_metrics.at(font).elidedText(text, Qt::ElideRight, room / PointsPerDot);
}

// An equal font is given its existing index. Fonts are only appended here, so indexes already
// handed out stay right.
int ReportDefinition::addFont(const ReportFont& font)
{
    const qsizetype found = fonts.indexOf(font);
    if (found >= 0)
        return int(found);
    fonts.append(font);
    return int(fonts.size()) - 1;
}

QSizeF a4Landscape()
{
    return {297 * PointsPerMm, 210 * PointsPerMm};
}

QMarginsF attendanceMargins()
{
    // In the order left, top, right, bottom.
    return {2.5 * PointsPerMm, 5 * PointsPerMm, 2.5 * PointsPerMm, 5 * PointsPerMm};
}

double bandHeight(const Band& band, const TextMeasure& measure)
{
    if (!band.stretch)
        return band.height;
    // A turned text runs along the height, so its width sets the height needed: 80 points of text
    // ask for 80 + 3 + 1 = 84.
    double height = band.height;
    for (const BandCell& c : band.cells)
        if (c.style.turned && !c.text.isEmpty())
            height = qMax(height, measure.width(c.style.font, c.text) + 2 * CellPadding + 1);
    // A maxHeight of 0 means no limit. Under a limit of 60 the same text has 57 points left and is
    // cut when placed.
    return band.maxHeight > 0 ? qMin(height, band.maxHeight) : height;
}

std::optional<PreparedReport> layoutReport(const ReportDefinition& def, JobProgress* progress)
{
    PreparedReport out;
    out.name = def.name;
    out.title = def.title;
    out.pageSize = def.pageSize;
    out.fonts = def.fonts;
    out.images = def.images;
    out.table = def.table;
    out.rowCount = int(def.details.size());

    Layout layout(def, out);
    // Where the body must end: a page 600 high with a bottom margin of 15 and a footer of 20 gives
    // 565.
    const double footerTop = def.pageSize.height() - def.margins.bottom() - def.pageFooter.height;
    const qsizetype total = def.details.size();
    if (progress)
        progress->setCount(0, total);

    layout.newPage();
    layout.place(def.titleBand, def.titleBand.height, -1);
    layout.place(def.columnHeader, def.columnHeader.height, -1);
    // The height at which this page's first detail starts. While y is still there, no new page is
    // opened, so a band taller than a page is placed once and runs past the footer instead of
    // opening pages forever.
    double firstRowTop = layout.y();
    QList<std::pair<int, double>> rowPlaces; // detail -> page, top
    rowPlaces.reserve(total);
    for (qsizetype i = 0; i < total; ++i) {
        const Band& band = def.details.at(i);
        const double height = bandHeight(band, layout.measure());
        // A band that would cross the footer starts a new page, unless it is the first
        // of its page (it could then never be placed).
        if (layout.y() + height > footerTop && layout.y() > firstRowTop) {
            layout.newPage();
            layout.place(def.columnHeader, def.columnHeader.height, -1);
            firstRowTop = layout.y();
        }
        // Noted before place moves the height on, one entry per detail, so that the outline can
        // look up a detail by its index.
        rowPlaces.append({layout.pageIndex(), layout.y()});
        layout.place(band, height, int(i));
        // Reports every 128 details and at the last one: 1000 details make 8 reports. A stop drops
        // the pages laid out so far.
        if (progress && (i % 128 == 127 || i + 1 == total)) {
            progress->setCount(i + 1, total);
            if (progress->cancelRequested())
                return std::nullopt;
        }
    }
    if (!def.summary.isEmpty()) {
        if (layout.y() + def.summary.height > footerTop) {
            layout.newPage();
            layout.place(def.columnHeader, def.columnHeader.height, -1);
        }
        layout.place(def.summary, def.summary.height, -1);
    }

    // The footers, now that the number of pages is known.
    const QString pageCount = QString::number(out.pages.size());
    for (int p = 0; p < out.pages.size(); ++p)
        layout.placeAt(p, footerTop, def.pageFooter, def.pageFooter.height, -1, QString::number(p + 1),
                       pageCount);

    for (const OutlineMark& mark : def.outline) {
        // A mark that points to no detail is left out of the outline.
        if (mark.detail < 0 || mark.detail >= rowPlaces.size())
            continue;
        const auto [page, top] = rowPlaces.at(mark.detail);
        out.outline.append({mark.text, mark.level, page, top});
    }
    return out;
}

} // namespace kova::reports
