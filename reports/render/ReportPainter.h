#pragma once

#include "PreparedReport.h"

#include <QHash>
#include <QImage>
#include <QRawFont>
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

// Draws the pages of a prepared report with QPainter on any device: a PDF writer, a
// printer, an image. The painter's world must map points to the device (a scale of
// the device's dots per inch / 72); fonts are sized for that.
class ReportPainter
{
public:
    explicit ReportPainter(const PreparedReport& report);

    void paintPage(QPainter& painter, int page, const PageMarks* marks = nullptr);

private:
    // A text shaped once for a font and device: its glyphs by font actually used (a
    // fallback font may supply some), placed from the text's baseline start.
    struct GlyphRun
    {
        int rawFont = 0; // index into m_rawFonts
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    struct Shaped
    {
        QList<GlyphRun> runs;
        double ascent = 0;
    };

    const QImage& picture(int index);
    const QFont& font(int index, const QPaintDevice* device);
    const Shaped& shaped(int font, const QString& text, const QPaintDevice* device);
    // The index in m_rawFonts of the drawing font of a font shaped with.
    int rawFontIndex(const QRawFont& shapingFont);
    // Whether a glyph of a drawing font leaves no mark (a space).
    bool isBlank(int rawFont, quint32 glyph);

    const PreparedReport& m_report;
    QHash<int, QImage> m_pictures;
    QHash<qint64, QFont> m_fonts;                   // font index and dpi -> shaping font
    QHash<qint64, QHash<QString, Shaped>> m_shaped; // font index and dpi -> text -> glyphs
    QList<QRawFont> m_rawFonts;                       // as drawn
    QList<std::pair<QRawFont, int>> m_shapingFonts; // as shaped -> index in m_rawFonts
    QHash<qint64, bool> m_blank;                    // drawing font and glyph -> blank
};

// The report as a PDF, each page drawn at its size; written to `device`, or to `file`
// replaced whole or not at all. nullopt/false with the reason when it could not be
// written or `progress` asked to stop.
bool writePdf(const PreparedReport& report, QIODevice& device, QString* error,
              JobProgress* progress = nullptr);
bool writePdf(const PreparedReport& report, const QString& file, QString* error,
              JobProgress* progress = nullptr);

// One page as an image at `dpi` dots per inch, on white.
QImage renderPage(const PreparedReport& report, int page, double dpi, const PageMarks* marks = nullptr);

} // namespace kova::reports
