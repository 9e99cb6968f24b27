#pragma once

#include <QIcon>
#include <QPixmap>

namespace kova {

// The program's emblem (a clock face), drawn at any size.
QPixmap programLogo(int size);
// The login picture: an arrow entering a door.
QIcon loginPicture();

} // namespace kova
