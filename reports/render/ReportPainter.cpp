#include "reports/render/ReportPainter.h"

#include "data/JobProgress.h"
#include "data/Sql.h"
#include "reports/render/PagePlan.h"
#include "reports/render/PdfWriter.h"

#include <QGlyphRun>
#include <QPainter>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace kova::reports {

namespace {

const QColor SelectedColour(0x33, 0x66, 0xCC, 0x55);
const QColor FoundColour(0xFF, 0xB0, 0x00, 0x60);
const QColor CurrentColour(0xFF, 0x60, 0x00, 0x90);
} // namespace

ReportPainter::ReportPainter(const PreparedReport& report) : m_report(report), m_shaper(report.fonts) {}

const QImage& ReportPainter::picture(int index)
{
    auto found = m_pictures.find(index);
    if (found == m_pictures.end())
        found = m_pictures.insert(index, QImage::fromData(m_report.images.value(index)));
    return *found;
}

void ReportPainter::paintPage(QPainter& painter, int page, const PageMarks* marks)
{
    if (page < 0 || page >= m_report.pages.size())
        return;
    const QList<PlacedCell>& cells = m_report.pages.at(page).cells;
    const PagePlan plan = planPage(m_report.pages.at(page), m_shaper);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    // Grounds, pictures and marks, frames, then texts, as the plan gathers them.
    const QTransform points = painter.transform();
    const QTransform units = QTransform::fromScale(1.0 / TextScale, 1.0 / TextScale) * points;
    painter.setTransform(units);
    painter.setPen(Qt::NoPen);
    for (const PagePlan::Ground& ground : plan.grounds) {
        painter.setBrush(ground.colour);
        painter.drawRects(ground.rects.constData(), int(ground.rects.size()));
    }
    painter.setTransform(points);
    for (const PagePlan::Picture& p : plan.pictures) {
        const QImage& image = picture(p.image);
        if (!image.isNull())
            painter.drawImage(p.rect, image);
    }
    for (int i = 0; marks && i < cells.size(); ++i) {
        if (marks->selected.contains(i))
            painter.fillRect(cells.at(i).rect, SelectedColour);
        if (marks->found.contains(i))
            painter.fillRect(cells.at(i).rect, i == marks->current ? CurrentColour : FoundColour);
    }
    painter.setTransform(units);
    painter.setPen(QPen(FrameColour, FrameWidth * TextScale, Qt::SolidLine, Qt::SquareCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(plan.frames.constData(), int(plan.frames.size()));

    // Each gathering of glyphs drawn at once, on whole units (1/TextScale point, far below
    // what a printer shows).
    QTransform turned = units;
    turned.rotate(-90);
    for (const PagePlan::Text& text : plan.texts) {
        QList<quint32> glyphs;
        QList<QPointF> positions;
        for (const PagePlan::PlacedRun& placed : text.runs) {
            glyphs += placed.run.glyphs;
            for (const QPointF& position : placed.run.positions) {
                const QPointF at = position + placed.at;
                positions.append(QPointF(qRound(at.x()), qRound(at.y())));
            }
        }
        painter.setPen(QColor::fromRgba(text.ink));
        painter.setTransform(text.turned ? turned : units);
        QGlyphRun run;
        run.setRawFont(m_shaper.fonts().at(text.font));
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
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
        return fail(u"l'état n'a aucune page"_s);
    PdfWriter writer(report, device);
    if (!writer.begin())
        return fail(u"le PDF n'a pas pu être commencé"_s);
    const qsizetype total = report.pages.size();
    if (progress)
        progress->setStep(u"Écriture du PDF"_s, total);
    for (int p = 0; p < total; ++p) {
        if (!writer.writePage(p))
            return fail(u"le PDF n'a pas pu recevoir la page %1"_s.arg(p + 1));
        if (progress) {
            progress->setCount(p + 1, total);
            if (progress->cancelRequested())
                return fail(jobCancelledText());
        }
    }
    if (!writer.finish())
        return fail(u"le PDF n'a pas pu être terminé"_s);
    return true;
}

bool writePdf(const PreparedReport& report, const QString& file, QString* error, JobProgress* progress)
{
    QSaveFile target(file);
    if (!target.open(QIODevice::WriteOnly)) {
        if (error)
            *error = fileWriteFailure(file, target.errorString(),
                                      u"impossible d'écrire %1 : %2"_s.arg(file, target.errorString()));
        return false;
    }
    if (!writePdf(report, target, error, progress))
        return false;
    if (!target.commit()) {
        if (error)
            *error = fileWriteFailure(file, target.errorString(),
                                      u"impossible d'écrire %1 : %2"_s.arg(file, target.errorString()));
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
