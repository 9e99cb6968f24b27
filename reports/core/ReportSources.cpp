#include "ReportSources.h"

#include "DataSet.h"

namespace kova::reports {

namespace {

// ETAT_POINTAGE: the daily view narrowed to one staff member and month.
SqlFilter punchStatusFilter(const QString& matricule, const QString& mois)
{
    SqlFilter filter;
    filter.add(QStringLiteral("MATRICULE"), {matricule}).add(QStringLiteral("MOIS"), {mois});
    return filter;
}

QString emptyText(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("(vide)") : value;
}

} // namespace

ReportIdentity identityOf(const DataSet& IDENTITE)
{
    return {IDENTITE.value(QStringLiteral("ENTREPRISE")).toString(),
            IDENTITE.value(QStringLiteral("LOGO")).toByteArray()};
}

const QStringList& ResultFilter::columns()
{
    static const QStringList list{QStringLiteral("MOIS"),          QStringLiteral("MATRICULE"),
                                  QStringLiteral("NOM_TIMING"),    QStringLiteral("NOM_PRENOM"),
                                  QStringLiteral("ETABLISSEMENT"), QStringLiteral("DEPARTEMENT"),
                                  QStringLiteral("BLOQUE"),        QStringLiteral("N_POINTEUS")};
    return list;
}

bool ResultFilter::add(const QString& column, const QStringList& values, QString* error)
{
    if (!columns().contains(column)) {
        if (error)
            *error = QStringLiteral("colonne de filtre inconnue : %1").arg(column);
        return false;
    }
    if (values.isEmpty()) {
        if (error)
            *error = QStringLiteral("aucune valeur pour %1").arg(column);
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
            parts << QStringLiteral("%1 = %2").arg(c.column, emptyText(c.values.first()));
            continue;
        }
        QStringList shown;
        for (const QString& v : c.values)
            shown << emptyText(v);
        parts << QStringLiteral("%1 dans (%2)").arg(c.column, shown.join(QStringLiteral(", ")));
    }
    return parts.join(QStringLiteral(" et "));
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
    filter.add(QStringLiteral("MOIS"), {QStringLiteral("2025-06")});
    filter.add(QStringLiteral("ETABLISSEMENT"), {QStringLiteral("A"), QStringLiteral("B")});
    NamedSql result = MonthlyResult::readSql(filter.sqlFilter());
    result.name = QStringLiteral("RESULT_SQL_FILTRE");
    NamedSql status = DailyView::readSql(punchStatusFilter(QStringLiteral("E1"), QStringLiteral("2025-06")));
    status.name = QStringLiteral("ETAT_POINTAGE");
    return {result, status};
}

} // namespace kova::reports
