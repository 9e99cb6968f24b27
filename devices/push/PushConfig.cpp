#include "devices/push/PushConfig.h"

#include "data/Settings.h"

using namespace Qt::StringLiterals;

namespace kova {

QDate PushConfig::acceptFromFor(const QDate& today) const
{
    if (acceptFrom.isValid())
        return acceptFrom;
    const QDate previous = today.addMonths(-1);
    return QDate(previous.year(), previous.month(), 1);
}

std::optional<PushConfig> pushConfig(const Settings& settings, QString* error)
{
    auto refuse = [&](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    PushConfig config;
    config.timeZone = QTimeZone::systemTimeZone();
    const QString enabled = settings.pushEnabled.trimmed().toLower();
    if (!enabled.isEmpty()) {
        if (enabled != u"0" && enabled != u"1" && enabled != u"oui" && enabled != u"non" &&
            enabled != u"true" && enabled != u"false")
            return refuse(u"push.enabled doit valoir 1 ou 0."_s);
        config.enabled = enabled == u"1" || enabled == u"oui" || enabled == u"true";
    }
    bool ok = true;
    if (!settings.pushPort.isEmpty()) {
        config.port = settings.pushPort.toInt(&ok);
        if (!ok || config.port <= 0 || config.port > 65535)
            return refuse(u"push.port n'est pas un numéro de port."_s);
    }
    if (!settings.pushAcceptFrom.isEmpty()) {
        config.acceptFrom = QDate::fromString(settings.pushAcceptFrom, u"yyyy-MM-dd"_s);
        if (!config.acceptFrom.isValid())
            return refuse(u"push.accept_from n'est pas une date AAAA-MM-JJ."_s);
    }
    if (!settings.pushBackfillAfter.isEmpty()) {
        config.backfillAfterMinutes = settings.pushBackfillAfter.toInt(&ok);
        if (!ok || config.backfillAfterMinutes <= 0)
            return refuse(u"push.backfill_after n'est pas un nombre de minutes."_s);
    }
    if (!settings.pushTimeZone.isEmpty()) {
        config.timeZone = QTimeZone(settings.pushTimeZone.toUtf8());
        if (!config.timeZone.isValid())
            return refuse(u"push.time_zone n'est pas un fuseau horaire connu (Europe/Paris, …)."_s);
    }
    return config;
}

} // namespace kova
