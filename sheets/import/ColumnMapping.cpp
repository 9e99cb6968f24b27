#include "sheets/import/ColumnMapping.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova::sheets {

namespace {

// Each select is two texts: FIRST vs TOP.
struct TableSql
{
    SqlText select;
    SqlText update;
    SqlText insert;
};

const TableSql StaffSql{
    {"SELECT FIRST 1 MATRICULE, ETABLISSEMENT, DEPARTEMENT, N_POINTEUS, NOM, PRENOM, FONCTION1 FROM "
     "GRID_EFFECTIF",
     "SELECT TOP 1 MATRICULE, ETABLISSEMENT, DEPARTEMENT, N_POINTEUS, NOM, PRENOM, FONCTION1 FROM "
     "GRID_EFFECTIF"},
    {"UPDATE GRID_EFFECTIF SET MATRICULE = ?, ETABLISSEMENT = ?, DEPARTEMENT = ?, N_POINTEUS = ?, NOM = ?,"
     " PRENOM = ?, FONCTION1 = ? WHERE MATRICULE = ?"},
    {"INSERT INTO GRID_EFFECTIF (MATRICULE, ETABLISSEMENT, DEPARTEMENT, N_POINTEUS, NOM, PRENOM, FONCTION1)"
     " VALUES (?, ?, ?, ?, ?, ?, ?)"}};

const TableSql PunchSql{
    {"SELECT FIRST 1 MATRICULE, DATE_TEMPS, DATE1, TIME1 FROM GRID_POINTAGE",
     "SELECT TOP 1 MATRICULE, DATE_TEMPS, DATE1, TIME1 FROM GRID_POINTAGE"},
    {"UPDATE GRID_POINTAGE SET MATRICULE = ?, DATE_TEMPS = ?, DATE1 = ?, TIME1 = ? WHERE MATRICULE = ?"},
    {"INSERT INTO GRID_POINTAGE (MATRICULE, DATE_TEMPS, DATE1, TIME1) VALUES (?, ?, ?, ?)"}};

const TableSql& sqlOf(ColumnMapping::Table table)
{
    return table == ColumnMapping::Table::Staff ? StaffSql : PunchSql;
}

} // namespace

QString ColumnMapping::tableName(Table table)
{
    return table == Table::Staff ? u"GRID_EFFECTIF"_s : u"GRID_POINTAGE"_s;
}

const QStringList& ColumnMapping::fields(Table table)
{
    static const QStringList staff{u"MATRICULE"_s, u"ETABLISSEMENT"_s, u"DEPARTEMENT"_s, u"N_POINTEUS"_s,
                                   u"NOM"_s,       u"PRENOM"_s,        u"FONCTION1"_s};
    static const QStringList punches{u"MATRICULE"_s, u"DATE_TEMPS"_s, u"DATE1"_s, u"TIME1"_s};
    return table == Table::Staff ? staff : punches;
}

int ColumnMapping::column(const QString& field) const
{
    const qsizetype at = fields(table).indexOf(field);
    if (at < 0 || at >= values.size() || !values.at(at))
        return AbsentColumn;
    return *values.at(at);
}

std::optional<ColumnMapping> readColumnMapping(const DbRef& db, ColumnMapping::Table table, DbError* error)
{
    ColumnMapping mapping;
    mapping.table = table;
    const qsizetype count = ColumnMapping::fields(table).size();
    mapping.values.resize(count);
    QSqlQuery query(db.db);
    query.setForwardOnly(true);
    if (!execSql(query, sqlOf(table).select.forDialect(db.dialect), {}, error, "readColumnMapping"))
        return std::nullopt;
    if (!query.next())
        return mapping;
    for (int i = 0; i < count; ++i) {
        const QVariant v = query.value(i);
        if (!v.isNull())
            mapping.values[i] = v.toInt();
    }
    mapping.storedKey = query.value(0);
    return mapping;
}

bool saveColumnMapping(const DbRef& db, ColumnMapping& mapping, DbError* error)
{
    QVariantList values;
    for (std::optional<int>& value : mapping.values) {
        if (!value)
            value = AbsentColumn;
        values << *value;
    }
    Transaction transaction(db.db);
    if (!transaction.isActive()) {
        if (error)
            *error = {db.db.lastError().text(), u"BEGIN"_s, u"saveColumnMapping"_s};
        return false;
    }
    const TableSql& sql = sqlOf(mapping.table);
    QSqlQuery query(db.db);
    bool stored = false;
    if (mapping.hasRow()) {
        if (!execSql(query, sql.update.forDialect(db.dialect), values + QVariantList{mapping.storedKey},
                     error, "saveColumnMapping"))
            return false;
        stored = query.numRowsAffected() > 0;
    }
    if (!stored && !execSql(query, sql.insert.forDialect(db.dialect), values, error, "saveColumnMapping"))
        return false;
    if (!transaction.commit(error))
        return false;
    mapping.storedKey = values.first();
    return true;
}

QList<std::pair<QString, SqlText>> columnMappingSql()
{
    return {{u"GRID_EFFECTIF_select"_s, StaffSql.select}, {u"GRID_EFFECTIF_update"_s, StaffSql.update},
            {u"GRID_EFFECTIF_insert"_s, StaffSql.insert}, {u"GRID_POINTAGE_select"_s, PunchSql.select},
            {u"GRID_POINTAGE_update"_s, PunchSql.update}, {u"GRID_POINTAGE_insert"_s, PunchSql.insert}};
}

} // namespace kova::sheets
