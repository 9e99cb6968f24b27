#pragma once

#include "reports/core/AttendanceReports.h"

namespace kova::reports {

// A column of a report's table: its header text, its width in points and how its
// values align.
struct ReportColumn
{
    QString header;
    double width = 0;
    Qt::Alignment align = Qt::AlignHCenter | Qt::AlignVCenter;
};

// One cell of a report row, from which both its printed cell and its XLSX cell come:
// the text it prints, the value the export stores (the text when none) and its look.
struct RowCell
{
    RowCell(QString t, QVariant v = {}, CellLook l = {}) : text(std::move(t)), value(std::move(v)), look(l) {}
    QString text;
    QVariant value;
    CellLook look;
};

// What the three attendance reports share: the page, the title band (company name,
// establishment and department, title, filter text, logo, and the legend when asked
// for), the column header on #B9CEFF, framed detail cells, the "RESPONSABLE RH"
// signature place and the page footer.
class ReportFrame
{
public:
    ReportFrame(ReportKind kind, const ReportHeading& heading, QList<ReportColumn> columns, bool legend);

    ReportDefinition& definition() { return m_def; }
    ReportDefinition take() { return std::move(m_def); }
    const QList<ReportColumn>& columns() const { return m_columns; }
    double columnLeft(int column) const { return m_left.at(column); }

    int font(double points, bool bold = false, bool italic = false);
    // The row's detail band (one framed cell per column, `fonts` giving each its font when
    // not empty) and its line of the exported table; returns the band.
    Band& addRow(const QList<RowCell>& cells, double height, int font, const QList<int>& fonts = {});
    // "RESPONSABLE RH" at the right, `top` points into the summary band.
    void addSignature(Band& summary, double top);
    // Outline: a level-0 entry at the first row of each staff member, then one level-1
    // entry per row of theirs (`keys` and `labels` per row: staff key, staff label, row label).
    void addOutline(const QStringList& keys, const QStringList& staffLabels, const QStringList& rowLabels);

private:
    void buildTitle(ReportKind kind, const ReportHeading& heading, bool legend);
    void buildHeader();
    void buildFooter();

    ReportDefinition m_def;
    QList<ReportColumn> m_columns;
    QList<double> m_left;
};

// The colours of the reports.
namespace colour {
inline constexpr ReportColour HeaderBlue{0xB9, 0xCE, 0xFF};
inline constexpr ReportColour Legend{0xFF, 0xFF, 0xD9};
inline constexpr ReportColour Absent{0xFF, 0xE1, 0xE1};
inline constexpr ReportColour Present{0xD5, 0xFF, 0xD5};
inline constexpr ReportColour Late{0xFF, 0xFF, 0xDD};
} // namespace colour

} // namespace kova::reports
