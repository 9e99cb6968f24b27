#pragma once

#include "reports/core/PreparedReport.h"
#include "reports/render/TextShaper.h"

#include <QHash>
#include <QImage>
#include <QSet>

class QIODevice;
class QPainter;

namespace kova {
class JobProgress;
}

namespace kova::reports {

// Cells to mark on a page of the preview: selected ones, found ones and the current find.
struct PageMarks
{
    QSet<int> selected;
    QSet<int> found;
    int current = -1;
};

// Draws the pages of a prepared report with QPainter on any device: a printer, an image.
// The painter's world must map points to the device (a scale of the device's dots per
// inch / 72).
class ReportPainter
{
public:
    explicit ReportPainter(const PreparedReport& report);

    void paintPage(QPainter& painter, int page, const PageMarks* marks = nullptr);

private:
    const QImage& picture(int index);

    const PreparedReport& m_report;
    TextShaper m_shaper;
    QHash<int, QImage> m_pictures;
};

// The report as a PDF (PdfWriter), each page at its size; written to `device`, or to
// `file` replaced whole or not at all. nullopt/false with the reason when it could not be
// written or `progress` asked to stop.
bool writePdf(const PreparedReport& report, QIODevice& device, QString* error,
              JobProgress* progress = nullptr);
bool writePdf(const PreparedReport& report, const QString& file, QString* error,
              JobProgress* progress = nullptr);

// One page as an image at `dpi` dots per inch, on white.
QImage renderPage(const PreparedReport& report, int page, double dpi, const PageMarks* marks = nullptr);

} // namespace kova::reports
