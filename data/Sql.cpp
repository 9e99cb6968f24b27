#include "Sql.h"

#include "DbWatchdog.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QTimeZone>

namespace kova {

QVariant toDbDateTime(const QDateTime& wallClock)
{
    if (!wallClock.isValid())
        return QVariant(QMetaType(QMetaType::QDateTime));
    return QDateTime(wallClock.date(), wallClock.time(), Qt::UTC);
}

QDateTime fromDbDateTime(const QVariant& value)
{
    if (value.isNull())
        return {};
    const QDateTime read = value.toDateTime();
    return QDateTime(read.date(), read.time(), Qt::UTC);
}

bool execSql(QSqlQuery& query, const QString& sql, const QVariantList& values, DbError* error,
             const char* function)
{
    auto fail = [&] {
        // A closed connection fails a prepare without any text from the driver.
        QString text = query.lastError().text().trimmed();
        if (text.isEmpty())
            text = query.driver() == nullptr || !query.driver()->isOpen()
                       ? QStringLiteral("la connexion à la base n'est pas ouverte")
                       : QStringLiteral("la base a refusé la requête sans donner de raison");
        if (error)
            *error = {text, sql, QString::fromLatin1(function)};
        return false;
    };
    if (!query.prepare(sql))
        return fail();
    for (const QVariant& v : values)
        query.addBindValue(v);
    const bool ran = query.exec();
    DbWatchdog::feedCurrent();
    if (!ran)
        return fail();
    return true;
}

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db))
{
    m_active = m_db.transaction();
}

Transaction::~Transaction()
{
    if (m_active)
        m_db.rollback();
}

bool Transaction::commit(DbError* error)
{
    if (!m_active)
        return false;
    m_active = false;
    DbWatchdog::feedCurrent();
    if (m_db.commit())
        return true;
    if (error)
        *error = {m_db.lastError().text(), QStringLiteral("COMMIT"), QStringLiteral("Transaction::commit")};
    m_db.rollback();
    return false;
}

} // namespace kova
