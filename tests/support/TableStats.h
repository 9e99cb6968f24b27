#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kova::test {

// What one Firebird attachment did to a table's records since it opened (MON$TABLE_STATS
// of the attachment's own statistics group).
struct TableCounts
{
    qint64 reads = 0; // sequential and indexed
    qint64 inserts = 0;
    qint64 updates = 0;
    qint64 deletes = 0;

    qint64 writes() const { return inserts + updates + deletes; }
    bool operator==(const TableCounts&) const = default;
};

// The counts of the connection's own attachment per user table (system tables aside);
// nullopt with the server's reason on failure.
std::optional<QMap<QString, TableCounts>> attachmentTableStats(const QSqlDatabase& db, QString* error);

// What happened between two readings: the tables whose counts moved, and by how much.
QMap<QString, TableCounts> tableStatsSince(const QMap<QString, TableCounts>& before,
                                           const QMap<QString, TableCounts>& after);

} // namespace kova::test
