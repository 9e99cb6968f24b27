#include "attendance/Collector.h"

#include "attendance/CollectScope.h"
#include "attendance/PunchIntake.h"
#include "devices/ClockHealth.h"
#include "devices/U_ZkTeco.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

QString addressOf(const DeviceRow& row)
{
    const QString ip = row.ip.trimmed();
    return ip.isEmpty() || row.port.isNull() ? ip : u"%1:%2"_s.arg(ip, row.port.toString());
}

// One clock of the round while it runs.
struct Visit
{
    DeviceRow row;
    CollectedClock clock;
    ClockRound read;
    QList<Punch> punches;  // kept from the log
    bool allStored = true; // every punch kept is in the table after the store
};

// Every punch of the clock is in the table: read back after the commit, not assumed.
bool verifiedStored(const DbRef& db, const QList<Punch>& punches, DbError* error)
{
    if (punches.isEmpty())
        return true;
    PunchKeys keys(db.dialect);
    if (!keys.loadStored(db, PunchSpan::covering(punches), error))
        return false;
    for (qsizetype i = 0; i < punches.size(); ++i)
        if (!keys.take(punches[i], i))
            return false;
    return true;
}

// A clock is cleared only after a read whose every record is in the table, while its
// log holds a record older than the days given.
void clearIfDue(U_ZkTeco& devices, const DbRef& db, int afterDays, Visit& visit)
{
    CollectedClock& clock = visit.clock;
    if (afterDays <= 0 || !clock.delivered || !visit.read.logRead || clock.recordsRead == 0)
        return;
    QDateTime oldest;
    for (const Punch& punch : std::as_const(visit.punches))
        if (!oldest.isValid() || punch.moment < oldest)
            oldest = punch.moment;
    if (!oldest.isValid() || oldest.date().daysTo(workstationTime().date()) <= afterDays)
        return;
    DbError error;
    if (clock.rejected > 0 || !visit.allStored || !verifiedStored(db, visit.punches, &error)) {
        clock.clearNote = error.isSet() ? u"non effacée : vérification impossible (%1)"_s.arg(error.text)
                                        : u"non effacée : des enregistrements ne sont pas dans la base"_s;
        return;
    }
    const DeviceResult cleared = devices.ClearClockLog(visit.row, quint32(clock.recordsRead));
    if (!cleared.error.isEmpty() || !cleared.connected) {
        clock.clearNote =
            u"non effacée : %1"_s.arg(cleared.error.isEmpty() ? cleared.skipped : cleared.error);
        return;
    }
    clock.cleared = clock.recordsRead;
}

} // namespace

bool CollectRound::logRead() const
{
    return std::any_of(clocks.cbegin(), clocks.cend(), [](const CollectedClock& c) { return c.logRead; });
}

int CollectRound::added() const
{
    int total = 0;
    for (const CollectedClock& clock : clocks)
        total += clock.added;
    return total;
}

int CollectRound::exitCode() const
{
    if (!lockMessage.isEmpty())
        return 4;
    if (!error.isEmpty() || stopped)
        return 1;
    for (const CollectedClock& clock : clocks)
        if (!clock.delivered)
            return 3;
    return 0;
}

QStringList CollectRound::lines() const
{
    QStringList lines;
    for (const CollectedClock& clock : clocks) {
        QString line = clock.address.isEmpty() ? u"Pointeuse %1 : "_s.arg(clock.number)
                                               : u"Pointeuse %1 (%2) : "_s.arg(clock.number, clock.address);
        if (!clock.delivered)
            line += u"non lue (%1)"_s.arg(clock.reason);
        else if (!clock.logRead)
            line += u"rien de nouveau (%1 enregistrement(s)), journal non lu"_s.arg(clock.recordsRead);
        else
            line +=
                u"%1 pointage(s) ajouté(s) sur %2 enregistrement(s) lu(s), %3 déjà enregistré(s), %4 rejeté(s)"_s
                    .arg(clock.added)
                    .arg(clock.recordsRead)
                    .arg(clock.duplicates)
                    .arg(clock.rejected);
        if (clock.cleared)
            line += u", journal effacé (%1 enregistrement(s))"_s.arg(*clock.cleared);
        else if (!clock.clearNote.isEmpty())
            line += u", "_s + clock.clearNote;
        lines << line;
    }
    if (!lockMessage.isEmpty())
        lines << u"Collecte non faite : %1"_s.arg(lockMessage);
    if (stopped)
        lines << u"Collecte arrêtée entre deux pointeuses : rien n'a été enregistré."_s;
    if (!error.isEmpty())
        lines << error;
    for (const QString& alert : alerts)
        lines << u"Alerte : "_s + alert;
    lines << u"Jours recalculés : %1 (mois marqués : %2)"_s.arg(staffDays).arg(markedMonths);
    return lines;
}

