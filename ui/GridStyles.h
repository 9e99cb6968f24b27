#pragma once

#include <QColor>
#include <QFont>

namespace kova {

struct GridStyle
{
    QColor background;
    QFont font;
};

// The shared grid styles: headers, alternate rows, footers, search panels and the
// attendance state colours.
struct GridStyles
{
    GridStyle Head_Blue;
    GridStyle Row_Blue;
    GridStyle Footer_Blue;
    GridStyle FindPanel_Blue;
    GridStyle Style_Etat_Valider_0;     // state "P"
    GridStyle Style_Etat_Non_Valider_0; // state "A", device status rows
    GridStyle Style_Etat_Verifier_0;    // weekend "W"
    GridStyle Style_Livre_0;            // state "R"

    static GridStyles standard();
    // The standard styles every screen shares, built on first use: fonts need the GUI application.
    static const GridStyles& shared();
};

} // namespace kova
