#pragma once

#include "devices/TimeClockDevice.h"

#include <QString>

#include <optional>

namespace kova {

struct Settings;

// The options every device path uses, from the installation settings: the clocks'
// communication key ([devices] comm_key) and the code page of their names ([devices]
// encoding, UTF-8 when empty). nullopt, with a French message that names the setting but
// never its value, when one of them cannot be used.
std::optional<TimeClockOptions> timeClockOptions(const Settings& settings, QString* error);

} // namespace kova
