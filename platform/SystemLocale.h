#pragma once

#include "platform/Platform.h"

namespace kova {

using namespace Qt::StringLiterals;

// The system locale the program's formats rely on: Arabic (Algeria), "00001401", in the
// default value of the registry's Nls\Locale key.
enum class SystemLocaleOutcome
{
    KeyMissing,   // the key cannot be read
    ValueMissing, // the key has no default value
    AlreadySet,
    WriteRefused, // another locale is set and could not be replaced
    Changed,      // written; it applies after a restart of the machine
};

inline const QString SystemLocaleKey = u"\\SYSTEM\\CurrentControlSet\\Control\\Nls\\Locale"_s;
inline const QString ArabicAlgeriaLocale = u"00001401"_s;

// Reads the system locale and sets Arabic (Algeria) when it is another one.
SystemLocaleOutcome setArabicAlgeriaLocale(Platform& platform);

} // namespace kova
