#include "platform/SystemLocale.h"

namespace kova {

SystemLocaleOutcome setArabicAlgeriaLocale(Platform& platform)
{
    if (!platform.registryKeyExists(RegistryRoot::LocalMachine, SystemLocaleKey))
        return SystemLocaleOutcome::KeyMissing;
    const auto locale = platform.readRegistry(RegistryRoot::LocalMachine, SystemLocaleKey, {});
    if (!locale)
        return SystemLocaleOutcome::ValueMissing;
    if (*locale == ArabicAlgeriaLocale)
        return SystemLocaleOutcome::AlreadySet;
    if (!platform.writeRegistry(RegistryRoot::LocalMachine, SystemLocaleKey, {}, ArabicAlgeriaLocale))
        return SystemLocaleOutcome::WriteRefused;
    return SystemLocaleOutcome::Changed;
}

} // namespace kova