CollectRound Collector::runRound(JobProgress& progress, const std::function<bool()>& stop)
{
    CollectRound round;
    auto stopping = [&] { return progress.cancelRequested() || (stop && stop()); };
    WorkLock lock(m_db, WorkKind::Punches, m_options.holder);
    switch (lock.acquire(&progress, m_options.lockWaitSeconds)) {
    case WorkLock::Outcome::Acquired:
        break;
    case WorkLock::Outcome::Busy:
        round.lockMessage = lock.message();
        return round;
    case WorkLock::Outcome::Cancelled:
        round.stopped = true;
        return round;
    case WorkLock::Outcome::Failed:
        round.error = lock.message();
        return round;
    }

    U_ZkTeco devices(m_db, m_options.device);
    ClockHealth health(m_db);
    DbError error;
    const std::optional<QList<DeviceRow>> rows = devices.deviceRows(&error);
    const std::optional<QList<ClockHealthRow>> known = rows ? health.readAll(&error) : std::nullopt;
    if (!rows || !known) {
        round.error =
            u"Le registre ou l'état des pointeuses n'a pas pu être lu. Détail : %1"_s.arg(error.text);
        return round;
    }
    QHash<QString, ClockHealthRow> before;
    QSet<QString> registered;
    for (const DeviceRow& row : *rows)
        registered.insert(row.number);
    for (const ClockHealthRow& row : *known) {
        // A clock taken out of the register leaves the light; pushing clocks ("SN:") stay.
        if (!registered.contains(row.key) && !row.key.startsWith(u"SN:"_s)) {
            if (!health.remove(row.key, &error)) {
                round.error =
                    u"L'état d'une pointeuse retirée n'a pas pu être effacé. Détail : %1"_s.arg(error.text);
                return round;
            }
            continue;
        }
        before.insert(row.key, row);
    }

    // Each clock in turn; one that fails never stops the others.
    QList<Visit> visits;
    for (const DeviceRow& row : *rows) {
        if (stopping()) {
            round.stopped = true;
            return round;
        }
        Visit visit;
        visit.row = row;
        visit.clock.number = row.number;
        visit.clock.address = addressOf(row);
        progress.setStep(u"Pointeuse %1 : lecture des compteurs"_s.arg(row.number));
        const ClockHealthRow last = before.value(row.number);
        std::optional<quint32> count;
        if (last.count)
            count = quint32(*last.count);
        visit.read = devices.ReadClockRound(row, count);
        const DeviceResult& result = visit.read.log.result;
        visit.clock.logRead = visit.read.logRead;
        visit.clock.delivered = visit.read.log.delivered;
        visit.clock.recordsRead = visit.read.log.recordsRead;
        visit.clock.rejected = visit.read.log.rejected;
        if (!result.skipped.isEmpty())
            visit.clock.reason = result.skipped;
        else if (!visit.clock.delivered)
            visit.clock.reason = result.failureReason();
        for (Punch& punch : visit.read.log.punches) {
            if (punch.matricule.size() > MatriculeWidth) {
                ++visit.clock.rejected;
                visit.allStored = false;
                continue;
            }
            visit.punches.append(std::move(punch));
        }
        visits.append(std::move(visit));
    }
    if (stopping()) {
        round.stopped = true;
        return round;
    }

    // The punches the table lacks, in one transaction.
    PunchWrite write;
    write.touchedPlaceholdersOnly = true;
    QList<qsizetype> owner;
    for (qsizetype v = 0; v < visits.size(); ++v) {
        write.punches += visits[v].punches;
        owner.insert(owner.size(), visits[v].punches.size(), v);
    }
    bool stored = false;
    QList<Punch> added;
    std::optional<QList<std::pair<int, int>>> monthsBefore;
    QList<int> ownMarks;
    if (!write.punches.isEmpty()) {
        // The days of the punches the table lacks are marked first, in their own commit:
        // a round that dies after the store leaves them to the next.
        PunchKeys keys(m_db.dialect);
        QList<Punch> fresh;
        if (keys.loadStored(m_db, PunchSpan::covering(write.punches), &error))
            for (qsizetype i = 0; i < write.punches.size(); ++i)
                if (!keys.take(write.punches[i], i))
                    fresh << write.punches[i];
        // Only the months of the new punches can be opened by them.
        monthsBefore = error.isSet() ? std::nullopt : monthsHoldingPunches(m_db, monthsOf(fresh), &error);
        const std::optional<QList<int>> marks =
            monthsBefore ? markDays(m_db, touchedStaffDays(fresh), &error) : std::nullopt;
        if (!marks) {
            round.error =
                u"Les jours des nouveaux pointages n'ont pas pu être notés. Détail : %1"_s.arg(error.text);
            return round;
        }
        ownMarks = *marks;
        const PunchWriteResult written = writePunches(m_db, write, progress);
        if (!written.stored) {
            round.error = u"Les pointages n'ont pas pu être enregistrés ; la table est restée comme avant. "
                          "Détail : %1"_s.arg(written.error.text);
        } else {
            stored = true;
            for (qsizetype i = 0; i < write.punches.size(); ++i) {
                Visit& visit = visits[owner[i]];
                switch (written.fates[i]) {
                case PunchWriteResult::Fate::Added:
                    ++visit.clock.added;
                    added.append(write.punches[i]);
                    break;
                case PunchWriteResult::Fate::Held:
                    ++visit.clock.duplicates;
                    break;
                case PunchWriteResult::Fate::Refused:
                    ++visit.clock.rejected;
                    visit.allStored = false;
                    break;
                }
            }
        }
    }

    // The fill, then the staff-days touched, the months new punches opened and the
    // months marked by an edit or by a round that died.
    const WorkLockOptions locking{m_options.holder, &progress, m_options.lockWaitSeconds};
    AttendanceComputation computation({m_db.db, m_db.dialect}, locking);
    ComputeScope scope;
    std::optional<MarkedMonths> marked =
        round.error.isEmpty() ? readMarkedMonths(m_db, ownMarks, &error) : std::nullopt;
    if (round.error.isEmpty() && !marked)
        round.error = u"Les mois à recalculer n'ont pas pu être lus. Détail : %1"_s.arg(error.text);
    if (round.error.isEmpty() && (stored || !marked->days.isEmpty())) {
        progress.setStep(u"Remplissage des jours sans pointage"_s);
        const QList<StaffDays> opened =
            stored ? newMonths(*monthsBefore, monthsOf(added)) : QList<StaffDays>{};
        // The store took away only its own staff-days' placeholders: the months it opened
        // and those marked (a round that died before its fill) are filled again.
        QList<DayRange> fill;
        for (const StaffDays& days : opened + marked->days)
            fill.append({days.first, days.last});
        if (!computation.fillPlaceholdersWithin(fill, nullptr, &error))
            round.error = u"Le remplissage des jours sans pointage a échoué. Détail : %1"_s.arg(error.text);
        else if (stored)
            scope.days = touchedStaffDays(added) + opened;
    }
    if (round.error.isEmpty() && marked) {
        scope.days += marked->days;
        round.markedMonths = int(marked->days.size());
    }
    if (round.error.isEmpty() && !scope.isEmpty()) {
        progress.setStep(u"Calcul des présences des jours touchés"_s);
        ComputeCounts counts;
        if (!computation.recompute(scope, &counts, &error, progress.counter()))
            round.error = u"Le calcul des présences a échoué. Détail : %1"_s.arg(error.text);
        else {
            round.computed = true;
            round.staffDays = scopeDays(scope.days);
        }
    }
    // Only the rows read: those added meanwhile wait for the next round. A store that
    // failed changed nothing, so its own marks go too.
    const bool done = round.computed || (round.error.isEmpty() && scope.isEmpty());
    const QList<int> finished =
        (done && marked ? marked->ids : QList<int>{}) + (done || !stored ? ownMarks : QList<int>{});
    if (!clearMarkedMonths(m_db, finished, &error) && round.error.isEmpty())
        round.error =
            u"Les mois recalculés n'ont pas pu être retirés de la liste. Détail : %1"_s.arg(error.text);

    // The health last: the watermark moves only once the punches read are stored.
    const QDateTime now = workstationTime();
    for (Visit& visit : visits) {
        if (!visit.read.log.result.skipped.isEmpty()) {
            round.clocks.append(visit.clock);
            continue;
        }
        if (stored)
            clearIfDue(devices, m_db, m_options.clearAfterDays, visit);
        ClockVisit seen;
        seen.number = visit.row.number;
        seen.address = visit.clock.address;
        seen.model = visit.row.modele;
        seen.answered = visit.read.log.result.connected;
        seen.delivered = visit.clock.delivered;
        seen.reason = visit.clock.reason;
        if (visit.read.records)
            seen.records = int(*visit.read.records);
        if (visit.read.capacity)
            seen.capacity = int(*visit.read.capacity);
        seen.driftSeconds = visit.read.drift();
        seen.added = visit.clock.added;
        seen.cleared = visit.clock.cleared;
        if (visit.clock.delivered && visit.read.logRead && stored && visit.allStored) {
            seen.countRead = visit.clock.recordsRead;
            for (const Punch& punch : std::as_const(visit.punches))
                if (!seen.newest.isValid() || punch.moment > seen.newest)
                    seen.newest = punch.moment;
        } else if (visit.clock.delivered && visit.read.logRead && visit.punches.isEmpty() &&
                   visit.allStored) {
            seen.countRead = visit.clock.recordsRead; // a log of unusable records only
        }
        ClockHealthRow before1 = before.value(visit.row.number);
        before1.key = visit.row.number;
        const ClockHealthRow after = applyVisit(before1, seen, now);
        const QList<ClockAlert> beganBefore = alertConditions(before1);
        for (ClockAlert alert : alertConditions(after))
            if (!beganBefore.contains(alert))
                round.alerts << alertMessage(after, alert);
        if (!health.write(after, &error) && round.error.isEmpty())
            round.error = u"L'état des pointeuses n'a pas pu être enregistré. Détail : %1"_s.arg(error.text);
        round.clocks.append(visit.clock);
    }
    return round;
}

} // namespace kova
