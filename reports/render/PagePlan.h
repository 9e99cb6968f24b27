#pragma once

#include "reports/render/TextShaper.h"

#include <QColor>
#include <QLineF>
#include <QList>
#include <QRectF>

namespace kova::reports {

// The frames of cells: grey lines of half a point.
inline const QColor FrameColour(0x80, 0x80, 0x80);
constexpr double FrameWidth = 0.5; // points

// What a page draws, in drawing order, gathered so that any output draws it with few
// commands: grounds by colour with the touching cells of a line joined, pictures, every
// frame as the fewest lines (the shared edges of a grid once), and the texts by font,
// ink and turning. Grounds, frames and text places are in units (1/TextScale points) from
// the page's top-left corner, grounds and frames in whole units.
struct PagePlan
{
    struct Ground
    {
        QColor colour;
        QList<QRectF> rects;
    };
    struct Picture
    {
        QRectF rect; // points
        int image = 0;
    };
    // A shaped run placed on the page: its glyph positions plus `at`. A turned run is
    // placed in the page turned 90 degrees clockwise (x up the page, y to the right), where
    // it reads left to right.
    struct PlacedRun
    {
        QPointF at;
        GlyphRun run;
    };
    struct Text
    {
        int font = 0; // index into TextShaper::fonts()
        QRgb ink = 0;
        bool turned = false;
        QList<PlacedRun> runs; // in the order of the cells
    };

    QList<Ground> grounds;
    QList<Picture> pictures;
    QList<QLineF> frames;
    QList<Text> texts;
};

PagePlan planPage(const ReportPage& page, TextShaper& shaper);
// The same with every text of the page shaped already (TextShaper::shapeAhead): it
// changes nothing, so pages are planned on several threads at once.
PagePlan planShapedPage(const ReportPage& page, const TextShaper& shaper);

} // namespace kova::reports
