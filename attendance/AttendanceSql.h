#pragma once

#include "data/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace kova {

// Progress of a long loop: `done` of `total` steps.
using Progress = std::function<void(int done, int total)>;

// One statement of the attendance core, once per database kind. Texts built at run time
// (the monthly row's 106 columns) live here as QStrings; fixed ones come from SqlText.
struct NamedSql
{
    QString name;
    QString firebird;
    QString sqlServer;

    static NamedSql of(const QString& name, const SqlText& text)
    {
        return {name, text.forDialect(Dialect::Firebird), text.forDialect(Dialect::SqlServer)};
    }
    const QString& forDialect(Dialect d) const { return d == Dialect::SqlServer ? sqlServer : firebird; }
};

// Every statement of the attendance core, for the checks that compare the two kinds.
QList<NamedSql> attendanceSqlTexts();

// "PREFIX01, PREFIX02, ..., PREFIX31".
QString dayColumnList(const QString& prefix, const QString& tablePrefix = {});

// The database and its kind, as every attendance class receives them.
using AttendanceDb = DbRef;

} // namespace kova
