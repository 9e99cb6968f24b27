#include "PunchDownload.h"

#include "PunchBatch.h"
#include "PunchStore.h"
#include "RangeReach.h"
#include "U_ZkTeco.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>

namespace kova {

namespace {

using PunchKey = std::pair<QString, qint64>;

constexpr int IssuesShownPerClock = 10;

// The punches a replacement deletes, placeholders left out of the count.
const SqlText CountSql{"SELECT COUNT(*) FROM POINTAGE WHERE COALESCE(POINTAGE1, '') <> 'N'",
                       "SELECT COUNT(*) FROM POINTAGE WHERE COALESCE(POINTAGE1, '') <> 'N'"};
const SqlText StoredInRangeSql{
    "SELECT MATRICULE, TEMPS FROM POINTAGE WHERE TEMPS >= :DEBUT AND TEMPS <= :FIN",
    "SELECT MATRICULE, TEMPS FROM POINTAGE WHERE TEMPS >= :DEBUT AND TEMPS <= :FIN"};

PunchKey keyOf(const QString& matricule, const QDateTime& moment)
{
    return {matricule, moment.toMSecsSinceEpoch()};
}

QString label(const ClockOutcome& clock)
{
    return clock.address.isEmpty() ? QStringLiteral("Pointeuse %1").arg(clock.number)
                                   : QStringLiteral("Pointeuse %1 (%2)").arg(clock.number, clock.address);
}

QString addressOf(const DeviceRow& row)
{
    const QString ip = row.ip.trimmed();
    if (ip.isEmpty() || row.port.isNull())
        return ip;
    return QStringLiteral("%1:%2").arg(ip, row.port.toString());
}

// Why a clock that was tried did not deliver its log, in a few French words.
QString failureReason(const DeviceResult& result)
{
    using Kind = DeviceError::Kind;
    if (result.errorKind == Kind::None)
        return QStringLiteral("journal non lu");
    if (!result.connected) {
        switch (result.errorKind) {
        case Kind::Refused:
        case Kind::Closed:
            return QStringLiteral("connexion refusée");
        case Kind::Timeout:
            return QStringLiteral("pas de réponse à temps");
        case Kind::Unauthorized:
            return QStringLiteral("clé de communication refusée");
        case Kind::Malformed:
            return QStringLiteral("réponse malformée");
        case Kind::Rejected:
            return QStringLiteral("session refusée par la pointeuse");
        case Kind::InvalidArgument:
            return QStringLiteral("adresse ou port invalide");
        default:
            return QStringLiteral("erreur réseau");
        }
    }
    switch (result.errorKind) {
    case Kind::Closed:
        return QStringLiteral("connexion coupée pendant le transfert");
    case Kind::Timeout:
        return QStringLiteral("pas de réponse à temps pendant le transfert");
    case Kind::Malformed:
        return QStringLiteral("réponse malformée");
    case Kind::Rejected:
        return QStringLiteral("lecture du journal refusée par la pointeuse");
    case Kind::Unauthorized:
        return QStringLiteral("clé de communication refusée");
    default:
        return QStringLiteral("erreur réseau pendant le transfert");
    }
}

// Reads one register row's clock into `clock`; returns its punches of the range.
QList<LogPunch> readClock(U_ZkTeco& devices, const DeviceRow& row, const DownloadRequest& request,
                          ClockOutcome& clock, JobProgress& progress)
{
    clock.number = row.number;
    clock.address = addressOf(row);
    if (!U_ZkTeco::passesZkTest(row.protocole)) {
        clock.reason = row.protocole.trimmed().isEmpty()
                           ? QStringLiteral("protocole non ZK (PROTOCOLE vide)")
                           : QStringLiteral("protocole non ZK (« %1 »)").arg(row.protocole.trimmed());
        return {};
    }
    progress.setStep(label(clock) + QStringLiteral(" : lecture du journal"));
    const DayRange range{request.first, request.last};
    const auto bytes = [&progress](qint64 received, qint64 total) { progress.setCount(received, total); };
    ClockLog log = devices.ReadClockLog(row, range.first, rangeReach(range.last).date(), bytes);
    log.punches.removeIf([&range](const LogPunch& p) { return !keptByRange(range, p.moment); });
    if (!log.result.skipped.isEmpty()) {
        clock.reason = QStringLiteral("ligne du registre incomplète (%1)").arg(log.result.skipped);
        return {};
    }
    clock.tried = true;
    clock.delivered = log.delivered;
    clock.recordsRead = log.recordsRead;
    clock.rejected = log.rejected;
    clock.badFrames = log.badFrames;
    clock.release = log.result.release;
    if (!log.delivered) {
        clock.reason = failureReason(log.result);
        if (!log.result.error.isEmpty())
            clock.issues << log.result.error;
    }
    clock.issues << log.result.issues;
    progress.setStep(label(clock) +
                     (log.delivered ? QStringLiteral(" : %1 enregistrement(s) reçu(s)").arg(log.recordsRead)
                                    : QStringLiteral(" : non lue (%1)").arg(clock.reason)));
    return std::move(log.punches);
}

QString keptBecause(const QList<ClockOutcome>& clocks, const QList<bool>& passesZk, bool anyDelivered)
{
    QStringList missing;
    for (qsizetype c = 0; c < clocks.size(); ++c)
        if (passesZk[c] && !clocks[c].delivered)
            missing << QStringLiteral("%1 (%2)").arg(clocks[c].number, clocks[c].reason);
    if (missing.size() == 1)
        return QStringLiteral("Pointages précédents conservés : la pointeuse %1 n'a pas livré son journal ; "
                              "les pointages lus ont été ajoutés sans rien supprimer.")
            .arg(missing.first());
    if (!missing.isEmpty())
        return QStringLiteral(
                   "Pointages précédents conservés : les pointeuses %1 n'ont pas livré leur journal ; "
                   "les pointages lus ont été ajoutés sans rien supprimer.")
            .arg(missing.join(QStringLiteral(", ")));
    if (!anyDelivered)
        return QStringLiteral("Pointages précédents conservés : aucune pointeuse n'a livré son journal.");
    return {};
}

// The one transaction of the download: the deletion when it is safe, the new punches.
void storePunches(const DbRef& db, const DownloadRequest& request, const QList<QList<LogPunch>>& read,
                  const QList<bool>& passesZk, DownloadReport& report, JobProgress& progress)
{
    bool anyDelivered = false;
    for (const ClockOutcome& clock : report.clocks)
        anyDelivered = anyDelivered || clock.delivered;
    QString kept;
    if (request.replacePrevious)
        kept = keptBecause(report.clocks, passesZk, anyDelivered);
    const bool replace = request.replacePrevious && kept.isEmpty();

    progress.setStep(QStringLiteral("Enregistrement des pointages"));
    auto fail = [&](const DbError& error) {
        report.error =
            QStringLiteral("Les pointages n'ont pas pu être enregistrés ; la table est restée comme avant. "
                           "Détail : %1")
                .arg(error.text);
    };
    Transaction transaction(db.db);
    if (!transaction.isActive())
        return fail({db.db.lastError().text(), QStringLiteral("BEGIN"), QStringLiteral("storePunches")});
    PunchStore store(db);
    DbError error;
    QSet<PunchKey> held;
    int previous = 0;
    if (replace) {
        QSqlQuery count(db.db);
        if (!execSql(count, CountSql.forDialect(db.dialect), {}, &error, "storePunches") || !count.next())
            return fail(error);
        previous = count.value(0).toInt();
        count.finish();
        if (!store.deleteAll(&error))
            return fail(error);
    } else {
        // Placeholders go before the duplicate test, as before every download.
        if (!store.deletePlaceholders(&error) ||
            !promoteReachPunches(db, {request.first, request.last}, {}, &error))
            return fail(error);
        QSqlQuery stored(db.db);
        stored.setForwardOnly(true);
        if (!execSql(stored, StoredInRangeSql.forDialect(db.dialect),
                     {toDbDateTime(request.first.startOfDay(Qt::UTC)),
                      toDbDateTime(rangeReach(request.last))},
                     &error, "storePunches"))
            return fail(error);
        while (stored.next())
            held.insert(keyOf(stored.value(0).toString(), fromDbDateTime(stored.value(1))));
    }

    QList<NewPunch> punches;
    QList<int> owner;
    for (qsizetype c = 0; c < read.size(); ++c) {
        for (const LogPunch& punch : read[c]) {
            const PunchKey key = keyOf(punch.matricule, punch.moment);
            if (held.contains(key)) {
                ++report.clocks[c].duplicates;
                continue;
            }
            held.insert(key);
            punches.append({punch.matricule, punch.moment});
            owner.append(int(c));
        }
    }
    progress.setCount(0, punches.size());
    QHash<qsizetype, QString> refused;
    PunchBatch batch(db);
    const auto stored = [&](int done) { progress.setCount(done, punches.size()); };
    if (!batch.insert(punches, &refused, &error, stored) ||
        !markReachPunches(db, {request.first, request.last}, punches, {}, &error))
        return fail(error);
    if (!transaction.commit(&error))
        return fail(error);

    for (qsizetype i = 0; i < punches.size(); ++i) {
        ClockOutcome& clock = report.clocks[owner[i]];
        if (refused.contains(i)) {
            ++clock.rejected;
            clock.issues << refused.value(i);
        } else {
            ++clock.added;
        }
    }
    report.stored = true;
    report.previousReplaced = replace;
    report.previousDeleted = previous;
    report.keptReason = kept;
}

void fillAndCompute(const DbRef& db, const DownloadRequest& request, DownloadReport& report,
                    JobProgress& progress)
{
    AttendanceComputation computation(db, {request.holder, &progress, request.lockWaitSeconds});
    auto refusal = [&](const DbError& error, const QString& sentence) {
        switch (computation.lastLockOutcome()) {
        case WorkLock::Outcome::Busy:
            report.lockMessage = error.text;
            return error.text;
        case WorkLock::Outcome::Cancelled:
            report.cancelled = true;
            return error.text;
        default:
            return QStringLiteral("%1 Détail : %2").arg(sentence, error.text);
        }
    };
    progress.setStep(QStringLiteral("Remplissage des jours sans pointage"));
    DbError error;
    int placeholders = 0;
    if (computation.refillPlaceholders(&placeholders, &error, progress.counter())) {
        report.filled = true;
        report.placeholders = report.counts.placeholders = placeholders;
    } else {
        report.fillError = refusal(error, QStringLiteral("Le remplissage des jours sans pointage a échoué."));
    }
    if (report.cancelled)
        return;
    progress.setStep(QStringLiteral("Calcul des présences"));
    ComputeCounts counts;
    if (computation.compute(&counts, &error, progress.counter())) {
        report.computed = true;
        report.counts.dailyRows = counts.dailyRows;
        report.counts.monthlyRows = counts.monthlyRows;
    } else {
        report.computeError = refusal(error, QStringLiteral("Le calcul des présences a échoué."));
    }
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
            line += QStringLiteral(
                        " : lue, %1 enregistrement(s) reçu(s), %2 pointage(s) ajouté(s), %3 doublon(s) "
                        "ignoré(s), %4 rejeté(s)")
                        .arg(clock.recordsRead)
                        .arg(clock.added)
                        .arg(clock.duplicates)
                        .arg(clock.rejected);
        else
            line += QStringLiteral(" : non lue (%1)").arg(clock.reason);
        if (clock.badFrames > 0 || clock.delivered)
            line += QStringLiteral(", %1 trame(s) erronée(s)").arg(clock.badFrames);
        if (!clock.release.isEmpty())
            line += QStringLiteral(", ") + clock.release;
        lines << line;
        for (qsizetype i = 0; i < clock.issues.size() && i < IssuesShownPerClock; ++i)
            lines << QStringLiteral("  - ") + clock.issues[i];
        if (clock.issues.size() > IssuesShownPerClock)
            lines << QStringLiteral("  - … et %1 autre(s)").arg(clock.issues.size() - IssuesShownPerClock);
    }
    if (!lockMessage.isEmpty() && clocks.isEmpty())
        lines << QStringLiteral("Téléchargement non fait : %1").arg(lockMessage);
    if (cancelled && !stored)
        lines << QStringLiteral("Téléchargement annulé : aucun pointage n'a été enregistré.");
    if (!error.isEmpty())
        lines << error;
    if (stored) {
        lines << QStringLiteral("Pointages ajoutés : %1").arg(added());
        if (previousReplaced)
            lines << QStringLiteral("Pointages précédents remplacés : %1 supprimé(s).").arg(previousDeleted);
        else if (!keptReason.isEmpty())
            lines << keptReason;
    }
    if (filled)
        lines << QStringLiteral("Pointages de remplissage : %1").arg(placeholders);
    else if (!fillError.isEmpty())
        lines << QStringLiteral("Remplissage non fait : %1").arg(fillError);
    if (computed) {
        lines << QStringLiteral("Lignes journalières : %1").arg(counts.dailyRows);
        lines << QStringLiteral("Lignes mensuelles : %1").arg(counts.monthlyRows);
    } else if (!computeError.isEmpty()) {
        lines << QStringLiteral("Calcul non fait : %1").arg(computeError);
    }
    return lines;
}

QList<NamedSql> punchDownloadSqlTexts()
{
    return {NamedSql::of(QStringLiteral("PunchDownload_count"), CountSql),
            NamedSql::of(QStringLiteral("PunchDownload_stored"), StoredInRangeSql)};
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

    progress.setStep(QStringLiteral("Lecture du registre des pointeuses"));
    U_ZkTeco devices(db, request.device);
    DbError error;
    const std::optional<QList<DeviceRow>> rows = devices.deviceRows(&error);
    if (!rows) {
        report.error =
            QStringLiteral("Le registre des pointeuses n'a pas pu être lu. Détail : %1").arg(error.text);
        return report;
    }
    QList<QList<LogPunch>> read;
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
    storePunches(db, request, read, passesZk, report, progress);
    fillAndCompute(db, request, report, progress);
    return report;
}

} // namespace kova
