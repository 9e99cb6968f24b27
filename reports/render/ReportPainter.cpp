#include "ReportPainter.h"

#include "JobProgress.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QSaveFile>
#include <QTextLayout>

namespace kova::reports {

namespace {

const QColor FrameColour(0x80, 0x80, 0x80);
const QColor SelectedColour(0x33, 0x66, 0xCC, 0x55);
const QColor FoundColour(0xFF, 0xB0, 0x00, 0x60);
const QColor CurrentColour(0xFF, 0x60, 0x00, 0x90);
constexpr double FrameWidth = 0.5; // points
constexpr int PdfDpi = 1200;
constexpr double TextScale = 64;

QPageLayout pageLayoutOf(const PreparedReport& report)
{
    const QSizeF size = report.pageSize;
    const bool landscape = size.width() > size.height();
    const QSizeF portrait = landscape ? size.transposed() : size;
    return QPageLayout(QPageSize(portrait, QPageSize::Point),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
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

// The edges of framed cells as lines: collinear edges that touch or overlap become one.
QList<QLineF> gridLines(const QList<QRectF>& frames)
{
    struct Segment
    {
        double at; // y of a horizontal edge, x of a vertical one
        double from;
        double to;
    };
    QList<Segment> horizontal, vertical;
    for (const QRectF& r : frames) {
        horizontal << Segment{r.top(), r.left(), r.right()} << Segment{r.bottom(), r.left(), r.right()};
        vertical << Segment{r.left(), r.top(), r.bottom()} << Segment{r.right(), r.top(), r.bottom()};
    }
    auto merge = [](QList<Segment>& segments) {
        std::sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) {
            return a.at != b.at ? a.at < b.at : a.from < b.from;
        });
        QList<Segment> merged;
        for (const Segment& s : std::as_const(segments)) {
            if (!merged.isEmpty() && qAbs(merged.last().at - s.at) < 1e-6 &&
                s.from <= merged.last().to + 1e-6) {
                merged.last().to = qMax(merged.last().to, s.to);
                continue;
            }
            merged.append(s);
        }
        return merged;
    };
    QList<QLineF> lines;
    for (const Segment& s : merge(horizontal))
        lines << QLineF(s.from, s.at, s.to, s.at);
    for (const Segment& s : merge(vertical))
        lines << QLineF(s.at, s.from, s.at, s.to);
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
        // per inch, so the size is given in the world's units.
        f.setPointSizeF(m_report.fonts.value(index).points * TextScale * 72.0 / dpi);
        found = m_fonts.insert(key, f);
    }
    return *found;
}

const ReportPainter::Shaped& ReportPainter::shaped(int fontIndex, const QString& text,
                                                   const QPaintDevice* device)
{
    const int dpi = device ? device->logicalDpiY() : 72;
    const QString key = QStringLiteral("%1/%2/").arg(fontIndex).arg(dpi) + text;
    auto found = m_shaped.find(key);
    if (found != m_shaped.end())
        return *found;
    // Shaping is the costly part of drawing a text: most texts of a report repeat
    // ("P", "0", the month, the schedule), so each is shaped once.
    QTextLayout layout(text, font(fontIndex, device), const_cast<QPaintDevice*>(device));
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e9);
    layout.endLayout();
    Shaped shapedText{layout.glyphRuns(), line.ascent()};
    return *m_shaped.insert(key, shapedText);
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
    QHash<QRgb, QList<QRectF>> grounds;
    QList<QRectF> frames;
    for (const PlacedCell& c : cells) {
        if (c.ground.isValid())
            grounds[c.ground.rgba()].append(c.rect);
        if (c.frame)
            frames.append(c.rect);
    }
    painter.setPen(Qt::NoPen);
    for (auto it = grounds.begin(); it != grounds.end(); ++it) {
        const QList<QRectF> joined = joinTouching(it.value());
        painter.setBrush(QColor::fromRgba(it.key()));
        painter.drawRects(joined.constData(), int(joined.size()));
    }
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
    painter.setPen(QPen(FrameColour, FrameWidth, Qt::SolidLine, Qt::SquareCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(lines.constData(), int(lines.size()));

    // Texts, in 1/TextScale points: fonts come in whole pixels of the world, which at one
    // point per unit would round 6.5 points up to 7. The glyphs of a page are gathered by
    // font, ink and turning, and each gathering drawn at once: a PDF then holds a few text
    // objects a page instead of one per cell. Turned texts are placed in the turned frame.
    struct Batch
    {
        QRawFont font;
        QColor ink;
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
        for (const QGlyphRun& run : text.runs) {
            const QRawFont font = run.rawFont();
            auto batch = std::find_if(batches.begin(), batches.end(), [&](const Batch& b) {
                return b.turned == c.turned && b.ink == c.ink && b.font == font;
            });
            if (batch == batches.end()) {
                batches.append(Batch{font, c.ink, c.turned, {}, {}});
                batch = batches.end() - 1;
            }
            batch->glyphs += run.glyphIndexes();
            for (const QPointF& position : run.positions())
                batch->positions.append(position + at);
        }
    }
    painter.scale(1.0 / TextScale, 1.0 / TextScale);
    const QTransform base = painter.transform();
    QTransform turned = base;
    turned.rotate(-90);
    for (const Batch& batch : std::as_const(batches)) {
        painter.setPen(batch.ink);
        painter.setTransform(batch.turned ? turned : base);
        QGlyphRun run;
        run.setRawFont(batch.font);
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
