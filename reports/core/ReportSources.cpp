#include "reports/core/ReportSources.h"

#include "data/DataSet.h"

using namespace Qt::StringLiterals;

namespace kova::reports {

namespace {

// ETAT_POINTAGE: the daily view narrowed to one staff member and month.
SqlFilter punchStatusFilter(const QString& matricule, const QString& mois)
{
    SqlFilter filter;
    filter.add(u"MATRICULE"_s, {matricule}).add(u"MOIS"_s, {mois});
    return filter;
}

QString emptyText(const QString& value)
{
    return value.isEmpty() ? u"(vide)"_s : value;
}

} // namespace

ReportIdentity identityOf(const DataSet& IDENTITE)
{
    return {IDENTITE.value(u"ENTREPRISE"_s).toString(), IDENTITE.value(u"LOGO"_s).toByteArray()};
}

const QStringList& ResultFilter::columns()
{
    static const QStringList list{u"MOIS"_s,          u"MATRICULE"_s,   u"NOM_TIMING"_s, u"NOM_PRENOM"_s,
                                  u"ETABLISSEMENT"_s, u"DEPARTEMENT"_s, u"BLOQUE"_s,     u"N_POINTEUS"_s};
    return list;
}

bool ResultFilter::add(const QString& column, const QStringList& values, QString* error)
{
    if (!columns().contains(column)) {
        if (error)
            *error = u"colonne de filtre inconnue : %1"_s.arg(column);
        return false;
    }
    if (values.isEmpty()) {
        if (error)
            *error = u"aucune valeur pour %1"_s.arg(column);
        return false;
    }
    m_conditions.append({column, values});
    return true;
}

QString ResultFilter::text() const
{
    QStringList parts;
    for (const Condition& c : m_conditions) {
        if (c.values.size() == 1) {
            parts << u"%1 = %2"_s.arg(c.column, emptyText(c.values.first()));
            continue;
        }
        QStringList shown;
        for (const QString& v : c.values)
            shown << emptyText(v);
        parts << u"%1 dans (%2)"_s.arg(c.column, shown.join(u", "_s));
    }
    return parts.join(u" et "_s);
}

SqlFilter ResultFilter::sqlFilter() const
{
    // "(vide)" selects the rows whose column is empty or null.
    SqlFilter filter;
    for (const Condition& c : m_conditions)
        filter.add(c.column, c.values, true);
    return filter;
}

bool ResultFilter::accepts(const MonthlyResultRow& row) const
{
    for (const Condition& c : m_conditions)
        if (!c.values.contains(resultColumnValue(row, c.column)))
            return false;
    return true;
}

QString resultColumnValue(const MonthlyResultRow& row, const QString& column)
{
    if (column == u"MOIS")
        return row.result.mois;
    if (column == u"MATRICULE")
        return row.result.matricule;
    if (column == u"NOM_TIMING")
        return row.result.nomTiming;
    if (column == u"NOM_PRENOM")
        return row.nomPrenom;
    if (column == u"ETABLISSEMENT")
        return row.etablissement;
    if (column == u"DEPARTEMENT")
        return row.departement;
    if (column == u"BLOQUE")
        return row.bloque;
    if (column == u"N_POINTEUS")
        return row.nPointeus;
    return {};
}

std::optional<QList<MonthlyResultRow>> readResultRows(const DbRef& db, const ResultFilter& filter,
                                                      DbError* error)
{
    return MonthlyResult(db).read(error, filter.sqlFilter());
}

std::optional<QList<DailyRow>> readPunchStatus(const DbRef& db, const QString& matricule, const QString& mois,
                                               DbError* error)
{
    return DailyView(db).read(error, punchStatusFilter(matricule, mois));
}

QList<NamedSql> reportSqlTexts()
{
    // The texts as they are sent: the monthly query with a two-column filter, and the
    // daily view narrowed to one staff member and month.
    ResultFilter filter;
    filter.add(u"MOIS"_s, {u"2025-06"_s});
    filter.add(u"ETABLISSEMENT"_s, {u"A"_s, u"B"_s});
    NamedSql result = MonthlyResult::readSql(filter.sqlFilter());
    result.name = u"RESULT_SQL_FILTRE"_s;
    NamedSql status = DailyView::readSql(punchStatusFilter(u"E1"_s, u"2025-06"_s));
    status.name = u"ETAT_POINTAGE"_s;
    return {result, status};
}

} // namespace kova::reports
