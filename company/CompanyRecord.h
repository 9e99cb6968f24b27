#pragma once

#include "data/Sql.h"

#include <QStringList>
#include <QVariantMap>

namespace kova {

class TData1;

// The company record (the single IDENTITE row): the columns the company window edits.
namespace company {

// Edited columns, in the window's order; LOGO is the picture, CAPITAL an amount.
const QStringList& editedColumns();

// Writes the edited values over the row whose name was `oldName`, in one transaction,
// then reloads the shared IDENTITE query. On failure nothing is saved.
bool save(TData1& data, const QString& oldName, const QVariantMap& values, DbError* error);

// "KOVA_ZEVIZEDEZ" -> "KOVA ZEVIZEDEZ": the program's name from its file name.
QString programName(const QString& programFile);

} // namespace company
} // namespace kova
