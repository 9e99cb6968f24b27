#include "staff/StaffSql.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova::staff {

namespace {

const SqlText EstablishmentsSql{
    "SELECT DISTINCT A.ETABLISSEMENT FROM EFFECTIF A WHERE A.ETABLISSEMENT IS NOT NULL"
    " AND A.ETABLISSEMENT <> '' ORDER BY A.ETABLISSEMENT"};

const SqlText DepartmentsSql{"SELECT DISTINCT A.DEPARTEMENT FROM EFFECTIF A WHERE A.ETABLISSEMENT = ?"
                             " AND A.DEPARTEMENT IS NOT NULL AND A.DEPARTEMENT <> '' ORDER BY A.DEPARTEMENT"};

const SqlText DeviceNumbersSql{"SELECT DISTINCT A.N_POINTEUS FROM POINTEUS A WHERE A.N_POINTEUS IS NOT NULL"
                               " AND A.N_POINTEUS <> '' ORDER BY A.N_POINTEUS"};

const SqlText ScheduleTypesSql{"SELECT A.TYPE_TIMING1 FROM TYPE_TIMING A ORDER BY A.TYPE_TIMING1"};

QStringList readColumn(const QSqlDatabase& db, const QString& sql, const QVariantList& values, DbError* error,
                       const char* function)
{
    QStringList out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DbError failure;
    if (!execSql(q, sql, values, &failure, function)) {
        if (error)
            *error = failure;
        return out;
    }
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

const SqlText SetStaffTypeSql{"UPDATE EFFECTIF SET TYPE_TIMING1 = ? WHERE MATRICULE = ?"};

ListDefinition staffListDefinition()
{
    ListDefinition d;
    d.subject = u"EFFECTIF"_s;
    d.select = {"SELECT A.* FROM EFFECTIF A ORDER BY A.MATRICULE"};
    d.insert = {
        "INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, ETABLISSEMENT, DEPARTEMENT, N_POINTEUS, BLOQUE,"
        " TYPE_TIMING1, FONCTION1) VALUES (:MATRICULE, :NOM, :PRENOM, :ETABLISSEMENT, :DEPARTEMENT,"
        " :N_POINTEUS, :BLOQUE, :TYPE_TIMING1, :FONCTION1)"};
    d.update = {"UPDATE EFFECTIF SET MATRICULE = :MATRICULE, NOM = :NOM, PRENOM = :PRENOM, ETABLISSEMENT ="
                " :ETABLISSEMENT, DEPARTEMENT = :DEPARTEMENT, N_POINTEUS = :N_POINTEUS, BLOQUE = :BLOQUE,"
                " TYPE_TIMING1 = :TYPE_TIMING1, FONCTION1 = :FONCTION1 WHERE MATRICULE = :OLD_MATRICULE"};
    // Punches, leave and results of the employee stay.
    d.remove = {"DELETE FROM EFFECTIF WHERE MATRICULE = :OLD_MATRICULE"};
    d.keys = {u"MATRICULE"_s};
    d.required = {u"NOM"_s};
    // The clocks take a number as the user id. Rows read from elsewhere with another key
    // may still be edited as long as the key is kept.
    d.check = [](const QSqlRecord& row, const QSqlRecord& stored) -> RowProblem {
        if (row.value(u"MATRICULE"_s) == stored.value(u"MATRICULE"_s))
            return {};
        return notDigits(row, u"MATRICULE"_s, u"le MATRICULE"_s);
    };
    ListColumn bloque{u"BLOQUE"_s, u"BLOC"_s, 74};
    bloque.format = [](const QVariant&) { return QString(); }; // drawn as a check box
    d.columns = {{u"MATRICULE"_s, u"MATRICULE"_s, 135},
                 {u"NOM"_s, u"NOM"_s, 150},
                 {u"PRENOM"_s, u"PRENOM"_s, 135},
                 {u"FONCTION1"_s, u"Fonction"_s, 175},
                 {u"ETABLISSEMENT"_s, u"ETABLISSEMENT"_s, 180},
                 {u"DEPARTEMENT"_s, u"DEPARTEMENT"_s, 200},
                 {u"N_POINTEUS"_s, u"N° ZEZEZAVAZ"_s, 165},
                 bloque,
                 {u"TYPE_TIMING1"_s, u"TYPE TIMING"_s, 140}};
    return d;
}

ListDefinition leaveListDefinition()
{
    ListDefinition d;
    d.subject = u"CONGE"_s;
    // N_JOUR: whole days between the two dates plus one; empty (null) while the leave has no end.
    d.select = {"SELECT A.*, ABS(DATEDIFF(DAY, A.DEBUT, A.FIN)) + 1 AS N_JOUR"
                " FROM EFFECTIF_VACANCES A WHERE A.MATRICULE = :MATRICULE ORDER BY A.MATRICULE, A.DEBUT"};
    d.insert = {
        "INSERT INTO EFFECTIF_VACANCES (MATRICULE, DEBUT, FIN, OBSERVATION) VALUES (:MATRICULE, :DEBUT,"
        " :FIN, :OBSERVATION)"};
    d.update = {"UPDATE EFFECTIF_VACANCES SET DEBUT = :DEBUT, FIN = :FIN, OBSERVATION = :OBSERVATION"
                " WHERE MATRICULE = :OLD_MATRICULE AND DEBUT = :OLD_DEBUT"};
    d.remove = {"DELETE FROM EFFECTIF_VACANCES WHERE MATRICULE = :OLD_MATRICULE AND DEBUT = :OLD_DEBUT"};
    // The list holds one employee: the first day identifies a leave (and names it in the
    // delete question).
    d.keys = {u"DEBUT"_s};
    d.tableKey = {u"MATRICULE"_s, u"DEBUT"_s};
    d.check = [](const QSqlRecord& row, const QSqlRecord&) {
        return endBeforeStart(row, u"DEBUT"_s, u"FIN"_s);
    };
    ListColumn days{u"N_JOUR"_s, u"N JOUR"_s, 100};
    days.format = [](const QVariant& v) { return v.isNull() ? QString() : QString::number(v.toLongLong()); };
    d.columns = {
        {u"DEBUT"_s, u"DEBUT"_s, 120}, {u"FIN"_s, u"FIN"_s, 120}, days, {u"OBSERVATION"_s, u"OBSERVATION"_s}};
    return d;
}

QStringList establishments(const QSqlDatabase& db, Dialect dialect, DbError* error)
{
    return readColumn(db, EstablishmentsSql.forDialect(dialect), {}, error, "establishments");
}

QStringList departments(const QSqlDatabase& db, Dialect dialect, const QString& establishment, DbError* error)
{
    return readColumn(db, DepartmentsSql.forDialect(dialect), {establishment}, error, "departments");
}

QStringList deviceNumberList(const QSqlDatabase& db, Dialect dialect, DbError* error)
{
    return readColumn(db, DeviceNumbersSql.forDialect(dialect), {}, error, "deviceNumberList");
}

QStringList scheduleTypes(const QSqlDatabase& db, Dialect dialect, DbError* error)
{
    return readColumn(db, ScheduleTypesSql.forDialect(dialect), {}, error, "scheduleTypes");
}

} // namespace kova::staff
