#include "devices/DeviceSettings.h"

#include "data/Settings.h"

using namespace Qt::StringLiterals;

namespace kova {

std::optional<TimeClockOptions> timeClockOptions(const Settings& settings, QString* error)
{
    const auto fail = [&](const QString& message) -> std::optional<TimeClockOptions> {
        if (error)
            *error = u"Fichier de paramètres %1 : %2"_s.arg(settings.filePath, message);
        return std::nullopt;
    };
    TimeClockOptions options;
    const QString key = settings.deviceCommKey.trimmed();
    if (!key.isEmpty()) {
        bool numeric = false;
        options.commKey = key.toUInt(&numeric);
        if (!numeric)
            return fail(u"devices.comm_key doit être un nombre entier positif."_s);
    }
    const QString encoding = settings.deviceEncoding.trimmed();
    if (!encoding.isEmpty()) {
        const std::optional<zk::TextEncoding> named = zk::TextEncoding::fromName(encoding);
        if (!named)
            return fail(
                u"devices.encoding : codage « %1 » inconnu (par exemple UTF-8 ou windows-1256)."_s.arg(
                    encoding));
        options.encoding = *named;
    }
    return options;
}

} // namespace kova
