#pragma once

// The users a push clock reports: the USER lines of its operation log uploads, sent when a
// user is enrolled or changed at the clock and in answer to "DATA QUERY USERINFO". The
// receiver keeps them in POINTEUS_UTILISATEUR; "Chargé depuis Pointeus" reads them back.

#include "data/Sql.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kova {

struct PushClockUser
{
    QString pin;
    QString name;
    std::optional<int> privilege; // Pri
    QString card;
};

// The USER lines of an OPERLOG body ("USER PIN=1452\tName=Ana Perez\tPri=0\t..."); the
// other records (OPLOG, FP, photos) and lines without a PIN are left out. Passwords and
// templates are never kept.
QList<PushClockUser> parseUserLines(const QByteArray& body);

// Writes the users of `serial`, one row per PIN, stamped with the database's time, in the
// caller's transaction (the push receiver's request).
bool storePushClockUsers(const DbRef& db, const QString& serial, const QList<PushClockUser>& users,
                         DbError* error);
// The database's own time: what the rows' RECU is compared with.
std::optional<QDateTime> databaseTime(const DbRef& db, DbError* error);
// The users of `serial` received at or after `since`, by PIN.
std::optional<QList<PushClockUser>> pushClockUsersSince(const DbRef& db, const QString& serial,
                                                        const QDateTime& since, DbError* error);

QList<std::pair<QString, QString>> pushClockUsersSqlServerTexts();

} // namespace kova
