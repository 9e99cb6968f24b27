#include "devices/PushClockUsers.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// RECU is the database's time, so that the workstation that asked and the receiver that
// stored compare one clock whatever their own zones.
const SqlText UpdateUser = {"UPDATE POINTEUS_UTILISATEUR SET NOM = ?, PRIVILEGE = ?, CARTE = ?,"
                            " RECU = CURRENT_TIMESTAMP WHERE NUMERO_SERIE = ? AND PIN = ?",
                            "UPDATE POINTEUS_UTILISATEUR SET NOM = ?, PRIVILEGE = ?, CARTE = ?,"
                            " RECU = SYSDATETIME() WHERE NUMERO_SERIE = ? AND PIN = ?"};
const SqlText InsertUser = {
    "INSERT INTO POINTEUS_UTILISATEUR (NOM, PRIVILEGE, CARTE, RECU, NUMERO_SERIE, PIN)"
    " VALUES (?, ?, ?, CURRENT_TIMESTAMP, ?, ?)",
    "INSERT INTO POINTEUS_UTILISATEUR (NOM, PRIVILEGE, CARTE, RECU, NUMERO_SERIE, PIN)"
    " VALUES (?, ?, ?, SYSDATETIME(), ?, ?)"};
const SqlText Now = {"SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE", "SELECT SYSDATETIME()"};
const SqlText UsersSince = "SELECT PIN, NOM, PRIVILEGE, CARTE FROM POINTEUS_UTILISATEUR"
                           " WHERE NUMERO_SERIE = ? AND RECU >= ? ORDER BY PIN";

QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

QList<PushClockUser> parseUserLines(const QByteArray& body)
{
    QList<PushClockUser> users;
    for (QByteArray line : body.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.startsWith("USER "))
            continue;
        PushClockUser user;
        // Undecodable bytes become replacement characters; the line is kept.
        for (const QString& pair : QString::fromUtf8(line.mid(5)).split(u'\t')) {
            const qsizetype equals = pair.indexOf(u'=');
            if (equals <= 0)
                continue;
            const QString key = pair.left(equals).trimmed();
            const QString value = pair.mid(equals + 1).trimmed();
            if (key.compare(u"PIN"_s, Qt::CaseInsensitive) == 0)
                user.pin = value;
            else if (key.compare(u"Name"_s, Qt::CaseInsensitive) == 0)
                user.name = value;
            else if (key.compare(u"Pri"_s, Qt::CaseInsensitive) == 0 ||
                     key.compare(u"Privilege"_s, Qt::CaseInsensitive) == 0) {
                bool ok = false;
                const int privilege = value.toInt(&ok);
                if (ok)
                    user.privilege = privilege;
            } else if (key.compare(u"Card"_s, Qt::CaseInsensitive) == 0)
                user.card = value;
        }
        if (user.pin.isEmpty() || user.pin.size() > 20)
            continue;
        user.name = user.name.left(150);
        user.card = user.card.left(20);
        users.append(user);
    }
    return users;
}

bool storePushClockUsers(const DbRef& db, const QString& serial, const QList<PushClockUser>& users,
                         DbError* error)
{
    if (users.isEmpty())
        return true;
    const char* where = "storePushClockUsers";
    QSqlQuery q(db.db);
    for (const PushClockUser& user : users) {
        const QVariantList values{textOrNull(user.name),
                                  user.privilege ? QVariant(*user.privilege)
                                                 : QVariant(QMetaType::fromType<int>()),
                                  textOrNull(user.card), serial, user.pin};
        if (!execSql(q, UpdateUser.forDialect(db.dialect), values, error, where))
            return false;
        if (q.numRowsAffected() > 0)
            continue;
        if (!execSql(q, InsertUser.forDialect(db.dialect), values, error, where))
            return false;
    }
    return true;
}

std::optional<QDateTime> databaseTime(const DbRef& db, DbError* error)
{
    QSqlQuery q(db.db);
    if (!execSql(q, Now.forDialect(db.dialect), {}, error, "databaseTime") || !q.next())
        return std::nullopt;
    return fromDbDateTime(q.value(0));
}

std::optional<QList<PushClockUser>> pushClockUsersSince(const DbRef& db, const QString& serial,
                                                        const QDateTime& since, DbError* error)
{
    QSqlQuery q(db.db);
    q.setForwardOnly(true);
    if (!execSql(q, UsersSince.forDialect(db.dialect), {serial, toDbDateTime(since)}, error,
                 "pushClockUsersSince"))
        return std::nullopt;
    QList<PushClockUser> users;
    while (q.next()) {
        PushClockUser user;
        user.pin = q.value(0).toString().trimmed();
        user.name = q.value(1).toString().trimmed();
        if (!q.isNull(2))
            user.privilege = q.value(2).toInt();
        user.card = q.value(3).toString().trimmed();
        users.append(user);
    }
    return users;
}

QList<std::pair<QString, QString>> pushClockUsersSqlServerTexts()
{
    return {{u"PushClockUsers_update"_s, UpdateUser.forDialect(Dialect::SqlServer)},
            {u"PushClockUsers_insert"_s, InsertUser.forDialect(Dialect::SqlServer)},
            {u"PushClockUsers_now"_s, Now.forDialect(Dialect::SqlServer)},
            {u"PushClockUsers_since"_s, UsersSince.forDialect(Dialect::SqlServer)}};
}

} // namespace kova
