#include "attendance/PunchDownload.h"

#include "attendance/PunchIntake.h"
#include "devices/ClockHealth.h"
#include "devices/U_ZkTeco.h"

#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

constexpr int IssuesShownPerClock = 10;

QString label(const ClockOutcome& clock)
{
    return clock.address.isEmpty() ? u"Pointeuse %1"_s.arg(clock.number)
                                   : u"Pointeuse %1 (%2)"_s.arg(clock.number, clock.address);
}

QString addressOf(const DeviceRow& row)
{
    const QString ip = row.ip.trimmed();
    if (ip.isEmpty() || row.port.isNull())
        return ip;
    return u"%1:%2"_s.arg(ip, row.port.toString());
}

// Reads one register row's clock into `clock`; returns its punches of the range.
// Punches outside the range are read and dropped, so are numbers too long for the table.
QList<Punch> readClock(U_ZkTeco& devices, const DeviceRow& row, const DownloadRequest& request,
                       ClockOutcome& clock, JobProgress& progress)
{
    clock.number = row.number;
    clock.address = addressOf(row);
    clock.reason = U_ZkTeco::zkRefusal(row.protocole);
    if (!clock.reason.isEmpty())
        return {};
    progress.setStep(label(clock) + u" : lecture du journal"_s);
    const PunchSpan range = PunchSpan::withReach({request.first, request.last});
    ClockLog log = devices.ReadClockLog(
        row, [&range](const QDateTime& moment) { return range.contains(moment); },
        [&progress](qint64 received, qint64 total) { progress.setCount(received, total); });
    if (!log.result.skipped.isEmpty()) {
        clock.reason = u"ligne du registre incomplète (%1)"_s.arg(log.result.skipped);
        return {};
    }
    clock.tried = true;
    clock.delivered = log.delivered;
    clock.recordsRead = log.recordsRead;
    clock.rejected = log.rejected;
    clock.badFrames = log.badFrames;
    clock.release = log.result.release;
    if (!log.delivered) {
        clock.reason = log.result.failureReason();
        if (!log.result.error.isEmpty())
            clock.issues << log.result.error;
    }
    clock.issues << log.result.issues;
    QList<Punch> punches;
    punches.reserve(log.punches.size());
    for (Punch& punch : log.punches) {
        if (punch.matricule.size() > MatriculeWidth) {
            ++clock.rejected;
            clock.issues << u"Pointeuse %1 : matricule trop long ignoré : %2"_s.arg(clock.address,
                                                                                    punch.matricule);
            continue;
        }
        punches.append(std::move(punch));
    }
    progress.setStep(label(clock) + (log.delivered ? u" : %1 enregistrement(s) reçu(s)"_s.arg(log.recordsRead)
                                                   : u" : non lue (%1)"_s.arg(clock.reason)));
    return punches;
}

QString keptBecause(const QList<ClockOutcome>& clocks, const QList<bool>& passesZk, bool anyDelivered)
{
    QStringList missing;
    for (qsizetype c = 0; c < clocks.size(); ++c)
        if (passesZk[c] && !clocks[c].delivered)
            missing << u"%1 (%2)"_s.arg(clocks[c].number, clocks[c].reason);
    if (missing.size() == 1)
        return u"Pointages précédents conservés : la pointeuse %1 n'a pas livré son journal ; "
               "les pointages lus ont été ajoutés sans rien supprimer."_s.arg(missing.first());
    if (!missing.isEmpty())
        return u"Pointages précédents conservés : les pointeuses %1 n'ont pas livré leur journal ; "
               "les pointages lus ont été ajoutés sans rien supprimer."_s.arg(missing.join(u", "_s));
    if (!anyDelivered)
        return u"Pointages précédents conservés : aucune pointeuse n'a livré son journal."_s;
    return {};
}

