#include "ListStore.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QTime>

namespace kova {

QString formatListValue(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm"));
    case QMetaType::QDateTime:
        return fromDbDateTime(value).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'f', 2);
    default:
        return value.toString();
    }
}

bool bindNamedValues(const QString& sql, const QVariantMap& values, QString* positional,
                     QVariantList* ordered, DbError* error)
{
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
            continue;
        }
        const bool starts =
            c == u':' && i + 1 < sql.size() && (sql.at(i + 1).isLetter() || sql.at(i + 1) == u'_');
        if (!starts) {
            out += c;
            continue;
        }
        qsizetype end = i + 1;
        while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == u'_'))
            ++end;
        const QString name = sql.mid(i + 1, end - i - 1).toUpper();
        if (!values.contains(name)) {
            if (error)
                *error = {QStringLiteral("Paramètre inconnu : ") + name, sql,
                          QStringLiteral("bindNamedValues")};
            return false;
        }
        ordered->append(values.value(name));
        out += u'?';
        i = end - 1;
    }
    *positional = out;
    return true;
}

namespace {

void addRecord(QVariantMap& values, const QSqlRecord& record, const QString& prefix)
{
    for (int i = 0; i < record.count(); ++i)
        values.insert(prefix + record.fieldName(i).toUpper(), record.value(i));
}

bool run(const QSqlDatabase& db, const QString& sql, const QVariantMap& values, QSqlQuery& query,
         DbError* error, const char* function)
{
    QString positional;
    QVariantList ordered;
    if (!bindNamedValues(sql, values, &positional, &ordered, error))
        return false;
    query = QSqlQuery(db);
    return execSql(query, positional, ordered, error, function);
}

} // namespace

ListStore::ListStore(const ListDefinition& definition, Dialect dialect)
    : m_definition(definition), m_dialect(dialect)
{}

bool ListStore::load(const QSqlDatabase& db, QList<QSqlRecord>* rows, QSqlRecord* shape, DbError* error) const
{
    QVariantMap values;
    for (auto it = m_parameters.cbegin(); it != m_parameters.cend(); ++it)
        values.insert(it.key().toUpper(), it.value());
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!run(db, m_definition.select.forDialect(m_dialect), values, query, error, "ListStore::load"))
        return false;
    rows->clear();
    while (query.next())
        rows->append(query.record());
    if (shape) {
        *shape = query.record();
        for (int i = 0; i < shape->count(); ++i)
            shape->setNull(i);
    }
    return true;
}

bool ListStore::write(const QSqlDatabase& db, const SqlText& text, const QSqlRecord& row,
                      const QSqlRecord& stored, DbError* error, const char* function) const
{
    QVariantMap values;
    addRecord(values, row, {});
    addRecord(values, stored, QStringLiteral("OLD_"));
    Transaction transaction(db);
    if (!transaction.isActive()) {
        if (error)
            *error = {QStringLiteral("Transaction refusée"), text.forDialect(m_dialect),
                      QString::fromLatin1(function)};
        return false;
    }
    QSqlQuery query(db);
    if (!run(db, text.forDialect(m_dialect), values, query, error, function))
        return false;
    return transaction.commit(error);
}

bool ListStore::insert(const QSqlDatabase& db, const QSqlRecord& row, DbError* error) const
{
    return write(db, m_definition.insert, row, {}, error, "ListStore::insert");
}

bool ListStore::update(const QSqlDatabase& db, const QSqlRecord& stored, const QSqlRecord& row,
                       DbError* error) const
{
    return write(db, m_definition.update, row, stored, error, "ListStore::update");
}

bool ListStore::remove(const QSqlDatabase& db, const QSqlRecord& stored, DbError* error) const
{
    return write(db, m_definition.remove, {}, stored, error, "ListStore::remove");
}

bool ListStore::hasKey(const QSqlRecord& row) const
{
    for (const QString& key : m_definition.keys) {
        const QVariant v = row.value(key);
        if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()))
            return false;
    }
    return true;
}

} // namespace kova
