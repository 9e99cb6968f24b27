#pragma once

#include "attendance/AttendanceSql.h"
#include "devices/Punch.h"

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <memory>

namespace kova {

// Writes new punches into POINTAGE with many rows per statement, inside the caller's
// transaction (Firebird: one EXECUTE BLOCK per batch; SQL Server: one multi-row INSERT).
// One text is prepared per batch size: the full batch, then the remainder. The caller
// has left out the punches the table holds already; a batch the server refuses all the
// same (a punch typed meanwhile) is written again row by row, so one refused row costs
// only itself.
class PunchBatch
{
public:
    // `state`: POINTAGE1 of every punch stored, "" (downloaded) or "O" (imported).
    explicit PunchBatch(AttendanceDb db, int rowsPerBatch = 0, const QString& state = {});

    // Stores `punches`; `refused` receives the index of each punch the table refused and
    // why (French). `progress(done)` after each batch. False only when the database
    // failed otherwise (the caller then rolls back).
    bool insert(const QList<Punch>& punches, QHash<qsizetype, QString>* refused, DbError* error,
                const std::function<void(int done)>& progress = {});

    int rowsPerBatch() const { return m_rows; }
    static int defaultRows(Dialect dialect);
    // The text of one batch of `rows` rows.
    static QString text(Dialect dialect, int rows, const QString& state = {});
    // One plain INSERT, the same on both kinds.
    static QString oneRowText(const QString& state = {});
    // The texts, for the checks that compare both kinds.
    static QList<NamedSql> sqlTexts();

private:
    bool insertOneByOne(const QList<Punch>& punches, qsizetype from, qsizetype count,
                        QHash<qsizetype, QString>* refused, DbError* error);

    AttendanceDb m_db;
    int m_rows;
    QString m_state;
    std::unique_ptr<QSqlQuery> m_full; // a full batch
    std::unique_ptr<QSqlQuery> m_rest; // the last, shorter batch of m_restRows rows
    int m_restRows = 0;
};

} // namespace kova
