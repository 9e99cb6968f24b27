#include "CompanyRecord.h"

#include "TData1.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace kova::company {

const QStringList& editedColumns()
{
    static const QStringList columns{
        QStringLiteral("ENTREPRISE"), QStringLiteral("ENTREPRISE_AR"), QStringLiteral("ACTIVITE"),
        QStringLiteral("ADRESSE"),    QStringLiteral("LOGO"),          QStringLiteral("TEL1"),
        QStringLiteral("TEL2"),       QStringLiteral("MOBILE1"),       QStringLiteral("MOBILE2"),
        QStringLiteral("FAX"),        QStringLiteral("EMAIL"),         QStringLiteral("SITE_WEB"),
        QStringLiteral("N_RC"),       QStringLiteral("NIF"),           QStringLiteral("NIS"),
        QStringLiteral("ARTICLE_A_IMPOSITION"), QStringLiteral("COMPTE"), QStringLiteral("N_COMPTE"),
        QStringLiteral("CAPITAL"),    QStringLiteral("ARCHIVE_DIRECTORY")};
    return columns;
}

bool save(TData1& data, const QString& oldName, const QVariantMap& values, DbError* error)
{
    if (values.value(QStringLiteral("ENTREPRISE")).toString().trimmed().isEmpty()) {
        if (error)
            *error = {QStringLiteral("La dénomination de l'entreprise est obligatoire."), {}, QStringLiteral("company::save")};
        return false;
    }
    QStringList assignments;
    QVariantList bound;
    for (const QString& column : editedColumns()) {
        if (!values.contains(column))
            continue;
        assignments << column + QStringLiteral(" = ?");
        bound << values.value(column);
    }
    bound << oldName;
    Transaction transaction(data.C1());
    QSqlQuery query(data.C1());
    if (!execSql(query, QStringLiteral("UPDATE IDENTITE SET %1 WHERE ENTREPRISE = ?").arg(assignments.join(u", ")),
                 bound, error, "company::save"))
        return false;
    if (query.numRowsAffected() != 1) {
        if (error)
            *error = {QStringLiteral("La fiche de l'entreprise a été modifiée ailleurs ; rouvrez la fenêtre."), {},
                      QStringLiteral("company::save")};
        return false;
    }
    if (!transaction.commit(error))
        return false;
    return data.IDENTITE().refresh(data.C1(), error);
}

QString programName(const QString& programFile)
{
    QString name = QFileInfo(programFile).completeBaseName();
    name.replace(u'_', u' ');
    return name.toUpper();
}

} // namespace kova::company
