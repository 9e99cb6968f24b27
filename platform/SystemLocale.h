#pragma once

#include "Platform.h"

namespace kova {

// The system locale the program's formats rely on: Arabic (Algeria), "00001401", in the
// default value of the registry's Nls\Locale key.
enum class SystemLocaleOutcome {
    KeyMissing,   // the key cannot be read
    ValueMissing, // the key has no default value
    AlreadySet,
    WriteRefused, // another locale is set and could not be replaced
    Changed,      // written; it applies after a restart of the machine
};

inline const QString SystemLocaleKey = QStringLiteral("\\SYSTEM\\CurrentControlSet\\Control\\Nls\\Locale");
inline const QString ArabicAlgeriaLocale = QStringLiteral("00001401");

// Reads the system locale and sets Arabic (Algeria) when it is another one.
SystemLocaleOutcome setArabicAlgeriaLocale(Platform& platform);

} // namespace kova
