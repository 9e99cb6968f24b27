#pragma once

#include "reports/core/PreparedReport.h"

#include <QRect>
#include <QSize>
#include <QString>

namespace kova::reports {

// The preview's size when the screen leaves room for it.
inline constexpr QSize PreviewPreferredSize{1200, 820};

// Where the preview opens on a screen whose free area (without panels and task bars)
// is `available`: its preferred size centred in it, or the whole area, maximised, when
// the area cannot hold that size and the window's frame.
struct PreviewPlacement
{
    QRect geometry;
    bool maximised = false;
};
PreviewPlacement previewPlacement(const QRect& available, const QSize& preferred = PreviewPreferredSize);

// The file name the save dialogs propose: the report's title and the month of its rows,
// "ETAT DE PAYE 2026-12.pdf"; rows of several months give the first and the last
// ("… 2026-11 à 2026-12.pdf"), a report without a month its title alone.
QString proposedFileName(const PreparedReport& report, const QString& suffix);

} // namespace kova::reports
