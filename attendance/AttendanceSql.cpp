#include "attendance/AttendanceSql.h"

#include "attendance/DailyComputation.h"
#include "attendance/DailyView.h"
#include "attendance/MonthlyResult.h"
#include "attendance/PunchHistory.h"
#include "attendance/PunchStore.h"
#include "attendance/RangeReach.h"
#include "attendance/ScopeReach.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace kova {

QString dayColumnList(const QString& prefix, const QString& tablePrefix)
{
    const QString t = tablePrefix.isEmpty() ? QString() : tablePrefix + QLatin1Char('.');
    QStringList names;
    for (int n = 1; n <= 31; ++n)
        names << t + prefix + u"%1"_s.arg(n, 2, 10, QLatin1Char('0'));
    return names.join(u", "_s);
}

QList<NamedSql> attendanceSqlTexts()
{
    return PunchStore::sqlTexts() + DailyComputation::sqlTexts() + DailyView::sqlTexts() +
           MonthlyResult::sqlTexts() + rangeReachSqlTexts() + PunchHistory::sqlTexts() +
           scopeReachSqlTexts() + DailyComputation::scopeSqlTexts();
}

} // namespace kova
