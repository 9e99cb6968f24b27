#pragma once

#include "ui/list/ListDefinition.h"

class QIcon;

namespace kova {

// The register's list: every device, by number.
ListDefinition pointeusListDefinition();

// Pictures of the register's own buttons.
enum class DeviceIcon
{
    Scan,
    Status,
    Clock
};
QIcon deviceIcon(DeviceIcon which);

} // namespace kova
