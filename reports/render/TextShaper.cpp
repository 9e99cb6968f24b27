#include "reports/render/TextShaper.h"

#include <QGlyphRun>
#include <QSet>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <future>

using namespace Qt::StringLiterals;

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

// What tells a shaping font apart from another whatever the thread that made it: a
// font of one thread is never used on another.
QString fontName(const QRawFont& font)
{
    return u"%1|%2|%3|%4|%5"_s.arg(font.familyName(), font.styleName())
        .arg(font.pixelSize())
        .arg(font.weight())
        .arg(int(font.style()));
}

QFont shapingFont(const ReportFont& font)
{
    // Sized in pixels, which are units at the shaping scale: no device's dots per inch
    // come into it. Half points make whole pixels.
    QFont f = qtFont(font);
    f.setPixelSize(qMax(1, qRound(font.points * TextScale / ShapeShrink)));
    return f;
}

// One line as wide as the text, shaped by Qt.
struct ShapedLine
{
    explicit ShapedLine(const QString& text, const QFont& font) : layout(text, font)
    {
        layout.beginLayout();
        line = layout.createLine();
        line.setLineWidth(1e9);
        layout.endLayout();
    }
    QTextLayout layout;
    QTextLine line;
};

// The glyph runs of a line in the order of the text: Qt gives them in no set order.
QList<QGlyphRun> runsInOrder(const QTextLayout& layout)
{
    QList<QGlyphRun> runs = layout.glyphRuns();
    auto start = [](const QGlyphRun& run) {
        return run.positions().isEmpty() ? 0.0 : run.positions().first().x();
    };
    std::stable_sort(runs.begin(), runs.end(),
                     [&](const QGlyphRun& a, const QGlyphRun& b) { return start(a) < start(b); });
    return runs;
}

// Below this many texts to shape, threads cost more than they save.
constexpr qsizetype ShapeAheadMinimum = 256;
constexpr int ShapeAheadThreads = 4;

} // namespace

struct TextShaper::LooseRun
{
    QString font;
    QList<quint32> glyphs;
    QList<QPointF> positions;
};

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
    m_drawn.append(false);
    m_shapingFonts.append({shapingFont, int(m_rawFonts.size()) - 1});
    m_shapingNames.append(fontName(shapingFont));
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
    if (font == m_fonts.end())
        font = m_fonts.insert(fontIndex, shapingFont(m_reportFonts.value(fontIndex)));
    // Shaping is the costly part of drawing a text: most texts of a report repeat
    // ("P", "0", the month, the schedule), so each is shaped once.
    const ShapedLine shapedLine(text, *font);
    const QTextLayout& layout = shapedLine.layout;
    ShapedText shapedText;
    shapedText.ascent = shapedLine.line.ascent() * ShapeShrink;
    for (const QGlyphRun& run : runsInOrder(layout)) {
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
        noteCharacters(text, &layout, kept);
        m_drawn[kept.font] = true;
        shapedText.runs.append(std::move(kept));
    }
    return *texts.insert(text, std::move(shapedText));
}

const ShapedText& TextShaper::shapedAlready(int font, const QString& text) const
{
    static const ShapedText none;
    const auto texts = m_shaped.constFind(font);
    if (texts == m_shaped.cend())
        return none;
    const auto found = texts->constFind(text);
    return found == texts->cend() ? none : *found;
}

