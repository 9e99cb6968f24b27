#pragma once

#include <QIcon>

namespace kova::staff {

enum class StaffIcon
{
    ImportExcel,
    ExportExcel,
    Leave,
    Group,
    Synchronise,
    SendToDevices,
    LoadFromDevices,
    RemoveFromDevice,
    DeviceStatus
};

// The drawn pictures of the staff screen's buttons.
QIcon staffIcon(StaffIcon which);

} // namespace kova::staff
