#include "reports/core/ReportFrame.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace kova::reports {

namespace {

const QString Legend =
    u"F  :  jour Feries          W : Weekend          C  : Congé          P  : Présent          R  : Retard"
    "          A  : Absent          T  : Travail          RT  : Retard Time"_s;

constexpr double TitleHeight = 62;
constexpr double LegendTop = 62;
constexpr double LegendHeight = 15;
constexpr double HeaderHeight = 16;
constexpr double FooterHeight = 16;
constexpr double LogoWidth = 130;
constexpr double LogoHeight = 54;

BandCell textCell(const QRectF& rect, const QString& text, int font, Qt::Alignment align,
                  const ReportColour& ground = {}, bool frame = false)
{
    BandCell c;
    c.rect = rect;
    c.text = text;
    c.style.font = font;
    c.style.align = align;
    c.style.ground = ground;
    c.style.frame = frame;
    return c;
}

} // namespace

ReportFrame::ReportFrame(ReportKind kind, const ReportHeading& heading, QList<ReportColumn> columns,
                         bool legend)
    : m_columns(std::move(columns))
{
    m_def.name = reportName(kind);
    m_def.title = reportTitle(kind);
    m_def.pageSize = a4Landscape();
    m_def.margins = attendanceMargins();
    double x = 0;
    for (const ReportColumn& c : m_columns) {
        m_left.append(x);
        x += c.width;
    }
    buildTitle(kind, heading, legend);
    buildHeader();
    buildFooter();
    m_def.table.headers.clear();
    for (const ReportColumn& c : m_columns) {
        m_def.table.headers << c.header;
        m_def.table.widths << qMax(4.0, c.width / 5.0);
    }
    m_def.table.titleLines = {heading.identity.entreprise, reportTitle(kind),
                              u"ETABLISSEMENT :  "_s + heading.etablissement + u"    DEPARTEMENT :  "_s +
                                  heading.departement};
    if (!heading.filterText.isEmpty())
        m_def.table.titleLines << heading.filterText;
}

int ReportFrame::font(double points, bool bold, bool italic)
{
    ReportFont f;
    f.points = points;
    f.bold = bold;
    f.italic = italic;
    return m_def.addFont(f);
}

void ReportFrame::buildTitle(ReportKind kind, const ReportHeading& heading, bool legend)
{
    const double width = m_def.contentWidth();
    Band& band = m_def.titleBand;
    band.height = TitleHeight + (legend ? LegendHeight + 4 : 0);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignHCenter | Qt::AlignVCenter;
    const double side = width / 2 - 190; // room left of the centred title
    band.cells << textCell({0, 0, side, 20}, heading.identity.entreprise, font(13, true), left)
               << textCell({0, 24, side, 14}, u"ETABLISSEMENT :  "_s + heading.etablissement, font(9), left)
               << textCell({0, 39, side, 14}, u"DEPARTEMENT :  "_s + heading.departement, font(9), left)
               << textCell({width / 2 - 185, 2, 370, 26}, reportTitle(kind), font(17, true), centre)
               << textCell({width / 2 - 185, 32, 370, 14}, heading.filterText, font(9, false, true), centre);
    if (!heading.identity.logo.isEmpty()) {
        m_def.images.append(heading.identity.logo);
        BandCell logo;
        logo.rect = QRectF(width - LogoWidth, 0, LogoWidth, LogoHeight);
        logo.image = int(m_def.images.size()) - 1;
        logo.style.align = Qt::AlignRight | Qt::AlignVCenter;
        band.cells << logo;
    }
    if (legend)
        band.cells << textCell({0, LegendTop, width, LegendHeight}, Legend, font(8), centre, colour::Legend,
                               true);
}

void ReportFrame::buildHeader()
{
    Band& band = m_def.columnHeader;
    band.height = HeaderHeight;
    const int bold = font(7, true);
    for (int c = 0; c < m_columns.size(); ++c)
        band.cells << textCell({m_left.at(c), 0, m_columns.at(c).width, HeaderHeight}, m_columns.at(c).header,
                               bold, Qt::AlignCenter, colour::HeaderBlue, true);
}

void ReportFrame::buildFooter()
{
    Band& band = m_def.pageFooter;
    band.height = FooterHeight;
    band.cells << textCell({0, 3, m_def.contentWidth(), FooterHeight - 3}, u"Page [PAGE#]/[TOTALPAGES#]"_s,
                           font(8), Qt::AlignCenter);
}

Band& ReportFrame::addRow(const QList<RowCell>& cells, double height, int detailFont, const QList<int>& fonts)
{
    Band band;
    band.height = height;
    band.cells.reserve(m_columns.size());
    QList<TableCell> line;
    line.reserve(cells.size());
    const RowCell none{QString()};
    for (int c = 0; c < m_columns.size(); ++c) {
        const RowCell& row = c < cells.size() ? cells.at(c) : none;
        BandCell cell = textCell({m_left.at(c), 0, m_columns.at(c).width, height}, row.text,
                                 fonts.isEmpty() ? detailFont : fonts.at(c), m_columns.at(c).align, {}, true);
        cell.style.ground = row.look.ground;
        cell.style.turned = row.look.turned;
        if (cell.style.turned)
            cell.style.align = Qt::AlignCenter;
        band.cells << cell;
    }
    for (const RowCell& row : cells)
        line.append({row.value.isValid() ? row.value : QVariant(row.text), row.look.ground, row.look.turned});
    m_def.details.append(std::move(band));
    m_def.table.rows.append(std::move(line));
    return m_def.details.last();
}

void ReportFrame::addSignature(Band& summary, double top)
{
    const double width = m_def.contentWidth();
    summary.cells << textCell({width - 230, top, 210, 16}, u"RESPONSABLE RH"_s, font(10, true),
                              Qt::AlignCenter);
    summary.height = qMax(summary.height, top + 52);
}

void ReportFrame::addOutline(const QStringList& keys, const QStringList& staffLabels,
                             const QStringList& rowLabels)
{
    QStringList order;
    QHash<QString, QList<int>> rowsOf;
    for (int r = 0; r < keys.size(); ++r) {
        if (!rowsOf.contains(keys.at(r)))
            order << keys.at(r);
        rowsOf[keys.at(r)].append(r);
    }
    for (const QString& key : std::as_const(order)) {
        const QList<int>& rows = rowsOf[key];
        m_def.outline.append({staffLabels.at(rows.first()), 0, rows.first()});
        for (int r : rows)
            m_def.outline.append({rowLabels.at(r), 1, r});
    }
}

} // namespace kova::reports
