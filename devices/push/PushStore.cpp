/*
 * Keeps, per clock serial, a stamps row, a command queue and a health row, through SQL run on the
 * connection given to the store. A request starts with contact(), and the ClockRow it returns
 * carries the stamps that saveStamp() later compares with the received one. Commands move from
 * waiting to sent in takeForPoll(), then to done or failed in confirm(). A failing statement ends
 * its method at once with nullopt or false, and whatever ran before it is left to the caller's
 * transaction.
 */
#include "devices/push/PushStore.h"

#include "devices/PushCommandQueue.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova::push {

namespace {

// Both kinds read these the same way.
const SqlText RegisterRow = "SELECT N_POINTEUS FROM POINTEUS WHERE NUMERO_SERIE = ? ORDER BY N_POINTEUS";
// contact() reads these columns by position, 0 to 4, so a change of order here has to be made
// there too.
const SqlText StampsRow =
    "SELECT ATTLOG_STAMP, OPERLOG_STAMP, DERNIER_ENVOI, DERNIERE_REQUETE, ACCEPTE_DEPUIS"
    " FROM POINTEUS_PUSH WHERE NUMERO_SERIE = ?";
const SqlText NewStamps =
    "INSERT INTO POINTEUS_PUSH (NUMERO_SERIE, DERNIERE_REQUETE, ACCEPTE_DEPUIS) VALUES (?, ?, ?)";
const SqlText Requested = "UPDATE POINTEUS_PUSH SET DERNIERE_REQUETE = ? WHERE NUMERO_SERIE = ?";
const SqlText AttLogStamp =
    "UPDATE POINTEUS_PUSH SET ATTLOG_STAMP = ?, DERNIER_ENVOI = ? WHERE NUMERO_SERIE = ?";
const SqlText OperLogStamp = "UPDATE POINTEUS_PUSH SET OPERLOG_STAMP = ? WHERE NUMERO_SERIE = ?";
// The lowest ids come first, so when a poll's limit cuts the list, the later commands wait for the
// next poll.
const SqlText CommandsDue = "SELECT ID, COMMANDE FROM POINTEUS_COMMANDE WHERE NUMERO_SERIE = ?"
                            " AND (ETAT = ? OR (ETAT = ? AND ENVOYEE < ?)) ORDER BY ID";
const SqlText CommandSent =
    "UPDATE POINTEUS_COMMANDE SET ETAT = ?, ENVOYEE = ? WHERE NUMERO_SERIE = ? AND ID = ?";
const SqlText CommandDone =
    "UPDATE POINTEUS_COMMANDE SET ETAT = ?, CODE = ?, CONFIRMEE = ? WHERE NUMERO_SERIE = ? AND ID = ?";

// These texts are stored in ETAT and compared as they stand, so a changed spelling would no longer
// match the rows already in the table.
const QString Waiting = u"attente"_s;
const QString Sent = u"envoyée"_s;
const QString Done = u"faite"_s;
const QString Failed = u"échec"_s;

// The health row's columns a change sets, with their values.
struct Assignments
{
    // columns[i] belongs to values[i]; set() appends to both, which keeps the bound values in the
    // order of the placeholders.
    QStringList columns;
    QStringList expressions;
    QVariantList values;
    void set(const char* column, const QVariant& value)
    {
        columns << QString::fromLatin1(column);
        expressions << u"?"_s;
        values << value;
    }
};

// Collects the columns that take the same plain value in an UPDATE and in an INSERT. An empty text
// or an invalid date counts as unset. The rejected lines and the failures are left out, because
// they are increments in one statement and plain values in the other; writeHealth() adds them
// itself.
Assignments assignmentsOf(const HealthChange& c)
{
    Assignments a;
    if (!c.number.isEmpty())
        a.set("N_POINTEUS", c.number);
    if (!c.serial.isEmpty())
        a.set("NUMERO_SERIE", c.serial);
    if (!c.state.isEmpty())
        a.set("ETAT", c.state);
    if (!c.address.isEmpty())
        a.set("ADRESSE", c.address.left(45));
    if (!c.model.isEmpty())
        a.set("MODELE", c.model.left(255));
    if (c.contact.isValid())
        a.set("DERNIER_CONTACT", toDbDateTime(c.contact));
    if (c.read.isValid())
        a.set("DERNIERE_LECTURE", toDbDateTime(c.read));
    // Three cases: unset leaves the column alone, an empty text writes NULL, and other text is
    // stored up to 500 characters.
    if (c.error)
        a.set("DERNIERE_ERREUR", c.error->isEmpty() ? QVariant() : QVariant(c.error->left(500)));
    if (c.records)
        a.set("ENREGISTREMENTS", *c.records);
    if (c.added)
        a.set("AJOUTES", *c.added);
    if (c.newest && c.newest->isValid())
        a.set("DERNIER_TEMPS", toDbDateTime(*c.newest));
    return a;
}

} // namespace

