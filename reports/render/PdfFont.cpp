#include "reports/render/PdfFont.h"

#include "reports/render/PdfDocument.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kova::reports::pdf {

namespace {

// Big-endian numbers of a font table; 0 outside the table.
quint32 u16(const QByteArray& t, qsizetype at)
{
    if (at < 0 || at + 2 > t.size())
        return 0;
    return (quint32(quint8(t[at])) << 8) | quint8(t[at + 1]);
}
qint16 s16(const QByteArray& t, qsizetype at)
{
    return qint16(quint16(u16(t, at)));
}
quint32 u32(const QByteArray& t, qsizetype at)
{
    return (u16(t, at) << 16) | u16(t, at + 2);
}
void putU16(QByteArray& t, quint32 v)
{
    t.append(char(v >> 8)).append(char(v));
}
void putU32(QByteArray& t, quint32 v)
{
    putU16(t, v >> 16);
    putU16(t, v & 0xFFFF);
}
void setU32(QByteArray& t, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        t[at + i] = char(v >> (24 - 8 * i));
}

quint32 checksum(const QByteArray& data)
{
    quint32 sum = 0;
    for (qsizetype at = 0; at < data.size(); at += 4) {
        quint32 word = 0;
        for (int i = 0; i < 4; ++i)
            word = (word << 8) | (at + i < data.size() ? quint8(data[at + i]) : 0);
        sum += word;
    }
    return sum;
}

// A font file of the given tables, sorted by tag, each on a four-byte boundary.
QByteArray sfnt(const QList<std::pair<QByteArray, QByteArray>>& tables)
{
    const int count = int(tables.size());
    int selector = 0;
    while ((2 << selector) <= count)
        ++selector;
    QByteArray out;
    putU32(out, 0x00010000);
    putU16(out, count);
    putU16(out, 16u << selector);
    putU16(out, selector);
    putU16(out, count * 16 - (16u << selector));
    quint32 offset = 12 + 16 * count;
    qsizetype headAt = -1;
    for (const auto& [tag, data] : tables) {
        if (tag == "head")
            headAt = offset;
        out.append(tag);
        putU32(out, checksum(data));
        putU32(out, offset);
        putU32(out, quint32(data.size()));
        offset += (quint32(data.size()) + 3) & ~3u;
    }
    for (const auto& table : tables) {
        out.append(table.second);
        out.append((4 - table.second.size() % 4) % 4, '\0');
    }
    // The whole file sums to a fixed value through the head table's adjustment.
    if (headAt >= 0)
        setU32(out, headAt + 8, 0xB1B0AFBA - checksum(out));
    return out;
}

} // namespace

Font::Font(const QRawFont& font)
{
    m_head = font.fontTable("head");
    m_hhea = font.fontTable("hhea");
    m_maxp = font.fontTable("maxp");
    m_hmtx = font.fontTable("hmtx");
    m_loca = font.fontTable("loca");
    m_glyf = font.fontTable("glyf");
    m_cvt = font.fontTable("cvt ");
    m_fpgm = font.fontTable("fpgm");
    m_prep = font.fontTable("prep");
    m_name = font.familyName();
    if (font.style() != QFont::StyleNormal || font.weight() != QFont::Normal)
        m_name += u'-' + font.styleName();
    m_italic = font.style() != QFont::StyleNormal;
    m_unitsPerEm = int(u16(m_head, 18));
    m_longOffsets = s16(m_head, 50) == 1;
    m_glyphCount = int(u16(m_maxp, 4));
    m_metricCount = int(u16(m_hhea, 34));
    m_embeddable = m_head.size() >= 54 && m_hhea.size() >= 36 && m_maxp.size() >= 6 && !m_glyf.isEmpty() &&
                   m_unitsPerEm > 0 && m_glyphCount > 0 && m_metricCount > 0 &&
                   m_hmtx.size() >= 4 * m_metricCount &&
                   m_loca.size() >= (m_glyphCount + 1) * (m_longOffsets ? 4 : 2);
    if (!m_embeddable)
        return;
    m_widths.resize(m_glyphCount);
    for (int g = 0; g < m_glyphCount; ++g) {
        const double advance = u16(m_hmtx, 4 * qMin(g, m_metricCount - 1));
        m_widths[g] = std::round(advance * 1000.0 * 1000.0 / m_unitsPerEm) / 1000.0;
    }
    m_seen.resize(m_glyphCount);
}

void Font::use(quint32 glyph, const QString& characters)
{
    if (glyph >= quint32(m_glyphCount))
        return;
    m_seen[glyph] = true;
    m_used.insert(glyph, characters);
}

