/*
 * Turns a list's SQL templates into positional statements, runs them on the caller's connection,
 * and words values and errors for the user. Reads and writes share one path: values are gathered
 * in a map under upper-case names, placeholders are resolved against that map, then the statement
 * is executed. A write does this inside a transaction and reaches the commit only when every step
 * has succeeded. The store keeps just its definition, dialect and select parameters, so rows and
 * connection come from the caller on each call.
 */
#include "ui/list/ListStore.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QTime>

using namespace Qt::StringLiterals;

namespace kova {

// The null test comes before the type switch because a typed null would otherwise convert to a
// default, a null double showing as "0.00". Floating values get two decimals, so 2.5 gives "2.50".
QString formatListValue(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(u"dd/MM/yyyy"_s);
    case QMetaType::QTime:
        return value.toTime().toString(u"HH:mm"_s);
    case QMetaType::QDateTime:
        return fromDbDateTime(value).toString(u"dd/MM/yyyy HH:mm:ss"_s);
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'f', 2);
    default:
        return value.toString();
    }
}

// An empty result means no problem. Missing or unreadable dates pass, as does an end equal to the
// start; only two valid dates in the wrong order are reported, against the end field.
RowProblem endBeforeStart(const QSqlRecord& row, const QString& start, const QString& end)
{
    const QDate first = row.value(start).toDate();
    const QDate last = row.value(end).toDate();
    if (row.isNull(start) || row.isNull(end) || !first.isValid() || !last.isValid() || last >= first)
        return {};
    return {u"La date de fin (%1) est avant la date de début (%2)."_s.arg(formatListValue(last),
                                                                          formatListValue(first)),
            end};
}

// Blank text passes, since the loop then has nothing to test. The range test accepts ASCII 0 to 9
// only, so "12a", "-5" and "1.5" are all refused.
RowProblem notDigits(const QSqlRecord& row, const QString& field, const QString& caption)
{
    const QString text = row.value(field).toString().trimmed();
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return {u"« %1 » : %2 ne prend que des chiffres."_s.arg(text, caption), field};
    return {};
}

// Keys of `values` must already be upper-case, because only the placeholder's name is converted
// here. With ID mapped to 7, "A = :id AND B = ':x'" becomes "A = ? AND B = ':x'" and `ordered`
// gains 7. A name used twice adds its value twice, one per "?". On failure `positional` is left
// untouched, but `ordered` may already hold earlier values.
bool bindNamedValues(const QString& sql, const QVariantMap& values, QString* positional,
                     QVariantList* ordered, DbError* error)
{
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // Inside quotes everything is copied as is until the same quote character returns. A
        // doubled quote closes and reopens the text at once, so it needs no case of its own.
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
        // A colon opens a placeholder only before a letter or underscore; in "12:30" it stays
        // plain text.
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
                *error = {u"Paramètre inconnu : "_s + name, sql, u"bindNamedValues"_s};
            return false;
        }
        ordered->append(values.value(name));
        out += u'?';
        // Stops on the name's last character, since the loop's own ++i then moves past it.
        i = end - 1;
    }
    *positional = out;
    return true;
}

namespace {

// The prefix keeps old and new values of one column apart in the same map: a field "Code" gives
// CODE from the edited row and OLD_CODE from the stored one.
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

// The definition is held by reference, so it must outlive the store.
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
    // Cleared only once the select has succeeded, so a failed load leaves the caller's rows as
    // they were.
    rows->clear();
    while (query.next())
        rows->append(query.record());
    if (shape) {
        *shape = query.record();
        // Nulls the values but keeps the fields, which the query describes even when it returned
        // no row.
        for (int i = 0; i < shape->count(); ++i)
            shape->setNull(i);
    }
    return true;
}

QString ListStore::rowGoneText()
{
    return u"Cette ligne n'existe plus telle qu'elle était affichée : un autre poste l'a "
           "modifiée ou supprimée. Rien n'a été enregistré."_s;
}

