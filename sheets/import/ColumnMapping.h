#pragma once

#include "data/Sql.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace kova::sheets {

// The column number that marks a field the spreadsheet does not hold.
inline constexpr int AbsentColumn = 255;

// One of the two column-mapping tables: for each field, the spreadsheet column (counted
// from 1) that holds it. Each table has one row, keyed by its MATRICULE column.
struct ColumnMapping
{
    enum class Table
    {
        Staff,  // GRID_EFFECTIF
        Punches // GRID_POINTAGE
    };

    Table table = Table::Staff;
    QList<std::optional<int>> values; // one per field of fields(table), in that order; empty is null
    QVariant storedKey;               // MATRICULE as stored; null when the table has no row

    static QString tableName(Table table);
    // MATRICULE, ETABLISSEMENT, DEPARTEMENT, N_POINTEUS, NOM, PRENOM, FONCTION1 for the
    // staff; MATRICULE, DATE_TEMPS, DATE1, TIME1 for the punches.
    static const QStringList& fields(Table table);

    // The column of a field; AbsentColumn when it is empty or unknown.
    int column(const QString& field) const;
    bool hasRow() const { return !storedKey.isNull(); }
};

// Reads the first row of the table; a table without a row gives empty values.
std::optional<ColumnMapping> readColumnMapping(const DbRef& db, ColumnMapping::Table table, DbError* error);

// Saves the mapping in a transaction of its own, an empty value as AbsentColumn (the
// mapping then holds what was saved); inserts the row when the table has none.
bool saveColumnMapping(const DbRef& db, ColumnMapping& mapping, DbError* error);

// The statements, by name, for the checks of both database kinds.
QList<std::pair<QString, SqlText>> columnMappingSql();

} // namespace kova::sheets
