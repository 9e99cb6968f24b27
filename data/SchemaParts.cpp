#include "data/SchemaParts.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova {

bool ensureSchemaParts(const DbRef& db, std::span<const SchemaPart> parts, DbError* error,
                       const char* function)
{
    for (const SchemaPart& part : parts) {
        const QString exists = part.exists.forDialect(db.dialect);
        if (exists.isEmpty())
            continue;
        QSqlQuery q(db.db);
        if (!execSql(q, exists, {}, error, function))
            return false;
        const bool present = q.next() && q.value(0).toInt() > 0;
        q.finish();
        if (!present && !execSql(q, part.create.forDialect(db.dialect), {}, error, function))
            return false;
    }
    return true;
}

QList<std::pair<QString, QString>> schemaPartsSqlServerTexts(const QString& prefix,
                                                             std::span<const SchemaPart> parts)
{
    QList<std::pair<QString, QString>> texts;
    for (const SchemaPart& part : parts) {
        if (*part.exists.sqlServer == '\0')
            continue;
        const QString name = prefix + u"_"_s + QString::fromLatin1(part.name);
        texts.append({name + u"_exists"_s, part.exists.forDialect(Dialect::SqlServer)});
        texts.append({name + u"_create"_s, part.create.forDialect(Dialect::SqlServer)});
    }
    return texts;
}

} // namespace kova
