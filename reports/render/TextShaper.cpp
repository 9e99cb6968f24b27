#include "reports/render/TextShaper.h"

#include <QGlyphRun>
#include <QSet>
#include <QTextLayout>

namespace kova::reports {

QFont qtFont(const ReportFont& font)
{
    QFont f(font.family);
    f.setStyleHint(QFont::SansSerif);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setPointSizeF(font.points);
    return f;
}

QColor qtColour(const ReportColour& colour)
{
    return colour.isValid() ? QColor(colour.red(), colour.green(), colour.blue()) : QColor();
}

namespace {

// Texts are shaped at 1/ShapeShrink of the drawing size, then scaled up: the font engine
// keeps the glyph metrics of such sizes, while at the drawing size it reloads every
// glyph's outline for each text shaped. Metrics scale linearly (no hinting).
constexpr double ShapeShrink = 4;

} // namespace

TextShaper::TextShaper(const QList<ReportFont>& fonts) : m_reportFonts(fonts) {}

int TextShaper::rawFontIndex(const QRawFont& shapingFont)
{
    for (const auto& [shaping, index] : std::as_const(m_shapingFonts))
        if (shaping == shapingFont)
            return index;
    QRawFont drawing = shapingFont;
    drawing.setPixelSize(shapingFont.pixelSize() * ShapeShrink);
    m_rawFonts.append(drawing);
    m_characters.append(QHash<quint32, QString>());
    m_shapingFonts.append({shapingFont, int(m_rawFonts.size()) - 1});
    return m_shapingFonts.last().second;
}

bool TextShaper::isBlank(int font, quint32 glyph)
{
    const qint64 key = (qint64(font) << 32) | glyph;
    auto found = m_blank.constFind(key);
    if (found == m_blank.cend())
        found = m_blank.insert(key, m_rawFonts.at(font).boundingRect(glyph).isEmpty());
    return *found;
}

const ShapedText& TextShaper::shaped(int fontIndex, const QString& text)
{
    QHash<QString, ShapedText>& texts = m_shaped[fontIndex];
    auto found = texts.constFind(text);
    if (found != texts.cend())
        return *found;
    auto font = m_fonts.find(fontIndex);
    if (font == m_fonts.end()) {
        // Sized in pixels, which are units at the shaping scale: no device's dots per
        // inch come into it. Half points make whole pixels.
        QFont f = qtFont(m_reportFonts.value(fontIndex));
        f.setPixelSize(qMax(1, qRound(m_reportFonts.value(fontIndex).points * TextScale / ShapeShrink)));
        font = m_fonts.insert(fontIndex, f);
    }
    // Shaping is the costly part of drawing a text: most texts of a report repeat
    // ("P", "0", the month, the schedule), so each is shaped once.
    QTextLayout layout(text, *font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e9);
    layout.endLayout();
    ShapedText shapedText;
    shapedText.ascent = line.ascent() * ShapeShrink;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        GlyphRun kept{rawFontIndex(run.rawFont()), {}, {}};
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            if (isBlank(kept.font, glyphs.at(i)))
                continue;
            kept.glyphs.append(glyphs.at(i));
            kept.positions.append(positions.at(i) * ShapeShrink);
        }
        if (kept.glyphs.isEmpty())
            continue;
        noteCharacters(text, layout, kept);
        shapedText.runs.append(std::move(kept));
    }
    return *texts.insert(text, std::move(shapedText));
}

void TextShaper::noteCharacters(const QString& text, const QTextLayout& layout, const GlyphRun& run)
{
    QHash<quint32, QString>& known = m_characters[run.font];
    // Glyph 0 stands for any character the font lacks: it is given none.
    QSet<quint32> unknown;
    for (quint32 glyph : run.glyphs)
        if (glyph != 0 && !known.contains(glyph))
            unknown.insert(glyph);
    if (unknown.isEmpty())
        return;
    // Most glyphs are the font's own glyph of one character.
    const QRawFont& font = m_rawFonts.at(run.font);
    const QList<uint> codes = text.toUcs4();
    for (uint code : codes) {
        const QString character = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        const QList<quint32> glyph = font.glyphIndexesForString(character);
        if (glyph.size() == 1 && unknown.remove(glyph.first()))
            known.insert(glyph.first(), character);
    }
    // The rest (ligatures, composed accents) stand for the characters they were shaped from.
    QHash<quint32, QString> shapedFrom;
    for (qsizetype i = 0; i < text.size() && !unknown.isEmpty(); ++i) {
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        for (const QGlyphRun& part : layout.glyphRuns(int(i), length))
            for (quint32 glyph : part.glyphIndexes())
                if (unknown.contains(glyph) && rawFontIndex(part.rawFont()) == run.font)
                    shapedFrom[glyph] += text.mid(i, length);
        i += length - 1;
    }
    for (auto it = shapedFrom.cbegin(); it != shapedFrom.cend(); ++it)
        known.insert(it.key(), it.value());
}

} // namespace kova::reports
