#include "ReportSources.h"

#include "DataSet.h"

namespace kova::reports {

namespace {

// A parameter compared with a text column: cast wide, so that a value longer than the
// column reads as "no row" instead of a truncation error.
QString textParameter(Dialect dialect)
{
    return dialect == Dialect::SqlServer ? QStringLiteral("CAST(? AS nvarchar(320))")
                                         : QStringLiteral("CAST(? AS VARCHAR(320))");
}

// ETAT_POINTAGE: the daily view narrowed to one staff member and month.
QString punchStatusCondition(Dialect dialect)
{
    return QStringLiteral("P.MATRICULE = %1 AND P.MOIS = %1").arg(textParameter(dialect));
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

QString ResultFilter::condition(Dialect dialect) const
{
    QStringList parts;
    for (const Condition& c : m_conditions) {
        const QString column = QStringLiteral("COALESCE(X.%1, '')").arg(c.column);
        if (c.values.size() == 1) {
            parts << QStringLiteral("%1 = %2").arg(column, textParameter(dialect));
            continue;
        }
        QStringList marks;
        for (qsizetype i = 0; i < c.values.size(); ++i)
            marks << textParameter(dialect);
        parts << QStringLiteral("%1 IN (%2)").arg(column, marks.join(QStringLiteral(", ")));
    }
    return parts.join(QStringLiteral(" AND "));
}

QVariantList ResultFilter::values() const
{
    QVariantList list;
    for (const Condition& c : m_conditions)
        for (const QString& v : c.values)
            list << v;
    return list;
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
    return MonthlyResult(db).read(error, filter.condition(db.dialect), filter.values());
}

std::optional<QList<DailyRow>> readPunchStatus(const DbRef& db, const QString& matricule, const QString& mois,
                                               DbError* error)
{
    return DailyView(db).read(error, punchStatusCondition(db.dialect), {matricule, mois});
}

QList<NamedSql> reportSqlTexts()
{
    // The texts as they are sent: the monthly query with a two-column filter, and the
    // daily view narrowed to one staff member and month.
    ResultFilter filter;
    filter.add(QStringLiteral("MOIS"), {QStringLiteral("2025-06")});
    filter.add(QStringLiteral("ETABLISSEMENT"), {QStringLiteral("A"), QStringLiteral("B")});
    auto withWhere = [](QString sql, const QString& condition) {
        return sql.insert(sql.lastIndexOf(QStringLiteral("\nORDER BY")),
                          QStringLiteral("\nWHERE ") + condition);
    };
    auto withAnd = [](QString sql, const QString& condition) {
        return sql.insert(sql.lastIndexOf(QStringLiteral("\nORDER BY")),
                          QStringLiteral("\n  AND (%1)").arg(condition));
    };
    QList<NamedSql> texts;
    for (const NamedSql& sql : MonthlyResult::sqlTexts())
        if (sql.name == u"RESULT_SQL")
            texts.append({QStringLiteral("RESULT_SQL_FILTRE"),
                          withWhere(sql.firebird, filter.condition(Dialect::Firebird)),
                          withWhere(sql.sqlServer, filter.condition(Dialect::SqlServer))});
    for (const NamedSql& sql : DailyView::sqlTexts())
        texts.append({QStringLiteral("ETAT_POINTAGE"),
                      withAnd(sql.firebird, punchStatusCondition(Dialect::Firebird)),
                      withAnd(sql.sqlServer, punchStatusCondition(Dialect::SqlServer))});
    return texts;
}

} // namespace kova::reports
