#pragma once

#include "ui/list/ListDefinition.h"

#include <QSqlDatabase>
#include <QVariantMap>

namespace kova {

// Runs a list's SQL on a connection: reads its rows, writes one row in a transaction of
// its own. GUI-free.
class ListStore
{
public:
    ListStore(const ListDefinition& definition, Dialect dialect);

    // Values of the select's ":NAME" parameters.
    void setParameters(const QVariantMap& parameters) { m_parameters = parameters; }
    const QVariantMap& parameters() const { return m_parameters; }

    // Reads every row; `shape` receives the select's columns (the form of a new row).
    bool load(const QSqlDatabase& db, QList<QSqlRecord>* rows, QSqlRecord* shape, DbError* error) const;
    bool insert(const QSqlDatabase& db, const QSqlRecord& row, DbError* error) const;
    bool update(const QSqlDatabase& db, const QSqlRecord& stored, const QSqlRecord& row,
                DbError* error) const;
    bool remove(const QSqlDatabase& db, const QSqlRecord& stored, DbError* error) const;

    // The number that a delete effect's count query gives for the stored row.
    bool count(const QSqlDatabase& db, const DeleteEffect& effect, const QSqlRecord& stored, qint64* n,
               DbError* error) const;

    // The reason given when an update or a delete finds its row no more.
    static QString rowGoneText();

private:
    bool write(const QSqlDatabase& db, const SqlText& text, const QSqlRecord& row, const QSqlRecord& stored,
               bool needsRow, DbError* error, const char* function, const SqlText* also = nullptr) const;

    const ListDefinition& m_definition;
    Dialect m_dialect;
    QVariantMap m_parameters;
};

// Turns ":NAME" placeholders (outside quoted text) into "?" and lists their values from
// `values` (names compared upper-case). False, with the unknown name in `error`, when a
// placeholder has no value.
// A refused save in words a user reads: a duplicate key names `keyText`; a value too long,
// a missing value, a broken reference and any other refusal say so.
QString saveFailureReason(const DbError& error, const QString& keyText);

bool bindNamedValues(const QString& sql, const QVariantMap& values, QString* positional,
                     QVariantList* ordered, DbError* error);

} // namespace kova