// Tests run in order and the first match wins; matching ignores case and relies on fragments of
// the database's English messages. `keyText` serves only the duplicate key case.
QString saveFailureReason(const DbError& error, const QString& keyText)
{
    const QString text = error.text;
    auto has = [&text](const char* what) { return text.contains(QLatin1String(what), Qt::CaseInsensitive); };
    // Compared whole, so the text must reach this point exactly as write() stored it.
    if (text == ListStore::rowGoneText())
        return text;
    if (has("PRIMARY or UNIQUE KEY") || has("PRIMARY KEY constraint") || has("UNIQUE KEY constraint") ||
        has("duplicate key"))
        return u"« %1 » existe déjà."_s.arg(keyText);
    if (has("string right truncation") || has("string truncation") || has("would be truncated"))
        return u"Un texte est plus long que la base ne l'accepte."_s;
    if (has("*** null ***") || has("Cannot insert the value NULL"))
        return u"Un champ obligatoire est vide."_s;
    if (has("FOREIGN KEY"))
        return u"Cette ligne nomme une ligne d'une autre table qui n'existe pas."_s;
    if (has("conversion error") || has("Conversion failed") || has("Error converting"))
        return u"Une valeur n'a pas la forme attendue."_s;
    return u"La base de données a refusé l'enregistrement."_s;
}

// The count query can name only OLD_ values. No row counts as 0, and `n` is not set on failure.
bool ListStore::count(const QSqlDatabase& db, const DeleteEffect& effect, const QSqlRecord& stored, qint64* n,
                      DbError* error) const
{
    QVariantMap values;
    addRecord(values, stored, u"OLD_"_s);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!run(db, effect.count.forDialect(m_dialect), values, query, error, "ListStore::count"))
        return false;
    *n = query.next() ? query.value(0).toLongLong() : 0;
    return true;
}

bool ListStore::write(const QSqlDatabase& db, const SqlText& text, const QSqlRecord& row,
                      const QSqlRecord& stored, bool needsRow, DbError* error, const char* function,
                      const SqlText* also) const
{
    QVariantMap values;
    addRecord(values, row, {});
    addRecord(values, stored, u"OLD_"_s);
    Transaction transaction(db);
    if (!transaction.isActive()) {
        if (error)
            *error = {u"Transaction refusée"_s, text.forDialect(m_dialect), QString::fromLatin1(function)};
        return false;
    }
    QSqlQuery query(db);
    if (!run(db, text.forDialect(m_dialect), values, query, error, function))
        return false;
    // Zero affected rows means the statement's condition matched nothing. A driver that cannot
    // tell reports -1, which passes this test.
    if (needsRow && query.numRowsAffected() == 0) {
        if (error)
            *error = {rowGoneText(), text.forDialect(m_dialect), QString::fromLatin1(function)};
        return false;
    }
    // Runs with the same values and before the commit, so a failure here also keeps the first
    // statement from being committed.
    if (also && also->firebird) {
        QSqlQuery more(db);
        if (!run(db, also->forDialect(m_dialect), values, more, error, function))
            return false;
    }
    return transaction.commit(error);
}

bool ListStore::insert(const QSqlDatabase& db, const QSqlRecord& row, DbError* error) const
{
    // With an empty stored record, an OLD_ placeholder in the insert SQL fails as an unknown
    // parameter.
    return write(db, m_definition.insert, row, {}, false, error, "ListStore::insert",
                 &m_definition.insertAlso);
}

bool ListStore::update(const QSqlDatabase& db, const QSqlRecord& stored, const QSqlRecord& row,
                       DbError* error) const
{
    // Both records are supplied, so the SQL can set :CODE while finding the row by :OLD_CODE, even
    // when the key itself changes.
    return write(db, m_definition.update, row, stored, true, error, "ListStore::update");
}

bool ListStore::remove(const QSqlDatabase& db, const QSqlRecord& stored, DbError* error) const
{
    // Only OLD_ names exist here, so the delete SQL must use them throughout.
    return write(db, m_definition.remove, {}, stored, true, error, "ListStore::remove");
}

} // namespace kova
