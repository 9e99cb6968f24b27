#include "devices/PushRegister.h"

#include "devices/PushCommandQueue.h"

#include <QSqlQuery>

namespace kova {

namespace {

// Both kinds read these the same way.
const SqlText Unknown = "SELECT NUMERO_SERIE, MODELE, ADRESSE, DERNIER_CONTACT FROM POINTEUS_SANTE"
                        " WHERE ETAT = 'inconnu' AND NUMERO_SERIE IS NOT NULL ORDER BY DERNIER_CONTACT DESC";
const SqlText Numbers = "SELECT N_POINTEUS FROM POINTEUS";
const SqlText AddClock = "INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE, MODELE, NUMERO_SERIE)"
                         " VALUES (?, ?, NULL, ?, ?, ?)";
const SqlText DropUnknown = "DELETE FROM POINTEUS_SANTE WHERE CLE = ?";
// The push clocks: health rows with a serial number (pulled clocks have none).
const SqlText Health =
    "SELECT CLE, NUMERO_SERIE, ETAT, ADRESSE, DERNIER_CONTACT, ENREGISTREMENTS, DERNIERE_ERREUR"
    " FROM POINTEUS_SANTE WHERE NUMERO_SERIE IS NOT NULL ORDER BY CLE";

} // namespace

std::optional<QList<UnknownPushClock>> unknownPushClocks(const DbRef& db, DbError* error)
{
    QSqlQuery q(db.db);
    if (!execSql(q, Unknown.forDialect(db.dialect), {}, error, "unknownPushClocks"))
        return std::nullopt;
    QList<UnknownPushClock> clocks;
    while (q.next())
        clocks.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                       q.value(2).toString().trimmed(), fromDbDateTime(q.value(3))});
    return clocks;
}

std::optional<QString> registerPushClock(const DbRef& db, const UnknownPushClock& clock, DbError* error)
{
    const char* where = "registerPushClock";
    Transaction transaction(db.db);
    QSqlQuery q(db.db);
    if (!execSql(q, Numbers.forDialect(db.dialect), {}, error, where))
        return std::nullopt;
    qint64 highest = 0;
    while (q.next()) {
        bool ok = false;
        const qint64 n = q.value(0).toString().trimmed().toLongLong(&ok);
        if (ok)
            highest = std::max(highest, n);
    }
    q.finish();
    const QString number = u"%1"_s.arg(highest + 1, 2, 10, QLatin1Char('0'));
    // The address is the one the clock's requests came from, shown for the record.
    const QString ip = clock.address.left(15);
    if (!execSql(q, AddClock.forDialect(db.dialect),
                 {number, ip.isEmpty() ? QVariant() : ip, PushProtocole, clock.model.left(255), clock.serial},
                 error, where) ||
        !execSql(q, DropUnknown.forDialect(db.dialect), {u"SN:"_s + clock.serial}, error, where) ||
        !transaction.commit(error))
        return std::nullopt;
    return number;
}

std::optional<QList<PushClockHealth>> pushClockHealth(const DbRef& db, DbError* error)
{
    QSqlQuery q(db.db);
    if (!execSql(q, Health.forDialect(db.dialect), {}, error, "pushClockHealth"))
        return std::nullopt;
    QList<PushClockHealth> rows;
    while (q.next())
        rows.append(
            {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
             q.value(2).toString().trimmed(), q.value(3).toString().trimmed(), fromDbDateTime(q.value(4)),
             q.isNull(5) ? std::nullopt : std::optional<int>(q.value(5).toInt()), q.value(6).toString()});
    return rows;
}

QList<std::pair<QString, QString>> pushRegisterSqlServerTexts()
{
    return {{u"PushRegister_unknown"_s, Unknown.forDialect(Dialect::SqlServer)},
            {u"PushRegister_numbers"_s, Numbers.forDialect(Dialect::SqlServer)},
            {u"PushRegister_add"_s, AddClock.forDialect(Dialect::SqlServer)},
            {u"PushRegister_drop_unknown"_s, DropUnknown.forDialect(Dialect::SqlServer)},
            {u"PushRegister_health"_s, Health.forDialect(Dialect::SqlServer)}};
}

} // namespace kova
