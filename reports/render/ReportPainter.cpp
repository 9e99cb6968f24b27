#include "ReportPainter.h"

#include "JobProgress.h"

#include <QGlyphRun>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <cstdint>
#include <vector>

namespace kova::reports {

namespace {

const QColor FrameColour(0x80, 0x80, 0x80);
const QColor SelectedColour(0x33, 0x66, 0xCC, 0x55);
const QColor FoundColour(0xFF, 0xB0, 0x00, 0x60);
const QColor CurrentColour(0xFF, 0x60, 0x00, 0x90);
constexpr double FrameWidth = 0.5; // points
constexpr int PdfDpi = 1200;
constexpr double TextScale = 64;
// Texts are shaped at 1/ShapeShrink of the drawing size, then scaled up: the font engine
// keeps the glyph metrics of such sizes, while at the drawing size it reloads every
// glyph's outline for each text shaped. Metrics scale linearly (no hinting).
constexpr double ShapeShrink = 4;

QPageLayout pageLayoutOf(const PreparedReport& report)
{
    const QSizeF size = report.pageSize;
    const bool landscape = size.width() > size.height();
    const QSizeF portrait = landscape ? size.transposed() : size;
    return QPageLayout(QPageSize(portrait, QPageSize::Point),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// A rectangle of points in whole 1/TextScale points; touching rectangles still touch.
QRectF inUnits(const QRectF& r)
{
    return QRectF(QPointF(qRound(r.left() * TextScale), qRound(r.top() * TextScale)),
                  QPointF(qRound(r.right() * TextScale), qRound(r.bottom() * TextScale)));
}

// Rectangles of one line (same top and height) that touch, joined into one.
QList<QRectF> joinTouching(QList<QRectF> rects)
{
    std::sort(rects.begin(), rects.end(), [](const QRectF& a, const QRectF& b) {
        if (a.top() != b.top())
            return a.top() < b.top();
        if (a.height() != b.height())
            return a.height() < b.height();
        return a.left() < b.left();
    });
    QList<QRectF> joined;
    for (const QRectF& r : std::as_const(rects)) {
        if (!joined.isEmpty()) {
            QRectF& last = joined.last();
            if (last.top() == r.top() && last.height() == r.height() &&
                qAbs(last.right() - r.left()) < 1e-6) {
                last.setRight(r.right());
                continue;
            }
        }
        joined.append(r);
    }
    return joined;
}

// Edges of framed cells gathered by the line they lie on (y of a horizontal line, x of a
// vertical one): a page has a few dozen lines, and as cells come row by row each line's
// edges mostly arrive in order, so they seldom need sorting.
class Edges
{
public:
    struct Segment
    {
        double from;
        double to;
    };

    void add(double at, double from, double to)
    {
        // Cells of a row share their top and bottom, and a cell's left is the right of
        // the cell before it: most edges fall on one of the two lines used last.
        std::size_t line = 0;
        if (m_recent[0] < m_lines.size() && m_lines[m_recent[0]].at == at) {
            line = m_recent[0];
        } else if (m_recent[1] < m_lines.size() && m_lines[m_recent[1]].at == at) {
            line = m_recent[1];
        } else {
            auto found = m_index.constFind(at);
            if (found == m_index.cend()) {
                found = m_index.insert(at, m_lines.size());
                m_lines.push_back(Line{at, {}});
            }
            line = *found;
        }
        if (line != m_recent[0]) {
            m_recent[1] = m_recent[0];
            m_recent[0] = line;
        }
        // An edge that continues the line's last one (the next cell of a row, the same
        // column one row down) lengthens it: the lines stay short and in order.
        std::vector<Segment>& segments = m_lines[line].segments;
        if (!segments.empty() && from >= segments.back().from && from <= segments.back().to + 1e-6) {
            segments.back().to = qMax(segments.back().to, to);
            return;
        }
        segments.push_back(Segment{from, to});
    }

    // Collinear segments that touch or overlap merged into one, line after line in order
    // of position, each line in order along it.
    template <typename Out> void merge(Out out)
    {
        std::sort(m_lines.begin(), m_lines.end(), [](const Line& a, const Line& b) { return a.at < b.at; });
        auto byStart = [](const Segment& a, const Segment& b) { return a.from < b.from; };
        bool open = false;
        double lastAt = 0;
        Segment last{0, 0};
        for (Line& line : m_lines) {
            if (!std::is_sorted(line.segments.cbegin(), line.segments.cend(), byStart))
                std::sort(line.segments.begin(), line.segments.end(), byStart);
            for (const Segment& s : line.segments) {
                if (open && qAbs(lastAt - line.at) < 1e-6 && s.from <= last.to + 1e-6) {
                    last.to = qMax(last.to, s.to);
                    continue;
                }
                if (open)
                    out(lastAt, last);
                open = true;
                lastAt = line.at;
                last = s;
            }
        }
        if (open)
            out(lastAt, last);
    }

private:
    struct Line
    {
        double at;
        std::vector<Segment> segments;
    };
    QHash<double, std::size_t> m_index;
    std::vector<Line> m_lines;
    std::size_t m_recent[2] = {SIZE_MAX, SIZE_MAX};
};

// The edges of framed cells as the fewest lines: the shared edges of a grid drawn once.
QList<QLineF> gridLines(const QList<QRectF>& frames)
{
    Edges horizontal, vertical;
    for (const QRectF& r : frames) {
        horizontal.add(r.top(), r.left(), r.right());
        horizontal.add(r.bottom(), r.left(), r.right());
        vertical.add(r.left(), r.top(), r.bottom());
        vertical.add(r.right(), r.top(), r.bottom());
    }
    QList<QLineF> lines;
    horizontal.merge([&lines](double at, const Edges::Segment& s) { lines << QLineF(s.from, at, s.to, at); });
    vertical.merge([&lines](double at, const Edges::Segment& s) { lines << QLineF(at, s.from, at, s.to); });
    return lines;
}

} // namespace

ReportPainter::ReportPainter(const PreparedReport& report) : m_report(report) {}

const QImage& ReportPainter::picture(int index)
{
    auto found = m_pictures.find(index);
    if (found == m_pictures.end())
        found = m_pictures.insert(index, QImage::fromData(m_report.images.value(index)));
    return *found;
}

const QFont& ReportPainter::font(int index, const QPaintDevice* device)
{
    const int dpi = device ? device->logicalDpiY() : 72;
    const qint64 key = (qint64(index) << 32) | quint32(dpi);
    auto found = m_fonts.find(key);
    if (found == m_fonts.end()) {
        QFont f = m_report.fonts.value(index).font();
        // The world maps 1/TextScale points to dots; the device sizes fonts by its own dots
        // per inch, so the size is given in the world's units (here the shaping size).
        f.setPointSizeF(m_report.fonts.value(index).points * TextScale / ShapeShrink * 72.0 / dpi);
        // Resolved for the device once: every text shaped with it then shares its font
        // engine instead of looking one up.
        found = m_fonts.insert(key, device ? QFont(f, device) : f);
    }
    return *found;
}

int ReportPainter::rawFontIndex(const QRawFont& shapingFont)
{
    for (const auto& [shaping, index] : std::as_const(m_shapingFonts))
        if (shaping == shapingFont)
            return index;
    QRawFont drawing = shapingFont;
    drawing.setPixelSize(shapingFont.pixelSize() * ShapeShrink);
    m_rawFonts.append(drawing);
    m_shapingFonts.append({shapingFont, int(m_rawFonts.size()) - 1});
    return m_shapingFonts.last().second;
}

bool ReportPainter::isBlank(int rawFont, quint32 glyph)
{
    const qint64 key = (qint64(rawFont) << 32) | glyph;
    auto found = m_blank.constFind(key);
    if (found == m_blank.cend())
        found = m_blank.insert(key, m_rawFonts.at(rawFont).boundingRect(glyph).isEmpty());
    return *found;
}

const ReportPainter::Shaped& ReportPainter::shaped(int fontIndex, const QString& text,
                                                   const QPaintDevice* device)
{
    const int dpi = device ? device->logicalDpiY() : 72;
    QHash<QString, Shaped>& texts = m_shaped[(qint64(fontIndex) << 32) | quint32(dpi)];
    auto found = texts.constFind(text);
    if (found != texts.cend())
        return *found;
    // Shaping is the costly part of drawing a text: most texts of a report repeat
    // ("P", "0", the month, the schedule), so each is shaped once.
    QTextLayout layout(text, font(fontIndex, device));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e9);
    layout.endLayout();
    Shaped shapedText;
    shapedText.ascent = line.ascent() * ShapeShrink;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // Blank glyphs (spaces) draw nothing: a PDF need not hold them.
        GlyphRun kept{rawFontIndex(run.rawFont()), {}, {}};
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            if (isBlank(kept.rawFont, glyphs.at(i)))
                continue;
            kept.glyphs.append(glyphs.at(i));
            kept.positions.append(positions.at(i) * ShapeShrink);
        }
        if (!kept.glyphs.isEmpty())
            shapedText.runs.append(std::move(kept));
    }
    return *texts.insert(text, std::move(shapedText));
}

