#pragma once

#include <QStringList>

namespace kova {

// kova-batch holidays --country DZ|MA|TN --year YYYY [--apply (--folder DIR | --database
// HOST:PATH)] [--settings FILE]: prints the year's proposed public holidays, one line each
// ("YYYY-MM-DD name fixe|estimée"); with --apply, stores them in JOURS_FERIES.
int runHolidays(const QStringList& arguments);

} // namespace kova
