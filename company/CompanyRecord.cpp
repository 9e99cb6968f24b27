#include "company/CompanyRecord.h"

#include "data/TData1.h"

#include <QFileInfo>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova::company {

const QStringList& editedColumns()
{
    static const QStringList columns{
        u"ENTREPRISE"_s, u"ENTREPRISE_AR"_s, u"ACTIVITE"_s, u"ADRESSE"_s,
        u"LOGO"_s,       u"TEL1"_s,          u"TEL2"_s,     u"MOBILE1"_s,
        u"MOBILE2"_s,    u"FAX"_s,           u"EMAIL"_s,    u"SITE_WEB"_s,
        u"N_RC"_s,       u"NIF"_s,           u"NIS"_s,      u"ARTICLE_A_IMPOSITION"_s,
        u"COMPTE"_s,     u"N_COMPTE"_s,      u"CAPITAL"_s,  u"ARCHIVE_DIRECTORY"_s};
    return columns;
}

bool save(TData1& data, const QString& oldName, const QVariantMap& values, DbError* error)
{
    if (values.value(u"ENTREPRISE"_s).toString().trimmed().isEmpty()) {
        if (error)
            *error = {u"La dénomination de l'entreprise est obligatoire."_s, {}, u"company::save"_s};
        return false;
    }
    QStringList assignments;
    QVariantList bound;
    for (const QString& column : editedColumns()) {
        if (!values.contains(column))
            continue;
        assignments << column + u" = ?"_s;
        bound << values.value(column);
    }
    bound << oldName;
    Transaction transaction(data.C1());
    QSqlQuery query(data.C1());
    if (!execSql(query, u"UPDATE IDENTITE SET %1 WHERE ENTREPRISE = ?"_s.arg(assignments.join(u", ")), bound,
                 error, "company::save"))
        return false;
    if (query.numRowsAffected() != 1) {
        if (error)
            *error = {u"La fiche de l'entreprise a été modifiée ailleurs ; rouvrez la fenêtre."_s,
                      {},
                      u"company::save"_s};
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
