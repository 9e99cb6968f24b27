#include "devices/push/PushReceiver.h"

#include "attendance/CollectScope.h"
#include "attendance/PunchIntake.h"
#include "data/WorkLock.h"
#include "devices/PushClockUsers.h"
#include "devices/push/PushLines.h"

#include <QSqlError>

using namespace Qt::StringLiterals;

namespace kova::push {

namespace {

// The health row's state of a clock heard by push; "inconnu" for a serial the register
// does not hold; access-control firmware speaks a protocol the receiver does not serve.
const QString StatePush = u"push"_s;
const QString StateUnknown = u"inconnu"_s;
const QString StateUnsupported = u"non pris en charge"_s;

constexpr int LockWaitSeconds = 2;
constexpr int CommandsPerPoll = 10;
constexpr int ResendAfterSeconds = 300;
constexpr int RejectedLinesNamed = 3;

PushAnswer text(int status, const QByteArray& body)
{
    return {status, body};
}

QString timeText(const QDateTime& moment)
{
    return moment.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString rejectedText(const QList<RejectedLine>& rejected)
{
    QStringList named;
    for (qsizetype i = 0; i < rejected.size() && i < RejectedLinesNamed; ++i)
        named << u"« %1 » (%2)"_s.arg(rejected[i].text.left(80), rejected[i].reason);
    QString line = u"%1 ligne(s) rejetée(s) : %2"_s.arg(rejected.size()).arg(named.join(u", "_s));
    if (rejected.size() > RejectedLinesNamed)
        line += u", …"_s;
    return line;
}

} // namespace

QString serialOf(const QHash<QString, QString>& query)
{
    if (query.contains(u"SN"_s))
        return query.value(u"SN"_s).trimmed();
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        if (it.key().compare(u"sn"_s, Qt::CaseInsensitive) == 0)
            return it.value().trimmed();
    return {};
}

PushReceiver::PushReceiver(DbRef db, PushConfig config)
    : m_db(std::move(db)), m_config(std::move(config)), m_store(m_db)
{
    now = [zone = m_config.timeZone] {
        const QDateTime local = QDateTime::currentDateTime().toTimeZone(zone);
        return QDateTime(local.date(),
                         QTime(local.time().hour(), local.time().minute(), local.time().second()), Qt::UTC);
    };
}

void PushReceiver::say(const QString& line) const
{
    if (log)
        log(line);
}

std::optional<PushAnswer> PushReceiver::early(const PushRequest& request)
{
    if (!request.path.startsWith(u"/iclock/"_s)) {
        say(u"Requête push ignorée (%1) : %2 %3"_s.arg(request.address, request.method,
                                                       request.path.left(100)));
        return text(404, "Not Found");
    }
    if (request.path == u"/iclock/ping")
        return text(200, "OK");
    const QString serial = serialOf(request.query);
    if (serial.isEmpty() || serial.size() > 50)
        return text(400, "ERROR: SN");
    if (request.path == u"/iclock/registry" || request.path == u"/iclock/push" ||
        request.query.value(u"DeviceType"_s) == u"acc")
        return accessControl(request, serial);
    return std::nullopt;
}

PushAnswer PushReceiver::handle(const PushRequest& request)
{
    return handleTogether({request}).first();
}

// An upload taken with others: its lines read, its punches part of the one write.
struct PushReceiver::Upload
{
    qsizetype index = 0;
    ClockRow clock;
    AttLogLines parsed;
    qsizetype from = 0; // its punches in the write
    qsizetype count = 0;
    int old = 0;
};

QList<PushAnswer> PushReceiver::handleTogether(const QList<PushRequest>& requests)
{
    QList<PushAnswer> answers(requests.size());
    QList<qsizetype> inside;
    bool punches = false;
    auto isAttLog = [](const PushRequest& r) {
        return r.path == u"/iclock/cdata" && r.method != u"GET" &&
               r.query.value(u"table"_s).compare(u"ATTLOG"_s, Qt::CaseInsensitive) == 0;
    };
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (const std::optional<PushAnswer> answer = early(requests[i])) {
            answers[i] = *answer;
            continue;
        }
        inside << i;
        // An upload with lines takes the punches' lock before the transaction, as every
        // writer of punches does.
        punches = punches || (isAttLog(requests[i]) && !requests[i].body.trimmed().isEmpty());
    }
    if (inside.isEmpty())
        return answers;
    WorkLock lock(m_db, WorkKind::Punches, batchHolder());
    QString lockRefusal;
    if (punches && lock.acquire(nullptr, LockWaitSeconds) != WorkLock::Outcome::Acquired)
        lockRefusal = lock.message();