// The one transaction of the download: the deletion when it is safe, the new punches,
// then `followUp`. False when nothing was stored because the download was cancelled.
bool storePunches(const DbRef& db, const DownloadRequest& request, const QList<QList<Punch>>& read,
                  const QList<bool>& passesZk, DownloadReport& report, JobProgress& progress,
                  const std::function<void()>& followUp)
{
    bool anyDelivered = false;
    for (const ClockOutcome& clock : report.clocks)
        anyDelivered = anyDelivered || clock.delivered;
    QString kept;
    if (request.replacePrevious)
        kept = keptBecause(report.clocks, passesZk, anyDelivered);

    PunchWrite write;
    write.beforeCommit = followUp;
    write.replace = request.replacePrevious && kept.isEmpty();
    write.span = PunchSpan::withReach({request.first, request.last});
    write.range = DayRange{request.first, request.last};
    if (write.replace) {
        QStringList delivered;
        for (const ClockOutcome& clock : report.clocks)
            if (clock.delivered)
                delivered << clock.number;
        write.summary = PunchWrite::Summary{PunchAction::Downloaded, PunchHistory::clocksSource(delivered),
                                            request.holder};
    }
    QList<int> owner;
    for (qsizetype c = 0; c < read.size(); ++c) {
        write.punches += read[c];
        owner.insert(owner.size(), read[c].size(), int(c));
    }
    const PunchWriteResult written = writePunches(db, write, progress);
    if (written.cancelled) {
        report.cancelled = true;
        return false;
    }
    if (!written.stored) {
        report.error =
            u"Les pointages n'ont pas pu être enregistrés ; la table est restée comme avant. Détail : %1"_s
                .arg(written.error.text);
        return true;
    }
    for (qsizetype i = 0; i < write.punches.size(); ++i) {
        ClockOutcome& clock = report.clocks[owner[i]];
        switch (written.fates[i]) {
        case PunchWriteResult::Fate::Added:
            ++clock.added;
            break;
        case PunchWriteResult::Fate::Held:
            ++clock.duplicates;
            break;
        case PunchWriteResult::Fate::Refused:
            ++clock.rejected;
            clock.issues << written.refused.value(i);
            break;
        }
    }
    report.stored = true;
    report.previousReplaced = write.replace;
    report.previousDeleted = written.previousDeleted;
    report.keptReason = kept;
    return true;
}

// The hand download keeps the clocks' health as a round does, its watermark aside (it
// stores only its range); a replacement makes the next round read every log again.
void recordHealth(const DbRef& db, DownloadReport& report)
{
    QList<ClockVisit> visits;
    for (const ClockOutcome& clock : std::as_const(report.clocks)) {
        if (!clock.tried)
            continue;
        ClockVisit visit;
        visit.number = clock.number;
        visit.address = clock.address;
        visit.answered = clock.delivered;
        visit.delivered = clock.delivered;
        visit.reason = clock.reason;
        visit.records = clock.recordsRead;
        visit.added = clock.added;
        visits << visit;
    }
    ClockHealth health(db);
    DbError error;
    if (!health.recordVisits(visits, workstationTime(), &error) ||
        (report.previousReplaced && !health.forgetWatermarks(&error)))
        report.healthError = u"L'état des pointeuses n'a pas pu être tenu. Détail : %1"_s.arg(error.text);
}

} // namespace

bool DownloadReport::allDelivered() const
{
    if (!error.isEmpty() || cancelled)
        return false;
    for (const ClockOutcome& clock : clocks)
        if (!clock.delivered)
            return false;
    return stored;
}

int DownloadReport::added() const
{
    int total = 0;
    for (const ClockOutcome& clock : clocks)
        total += clock.added;
    return total;
}

QStringList DownloadReport::summaryLines() const
{
    QStringList lines;
    for (const ClockOutcome& clock : clocks) {
        QString line = label(clock);
        if (clock.delivered)
            line += u" : lue, %1 enregistrement(s) reçu(s), %2 pointage(s) ajouté(s), %3 doublon(s) "
                    "ignoré(s), %4 rejeté(s)"_s.arg(clock.recordsRead)
                        .arg(clock.added)
                        .arg(clock.duplicates)
                        .arg(clock.rejected);
        else
            line += u" : non lue (%1)"_s.arg(clock.reason);
        if (clock.badFrames > 0 || clock.delivered)
            line += u", %1 trame(s) erronée(s)"_s.arg(clock.badFrames);
        if (!clock.release.isEmpty())
            line += u", "_s + clock.release;
        lines << line;
        for (qsizetype i = 0; i < clock.issues.size() && i < IssuesShownPerClock; ++i)
            lines << u"  - "_s + clock.issues[i];
        if (clock.issues.size() > IssuesShownPerClock)
            lines << u"  - … et %1 autre(s)"_s.arg(clock.issues.size() - IssuesShownPerClock);
    }
    if (!lockMessage.isEmpty() && clocks.isEmpty())
        lines << u"Téléchargement non fait : %1"_s.arg(lockMessage);
    if (cancelled && !stored)
        lines << u"Téléchargement annulé : aucun pointage n'a été enregistré."_s;
    if (!error.isEmpty())
        lines << error;
    if (!healthError.isEmpty())
        lines << healthError;
    if (stored) {
        lines << u"Pointages ajoutés : %1"_s.arg(added());
        if (previousReplaced)
            lines << u"Pointages précédents remplacés : %1 supprimé(s)."_s.arg(previousDeleted);
        else if (!keptReason.isEmpty())
            lines << keptReason;
    }
    if (filled)
        lines << u"Pointages de remplissage : %1"_s.arg(placeholders);
    else if (!fillError.isEmpty())
        lines << u"Remplissage non fait : %1"_s.arg(fillError);
    if (computed) {
        lines << u"Lignes journalières : %1"_s.arg(counts.dailyRows);
        lines << u"Lignes mensuelles : %1"_s.arg(counts.monthlyRows);
    } else if (!computeError.isEmpty()) {
        lines << u"Calcul non fait : %1"_s.arg(computeError);
    }
    return lines;
}

