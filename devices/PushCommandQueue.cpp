#include "devices/PushCommandQueue.h"

#include <QSqlQuery>

namespace kova {

namespace {

// Both kinds read these the same way.
const SqlText NextCommandId = "SELECT COALESCE(MAX(ID), 0) + 1 FROM POINTEUS_COMMANDE WHERE NUMERO_SERIE = ?";
const SqlText NewCommand = "INSERT INTO POINTEUS_COMMANDE (NUMERO_SERIE, ID, COMMANDE, ORIGINE, ETAT, CREEE)"
                           " VALUES (?, ?, ?, ?, ?, ?)";
const SqlText CommandState = "SELECT ETAT, CODE FROM POINTEUS_COMMANDE WHERE NUMERO_SERIE = ? AND ID = ?";

// A command's text holds no line break or tab of its own: they separate commands and fields.
QString field(const QString& value)
{
    QString out = value;
    out.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return out.trimmed();
}

} // namespace

bool isPushProtocole(const QString& protocole)
{
    return protocole.trimmed().compare(PushProtocole, Qt::CaseInsensitive) == 0;
}

std::optional<int> queuePushCommand(const DbRef& db, const QString& serial, const QString& command,
                                    const QString& origin, const QDateTime& now, DbError* error)
{
    const std::optional<QList<int>> ids = queuePushCommands(db, serial, {command}, origin, now, error);
    return ids ? std::optional<int>(ids->first()) : std::nullopt;
}

std::optional<QList<int>> queuePushCommands(const DbRef& db, const QString& serial,
                                            const QStringList& commands, const QString& origin,
                                            const QDateTime& now, DbError* error)
{
    const char* where = "queuePushCommands";
    Transaction transaction(db.db);
    QSqlQuery q(db.db);
    if (!execSql(q, NextCommandId.forDialect(db.dialect), {serial}, error, where) || !q.next())
        return std::nullopt;
    int id = q.value(0).toInt();
    q.finish();
    QList<int> ids;
    for (const QString& command : commands) {
        if (!execSql(q, NewCommand.forDialect(db.dialect),
                     {serial, id, command, origin.left(150), u"attente"_s, toDbDateTime(now)}, error, where))
            return std::nullopt;
        ids << id++;
    }
    if (!transaction.commit(error))
        return std::nullopt;
    return ids;
}

std::optional<QList<PushCommandState>> pushCommandStates(const DbRef& db, const QString& serial,
                                                         const QList<int>& ids, DbError* error)
{
    QList<PushCommandState> states;
    QSqlQuery q(db.db);
    for (int id : ids) {
        if (!execSql(q, CommandState.forDialect(db.dialect), {serial, id}, error, "pushCommandStates"))
            return std::nullopt;
        PushCommandState state;
        state.id = id;
        if (q.next()) {
            const QString etat = q.value(0).toString();
            state.confirmed = etat == u"faite" || etat == u"échec";
            state.code = q.value(1).toInt();
        }
        q.finish();
        states.append(state);
    }
    return states;
}

QString pushUserWrite(const QString& matricule, const QString& name)
{
    return u"DATA UPDATE USERINFO PIN=%1\tName=%2\tPri=0\tPasswd=\tCard=\tGrp=1\tTZ=0000000000000000\tVerify=0"_s
        .arg(field(matricule), field(name));
}

QString pushUserDelete(const QString& matricule)
{
    return u"DATA DELETE USERINFO PIN=%1"_s.arg(field(matricule));
}

QString pushUsersQuery()
{
    return u"DATA QUERY USERINFO"_s;
}

QList<std::pair<QString, QString>> pushCommandQueueSqlServerTexts()
{
    return {{u"PushCommandQueue_next_id"_s, NextCommandId.forDialect(Dialect::SqlServer)},
            {u"PushCommandQueue_new"_s, NewCommand.forDialect(Dialect::SqlServer)},
            {u"PushCommandQueue_state"_s, CommandState.forDialect(Dialect::SqlServer)}};
}

} // namespace kova
