#include "reports/render/PdfWriter.h"

#include "reports/render/PagePlan.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QIODevice>
#include <QImage>
#include <QPainterPath>
#include <QThread>

using namespace Qt::StringLiterals;

namespace kova::reports {

using pdf::appendInt;
using pdf::appendReal;

namespace {

// Glyphs within this of where the font's advances put them are not moved: 1/128 point.
constexpr double Tolerance = 0.5; // units
constexpr int MaxDrawers = 4;

void appendColour(QByteArray& out, const QColor& colour, const char* operation)
{
    appendReal(out, colour.redF());
    out.append(' ');
    appendReal(out, colour.greenF());
    out.append(' ');
    appendReal(out, colour.blueF());
    out.append(operation);
}

void appendGlyph(QByteArray& out, quint32 glyph)
{
    static const char hex[] = "0123456789ABCDEF";
    const char code[4] = {hex[(glyph >> 12) & 0xF], hex[(glyph >> 8) & 0xF], hex[(glyph >> 4) & 0xF],
                          hex[glyph & 0xF]};
    out.append(code, 4);
}

void appendPoint(QByteArray& out, const QPointF& p, bool turned)
{
    // Turned runs are placed in the page turned clockwise: (x, y) there is (y, -x) here.
    const QPointF at = turned ? QPointF(p.y(), -p.x()) : p;
    appendReal(out, at.x(), 1);
    out.append(' ');
    appendReal(out, at.y(), 1);
}

} // namespace

PdfWriter::PdfWriter(const PreparedReport& report, QIODevice& device)
    : m_report(report), m_device(device), m_document(device), m_shaper(report.fonts)
{}

PdfWriter::~PdfWriter()
{
    m_stop = true;
    for (std::thread& drawer : m_drawers)
        drawer.join();
}

bool PdfWriter::begin()
{
    if (!m_device.isWritable())
        return false;
    m_catalog = m_document.reserve();
    m_pageTree = m_document.reserve();
    m_resources = m_document.reserve();
    m_info = m_document.reserve();
    // Whole points, as page sizes are named (A4 landscape is 842 x 595).
    m_mediaBox = "[0 0 " + QByteArray::number(qRound(m_report.pageSize.width())) + ' ' +
                 QByteArray::number(qRound(m_report.pageSize.height())) + ']';
    // The texts of every page, in the order the pages meet them.
    QList<std::pair<int, QString>> texts;
    for (const ReportPage& page : m_report.pages)
        for (const PlacedCell& cell : page.cells)
            if (!cell.text.isEmpty())
                texts.append({cell.font, cell.text});
    m_shaper.shapeAhead(texts);
    // Pictures and fonts settled before any page, in the order the pages meet them.
    for (const ReportPage& page : m_report.pages)
        for (const PlacedCell& cell : page.cells)
            if (cell.image >= 0)
                settleImage(cell.image);
    bool embedded = true;
    for (qsizetype f = 0; f < m_shaper.fonts().size(); ++f) {
        m_fontSizes.append(m_shaper.fonts().at(f).pixelSize());
        if (m_shaper.isDrawn(int(f)))
            embedded = settleFont(int(f)) >= 0 && embedded;
    }
    const int drawers = qBound(1, QThread::idealThreadCount(), MaxDrawers);
    if (embedded && drawers > 1 && m_report.pages.size() > 1) {
        m_drawn.resize(m_report.pages.size());
        for (int d = 0; d < drawers; ++d)
            m_drawers.emplace_back([this, d, drawers] { drawAhead(d, drawers); });
    }
    return m_document.flush();
}

void PdfWriter::drawAhead(int first, int step)
{
    for (qsizetype p = first; p < m_report.pages.size() && !m_stop; p += step) {
        PageOut out = drawPage(int(p));
        const std::lock_guard lock(m_mutex);
        m_drawn[p] = std::move(out);
        m_drawn[p].ready = true;
        m_pageReady.notify_all();
    }
}

PdfWriter::PageOut PdfWriter::drawPage(int page) const
{
    PageOut out;
    out.packed = pdf::Document::pack(content(planShapedPage(m_report.pages.at(page), m_shaper), out.uses));
    return out;
}

bool PdfWriter::writePage(int page)
{
    PageOut drawn;
    if (m_drawers.empty()) {
        drawn = drawPage(page);
    } else {
        std::unique_lock lock(m_mutex);
        m_pageReady.wait(lock, [&] { return m_drawn[page].ready; });
        drawn = std::move(m_drawn[page]);
    }
    // The glyphs in page order, as a page written here would have marked them.
    for (const GlyphUse& use : std::as_const(drawn.uses)) {
        pdf::Font& font = *m_fonts.at(use.font);
        if (!font.isUsed(use.glyph))
            font.use(use.glyph, m_shaper.charactersOf(use.drawingFont, use.glyph));
    }
    const int contents = m_document.reserve();
    const int object = m_document.reserve();
    m_document.packedStream(contents, QByteArray(), drawn.packed);
    m_document.object(object, "<< /Type /Page /Parent " + QByteArray::number(m_pageTree) + " 0 R /MediaBox " +
                                  m_mediaBox + " /Resources " + QByteArray::number(m_resources) +
                                  " 0 R /Contents " + QByteArray::number(contents) + " 0 R >>");
    m_pages.append(object);
    return m_document.flush();
}

bool PdfWriter::finish()
{
    QByteArray fonts, images;
    for (qsizetype i = 0; i < qsizetype(m_fonts.size()); ++i) {
        if (!m_fontObjects.at(i))
            continue;
        m_fonts.at(i)->write(m_document, m_fontObjects.at(i));
        fonts += " /F" + QByteArray::number(i) + ' ' + QByteArray::number(m_fontObjects.at(i)) + " 0 R";
    }
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it)
        if (it.value())
            images += " /Im" + QByteArray::number(it.key()) + ' ' + QByteArray::number(it.value()) + " 0 R";
    m_document.object(m_resources, "<< /Font <<" + fonts + " >> /XObject <<" + images + " >> >>");
    QByteArray kids;
    for (int page : std::as_const(m_pages))
        kids += QByteArray::number(page) + " 0 R ";
    m_document.object(m_pageTree, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                      QByteArray::number(m_pages.size()) + " >>");
    m_document.object(m_catalog, "<< /Type /Catalog /Pages " + QByteArray::number(m_pageTree) + " 0 R >>");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray creator = pdf::textString(u"KOVA ZEVIZEDEZ"_s);
    m_document.object(
        m_info, "<< /Title " + pdf::textString(m_report.title) + " /Creator " + creator + " /Producer " +
                    creator + " /CreationDate (D:" + now.toString(u"yyyyMMddHHmmss"_s).toLatin1() + "Z) >>");
    const QByteArray id =
        QCryptographicHash::hash(m_report.title.toUtf8() + now.toString(Qt::ISODateWithMs).toLatin1() +
                                     QByteArray::number(m_pages.size()),
                                 QCryptographicHash::Md5)
            .toHex();
    return m_document.finish(m_catalog, m_info, id);
}

