#pragma once

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

using namespace Qt::StringLiterals;

class QIODevice;

namespace kova::reports {

// A font of a report: family, size in points, weight and slant.
struct ReportFont
{
    QString family = u"Arial"_s;
    double points = 8;
    bool bold = false;
    bool italic = false;

    bool operator==(const ReportFont&) const = default;
};

// An opaque colour of a report, or none; the renderers turn it into their own.
class ReportColour
{
public:
    constexpr ReportColour() = default;
    constexpr ReportColour(int red, int green, int blue)
        : m_rgb(0xFF000000u | quint32(red & 0xFF) << 16 | quint32(green & 0xFF) << 8 | quint32(blue & 0xFF))
    {}
    static constexpr ReportColour black() { return {0, 0, 0}; }

    constexpr bool isValid() const { return m_rgb != 0; }
    constexpr int red() const { return int(m_rgb >> 16 & 0xFF); }
    constexpr int green() const { return int(m_rgb >> 8 & 0xFF); }
    constexpr int blue() const { return int(m_rgb & 0xFF); }
    // 0xFFRRGGBB; 0 for none.
    constexpr quint32 rgb() const { return m_rgb; }
    // "#rrggbb".
    QString name() const;
    constexpr bool operator==(const ReportColour&) const = default;

private:
    quint32 m_rgb = 0;
};

// One laid-out cell: where it sits on its page (points from the page's top-left
// corner), what it prints and how. A turned cell reads upwards (90 degrees
// counter-clockwise).
struct PlacedCell
{
    QRectF rect;
    QString text;        // as printed, fitted to the cell
    QString fullText;    // as given, for search and copy
    QPointF origin;      // baseline start of `text`; for a turned cell, in the turned frame
    int font = 0;        // index into PreparedReport::fonts
    ReportColour ground; // invalid: no ground
    ReportColour ink = ReportColour::black();
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool turned = false;
    bool frame = false;
    int image = -1; // index into PreparedReport::images
    int row = -1;   // detail row, -1 outside the detail band
};

struct ReportPage
{
    QList<PlacedCell> cells;
};

// An entry of the preview's outline: a staff member (level 0) or one of its lines (level 1).
struct OutlineEntry
{
    QString text;
    int level = 0;
    int page = 0;
    double y = 0; // points from the top of the page
};

// The report as one table, for the spreadsheet export: the header texts, one line per
// printed row with its values (numbers, date-times and texts as such) and grounds, and
// the total line.
struct TableCell
{
    TableCell() = default;
    TableCell(QVariant v, ReportColour g = {}, bool t = false) : value(std::move(v)), ground(g), turned(t) {}

    QVariant value;
    ReportColour ground;
    bool turned = false;
};

struct ReportTable
{
    QStringList titleLines;
    QStringList headers;
    QList<double> widths; // in characters
    QList<QList<TableCell>> rows;
    QList<TableCell> totals;    // empty: no total line
    QList<int> summedColumns;   // total cells written as the sum of their column
    QList<int> moneyColumns;    // numbers shown with two decimals
    QList<int> dateTimeColumns; // date-times shown as such
};

// A report ready to print: its pages of positioned cells, with what the preview and the
// exports need beside them. Saved to and read from a file as it is.
struct PreparedReport
{
    QString name;    // R_RESULT, R_PAYE, R_ETAT_POINTAGE
    QString title;   // the report's title line
    QSizeF pageSize; // points
    QList<ReportFont> fonts;
    QList<QByteArray> images; // encoded pictures, as stored
    QList<ReportPage> pages;
    QList<OutlineEntry> outline;
    ReportTable table;
    int rowCount = 0; // printed rows

    bool isEmpty() const { return pages.isEmpty(); }

    // A prepared report file: a fixed head, a version and the report.
    bool save(QIODevice& device, QString* error) const;
    static std::optional<PreparedReport> load(QIODevice& device, QString* error);
};

// The file filter of prepared reports in the file dialogs.
QString preparedReportFilter();

} // namespace kova::reports
