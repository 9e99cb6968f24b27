#pragma once

// The command queue of push clocks (POINTEUS_COMMANDE) as the device routines use it: a
// clock that calls the server cannot be reached, so what the staff screen writes to it
// waits in the queue until the clock's next poll, and the clock's confirmations come back
// through the same rows.

#include "data/Sql.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kova {

// The PROTOCOLE of a register row whose clock pushes its punches.
inline const QString PushProtocole = u"ZK PUSH"_s;
bool isPushProtocole(const QString& protocole);

// A command for the clock `serial`, with what asked for it; its id, unique for the clock.
std::optional<int> queuePushCommand(const DbRef& db, const QString& serial, const QString& command,
                                    const QString& origin, const QDateTime& now, DbError* error);
// Several at once, in one transaction: the clock's next poll gets them together.
std::optional<QList<int>> queuePushCommands(const DbRef& db, const QString& serial,
                                            const QStringList& commands, const QString& origin,
                                            const QDateTime& now, DbError* error);

struct PushCommandState
{
    int id = 0;
    bool confirmed = false;
    int code = 0; // the clock's return code, 0 for done
};
std::optional<QList<PushCommandState>> pushCommandStates(const DbRef& db, const QString& serial,
                                                         const QList<int>& ids, DbError* error);

// The commands that write and delete a user on a push clock.
QString pushUserWrite(const QString& matricule, const QString& name);
QString pushUserDelete(const QString& matricule);
// The command that makes the clock upload every user it holds (USER lines).
QString pushUsersQuery();

// The statements, by name, for the SQL Server check.
QList<std::pair<QString, QString>> pushCommandQueueSqlServerTexts();

} // namespace kova
