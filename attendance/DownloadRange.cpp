#include "attendance/DownloadRange.h"

#include "platform/Platform.h"

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QString RangeKey = u"Software\\KOVA_ZEVIZEDEZ\\POINTAGE"_s;
const QString FirstValue = u"D1"_s;
const QString LastValue = u"D2"_s;

QString shown(const QDate& day)
{
    return day.toString(u"dd/MM/yyyy"_s);
}

} // namespace

DayRange currentMonthRange(const QDate& today)
{
    return {QDate(today.year(), today.month(), 1), today};
}

DayRange loadDownloadRange(Platform& platform, const QDate& today)
{
    const auto first = platform.readRegistry(RegistryRoot::CurrentUser, RangeKey, FirstValue);
    const auto last = platform.readRegistry(RegistryRoot::CurrentUser, RangeKey, LastValue);
    const DayRange kept{first ? QDate::fromString(*first, Qt::ISODate) : QDate(),
                        last ? QDate::fromString(*last, Qt::ISODate) : QDate()};
    if (!kept.first.isValid() || !kept.last.isValid())
        return currentMonthRange(today);
    return kept;
}

bool saveDownloadRange(Platform& platform, const DayRange& range)
{
    const bool first = platform.writeRegistry(RegistryRoot::CurrentUser, RangeKey, FirstValue,
                                              range.first.toString(Qt::ISODate));
    const bool last = platform.writeRegistry(RegistryRoot::CurrentUser, RangeKey, LastValue,
                                             range.last.toString(Qt::ISODate));
    return first && last;
}

QString unusualRangeQuestion(const DayRange& range, const QDate& today)
{
    const QString period = u"La période du %1 au %2"_s.arg(shown(range.first), shown(range.last));
    if (range.first > today)
        return period + u" commence après aujourd'hui (%1). Charger quand même ?"_s.arg(shown(today));
    if (range.last < today.addDays(-OldRangeDays))
        return period + u" se termine il y a plus de %1 jours. Charger quand même ?"_s.arg(OldRangeDays);
    return {};
}

} // namespace kova
