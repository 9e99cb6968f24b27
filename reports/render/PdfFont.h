#pragma once

#include <QByteArray>
#include <QMap>
#include <QRawFont>
#include <QString>

#include <vector>

namespace kova::reports::pdf {

class Document;

// A TrueType font of a PDF as a composite font (CIDFontType2, Identity-H: the codes
// are the glyph indexes), embedded as a subset that keeps the glyph indexes: the glyphs
// used, their widths, and what characters they stand for, so text can be copied.
class Font
{
public:
    explicit Font(const QRawFont& font);

    // Whether the font has TrueType outlines to embed; a font without them is drawn as
    // paths.
    bool isEmbeddable() const { return m_embeddable; }
    // The glyph's advance in thousandths of the font size, as the PDF declares it.
    double width(quint32 glyph) const { return glyph < m_widths.size() ? m_widths[glyph] : 0; }
    bool isUsed(quint32 glyph) const { return glyph < m_seen.size() && m_seen[glyph]; }
    int glyphCount() const { return m_glyphCount; }
    void use(quint32 glyph, const QString& characters);
    // The font's objects: the font at `number`, the others reserved from `document`.
    void write(Document& document, int number) const;

private:
    QByteArray subset() const;
    QByteArray widths() const;
    QByteArray toUnicode() const;
    QByteArray baseName() const;

    QByteArray m_head, m_hhea, m_maxp, m_hmtx, m_loca, m_glyf, m_cvt, m_fpgm, m_prep;
    bool m_embeddable = false;
    int m_unitsPerEm = 1000;
    int m_glyphCount = 0;
    int m_metricCount = 0;
    bool m_longOffsets = false;
    bool m_italic = false;
    QString m_name;
    std::vector<double> m_widths;  // by glyph
    std::vector<bool> m_seen;      // by glyph
    QMap<quint32, QString> m_used; // glyph -> characters, in glyph order
};

} // namespace kova::reports::pdf