void ReportPainter::paintPage(QPainter& painter, int page, const PageMarks* marks)
{
    if (page < 0 || page >= m_report.pages.size())
        return;
    const QPaintDevice* device = painter.device();
    const QList<PlacedCell>& cells = m_report.pages.at(page).cells;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    // Grounds, one call per colour with the touching cells of a line joined; pictures and
    // marks; then every frame as the fewest lines (the shared edges of a grid drawn once).
    // Grounds, frames and texts are drawn in whole 1/TextScale points, which a PDF writes
    // as short integers.
    const QTransform points = painter.transform();
    const QTransform units = QTransform::fromScale(1.0 / TextScale, 1.0 / TextScale) * points;
    QHash<QRgb, QList<QRectF>> grounds;
    QList<QRectF> frames;
    for (const PlacedCell& c : cells) {
        if (c.ground.isValid())
            grounds[c.ground.rgba()].append(inUnits(c.rect));
        if (c.frame)
            frames.append(inUnits(c.rect));
    }
    painter.setTransform(units);
    painter.setPen(Qt::NoPen);
    for (auto it = grounds.begin(); it != grounds.end(); ++it) {
        const QList<QRectF> joined = joinTouching(it.value());
        painter.setBrush(QColor::fromRgba(it.key()));
        painter.drawRects(joined.constData(), int(joined.size()));
    }
    painter.setTransform(points);
    for (int i = 0; i < cells.size(); ++i) {
        const PlacedCell& c = cells.at(i);
        if (c.image >= 0) {
            const QImage& image = picture(c.image);
            if (!image.isNull())
                painter.drawImage(c.rect, image);
        }
        if (marks && marks->selected.contains(i))
            painter.fillRect(c.rect, SelectedColour);
        if (marks && marks->found.contains(i))
            painter.fillRect(c.rect, i == marks->current ? CurrentColour : FoundColour);
    }
    const QList<QLineF> lines = gridLines(frames);
    painter.setTransform(units);
    painter.setPen(QPen(FrameColour, FrameWidth * TextScale, Qt::SolidLine, Qt::SquareCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(lines.constData(), int(lines.size()));

    // Texts, in 1/TextScale points: fonts come in whole pixels of the world, which at one
    // point per unit would round 6.5 points up to 7. The glyphs of a page are gathered by
    // font, ink and turning, and each gathering drawn at once: a PDF then holds a few text
    // objects a page instead of one per cell. Turned texts are placed in the turned frame.
    // Glyphs sit on whole units (1/TextScale point, far below what a printer shows): the
    // PDF then writes each glyph's offset as a short integer instead of a long fraction,
    // which is most of what the PDF writer formats and compresses.
    struct Batch
    {
        int rawFont = 0;
        QRgb ink = 0;
        bool turned = false;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    QList<Batch> batches;
    for (const PlacedCell& c : cells) {
        if (c.text.isEmpty())
            continue;
        const Shaped& text = shaped(c.font, c.text, device);
        QPointF at = c.origin * TextScale - QPointF(0, text.ascent);
        if (c.turned)
            at += QPointF(-c.rect.center().y(), c.rect.center().x()) * TextScale;
        const QRgb ink = c.ink.rgba();
        for (const GlyphRun& run : text.runs) {
            auto batch = std::find_if(batches.begin(), batches.end(), [&](const Batch& b) {
                return b.rawFont == run.rawFont && b.ink == ink && b.turned == c.turned;
            });
            if (batch == batches.end()) {
                batches.append(Batch{run.rawFont, ink, c.turned, {}, {}});
                batch = batches.end() - 1;
            }
            batch->glyphs += run.glyphs;
            for (const QPointF& position : run.positions) {
                const QPointF placed = position + at;
                batch->positions.append(QPointF(qRound(placed.x()), qRound(placed.y())));
            }
        }
    }
    QTransform turned = units;
    turned.rotate(-90);
    for (const Batch& batch : std::as_const(batches)) {
        painter.setPen(QColor::fromRgba(batch.ink));
        painter.setTransform(batch.turned ? turned : units);
        QGlyphRun run;
        run.setRawFont(m_rawFonts.at(batch.rawFont));
        run.setGlyphIndexes(batch.glyphs);
        run.setPositions(batch.positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    painter.restore();
}

bool writePdf(const PreparedReport& report, QIODevice& device, QString* error, JobProgress* progress)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (report.pages.isEmpty())
        return fail(QStringLiteral("l'état n'a aucune page"));
    QPdfWriter writer(&device);
    writer.setResolution(PdfDpi);
    writer.setPageLayout(pageLayoutOf(report));
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("KOVA ZEVIZEDEZ"));
    QPainter painter;
    if (!painter.begin(&writer))
        return fail(QStringLiteral("le PDF n'a pas pu être commencé"));
    ReportPainter pages(report);
    const qsizetype total = report.pages.size();
    if (progress)
        progress->setStep(QStringLiteral("Écriture du PDF"), total);
    for (int p = 0; p < total; ++p) {
        if (p > 0 && !writer.newPage()) {
            painter.end();
            return fail(QStringLiteral("le PDF n'a pas pu recevoir la page %1").arg(p + 1));
        }
        painter.resetTransform();
        painter.scale(PdfDpi / 72.0, PdfDpi / 72.0);
        pages.paintPage(painter, p);
        if (progress) {
            progress->setCount(p + 1, total);
            if (progress->cancelRequested()) {
                painter.end();
                return fail(jobCancelledText());
            }
        }
    }
    if (!painter.end())
        return fail(QStringLiteral("le PDF n'a pas pu être terminé"));
    return true;
}

bool writePdf(const PreparedReport& report, const QString& file, QString* error, JobProgress* progress)
{
    QSaveFile target(file);
    if (!target.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("impossible d'écrire %1 : %2").arg(file, target.errorString());
        return false;
    }
    if (!writePdf(report, target, error, progress))
        return false;
    if (!target.commit()) {
        if (error)
            *error = QStringLiteral("impossible d'écrire %1 : %2").arg(file, target.errorString());
        return false;
    }
    return true;
}

QImage renderPage(const PreparedReport& report, int page, double wantedDpi, const PageMarks* marks)
{
    // Whole dots per inch: the device sizes fonts by its whole number, the world by this one.
    const double dpi = qMax(1, qRound(wantedDpi));
    const QSize size(qCeil(report.pageSize.width() * dpi / 72.0),
                     qCeil(report.pageSize.height() * dpi / 72.0));
    QImage image(size, QImage::Format_RGB32);
    const int dotsPerMetre = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(dpi / 72.0, dpi / 72.0);
    ReportPainter(report).paintPage(painter, page, marks);
    painter.end();
    return image;
}

} // namespace kova::reports
