/*
 * Builds the table of background colours and fonts for grids, and keeps one copy that is created
 * on the first call of shared() and then handed out by reference.
 */
#include "ui/GridStyles.h"

using namespace Qt::StringLiterals;

namespace kova {

namespace {
// Sizes are in pixels, not points, so the screen's DPI setting does not alter them. The style hint
// steers the choice of substitute where Arial is missing.
QFont arial(int pixels, bool bold = false)
{
    QFont font(u"Arial"_s);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}
} // namespace

GridStyles GridStyles::standard()
{
    GridStyles s;
    s.Head_Blue = {QColor(0xB9, 0xCE, 0xFF), arial(18, true)};
    s.Row_Blue = {QColor(0xEC, 0xEF, 0xFF), arial(15)};
    s.Footer_Blue = {QColor(0xC0, 0xC0, 0xC0), arial(21, true)};
    s.FindPanel_Blue = {QColor(0xF4, 0xF7, 0xFC), arial(15)}; // the usual inactive-border colour
    s.Style_Etat_Valider_0 = {QColor(0xCC, 0xFF, 0xCC), arial(15)};
    s.Style_Etat_Non_Valider_0 = {QColor(0xFF, 0xDD, 0xDD), arial(15)};
    s.Style_Etat_Verifier_0 = {QColor(0xC4, 0xFF, 0xFF), arial(15)};
    s.Style_Livre_0 = {QColor(0xFF, 0xFF, 0xDB), arial(15)};
    return s;
}

const GridStyles& GridStyles::shared()
{
    // Never destroyed: its fonts must not outlive the application's font cache.
    static const GridStyles* const styles = new GridStyles(standard());
    return *styles;
}

} // namespace kova