QByteArray PdfWriter::content(const PagePlan& plan, QList<GlyphUse>& uses) const
{
    QByteArray out;
    out.reserve(64 * 1024);
    // Units (1/TextScale points) from the top-left corner, y downwards, as the plan has them.
    out.append("0.015625 0 0 -0.015625 0 ");
    appendInt(out, qRound(m_report.pageSize.height()));
    out.append(" cm\n");
    for (const PagePlan::Ground& ground : plan.grounds) {
        appendColour(out, ground.colour, " rg\n");
        for (const QRectF& r : ground.rects) {
            for (double v : {r.x(), r.y(), r.width(), r.height()}) {
                appendInt(out, qRound64(v));
                out.append(' ');
            }
            out.append("re\n");
        }
        out.append("f\n");
    }
    for (const PagePlan::Picture& picture : plan.pictures) {
        const QByteArray name = imageName(picture.image);
        if (name.isEmpty())
            continue;
        // The image's unit square onto the cell, its first line at the top.
        const QRectF r(picture.rect.topLeft() * TextScale, picture.rect.size() * TextScale);
        out.append("q ");
        for (double v : {r.width(), 0.0, 0.0, -r.height(), r.left(), r.bottom()}) {
            appendReal(out, v, 2);
            out.append(' ');
        }
        out.append("cm /" + name + " Do Q\n");
    }
    if (!plan.frames.isEmpty()) {
        appendColour(out, FrameColour, " RG ");
        appendReal(out, FrameWidth * TextScale);
        out.append(" w 2 J\n"); // square caps
        for (const QLineF& line : plan.frames) {
            for (double v : {line.x1(), line.y1()}) {
                appendInt(out, qRound64(v));
                out.append(' ');
            }
            out.append("m ");
            for (double v : {line.x2(), line.y2()}) {
                appendInt(out, qRound64(v));
                out.append(' ');
            }
            out.append("l\n");
        }
        out.append("S\n");
    }
    appendGlyphPaths(out, plan);
    appendTexts(out, plan, uses);
    return out;
}