// Numbers are compared as numbers: with "99" stored and "100" received, "100" is kept, where a
// text comparison would keep "99". Equal numbers keep the stored text.
QString laterStamp(const QString& stored, const QString& received)
{
    if (stored.isEmpty())
        return received;
    bool storedNumber = false;
    bool receivedNumber = false;
    const qulonglong a = stored.toULongLong(&storedNumber);
    const qulonglong b = received.toULongLong(&receivedNumber);
    if (storedNumber && receivedNumber)
        return b > a ? received : stored;
    // At least one side is not a number, so there is no order to go by: the received text wins
    // unless it is empty.
    return received.isEmpty() ? stored : received;
}

// nullopt means that a statement failed. A serial missing from the register is no failure: it
// gives a row with an empty number, and no stamps row is written for it.
std::optional<ClockRow> PushStore::contact(const QString& serial, const QDateTime& now,
                                           const QDate& acceptFrom, DbError* error)
{
    const char* where = "PushStore::contact";
    QSqlQuery q(m_db.db);
    ClockRow row;
    row.serial = serial;
    if (!execSql(q, RegisterRow.forDialect(m_db.dialect), {serial}, error, where))
        return std::nullopt;
    // If several register rows share the serial, the lowest N_POINTEUS is taken.
    if (q.next())
        row.number = q.value(0).toString().trimmed();
    q.finish();
    if (!row.known())
        return row;
    if (!execSql(q, StampsRow.forDialect(m_db.dialect), {serial}, error, where))
        return std::nullopt;
    const bool seen = q.next();
    if (seen) {
        row.attLogStamp = q.value(0).toString();
        row.operLogStamp = q.value(1).toString();
        row.lastUpload = fromDbDateTime(q.value(2));
        // Read before the UPDATE below, so it holds the time of the previous request; at a first
        // contact it stays invalid.
        row.lastRequest = fromDbDateTime(q.value(3));
        row.acceptFrom = q.value(4).toDate();
    }
    q.finish();
    if (!seen) {
        // The argument counts only at a first contact. Afterwards the stored date is returned,
        // whatever the caller passes.
        row.acceptFrom = acceptFrom;
        if (!execSql(q, NewStamps.forDialect(m_db.dialect), {serial, toDbDateTime(now), acceptFrom}, error,
                     where))
            return std::nullopt;
    } else if (!execSql(q, Requested.forDialect(m_db.dialect), {toDbDateTime(now), serial}, error, where)) {
        return std::nullopt;
    }
    return row;
}

// The comparison uses the stamp held in `clock`, without reading the table again, so `clock`
// should come from the same request. Only the attendance branch writes DERNIER_ENVOI.
bool PushStore::saveStamp(const ClockRow& clock, bool attLog, const QString& stamp, const QDateTime& now,
                          DbError* error)
{
    const char* where = "PushStore::saveStamp";
    QSqlQuery q(m_db.db);
    // The cut comes before the comparison, so the text compared is the text stored.
    const QString kept = laterStamp(attLog ? clock.attLogStamp : clock.operLogStamp, stamp.left(20));
    const QVariant value = kept.isEmpty() ? QVariant() : QVariant(kept);
    return attLog ? execSql(q, AttLogStamp.forDialect(m_db.dialect), {value, toDbDateTime(now), clock.serial},
                            error, where)
                  : execSql(q, OperLogStamp.forDialect(m_db.dialect), {value, clock.serial}, error, where);
}