    // The requests taken together are one transaction, and their uploads one write.
    std::optional<Transaction> transaction(std::in_place, m_db.db);
    bool ok = transaction->isActive();
    QString failure = ok ? QString() : m_db.db.lastError().text();
    std::optional<ClockRow> clock;
    QList<qsizetype> refused;                     // by the lock: told so afterwards
    QList<std::pair<qsizetype, QDateTime>> alone; // a backfill to queue first, in its own commit
    QList<ClockRow> clocks(requests.size());
    QList<Upload> uploads;
    PunchWrite write;
    write.inCallerTransaction = true;
    write.touchedPlaceholdersOnly = true;
    m_refusal.reset();
    for (qsizetype i : std::as_const(inside)) {
        if (!ok)
            break;
        const PushRequest& request = requests[i];
        const QString serial = serialOf(request.query);
        const QDateTime at = now();
        DbError error;
        clock = m_store.contact(serial, at, m_config.acceptFromFor(at.date()), &error);
        if (!clock) {
            ok = false;
            failure = error.text;
            say(u"Pointeuse push %1 : base indisponible (%2)"_s.arg(serial, failure));
            break;
        }
        clocks[i] = *clock;
        const bool get = request.method == u"GET";
        if (!clock->known())
            answers[i] = unknownClock(request, serial);
        else if (backfillDue(*clock, at))
            alone.append({i, at});
        else if (!lockRefusal.isEmpty() && request.path == u"/iclock/cdata" && !get)
            refused << i;
        else if (isAttLog(request))
            uploads.append(readUpload(i, request, *clock, write));
        else if (request.path == u"/iclock/cdata" && get)
            answers[i] = registration(request, *clock);
        else if (request.path == u"/iclock/cdata")
            answers[i] = upload(request, *clock);
        else if (request.path == u"/iclock/getrequest")
            answers[i] = poll(request, *clock);
        else if (request.path == u"/iclock/devicecmd" && !get)
            answers[i] = confirmations(request, *clock);
        else {
            say(u"Pointeuse push %1 : requête inconnue %2 %3"_s.arg(serial, request.method,
                                                                    request.path.left(100)));
            answers[i] = text(404, "Not Found");
        }
        if (m_refusal) {
            ok = false;
            failure = *m_refusal;
        }
    }
    QList<StaffDays> days;
    QList<int> marks;
    QStringList lines;
    if (ok && !uploads.isEmpty())
        ok = finishUploads(uploads, write, requests, answers, &days, &marks, &lines, &failure);
    // A clock hears "OK" only once its request is committed.
    DbError error;
    if (ok && !transaction->commit(&error)) {
        ok = false;
        failure = u"validation refusée : "_s + error.text;
    }
    if (!ok) {
        transaction.reset();
        lock.release();
        // Each again alone: one the database refuses holds up no other.
        if (inside.size() > 1) {
            for (qsizetype i : std::as_const(inside))
                answers[i] = handleTogether({requests[i]}).first();
            return answers;
        }
        answers[inside.first()] = clock && clock->known() ? refuse(*clock, requests[inside.first()], failure)
                                                          : text(503, "ERROR: database unavailable");
        return answers;
    }
    lock.release();
    for (const QString& line : std::as_const(lines))
        say(line);
    for (qsizetype i : std::as_const(refused))
        answers[i] = refuse(clocks[i], requests[i], lockRefusal);
    if (stored && !days.isEmpty())
        stored(days, marks);
    // The query is queued before the request is answered, so that this very poll carries it.
    for (const auto& [i, at] : std::as_const(alone)) {
        backfill(clocks[i], at);
        answers[i] = handleTogether({requests[i]}).first();
    }
    return answers;
}

PushReceiver::Upload PushReceiver::readUpload(qsizetype index, const PushRequest& request,
                                              const ClockRow& clock, PunchWrite& write) const
{
    Upload upload;
    upload.index = index;
    upload.clock = clock;
    upload.parsed = parseAttLog(request.body);
    upload.from = write.punches.size();
    for (const PushRecord& record : std::as_const(upload.parsed.records)) {
        if (clock.acceptFrom.isValid() && record.moment.date() < clock.acceptFrom) {
            ++upload.old;
            continue;
        }
        write.punches.append({record.pin, record.moment});
    }
    upload.count = write.punches.size() - upload.from;
    return upload;
}

// The one write, the months of its new punches marked, then each upload's stamp and health.
bool PushReceiver::finishUploads(const QList<Upload>& uploads, const PunchWrite& write,
                                 const QList<PushRequest>& requests, QList<PushAnswer>& answers,
                                 QList<StaffDays>* days, QList<int>* marks, QStringList* lines,
                                 QString* failure)
{
    PunchWriteResult written;
    if (!write.punches.isEmpty()) {
        JobProgress progress;
        written = writePunches(m_db, write, progress);
        if (!written.stored) {
            *failure = u"pointages non enregistrés : "_s + written.error.text;
            return false;
        }
    }
    QList<Punch> added;
    for (qsizetype i = 0; i < write.punches.size(); ++i)
        if (written.fates[i] == PunchWriteResult::Fate::Added)
            added.append(write.punches[i]);
    DbError error;
    if (!added.isEmpty()) {
        *days = touchedStaffDays(added);
        QDate first = days->first().first;
        QDate last = days->first().last;
        for (const StaffDays& range : std::as_const(*days)) {
            first = std::min(first, range.first);
            last = std::max(last, range.last);
        }
        // Their months stay marked until computed: a receiver stopped before leaves them
        // to the next computation of the marked months.
        const std::optional<QList<int>> made = markDays(m_db, {{QString(), first, last}}, &error);
        if (!made) {
            *failure = u"jours à recalculer non notés : "_s + error.text;
            return false;
        }
        *marks = *made;
    }
    for (const Upload& upload : uploads) {
        const PushRequest& request = requests[upload.index];
        const ClockRow& clock = upload.clock;
        const QDateTime at = now();
        if (!m_store.saveStamp(clock, true, request.query.value(u"Stamp"_s), at, &error)) {
            *failure = u"repère non enregistré : "_s + error.text;
            return false;
        }
        int fresh = 0;
        QDateTime newest;
        for (qsizetype i = upload.from; i < upload.from + upload.count; ++i) {
            fresh += written.fates[i] == PunchWriteResult::Fate::Added ? 1 : 0;
            newest = newest.isValid() ? std::max(newest, write.punches[i].moment) : write.punches[i].moment;
        }
        const AttLogLines& parsed = upload.parsed;
        HealthChange change = contactHealth(request, clock);
        change.read = at;
        change.added = fresh;
        if (newest.isValid())
            change.newest = newest;
        change.failed = false;
        change.rejectedMore = int(parsed.rejected.size());
        change.error = parsed.rejected.isEmpty() ? QString() : rejectedText(parsed.rejected);
        if (!m_store.writeHealth(change, &error)) {
            *failure = u"état non écrit : "_s + error.text;
            return false;
        }
        const qsizetype accepted = parsed.records.size();
        *lines << u"Pointeuse %1 : %2 enregistrement(s) reçu(s), %3 pointage(s) ajouté(s), %4 déjà connu(s), "
                  "%5 antérieur(s) au %6 non enregistré(s), %7 ligne(s) rejetée(s)"_s.arg(clock.number)
                      .arg(accepted)
                      .arg(fresh)
                      .arg(upload.count - fresh)
                      .arg(upload.old)
                      .arg(clock.acceptFrom.toString(u"yyyy-MM-dd"_s))
                      .arg(parsed.rejected.size());
        for (const RejectedLine& line : parsed.rejected)
            *lines << u"  - ligne rejetée « %1 » : %2"_s.arg(line.text.left(200), line.reason);
        answers[upload.index] = text(200, "OK: " + QByteArray::number(accepted));
    }
    return true;
}

PushAnswer PushReceiver::refuse(const ClockRow& clock, const PushRequest& request, const QString& why)
{
    HealthChange change = contactHealth(request, clock);
    change.failed = true;
    change.error = why;
    Transaction transaction(m_db.db);
    DbError ignored;
    if (!m_store.writeHealth(change, &ignored) || !transaction.commit(&ignored))
        say(u"Pointeuse %1 : état non écrit (%2)"_s.arg(clock.number, ignored.text));
    say(u"Pointeuse %1 : requête refusée, la pointeuse la renverra (%2)"_s.arg(clock.number, why));
    return text(503, "ERROR: database unavailable");
}

HealthChange PushReceiver::contactHealth(const PushRequest& request, const ClockRow& clock) const
{
    HealthChange change;
    change.key = clock.number;
    change.number = clock.number;
    change.serial = clock.serial;
    change.state = StatePush;
    change.address = request.address;
    change.contact = now();
    return change;
}

PushAnswer PushReceiver::registration(const PushRequest& request, const ClockRow& clock)
{
    DbError error;
    if (!m_store.writeHealth(contactHealth(request, clock), &error))
        m_refusal = error.text;
    say(u"Pointeuse %1 (%2, %3) : enregistrement, reprise après %4"_s.arg(
        clock.number, clock.serial, request.address,
        clock.attLogStamp.isEmpty() ? u"rien"_s : clock.attLogStamp));
    OptionsReply reply;
    reply.serial = clock.serial;
    reply.attLogStamp = clock.attLogStamp;
    reply.operLogStamp = clock.operLogStamp;
    reply.offsetSeconds = m_config.timeZone.offsetFromUtc(QDateTime::currentDateTimeUtc());
    reply.delaySeconds = m_config.delaySeconds;
    reply.errorDelaySeconds = m_config.errorDelaySeconds;
    return text(200, optionsText(reply));
}

PushAnswer PushReceiver::upload(const PushRequest& request, const ClockRow& clock)
{
    const QString table = request.query.value(u"table"_s);
    HealthChange change = contactHealth(request, clock);
    qsizetype lines = 0;
    for (const QByteArray& line : request.body.split('\n'))
        lines += line.trimmed().isEmpty() ? 0 : 1;
    if (table.compare(u"options"_s, Qt::CaseInsensitive) == 0) {
        const ClockCounters counters = countersFromPairs(request.body);
        change.records = counters.records;
        change.model = counters.model;
    } else if (table.compare(u"OPERLOG"_s, Qt::CaseInsensitive) == 0) {
        DbError error;
        // The clock's users (enrolled or changed at the clock, or asked for): kept for
        // "Chargé depuis Pointeus"; the other records are acknowledged only.
        const QList<PushClockUser> users = parseUserLines(request.body);
        if (!storePushClockUsers(m_db, clock.serial, users, &error)) {
            m_refusal = u"utilisateurs non enregistrés : "_s + error.text;
            return {};
        }
        if (!users.isEmpty())
            say(u"Pointeuse %1 : %2 utilisateur(s) reçu(s)"_s.arg(clock.number).arg(users.size()));
        const QString stamp = request.query.value(u"Stamp"_s, request.query.value(u"OpStamp"_s));
        if (!stamp.isEmpty() && !m_store.saveStamp(clock, false, stamp, now(), &error))
            m_refusal = error.text;
    } else {
        say(u"Pointeuse %1 : table %2 reçue et ignorée"_s.arg(clock.number, table.left(30)));
    }
    DbError error;
    if (!m_refusal && !m_store.writeHealth(change, &error))
        m_refusal = error.text;
    return text(200, "OK: " + QByteArray::number(lines));
}

PushAnswer PushReceiver::poll(const PushRequest& request, const ClockRow& clock)
{
    HealthChange change = contactHealth(request, clock);
    if (request.query.contains(u"INFO"_s)) {
        const ClockCounters counters = countersFromInfo(request.query.value(u"INFO"_s));
        change.records = counters.records;
    }
    DbError error;
    const std::optional<QList<QueuedCommand>> due =
        m_store.writeHealth(change, &error)
            ? m_store.takeForPoll(clock.serial, CommandsPerPoll, ResendAfterSeconds, now(), &error)
            : std::nullopt;
    if (!due) {
        m_refusal = error.text;
        return {};
    }
    if (due->isEmpty())
        return text(200, "OK");
    QByteArray body;
    for (const QueuedCommand& command : *due) {
        body += commandLine(QString::number(command.id), command.command);
        say(u"Pointeuse %1 : commande %2 envoyée : %3"_s.arg(clock.number)
                .arg(command.id)
                .arg(command.command));
    }
    return text(200, body);
}

PushAnswer PushReceiver::confirmations(const PushRequest& request, const ClockRow& clock)
{
    const QDateTime at = now();
    DbError error;
    for (const Confirmation& confirmation : parseConfirmations(request.body)) {
        bool ok = false;
        const int id = confirmation.id.toInt(&ok);
        if (!ok)
            continue;
        if (!m_store.confirm(clock.serial, id, confirmation.code, at, &error)) {
            m_refusal = error.text;
            return {};
        }
        say(u"Pointeuse %1 : commande %2 %3 (code %4)"_s.arg(clock.number)
                .arg(id)
                .arg(confirmation.code == 0 ? u"faite"_s : u"en échec"_s)
                .arg(confirmation.code));
    }
    HealthChange change = contactHealth(request, clock);
    const ClockCounters counters = countersFromPairs(request.body);
    change.records = counters.records;
    change.model = counters.model;
    if (!m_store.writeHealth(change, &error))
        m_refusal = error.text;
    return text(200, "OK");
}

PushAnswer PushReceiver::unknownClock(const PushRequest& request, const QString& serial)
{
    HealthChange change;
    change.key = u"SN:"_s + serial;
    change.serial = serial;
    change.state = StateUnknown;
    change.address = request.address;
    change.contact = now();
    if (request.query.contains(u"INFO"_s))
        change.records = countersFromInfo(request.query.value(u"INFO"_s)).records;
    if (request.query.value(u"table"_s).compare(u"options"_s, Qt::CaseInsensitive) == 0) {
        const ClockCounters counters = countersFromPairs(request.body);
        change.model = counters.model;
        change.records = counters.records;
    }
    DbError error;
    m_store.writeHealth(change, &error);
    say(u"Pointeuse push inconnue %1 (%2) : %3 %4, à ajouter au registre"_s.arg(
        serial, request.address, request.method, request.path));
    if (request.method == u"GET" && request.path == u"/iclock/getrequest")
        return text(200, "OK");
    if (request.method == u"GET" && request.path == u"/iclock/cdata") {
        OptionsReply reply;
        reply.serial = serial;
        reply.offsetSeconds = m_config.timeZone.offsetFromUtc(QDateTime::currentDateTimeUtc());
        reply.delaySeconds = m_config.delaySeconds;
        reply.errorDelaySeconds = m_config.errorDelaySeconds;
        return text(200, optionsText(reply));
    }
    // The clock keeps what it is refused and delivers it once the register holds it.
    return text(403, "ERROR: unknown device");
}

PushAnswer PushReceiver::accessControl(const PushRequest& request, const QString& serial)
{
    HealthChange change;
    change.key = u"SN:"_s + serial;
    change.serial = serial;
    change.state = StateUnsupported;
    change.address = request.address;
    change.contact = now();
    change.error = u"protocole de contrôle d'accès, non pris en charge"_s;
    Transaction transaction(m_db.db);
    DbError error;
    if (!m_store.writeHealth(change, &error) || !transaction.commit(&error))
        say(u"Pointeuse push %1 : état non écrit (%2)"_s.arg(serial, error.text));
    say(u"Pointeuse push %1 (%2) : protocole de contrôle d'accès, non pris en charge"_s.arg(serial,
                                                                                            request.address));
    return text(406, "ERROR: not supported");
}

bool PushReceiver::backfillDue(const ClockRow& clock, const QDateTime& at) const
{
    return clock.lastRequest.isValid() &&
           clock.lastRequest.secsTo(at) > qint64(m_config.backfillAfterMinutes) * 60;
}

void PushReceiver::backfill(const ClockRow& clock, const QDateTime& at)
{
    const QDateTime from =
        clock.lastUpload.isValid() ? std::min(clock.lastUpload, clock.lastRequest) : clock.lastRequest;
    const QString command =
        u"DATA QUERY ATTLOG StartTime=%1\tEndTime=%2"_s.arg(timeText(from.addSecs(-60)), timeText(at));
    DbError error;
    if (m_store.queue(clock.serial, command, u"rattrapage"_s, at, &error))
        say(u"Pointeuse %1 : silencieuse depuis %2, ses pointages de la période sont redemandés"_s.arg(
            clock.number, timeText(clock.lastRequest)));
    else
        say(u"Pointeuse %1 : rattrapage non demandé (%2)"_s.arg(clock.number, error.text));
}

} // namespace kova::push
