/*
 * Decides where the preview window opens and which file name its save dialogs propose. Both
 * functions compute from their arguments alone and touch neither screen nor disk.
 */
#include "reports/preview/PreviewPlacement.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova::reports {

namespace {

// Room for the title bar and borders that the window manager adds around the window.
constexpr QSize FrameAllowance{16, 40};

QString monthsOf(const ReportTable& table)
{
    const qsizetype column = table.headers.indexOf(u"MOIS"_s);
    if (column < 0)
        return {};
    // Each month is kept once and rows without one are skipped. Sorting as text gives date order
    // for the form 2026-11.
    QStringList months;
    for (const QList<TableCell>& row : table.rows) {
        const QString month = column < row.size() ? row.at(column).value.toString().trimmed() : QString();
        if (!month.isEmpty() && !months.contains(month))
            months << month;
    }
    if (months.isEmpty())
        return {};
    std::sort(months.begin(), months.end());
    return months.size() == 1 ? months.first() : months.first() + u" à "_s + months.last();
}

} // namespace

PreviewPlacement previewPlacement(const QRect& available, const QSize& preferred)
{
    // The default size needs 1216 x 860 with the frame: an area of 1366 x 728 is too low and is
    // maximised, one of 1920 x 1040 holds it centred. An empty area also ends up maximised.
    const QSize needed = preferred + FrameAllowance;
    if (available.width() < needed.width() || available.height() < needed.height())
        return {available, true};
    QRect geometry(QPoint(), preferred);
    geometry.moveCenter(available.center());
    return {geometry, false};
}

QString proposedFileName(const PreparedReport& report, const QString& suffix)
{
    QString name = report.title.trimmed();
    const QString months = monthsOf(report.table);
    if (!months.isEmpty())
        name += (name.isEmpty() ? QString() : u" "_s) + months;
    // The report's name serves only when both title and months are missing.
    if (name.isEmpty())
        name = report.name;
    // Characters that no file system takes in a name.
    static const QRegularExpression forbidden(uR"([\\/:*?"<>|])"_s);
    // A title such as "A/B" becomes "A-B". The suffix is added afterwards and comes without its
    // dot.
    name.replace(forbidden, u"-"_s);
    return name + QLatin1Char('.') + suffix;
}

} // namespace kova::reports
