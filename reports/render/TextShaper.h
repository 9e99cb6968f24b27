#pragma once

#include "reports/core/PreparedReport.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>

class QTextLayout;

namespace kova::reports {

// Drawing units per point: pages are drawn in whole 1/TextScale points, which keeps the
// numbers a PDF writes short and lets fonts of half points come in whole pixels.
constexpr double TextScale = 64;

// The font to measure and draw a report font with; its size is set by whoever uses it.
QFont qtFont(const ReportFont& font);
// The colour to paint a report colour with.
QColor qtColour(const ReportColour& colour);

// Glyphs of one drawing font, placed in units from the text's top-left corner.
struct GlyphRun
{
    int font = 0; // index into TextShaper::fonts()
    QList<quint32> glyphs;
    QList<QPointF> positions;
};

// A text shaped once: its glyphs by the font actually used (a fallback font may supply
// some), blank glyphs (spaces) left out since they draw nothing.
struct ShapedText
{
    QList<GlyphRun> runs;
    double ascent = 0; // units
};

// Shapes the texts of a report with its fonts, each text once, for whoever draws them
// (the painter, the PDF writer). Drawing fonts are sized in units, whatever the device.
class TextShaper
{
public:
    explicit TextShaper(const QList<ReportFont>& fonts);

    const ShapedText& shaped(int font, const QString& text);
    // Shapes ahead, on a few threads when there are many, those of `texts` (report font,
    // text) not shaped yet, so that shaped() finds them all ready; the results and the
    // order in which drawing fonts are met are those of shaped() called on `texts` in turn.
    void shapeAhead(const QList<std::pair<int, QString>>& texts);
    // A text shaped already, read without changing anything: safe from several threads
    // once shaping is over. Empty when the text was never shaped.
    const ShapedText& shapedAlready(int font, const QString& text) const;
    // Whether some shaped text draws glyphs of the drawing font.
    bool isDrawn(int font) const { return m_drawn.value(font); }
    // The drawing fonts met so far, in order of first use.
    const QList<QRawFont>& fonts() const { return m_rawFonts; }
    // The characters a glyph of a drawing font stands for, as met in the shaped texts;
    // empty when unknown.
    QString charactersOf(int font, quint32 glyph) const { return m_characters.value(font).value(glyph); }

private:
    struct LooseRun; // a run shaped on another thread, its font by name only
    int rawFontIndex(const QRawFont& shapingFont);
    bool isBlank(int font, quint32 glyph);
    // False when some glyph stands for characters that only `layout` can tell.
    bool noteCharacters(const QString& text, const QTextLayout* layout, const GlyphRun& run);
    bool adopt(int font, const QString& text, const QList<LooseRun>& runs, double ascent);

    QList<ReportFont> m_reportFonts;
    QHash<int, QFont> m_fonts;                       // report font -> shaping font
    QHash<int, QHash<QString, ShapedText>> m_shaped; // report font -> text -> glyphs
    QList<QRawFont> m_rawFonts;                      // as drawn
    QList<std::pair<QRawFont, int>> m_shapingFonts;  // as shaped -> index in m_rawFonts
    QStringList m_shapingNames;                      // by shaping font: what names it across threads
    QHash<qint64, bool> m_blank;                     // drawing font and glyph -> blank
    QList<QHash<quint32, QString>> m_characters;     // drawing font -> glyph -> characters
    QList<bool> m_drawn;                             // by drawing font
};

} // namespace kova::reports
