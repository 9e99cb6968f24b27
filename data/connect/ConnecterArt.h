#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace kova::art {

// The pictures of the connection dialog, drawn at the size asked for.
enum class Picture
{
    PC,        // this machine: a monitor
    Lan,       // local network: a server and its network
    Net,       // internet: a globe
    Login,     // enter: an arrow through a door
    Quit,      // power symbol
    Clock,     // the program's sign: a clock face with a tick
    Eye,       // show the password
    Firebird,  // database kind "FB"
    SqlServer, // database kind "MSSQL"
    Database,  // any other kind
};

// `active` gives the coloured picture, otherwise a grey one.
QPixmap picture(Picture which, bool active, int size, qreal devicePixelRatio = 2.0);
// Both images in one icon: Normal is active, Disabled inactive.
QIcon icon(Picture which, int size);

namespace colour {
inline const QColor Brand{0x1F, 0x5F, 0xD0};
inline const QColor BrandDark{0x17, 0x40, 0x8F};
inline const QColor Ink{0x17, 0x32, 0x4D};
inline const QColor Muted{0x6B, 0x7A, 0x8F};
inline const QColor Success{0x1E, 0x9E, 0x6A};
inline const QColor Danger{0xD6, 0x45, 0x45};
inline const QColor Line{0xDC, 0xE2, 0xEC};
inline const QColor Inactive{0xB4, 0xBC, 0xC8};
} // namespace colour

} // namespace kova::art