void TextShaper::shapeAhead(const QList<std::pair<int, QString>>& texts)
{
    QList<std::pair<int, QString>> todo;
    QSet<std::pair<int, QString>> seen;
    for (const auto& item : texts) {
        if (m_shaped.value(item.first).contains(item.second) || seen.contains(item))
            continue;
        seen.insert(item);
        todo.append(item);
    }
    if (todo.size() < ShapeAheadMinimum) {
        for (const auto& [fontIndex, text] : std::as_const(todo))
            shaped(fontIndex, text);
        return;
    }
    // Each thread shapes a slice with fonts of its own and keeps no font object: only
    // glyphs, places and font names come back.
    struct Loose
    {
        QList<LooseRun> runs;
        double ascent = 0;
    };
    const int threads = qBound(1, QThread::idealThreadCount(), ShapeAheadThreads);
    const qsizetype slice = (todo.size() + threads - 1) / threads;
    std::vector<std::future<QList<Loose>>> parts;
    for (qsizetype from = 0; from < todo.size(); from += slice) {
        parts.push_back(std::async(std::launch::async, [&, from] {
            QHash<int, QFont> fonts;
            QList<Loose> out;
            for (qsizetype i = from; i < qMin(from + slice, todo.size()); ++i) {
                const auto& [fontIndex, text] = todo.at(i);
                auto font = fonts.find(fontIndex);
                if (font == fonts.end())
                    font = fonts.insert(fontIndex, shapingFont(m_reportFonts.value(fontIndex)));
                const ShapedLine shaped(text, *font);
                Loose loose{{}, shaped.line.ascent() * ShapeShrink};
                for (const QGlyphRun& run : runsInOrder(shaped.layout))
                    loose.runs.append({fontName(run.rawFont()), run.glyphIndexes(), run.positions()});
                out.append(std::move(loose));
            }
            return out;
        }));
    }
    qsizetype at = 0;
    for (auto& part : parts) {
        for (const Loose& loose : part.get()) {
            const auto& [fontIndex, text] = todo.at(at++);
            // A text whose fonts this thread has not met yet is shaped here, in turn.
            if (!adopt(fontIndex, text, loose.runs, loose.ascent))
                shaped(fontIndex, text);
        }
    }
}

bool TextShaper::adopt(int fontIndex, const QString& text, const QList<LooseRun>& runs, double ascent)
{
    ShapedText shapedText;
    shapedText.ascent = ascent;
    for (const LooseRun& run : runs) {
        const qsizetype known = m_shapingNames.indexOf(run.font);
        if (known < 0)
            return false;
        GlyphRun kept{rawFontIndex(m_shapingFonts.at(known).first), {}, {}};
        for (qsizetype i = 0; i < run.glyphs.size(); ++i) {
            if (isBlank(kept.font, run.glyphs.at(i)))
                continue;
            kept.glyphs.append(run.glyphs.at(i));
            kept.positions.append(run.positions.at(i) * ShapeShrink);
        }
        if (kept.glyphs.isEmpty())
            continue;
        if (!noteCharacters(text, nullptr, kept))
            return false;
        shapedText.runs.append(std::move(kept));
    }
    for (const GlyphRun& run : std::as_const(shapedText.runs))
        m_drawn[run.font] = true;
    m_shaped[fontIndex].insert(text, std::move(shapedText));
    return true;
}

bool TextShaper::noteCharacters(const QString& text, const QTextLayout* layout, const GlyphRun& run)
{
    QHash<quint32, QString>& known = m_characters[run.font];
    // Glyph 0 stands for any character the font lacks: it is given none.
    QSet<quint32> unknown;
    for (quint32 glyph : run.glyphs)
        if (glyph != 0 && !known.contains(glyph))
            unknown.insert(glyph);
    if (unknown.isEmpty())
        return true;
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
    if (unknown.isEmpty())
        return true;
    if (!layout)
        return false;
    QHash<quint32, QString> shapedFrom;
    for (qsizetype i = 0; i < text.size() && !unknown.isEmpty(); ++i) {
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        for (const QGlyphRun& part : layout->glyphRuns(int(i), length))
            for (quint32 glyph : part.glyphIndexes())
                if (unknown.contains(glyph) && rawFontIndex(part.rawFont()) == run.font)
                    shapedFrom[glyph] += text.mid(i, length);
        i += length - 1;
    }
    for (auto it = shapedFrom.cbegin(); it != shapedFrom.cend(); ++it)
        known.insert(it.key(), it.value());
    return true;
}

} // namespace kova::reports