void PdfWriter::appendTexts(QByteArray& out, const PagePlan& plan, QList<GlyphUse>& uses) const
{
    std::vector<std::vector<bool>> seen(m_fonts.size()); // by PDF font and glyph, on this page
    bool open = false;
    int lastFont = -1;
    double lastSize = 0;
    QRgb lastInk = 0;
    int turning = -1;
    QPoint last;
    for (const PagePlan::Text& text : plan.texts) {
        const int f = fontOf(text.font);
        if (f < 0)
            continue;
        const pdf::Font& font = *m_fonts.at(f);
        std::vector<bool>& seenHere = seen[size_t(f)];
        if (seenHere.empty())
            seenHere.resize(size_t(qMax(1, font.glyphCount())));
        const double size = m_fontSizes.at(text.font);
        if (!open) {
            out.append("BT\n");
            open = true;
        }
        if (f != lastFont || size != lastSize) {
            out.append("/F");
            appendInt(out, f);
            out.append(' ');
            appendReal(out, size);
            out.append(" Tf\n");
            lastFont = f;
            lastSize = size;
        }
        if (turning < 0 || text.ink != lastInk) {
            appendColour(out, QColor::fromRgba(text.ink), " rg\n");
            lastInk = text.ink;
        }
        // The text matrix turns the glyphs upright in the page's y-downwards units, or
        // upwards for turned texts; runs are then moved to with Td in their own frame.
        if (turning != int(text.turned)) {
            out.append(text.turned ? "0 -1 -1 0 0 0 Tm\n" : "1 0 0 -1 0 0 Tm\n");
            turning = int(text.turned);
            last = QPoint();
        }
        // Glyphs on one baseline go in one TJ, each cell's after the last: the font's
        // widths advance from glyph to glyph, and a number moves the next glyph where the
        // shaping placed it (kerning, the next cell). Another baseline starts a TJ there.
        const double perThousand = size / 1000.0;
        bool inArray = false, inString = false;
        double pen = 0, baseline = 0;
        for (const PagePlan::PlacedRun& placed : text.runs) {
            const QList<quint32>& glyphs = placed.run.glyphs;
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                const quint32 glyph = glyphs.at(i);
                if (glyph < seenHere.size() && !seenHere[glyph]) {
                    seenHere[glyph] = true;
                    uses.append({f, glyph, text.font});
                }
                const QPointF at = placed.at + placed.run.positions.at(i);
                if (!inArray || qAbs(at.y() - baseline) > Tolerance) {
                    if (inArray)
                        out.append(inString ? ">]TJ\n" : "]TJ\n");
                    const QPoint start = at.toPoint();
                    appendInt(out, start.x() - last.x());
                    out.append(' ');
                    appendInt(out, last.y() - start.y());
                    out.append(" Td[");
                    last = start;
                    inArray = true;
                    inString = false;
                    pen = at.x(); // the line moves by its start's rounding as a whole
                    baseline = at.y();
                }
                const double gap = at.x() - pen;
                if (qAbs(gap) > Tolerance) {
                    if (inString)
                        out.append('>');
                    inString = false;
                    const qint64 move = qRound64(-gap / perThousand);
                    appendInt(out, move);
                    pen -= double(move) * perThousand;
                }
                if (!inString)
                    out.append('<');
                inString = true;
                appendGlyph(out, glyph);
                pen += font.width(glyph) * perThousand;
            }
        }
        if (inArray)
            out.append(inString ? ">]TJ\n" : "]TJ\n");
    }
    if (open)
        out.append("ET\n");
}