QList<NamedSql> punchDownloadSqlTexts()
{
    return punchIntakeSqlTexts();
}

DownloadReport runPunchDownload(const DbRef& db, const DownloadRequest& request, JobProgress& progress)
{
    DownloadReport report;
    WorkLock lock(db, WorkKind::Punches, request.holder);
    switch (lock.acquire(&progress, request.lockWaitSeconds)) {
    case WorkLock::Outcome::Acquired:
        break;
    case WorkLock::Outcome::Busy:
        report.lockMessage = lock.message();
        return report;
    case WorkLock::Outcome::Cancelled:
        report.cancelled = true;
        return report;
    case WorkLock::Outcome::Failed:
        report.error = lock.message();
        return report;
    }

    progress.setStep(u"Lecture du registre des pointeuses"_s);
    U_ZkTeco devices(db, request.device);
    DbError error;
    const std::optional<QList<DeviceRow>> rows = devices.deviceRows(&error);
    if (!rows) {
        report.error = u"Le registre des pointeuses n'a pas pu être lu. Détail : %1"_s.arg(error.text);
        return report;
    }
    QList<QList<Punch>> read;
    QList<bool> passesZk;
    for (const DeviceRow& row : *rows) {
        if (progress.cancelRequested()) {
            report.cancelled = true;
            return report;
        }
        ClockOutcome clock;
        read.append(readClock(devices, row, request, clock, progress));
        passesZk.append(U_ZkTeco::passesZkTest(row.protocole));
        report.clocks.append(std::move(clock));
    }
    if (progress.cancelRequested()) {
        report.cancelled = true;
        return report;
    }
    // The computation's lock is taken before the store's transaction begins (its snapshot
    // then follows another workstation's computation): the fill and the computation commit
    // with the punches, so that a connection lost on the way keeps none of the download.
    WorkLock computing(db, WorkKind::Computation, request.holder);
    const WorkLock::Outcome computeLock = computing.acquire(&progress, request.lockWaitSeconds);
    if (computeLock == WorkLock::Outcome::Cancelled) {
        report.cancelled = true;
        return report;
    }
    const bool compute = computeLock == WorkLock::Outcome::Acquired;
    PunchFollowUp after;
    // The locks are held already: no wait, hence nothing to cancel past the punches.
    const WorkLockOptions held{request.holder, nullptr, 0};
    if (!storePunches(db, request, read, passesZk, report, progress,
                      [&] { after = fillAndCompute(db, held, progress, true, compute); }))
        return report;
    if (report.stored)
        recordHealth(db, report);
    else // the fill and the computation run whatever the clocks did
        after = fillAndCompute(db, held, progress, false, compute);
    if (computeLock == WorkLock::Outcome::Busy)
        after.lockMessage = computing.message();
    else if (!compute)
        after.computeError = u"Le calcul des présences a échoué. Détail : %1"_s.arg(computing.message());
    report.filled = after.filled;
    report.computed = after.computed;
    report.placeholders = after.counts.placeholders;
    report.counts = after.counts;
    report.fillError = after.fillError;
    report.computeError = after.computeError;
    if (!after.lockMessage.isEmpty())
        report.lockMessage = after.lockMessage;
    report.cancelled = report.cancelled || after.cancelled;
    return report;
}

} // namespace kova