// Tries an UPDATE and falls back to an INSERT when it touches no row. With rejectedMore at 3, a
// row holding 5 goes to 8, while a new row starts at 3.
bool PushStore::writeHealth(const HealthChange& change, DbError* error)
{
    const char* where = "PushStore::writeHealth";
    Assignments a = assignmentsOf(change);
    QStringList sets;
    // The placeholders follow the order of a.values, and the key is bound last for the WHERE. The
    // counters added below put their text straight into the SQL and bind nothing, so they do not
    // shift that order.
    for (qsizetype i = 0; i < a.columns.size(); ++i)
        sets << a.columns[i] + u" = ?"_s;
    if (change.rejectedMore)
        sets << (*change.rejectedMore == 0
                     ? u"LIGNES_REJETEES = 0"_s
                     : u"LIGNES_REJETEES = COALESCE(LIGNES_REJETEES, 0) + %1"_s.arg(*change.rejectedMore));
    if (change.failed)
        sets << (*change.failed ? u"ECHECS = COALESCE(ECHECS, 0) + 1"_s : u"ECHECS = 0"_s);
    QSqlQuery q(m_db.db);
    if (!sets.isEmpty()) {
        if (!execSql(q, u"UPDATE POINTEUS_SANTE SET %1 WHERE CLE = ?"_s.arg(sets.join(u", "_s)),
                     a.values + QVariantList{change.key}, error, where))
            return false;
        if (q.numRowsAffected() > 0)
            return true;
    }
    // A new row has no earlier count to add to, so the counters go in as plain bound values. They
    // must not join `a` before the UPDATE, whose value list would then be too long.
    if (change.rejectedMore)
        a.set("LIGNES_REJETEES", *change.rejectedMore);
    if (change.failed)
        a.set("ECHECS", *change.failed ? 1 : 0);
    a.set("CLE", change.key);
    QStringList marks(a.columns.size(), u"?"_s);
    return execSql(
        q, u"INSERT INTO POINTEUS_SANTE (%1) VALUES (%2)"_s.arg(a.columns.join(u", "_s), marks.join(u", "_s)),
        a.values, error, where);
}

std::optional<int> PushStore::queue(const QString& serial, const QString& command, const QString& origin,
                                    const QDateTime& now, DbError* error)
{
    return queuePushCommand(m_db, serial, command, origin, now, error);
}

// With a delay of 60 seconds and a poll at 10:05:00, a command sent at 10:03:50 goes out again,
// and one sent at 10:04:30 waits.
std::optional<QList<QueuedCommand>> PushStore::takeForPoll(const QString& serial, int max,
                                                           int resendAfterSeconds, const QDateTime& now,
                                                           DbError* error)
{
    const char* where = "PushStore::takeForPoll";
    QSqlQuery q(m_db.db);
    if (!execSql(q, CommandsDue.forDialect(m_db.dialect),
                 {serial, Waiting, Sent, toDbDateTime(now.addSecs(-resendAfterSeconds))}, error, where))
        return std::nullopt;
    QList<QueuedCommand> due;
    // The list is read in full before the updates, because they reuse the same query object.
    while (due.size() < max && q.next())
        due.append({q.value(0).toInt(), q.value(1).toString()});
    q.finish();
    // A resent command gets a new ENVOYEE too, so its delay starts over. If one update fails, no
    // command is returned although earlier ones were marked; the caller has to roll back for those
    // to stay due.
    for (const QueuedCommand& command : due)
        if (!execSql(q, CommandSent.forDialect(m_db.dialect), {Sent, toDbDateTime(now), serial, command.id},
                     error, where))
            return std::nullopt;
    return due;
}

// Code 0 means done and any other code failed. Neither state matches CommandsDue, so a refused
// command is not sent again.
bool PushStore::confirm(const QString& serial, int id, int code, const QDateTime& now, DbError* error)
{
    QSqlQuery q(m_db.db);
    return execSql(q, CommandDone.forDialect(m_db.dialect),
                   {code == 0 ? Done : Failed, code, toDbDateTime(now), serial, id}, error,
                   "PushStore::confirm");
}

// writeHealth() builds its SQL at run time, so the two health entries are written-out samples of
// its forms and have to follow it when it changes.
QList<std::pair<QString, QString>> PushStore::sqlServerTexts()
{
    const std::pair<const char*, SqlText> texts[] = {
        {"register_row", RegisterRow},
        {"stamps_row", StampsRow},
        {"new_stamps", NewStamps},
        {"requested", Requested},
        {"attlog_stamp", AttLogStamp},
        {"operlog_stamp", OperLogStamp},
        {"commands_due", CommandsDue},
        {"command_sent", CommandSent},
        {"command_done", CommandDone},
        {"health_update", "UPDATE POINTEUS_SANTE SET N_POINTEUS = ?, ETAT = ?, DERNIER_CONTACT = ?,"
                          " LIGNES_REJETEES = COALESCE(LIGNES_REJETEES, 0) + 2, ECHECS = COALESCE(ECHECS, 0) "
                          "+ 1 WHERE CLE = ?"},
        {"health_insert", "INSERT INTO POINTEUS_SANTE (N_POINTEUS, ETAT, DERNIER_CONTACT, ECHECS, CLE)"
                          " VALUES (?, ?, ?, ?, ?)"},
    };
    QList<std::pair<QString, QString>> out;
    for (const auto& [name, text] : texts)
        out.append({u"PushStore_"_s + QString::fromLatin1(name), text.forDialect(Dialect::SqlServer)});
    return out;
}

} // namespace kova::push
