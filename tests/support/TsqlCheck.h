#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace kova::test {

// Runs tools/tsql-check on SQL Server texts given as (name, text). True when every text
// parses; `output` holds what the checker printed. The checker installs its parser from
// npm into the build folder the first time, hence its long time-out.
bool checkSqlServerTexts(const QList<std::pair<QString, QString>>& texts, QString* output);

} // namespace kova::test
