#include "reports/render/PagePlan.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kova::reports {

namespace {

// A rectangle of points in whole 1/TextScale points; touching rectangles still touch.
QRectF inUnits(const QRectF& r)
{
    return QRectF(QPointF(qRound(r.left() * TextScale), qRound(r.top() * TextScale)),
                  QPointF(qRound(r.right() * TextScale), qRound(r.bottom() * TextScale)));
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

// Edges of framed cells gathered by the line they lie on (y of a horizontal line, x of a
// vertical one): a page has a few dozen lines, and as cells come row by row each line's
// edges mostly arrive in order, so they seldom need sorting.
class Edges
{
public:
    struct Segment
    {
        double from;
        double to;
    };

    void add(double at, double from, double to)
    {
        // Cells of a row share their top and bottom, and a cell's left is the right of
        // the cell before it: most edges fall on one of the two lines used last.
        std::size_t line = 0;
        if (m_recent[0] < m_lines.size() && m_lines[m_recent[0]].at == at) {
            line = m_recent[0];
        } else if (m_recent[1] < m_lines.size() && m_lines[m_recent[1]].at == at) {
            line = m_recent[1];
        } else {
            auto found = m_index.constFind(at);
            if (found == m_index.cend()) {
                found = m_index.insert(at, m_lines.size());
                m_lines.push_back(Line{at, {}});
            }
            line = *found;
        }
        if (line != m_recent[0]) {
            m_recent[1] = m_recent[0];
            m_recent[0] = line;
        }
        // An edge that continues the line's last one (the next cell of a row, the same
        // column one row down) lengthens it: the lines stay short and in order.
        std::vector<Segment>& segments = m_lines[line].segments;
        if (!segments.empty() && from >= segments.back().from && from <= segments.back().to + 1e-6) {
            segments.back().to = qMax(segments.back().to, to);
            return;
        }
        segments.push_back(Segment{from, to});
    }

    // Collinear segments that touch or overlap merged into one, line after line in order
    // of position, each line in order along it.
    template <typename Out> void merge(Out out)
    {
        std::sort(m_lines.begin(), m_lines.end(), [](const Line& a, const Line& b) { return a.at < b.at; });
        auto byStart = [](const Segment& a, const Segment& b) { return a.from < b.from; };
        bool open = false;
        double lastAt = 0;
        Segment last{0, 0};
        for (Line& line : m_lines) {
            if (!std::is_sorted(line.segments.cbegin(), line.segments.cend(), byStart))
                std::sort(line.segments.begin(), line.segments.end(), byStart);
            for (const Segment& s : line.segments) {
                if (open && qAbs(lastAt - line.at) < 1e-6 && s.from <= last.to + 1e-6) {
                    last.to = qMax(last.to, s.to);
                    continue;
                }
                if (open)
                    out(lastAt, last);
                open = true;
                lastAt = line.at;
                last = s;
            }
        }
        if (open)
            out(lastAt, last);
    }

private:
    struct Line
    {
        double at;
        std::vector<Segment> segments;
    };
    QHash<double, std::size_t> m_index;
    std::vector<Line> m_lines;
    std::size_t m_recent[2] = {SIZE_MAX, SIZE_MAX};
};

// The edges of framed cells as the fewest lines: the shared edges of a grid drawn once.
QList<QLineF> gridLines(const QList<QRectF>& frames)
{
    Edges horizontal, vertical;
    for (const QRectF& r : frames) {
        horizontal.add(r.top(), r.left(), r.right());
        horizontal.add(r.bottom(), r.left(), r.right());
        vertical.add(r.left(), r.top(), r.bottom());
        vertical.add(r.right(), r.top(), r.bottom());
    }
    QList<QLineF> lines;
    horizontal.merge([&lines](double at, const Edges::Segment& s) { lines << QLineF(s.from, at, s.to, at); });
    vertical.merge([&lines](double at, const Edges::Segment& s) { lines << QLineF(at, s.from, at, s.to); });
    return lines;
}

template <typename Shaped> PagePlan planWith(const ReportPage& page, Shaped shapedText)
{
    PagePlan plan;
    QList<QRectF> frames;
    auto text = plan.texts.end();
    for (const PlacedCell& c : page.cells) {
        if (c.ground.isValid()) {
            auto ground =
                std::find_if(plan.grounds.begin(), plan.grounds.end(),
                             [&](const PagePlan::Ground& g) { return g.colour == qtColour(c.ground); });
            if (ground == plan.grounds.end()) {
                plan.grounds.append(PagePlan::Ground{qtColour(c.ground), {}});
                ground = plan.grounds.end() - 1;
            }
            ground->rects.append(inUnits(c.rect));
        }
        if (c.frame)
            frames.append(inUnits(c.rect));
        if (c.image >= 0)
            plan.pictures.append(PagePlan::Picture{c.rect, c.image});
        if (c.text.isEmpty())
            continue;
        // Glyphs are placed from the text's top-left corner (its baseline start less the
        // ascent); a turned text's in the turned page, about the cell's centre.
        const ShapedText& shaped = shapedText(c.font, c.text);
        QPointF at = c.origin * TextScale - QPointF(0, shaped.ascent);
        if (c.turned)
            at += QPointF(-c.rect.center().y(), c.rect.center().x()) * TextScale;
        const QRgb ink = c.ink.rgb();
        for (const GlyphRun& run : shaped.runs) {
            // Cells come row by row with the same font and ink: the last gathering is
            // mostly the one.
            if (text == plan.texts.end() || text->font != run.font || text->ink != ink ||
                text->turned != c.turned)
                text = std::find_if(plan.texts.begin(), plan.texts.end(), [&](const PagePlan::Text& t) {
                    return t.font == run.font && t.ink == ink && t.turned == c.turned;
                });
            if (text == plan.texts.end()) {
                plan.texts.append(PagePlan::Text{run.font, ink, c.turned, {}});
                text = plan.texts.end() - 1;
            }
            text->runs.append(PagePlan::PlacedRun{at, run});
        }
    }
    for (PagePlan::Ground& ground : plan.grounds)
        ground.rects = joinTouching(ground.rects);
    plan.frames = gridLines(frames);
    return plan;
}

} // namespace

PagePlan planPage(const ReportPage& page, TextShaper& shaper)
{
    return planWith(page, [&shaper](int font, const QString& text) -> const ShapedText& {
        return shaper.shaped(font, text);
    });
}

PagePlan planShapedPage(const ReportPage& page, const TextShaper& shaper)
{
    return planWith(page, [&shaper](int font, const QString& text) -> const ShapedText& {
        return shaper.shapedAlready(font, text);
    });
}

} // namespace kova::reports
