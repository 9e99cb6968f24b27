#pragma once

#include "reports/core/ReportDefinition.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>

#include <optional>

namespace kova {
class JobProgress;
}

namespace kova::reports {

// Text widths in points, measured once per font at a high resolution without hinting,
// so that what fits here fits on any device. One instance per thread.
class TextMeasure
{
public:
    explicit TextMeasure(const QList<ReportFont>& fonts);

    double width(int font, const QString& text) const;
    double ascent(int font) const;
    double descent(int font) const;
    // The text when it fits in `room` points, otherwise its start followed by "…".
    QString fit(int font, const QString& text, double room) const;

private:
    QImage m_device;
    QList<QFontMetricsF> m_metrics;
    QList<double> m_ascents, m_descents;                     // points, by font: asked for every cell
    mutable QHash<std::pair<int, QString>, double> m_widths; // font index, text -> width
};

// Space between a cell's edge and its text, in points.
constexpr double CellPadding = 1.5;

// Lays the bands out on pages: title and column header on the first page, a column
// header at the top of each further page, each detail band on the page where it fits
// whole, the summary after the last one, and the page footer at the bottom of every
// page with its page numbers resolved. Texts too long for their cell end with "…".
// nullopt when `progress` asked to stop.
std::optional<PreparedReport> layoutReport(const ReportDefinition& definition,
                                           JobProgress* progress = nullptr);

// The height a stretching band takes for its turned texts.
double bandHeight(const Band& band, const TextMeasure& measure);

} // namespace kova::reports