void PdfWriter::appendGlyphPaths(QByteArray& out, const PagePlan& plan) const
{
    // Glyphs of fonts that cannot be embedded are drawn as their outlines.
    for (const PagePlan::Text& text : plan.texts) {
        if (fontOf(text.font) >= 0)
            continue;
        const QRawFont& font = m_shaper.fonts().at(text.font);
        appendColour(out, QColor::fromRgba(text.ink), " rg\n");
        for (const PagePlan::PlacedRun& placed : text.runs) {
            for (qsizetype i = 0; i < placed.run.glyphs.size(); ++i) {
                const QPainterPath path = font.pathForGlyph(placed.run.glyphs.at(i))
                                              .translated(placed.at + placed.run.positions.at(i));
                for (int e = 0; e < path.elementCount(); ++e) {
                    const QPainterPath::Element element = path.elementAt(e);
                    appendPoint(out, element, text.turned);
                    if (element.isCurveTo() && e + 2 < path.elementCount()) {
                        out.append(' ');
                        appendPoint(out, path.elementAt(e + 1), text.turned);
                        out.append(' ');
                        appendPoint(out, path.elementAt(e + 2), text.turned);
                        e += 2;
                        out.append(" c\n");
                    } else {
                        out.append(element.isMoveTo() ? " m\n" : " l\n");
                    }
                }
            }
        }
        out.append("f\n");
    }
}

int PdfWriter::fontOf(int drawingFont) const
{
    const int found = m_fontOfDrawing.value(drawingFont, -1);
    return found < 0 ? -1 : found;
}

int PdfWriter::settleFont(int drawingFont)
{
    while (m_fontOfDrawing.size() <= drawingFont)
        m_fontOfDrawing.append(-2);
    int& found = m_fontOfDrawing[drawingFont];
    if (found != -2)
        return found;
    // Drawing fonts of several sizes share one PDF font: the same family, style and head.
    const QRawFont& raw = m_shaper.fonts().at(drawingFont);
    const QByteArray key = (raw.familyName() + u'|' + raw.styleName()).toUtf8() + raw.fontTable("head");
    qsizetype index = m_fontKeys.indexOf(key);
    if (index < 0) {
        m_fonts.push_back(std::make_unique<pdf::Font>(raw));
        m_fontKeys.append(key);
        m_fontObjects.append(m_fonts.back()->isEmbeddable() ? m_document.reserve() : 0);
        index = m_fontKeys.size() - 1;
    }
    found = m_fontObjects.at(index) ? int(index) : -1;
    return found;
}

void PdfWriter::settleImage(int image)
{
    if (m_images.contains(image))
        return;
    const QImage decoded = QImage::fromData(m_report.images.value(image));
    m_images.insert(image, decoded.isNull() ? 0 : writeImage(decoded));
}

QByteArray PdfWriter::imageName(int image) const
{
    return m_images.value(image) ? "Im" + QByteArray::number(image) : QByteArray();
}

int PdfWriter::writeImage(const QImage& image)
{
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    const QImage rgb = straight.convertToFormat(QImage::Format_RGB888);
    const QByteArray size = " /Width " + QByteArray::number(image.width()) + " /Height " +
                            QByteArray::number(image.height()) + " /BitsPerComponent 8";
    QByteArray colours, alpha;
    bool transparent = false;
    for (int y = 0; y < image.height(); ++y) {
        colours.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(image.width()) * 3);
        const QRgb* line = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            alpha.append(char(qAlpha(line[x])));
            transparent = transparent || qAlpha(line[x]) != 255;
        }
    }
    QByteArray mask;
    if (transparent) {
        const int soft = m_document.reserve();
        m_document.stream(soft, " /Type /XObject /Subtype /Image /ColorSpace /DeviceGray" + size, alpha);
        mask = " /SMask " + QByteArray::number(soft) + " 0 R";
    }
    const int object = m_document.reserve();
    m_document.stream(
        object, " /Type /XObject /Subtype /Image /ColorSpace /DeviceRGB /Interpolate true" + size + mask,
        colours);
    return object;
}

} // namespace kova::reports
