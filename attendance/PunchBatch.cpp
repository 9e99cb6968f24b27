#include "attendance/PunchBatch.h"

#include <QSqlError>
#include <QSqlQuery>

#include <memory>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const char* const OneRowSql = "INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES (?, ?, '%1')";

// The state letter goes into the statement as a literal: only one of the program's own
// letters (a capital) is taken.
QString stateLiteral(const QString& state)
{
    return state.size() == 1 && state.at(0) >= u'A' && state.at(0) <= u'Z' ? state : QString();
}

// A key already taken: only that row is refused.
bool isKeyViolation(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code == u"-803" || code.contains(u"2627") || code.contains(u"2601") || code.contains(u"23000");
}

QString punchText(const Punch& punch)
{
    return u"%1 %2"_s.arg(punch.matricule, punch.moment.toString(u"dd/MM/yyyy HH:mm:ss"_s));
}

} // namespace

PunchBatch::PunchBatch(AttendanceDb db, int rowsPerBatch, const QString& state)
    : m_db(std::move(db)), m_rows(rowsPerBatch > 0 ? rowsPerBatch : defaultRows(m_db.dialect)),
      m_state(stateLiteral(state))
{}

int PunchBatch::defaultRows(Dialect dialect)
{
    // Firebird 3 takes statement texts and messages up to 64 KB: 256 rows use about half.
    // SQL Server takes at most 1000 rows per VALUES and 2100 parameters per statement.
    return dialect == Dialect::SqlServer ? 500 : 256;
}

QString PunchBatch::text(Dialect dialect, int rows, const QString& state)
{
    const QString letter = stateLiteral(state);
    QString sql;
    if (dialect == Dialect::SqlServer) {
        sql = u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES "_s;
        for (int i = 0; i < rows; ++i)
            sql += u"%1(?, ?, '%2')"_s.arg(i == 0 ? QString() : u", "_s, letter);
        return sql;
    }
    sql = u"EXECUTE BLOCK ("_s;
    for (int i = 0; i < rows; ++i)
        sql += u"%1M%2 VARCHAR(20) = ?, T%2 TIMESTAMP = ?"_s.arg(i == 0 ? QString() : u", "_s).arg(i);
    sql += u") AS BEGIN"_s;
    for (int i = 0; i < rows; ++i)
        sql += u" INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES (:M%1, :T%1, '%2');"_s.arg(i).arg(
            letter);
    return sql + u" END"_s;
}

QString PunchBatch::oneRowText(const QString& state)
{
    return QString::fromLatin1(OneRowSql).arg(stateLiteral(state));
}

QList<NamedSql> PunchBatch::sqlTexts()
{
    QList<NamedSql> texts;
    for (int rows : {1, 3, defaultRows(Dialect::Firebird), defaultRows(Dialect::SqlServer)})
        texts << NamedSql{u"PunchBatch_%1"_s.arg(rows), text(Dialect::Firebird, rows),
                          text(Dialect::SqlServer, rows)};
    return texts;
}

bool PunchBatch::insert(const QList<Punch>& punches, QHash<qsizetype, QString>* refused, DbError* error,
                        const std::function<void(int)>& progress)
{
    // One prepared statement per batch size, made when first needed and kept for the
    // next calls: preparing a full batch costs the server more than running it.
    qsizetype done = 0;
    while (done < punches.size()) {
        const int rows = int(std::min<qsizetype>(m_rows, punches.size() - done));
        std::unique_ptr<QSqlQuery>& query = rows == m_rows ? m_full : m_rest;
        if (rows != m_rows && m_restRows != rows)
            m_rest.reset();
        if (!query) {
            if (rows != m_rows)
                m_restRows = rows;
            query = std::make_unique<QSqlQuery>(m_db.db);
            if (!query->prepare(text(m_db.dialect, rows, m_state))) {
                if (error)
                    *error = {query->lastError().text(), text(m_db.dialect, rows, m_state).left(200),
                              u"PunchBatch::insert"_s};
                return false;
            }
        }
        for (int i = 0; i < rows; ++i) {
            const Punch& punch = punches.at(done + i);
            query->bindValue(2 * i, punch.matricule);
            query->bindValue(2 * i + 1, toDbDateTime(punch.moment));
        }
        if (!query->exec()) {
            if (!isKeyViolation(query->lastError())) {
                if (error)
                    *error = {query->lastError().text(), text(m_db.dialect, rows, m_state).left(200),
                              u"PunchBatch::insert"_s};
                return false;
            }
            if (!insertOneByOne(punches, done, rows, refused, error))
                return false;
        }
        done += rows;
        if (progress)
            progress(int(done));
    }
    return true;
}

bool PunchBatch::insertOneByOne(const QList<Punch>& punches, qsizetype from, qsizetype count,
                                QHash<qsizetype, QString>* refused, DbError* error)
{
    QSqlQuery one(m_db.db);
    const QString oneRow = oneRowText(m_state);
    if (!one.prepare(oneRow)) {
        if (error)
            *error = {one.lastError().text(), oneRow, u"PunchBatch::insertOneByOne"_s};
        return false;
    }
    for (qsizetype i = from; i < from + count; ++i) {
        one.bindValue(0, punches.at(i).matricule);
        one.bindValue(1, toDbDateTime(punches.at(i).moment));
        if (one.exec())
            continue;
        if (!isKeyViolation(one.lastError())) {
            if (error)
                *error = {one.lastError().text(), oneRow, u"PunchBatch::insertOneByOne"_s};
            return false;
        }
        refused->insert(i, u"Pointage %1 non enregistré, déjà présent dans la table. Détail : %2"_s.arg(
                               punchText(punches.at(i)), one.lastError().text()));
    }
    return true;
}

} // namespace kova
