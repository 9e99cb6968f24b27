#include "data/Sql.h"

#include "data/DbWatchdog.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QStorageInfo>
#include <QTimeZone>

using namespace Qt::StringLiterals;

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

bool DbError::isDiskFullText(const QString& systemText)
{
    // strerror(ENOSPC) and (EDQUOT) on Linux, ERROR_DISK_FULL on Windows, as the Firebird
    // server and the file APIs word them.
    static const char* const Words[] = {"No space left on device", "Disk quota exceeded",
                                        "There is not enough space on the disk"};
    for (const char* w : Words) {
        if (systemText.contains(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString DbError::diskFullMessage() const
{
    if (!isDiskFull())
        return {};
    // Firebird: I/O error during "write" operation for file "/path/KOVA.FDB"
    static const QRegularExpression File(u"for file \"([^\"]+)\""_s);
    const QRegularExpressionMatch m = File.match(text);
    return m.hasMatch() ? u"Le disque de la base de données est plein (%1)"_s.arg(
                              QDir::toNativeSeparators(m.captured(1)))
                        : u"Le disque de la base de données est plein (%1)"_s.arg(text.simplified());
}

QString fileWriteFailure(const QString& path, const QString& systemText, const QString& otherwise)
{
    // Some writers (libxlsxwriter, 7-Zip) lose the system's reason: a write that failed on
    // a volume with (almost) no room left failed for that.
    constexpr qint64 NearlyFull = 256 * 1024;
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    const bool noRoom = volume.isValid() && volume.isReady() && volume.bytesAvailable() < NearlyFull;
    if (!DbError::isDiskFullText(systemText) && !noRoom)
        return otherwise;
    return u"Le disque du dossier %1 est plein : %2 n'a pas pu être écrit"_s.arg(
        QDir::toNativeSeparators(QFileInfo(path).absolutePath()),
        QDir::toNativeSeparators(QFileInfo(path).fileName()));
}

QString odbcValue(const QString& value)
{
    QString v = value;
    v.replace(u'}', u"}}"_s);
    return u'{' + v + u'}';
}

QString sqlServerConnectionString(const QString& server, const QString& database, const QString& user,
                                  const QString& password)
{
    return u"DRIVER={FreeTDS};SERVER=%1;PORT=1433;DATABASE=%2;UID=%3;PWD=%4;"
           "TDS_Version=7.4;ClientCharset=UTF-8"_s.arg(odbcValue(server), odbcValue(database),
                                                       odbcValue(user), odbcValue(password));
}

SqlFilter& SqlFilter::add(const QString& column, const QStringList& values, bool nullAsEmpty)
{
    m_conditions.append({column, values, nullAsEmpty});
    return *this;
}

QString SqlFilter::condition(Dialect dialect, const QString& alias) const
{
    const QString mark =
        dialect == Dialect::SqlServer ? u"CAST(? AS nvarchar(320))"_s : u"CAST(? AS VARCHAR(320))"_s;
    QStringList parts;
    for (const Condition& c : m_conditions) {
        const QString name = alias + u'.' + c.column;
        const QString column = c.nullAsEmpty ? u"COALESCE(%1, '')"_s.arg(name) : name;
        if (c.values.isEmpty()) {
            parts << u"1 = 0"_s;
            continue;
        }
        if (c.values.size() == 1) {
            parts << u"%1 = %2"_s.arg(column, mark);
            continue;
        }
        QStringList marks;
        for (qsizetype i = 0; i < c.values.size(); ++i)
            marks << mark;
        parts << u"%1 IN (%2)"_s.arg(column, marks.join(u", "_s));
    }
    return parts.join(u" AND "_s);
}

QVariantList SqlFilter::values() const
{
    QVariantList list;
    for (const Condition& c : m_conditions)
        for (const QString& v : c.values)
            list << v;
    return list;
}

QString SqlFilter::appliedTo(QString sql, Dialect dialect, const QString& alias, Clause clause) const
{
    if (isEmpty())
        return sql;
    const QString text = condition(dialect, alias);
    const qsizetype order = sql.lastIndexOf(u"\nORDER BY"_s);
    const QString joined = clause == Clause::Where ? u"\nWHERE "_s + text : u"\n  AND (%1)"_s.arg(text);
    return sql.insert(order < 0 ? sql.size() : order, joined);
}

namespace {

// A full disk is named first in the text every job shows, the driver's words after it.
QString namingFullDisk(const QString& driverText)
{
    const QString full = DbError{driverText, {}, {}}.diskFullMessage();
    if (full.isEmpty() || full.contains(driverText.simplified()))
        return full.isEmpty() ? driverText : full;
    return full + u" : "_s + driverText;
}

} // namespace

bool execSql(QSqlQuery& query, const QString& sql, const QVariantList& values, DbError* error,
             const char* function)
{
    auto fail = [&] {
        // A closed connection fails a prepare without any text from the driver.
        QString text = query.lastError().text().trimmed();
        if (text.isEmpty())
            text = query.driver() == nullptr || !query.driver()->isOpen()
                       ? u"la connexion à la base n'est pas ouverte"_s
                       : u"la base a refusé la requête sans donner de raison"_s;
        if (error)
            *error = {namingFullDisk(text), sql, QString::fromLatin1(function)};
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
        *error = {namingFullDisk(m_db.lastError().text()), u"COMMIT"_s, u"Transaction::commit"_s};
    m_db.rollback();
    return false;
}

} // namespace kova