QByteArray Font::subset() const
{
    auto range = [this](quint32 glyph) -> std::pair<qsizetype, qsizetype> {
        if (glyph >= quint32(m_glyphCount))
            return {0, 0};
        const qsizetype from = m_longOffsets ? u32(m_loca, 4 * glyph) : 2 * u16(m_loca, 2 * glyph);
        const qsizetype to = m_longOffsets ? u32(m_loca, 4 * glyph + 4) : 2 * u16(m_loca, 2 * glyph + 2);
        if (to <= from || to > m_glyf.size())
            return {0, 0};
        return {from, to};
    };
    // The glyphs used, .notdef, and the parts of composite glyphs.
    QList<quint32> todo = m_used.keys();
    todo.append(0);
    QSet<quint32> kept;
    while (!todo.isEmpty()) {
        const quint32 glyph = todo.takeLast();
        if (glyph >= quint32(m_glyphCount) || kept.contains(glyph))
            continue;
        kept.insert(glyph);
        const auto [from, to] = range(glyph);
        if (to - from < 10 || s16(m_glyf, from) >= 0)
            continue;
        for (qsizetype at = from + 10; at + 4 <= to;) {
            const quint32 flags = u16(m_glyf, at);
            todo.append(u16(m_glyf, at + 2));
            at += 4 + ((flags & 0x1) ? 4 : 2) +
                  ((flags & 0x8)    ? 2
                   : (flags & 0x40) ? 4
                   : (flags & 0x80) ? 8
                                    : 0);
            if (!(flags & 0x20)) // no more components
                break;
        }
    }
    // Glyphs not kept become empty: the indexes stay those of the shaped text. The font
    // ends at the last glyph kept.
    const int count = int(*std::max_element(kept.cbegin(), kept.cend())) + 1;
    const int metrics = qMin(count, m_metricCount);
    QByteArray glyf, loca;
    for (int g = 0; g < count; ++g) {
        putU32(loca, quint32(glyf.size()));
        if (!kept.contains(quint32(g)))
            continue;
        const auto [from, to] = range(quint32(g));
        glyf.append(m_glyf.constData() + from, to - from);
        glyf.append((4 - glyf.size() % 4) % 4, '\0');
    }
    putU32(loca, quint32(glyf.size()));
    QByteArray head = m_head;
    setU32(head, 8, 0);         // checksum adjustment, set for the new file
    head[50] = 0, head[51] = 1; // long offsets
    QByteArray hhea = m_hhea, maxp = m_maxp;
    hhea[34] = char(metrics >> 8), hhea[35] = char(metrics);
    maxp[4] = char(count >> 8), maxp[5] = char(count);
    // Advances and bearings of the first glyphs, then bearings alone.
    const QByteArray hmtx = m_hmtx.left(4 * metrics) + m_hmtx.mid(4 * m_metricCount, 2 * (count - metrics));
    QList<std::pair<QByteArray, QByteArray>> tables{{"cvt ", m_cvt}, {"fpgm", m_fpgm}, {"glyf", glyf},
                                                    {"head", head},  {"hhea", hhea},   {"hmtx", hmtx},
                                                    {"loca", loca},  {"maxp", maxp},   {"prep", m_prep}};
    tables.removeIf([](const auto& table) { return table.second.isEmpty(); });
    return sfnt(tables);
}

QByteArray Font::widths() const
{
    QByteArray out = "[";
    qint64 last = -2;
    for (auto it = m_used.keyBegin(); it != m_used.keyEnd(); ++it) {
        if (qint64(*it) != last + 1) {
            out.append(last < 0 ? "" : "] ");
            appendInt(out, *it);
            out.append(" [");
        } else {
            out.append(' ');
        }
        appendReal(out, width(*it));
        last = *it;
    }
    out.append(last < 0 ? "]" : "]]");
    return out;
}

QByteArray Font::toUnicode() const
{
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    QList<std::pair<quint32, QString>> known;
    for (auto it = m_used.cbegin(); it != m_used.cend(); ++it)
        if (!it.value().isEmpty())
            known.append({it.key(), it.value()});
    // At most a hundred codes a block.
    for (qsizetype from = 0; from < known.size(); from += 100) {
        const qsizetype count = qMin<qsizetype>(100, known.size() - from);
        appendInt(out, count);
        out.append(" beginbfchar\n");
        for (qsizetype i = from; i < from + count; ++i) {
            out.append('<' + QByteArray::number(known.at(i).first | 0x10000, 16).mid(1) + "> <");
            for (QChar c : known.at(i).second)
                out.append(QByteArray::number(c.unicode() | 0x10000, 16).mid(1));
            out.append(">\n");
        }
        out.append("endbfchar\n");
    }
    out.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    return out;
}

QByteArray Font::baseName() const
{
    QByteArray name;
    for (QChar c : m_name)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')
            name.append(char(c.unicode()));
    // A subset's name starts with six capitals of its own.
    const QList<quint32> glyphs = m_used.keys();
    size_t hash = qHashRange(glyphs.cbegin(), glyphs.cend(), qHash(name));
    QByteArray tag;
    for (int i = 0; i < 6; ++i, hash /= 26)
        tag.append(char('A' + hash % 26));
    return tag + '+' + (name.isEmpty() ? QByteArray("Police") : name);
}

void Font::write(Document& document, int number) const
{
    const int cidFont = document.reserve();
    const int descriptor = document.reserve();
    const int program = document.reserve();
    const int cmap = document.reserve();
    const QByteArray name = baseName();
    auto ref = [](int object) { return QByteArray::number(object) + " 0 R"; };
    auto scaled = [this](double v) { return QByteArray::number(qRound(v * 1000.0 / m_unitsPerEm)); };
    document.object(number, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                                " /Encoding /Identity-H /DescendantFonts [" + ref(cidFont) + "] /ToUnicode " +
                                ref(cmap) + " >>");
    document.object(cidFont, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                                 " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                 " /FontDescriptor " +
                                 ref(descriptor) + " /CIDToGIDMap /Identity /W " + widths() + " >>");
    const QByteArray ascent = scaled(s16(m_hhea, 4));
    document.object(descriptor, "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [" +
                                    scaled(s16(m_head, 36)) + ' ' + scaled(s16(m_head, 38)) + ' ' +
                                    scaled(s16(m_head, 40)) + ' ' + scaled(s16(m_head, 42)) +
                                    "] /ItalicAngle " + (m_italic ? "-12" : "0") + " /Ascent " + ascent +
                                    " /Descent " + scaled(s16(m_hhea, 6)) + " /CapHeight " + ascent +
                                    " /StemV 80 /FontFile2 " + ref(program) + " >>");
    const QByteArray file = subset();
    document.stream(program, " /Length1 " + QByteArray::number(file.size()), file);
    document.stream(cmap, QByteArray(), toUnicode());
}

} // namespace kova::reports::pdf
