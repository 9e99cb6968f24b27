/*
 * Reads how many records the current connection has touched per table, and subtracts one reading
 * from another. A test takes a reading, runs the code under test, takes a second on the same
 * connection and compares them. The counters are cumulative, so only the difference tells what
 * that code did.
 */
#include "tests/support/TableStats.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova::test {

std::optional<QMap<QString, TableCounts>> attachmentTableStats(const QSqlDatabase& db, QString* error)
{
    // Each statement runs in a transaction of its own, so each reading is a new snapshot.
    QSqlQuery q(db);
    // Rows are read once from first to last, so the result need not be cached.
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT TRIM(T.MON$TABLE_NAME), R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS,"
                " R.MON$RECORD_INSERTS, R.MON$RECORD_UPDATES, R.MON$RECORD_DELETES"
                " FROM MON$ATTACHMENTS A"
                " JOIN MON$TABLE_STATS T ON T.MON$STAT_ID = A.MON$STAT_ID"
                " JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID"
                " WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"_s)) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    QMap<QString, TableCounts> counts;
    while (q.next()) {
        const QString table = q.value(0).toString();
        // These prefixes belong to Firebird's system tables, whose activity would hide that of the
        // user tables.
        if (table.startsWith(u"RDB$"_s) || table.startsWith(u"MON$"_s) || table.startsWith(u"SEC$"_s))
            continue;
        counts.insert(table, {q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toLongLong(),
                              q.value(4).toLongLong()});
    }
    return counts;
}

QMap<QString, TableCounts> tableStatsSince(const QMap<QString, TableCounts>& before,
                                           const QMap<QString, TableCounts>& after)
{
    QMap<QString, TableCounts> moved;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // A table missing from `before` counts from zero. With reads going from 12 to 15 and the
        // rest unchanged, the delta is {3, 0, 0, 0}.
        const TableCounts was = before.value(it.key());
        const TableCounts delta{it->reads - was.reads, it->inserts - was.inserts, it->updates - was.updates,
                                it->deletes - was.deletes};
        // Tables without any movement are left out, so an empty map means that no count changed.
        if (delta != TableCounts{})
            moved.insert(it.key(), delta);
    }
    return moved;
}

} // namespace kova::test
