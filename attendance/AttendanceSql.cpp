#include "AttendanceSql.h"

#include "DailyComputation.h"
#include "DailyView.h"
#include "MonthlyResult.h"
#include "PunchHistory.h"
#include "PunchStore.h"
#include "RangeReach.h"

#include <QStringList>

namespace kova {

QString dayColumnList(const QString& prefix, const QString& tablePrefix)
{
    const QString t = tablePrefix.isEmpty() ? QString() : tablePrefix + QLatin1Char('.');
    QStringList names;
    for (int n = 1; n <= 31; ++n)
        names << t + prefix + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    return names.join(QStringLiteral(", "));
}

QList<NamedSql> attendanceSqlTexts()
{
    return PunchStore::sqlTexts() + DailyComputation::sqlTexts() + DailyView::sqlTexts() +
           MonthlyResult::sqlTexts() + rangeReachSqlTexts() + PunchHistory::sqlTexts();
}

} // namespace kova
