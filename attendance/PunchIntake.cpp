/*
 * Puts new punches into POINTAGE, then fills the empty days and computes the results. writePunches
 * first clears what must go (all punches, all placeholders or only those of the days touched),
 * sorts the given list through PunchKeys into new and held punches, inserts the new ones in
 * batches and commits last, so that leaving early means no commit. fillAndCompute can run from its
 * beforeCommit hook, and the placeholders and results then commit with the punches. Each punch's
 * index in the caller's list is kept through the steps, because fates, refusals and failures are
 * reported against that list.
 */
#include "attendance/PunchIntake.h"

#include "attendance/PunchBatch.h"
#include "attendance/PunchStore.h"
#include "attendance/RangeReach.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// Batches of inserts between two looks at the cancel flag.
constexpr int BatchesPerChunk = 8;

// COALESCE keeps a punch whose state is NULL in the count: a bare POINTAGE1 <> 'N' is not true for
// NULL and would drop it.
const SqlText CountSql{"SELECT COUNT(*) FROM POINTAGE WHERE COALESCE(POINTAGE1, '') <> 'N'"};
const SqlText StoredInSpanSql{"SELECT MATRICULE, TEMPS FROM POINTAGE WHERE TEMPS >= :DEBUT AND TEMPS < :FIN"};
const SqlText ListedInSpanSql{"SELECT MATRICULE, TEMPS FROM POINTAGE WHERE TEMPS >= :DEBUT AND TEMPS < :FIN "
                              "AND COALESCE(POINTAGE1, '') <> 'N'"};

// After a batch the server refused as a whole for another reason than a taken key:
// stores its punches from `from` one at a time until one fails, to name it. Everything
// is rolled back afterwards anyway.
void findRefusedPunch(const DbRef& db, const PunchWrite& write, const QList<Punch>& part,
                      const QList<qsizetype>& source, qsizetype offset, qsizetype from,
                      PunchWriteResult& result)
{
    // The state is already in the statement's text, so only the number and the moment are bound.
    // If the statement can't be prepared, failedAt stays -1 and the batch's own error stands.
    QSqlQuery one(db.db);
    const QString text = PunchBatch::oneRowText(write.state);
    if (!one.prepare(text))
        return;
    for (qsizetype i = from; i < part.size(); ++i) {
        one.bindValue(0, part.at(i).matricule);
        one.bindValue(1, toDbDateTime(part.at(i).moment));
        if (one.exec())
            continue;
        const DbError rowError{one.lastError().text(), text, u"writePunches"_s};
        // A full disk is no row's fault.
        if (rowError.isDiskFull()) {
            result.error = rowError;
            return;
        }
        // `i` counts within the part and `offset` is where the part starts among the new punches:
        // with offset 800 and i 5, source.at(805) gives the index in the caller's list.
        result.failedAt = source.at(offset + i);
        result.failedError = rowError;
        return;
    }
}

} // namespace

// Two punches are the same when these keys are equal. "12 " and "12" give one key; "a1" and "A1"
// do so on SQL Server only. The milliseconds compare correctly only between moments that carry the
// same time spec.
PunchKey punchKey(const Punch& punch, Dialect dialect)
{
    QString number = punch.matricule;
    while (number.endsWith(u' '))
        number.chop(1);
    return {dialect == Dialect::SqlServer ? number.toCaseFolded() : number, punch.moment.toMSecsSinceEpoch()};
}

PunchSpan PunchSpan::days(const QDate& first, const QDate& last)
{
    // `until` is excluded, hence the midnight after the last day: 1 to 3 March gives 1 March 00:00
    // up to, but not including, 4 March 00:00.
    return {first.startOfDay(Qt::UTC), last.addDays(1).startOfDay(Qt::UTC)};
}

PunchSpan PunchSpan::withReach(const DayRange& range)
{
    // The added millisecond brings the last moment of the reach itself inside a span whose end is
    // excluded.
    return {range.first.startOfDay(Qt::UTC), rangeReach(range.last).addMSecs(1)};
}

PunchSpan PunchSpan::covering(const QList<Punch>& punches)
{
    // An empty list gives a span of null moments, which is no use as query bounds; writePunches
    // therefore loads stored keys only when it has punches.
    if (punches.isEmpty())
        return {};
    const auto [first, last] = std::minmax_element(
        punches.cbegin(), punches.cend(), [](const Punch& a, const Punch& b) { return a.moment < b.moment; });
    return {first->moment, last->moment.addMSecs(1)};
}

bool PunchKeys::loadStored(const DbRef& db, const PunchSpan& span, DbError* error, bool placeholders)
{
    QSqlQuery stored(db.db);
    stored.setForwardOnly(true);
    if (!execSql(stored, (placeholders ? StoredInSpanSql : ListedInSpanSql).forDialect(db.dialect),
                 {toDbDateTime(span.from), toDbDateTime(span.until)}, error, "PunchKeys::loadStored"))
        return false;
    while (stored.next())
        m_keys.insert(punchKey({stored.value(0).toString(), fromDbDateTime(stored.value(1))}, m_dialect),
                      Stored);
    return true;
}

// The first punch of a key wins: later ones get its index back and don't replace it. Keys loaded
// by loadStored answer Stored, so loading must come before the first take().
std::optional<qsizetype> PunchKeys::take(const Punch& punch, qsizetype index)
{
    const PunchKey key = punchKey(punch, m_dialect);
    if (const auto it = m_keys.constFind(key); it != m_keys.constEnd())
        return *it;
    m_keys.insert(key, index);
    return std::nullopt;
}

std::optional<int> countListedPunches(const DbRef& db, DbError* error)
{
    QSqlQuery count(db.db);
    if (!execSql(count, CountSql.forDialect(db.dialect), {}, error, "countListedPunches") || !count.next())
        return std::nullopt;
    return count.value(0).toInt();
}

PunchWriteResult writePunches(const DbRef& db, const PunchWrite& write, JobProgress& progress)
{
    using Fate = PunchWriteResult::Fate;
    PunchWriteResult result;
    progress.setStep(u"Enregistrement des pointages"_s);
    std::optional<Transaction> transaction;
    // Without a transaction of its own, the function neither commits nor undoes anything: after a
    // failure or a cancel the caller must roll back.
    if (!write.inCallerTransaction)
        transaction.emplace(db.db);
    if (transaction && !transaction->isActive()) {
        result.error = {db.db.lastError().text(), u"BEGIN"_s, u"writePunches"_s};
        return result;
    }
    PunchStore store(db);
    PunchKeys keys(db.dialect);
    int previous = 0;
    if (write.replace) {
        // Counted before the delete, as nothing is left to count afterwards. No stored keys are
        // loaded in this branch, the table being empty, so only repeats within the list are held.
        const std::optional<int> count = countListedPunches(db, &result.error);
        if (!count || !store.deleteAll(&result.error))
            return result;
        // The stored keys leave the placeholders out: a new punch at exactly 12:00:00 has the same
        // key as its day's placeholder and would otherwise be taken for a stored one.
        previous = *count;
    } else if (write.touchedPlaceholdersOnly) {
        // A placeholder is no stored punch: the new punches' own staff-days lose theirs below.
        if (!write.punches.isEmpty() &&
            !keys.loadStored(db, write.span.value_or(PunchSpan::covering(write.punches)), &result.error,
                             false))
            return result;
    } else {
        // The placeholders go before the duplicate test; the fill makes them again.
        if (!store.deletePlaceholders(&result.error))
            return result;
        if (write.range && !promoteReachPunches(db, *write.range, write.state, &result.error))
            return result;
        if (!write.punches.isEmpty() &&
            !keys.loadStored(db, write.span.value_or(PunchSpan::covering(write.punches)), &result.error))
            return result;
    }

    // The punches to insert, and the index each has in the list given.
    QList<Punch> fresh;
    // For the punches A, A, B, all unknown to the table, fates become Added, Held, Added, fresh is
    // A, B and source is 0, 2. A refusal of fresh punch 1 is then reported at index 2.
    QList<qsizetype> source;
    result.fates.fill(Fate::Held, write.punches.size());
    for (qsizetype i = 0; i < write.punches.size(); ++i) {
        // Tests whether an index came back, not its value, so a repeat of punch 0 is held too.
        if (keys.take(write.punches.at(i), i))
            continue;
        result.fates[i] = Fate::Added;
        fresh.append(write.punches.at(i));
        source.append(i);
    }
    if (write.touchedPlaceholdersOnly) {
        // Each staff-day is listed once, and only for new punches: a held punch leaves its day's
        // placeholder alone. The delete must precede the inserts, where a placeholder at the same
        // instant would take the key.
        QList<std::pair<QString, QDate>> staffDays;
        QSet<std::pair<QString, QDate>> seen;
        for (const Punch& punch : std::as_const(fresh)) {
            const std::pair<QString, QDate> day{punch.matricule, punch.moment.date()};
            if (!seen.contains(day)) {
                seen.insert(day);
                staffDays.append(day);
            }
        }
        if (!store.deletePlaceholdersOn(staffDays, &result.error))
            return result;
    }

    {
        // The batch's prepared statements go before the commit.
        PunchBatch batch(db, 0, write.state);
        const qsizetype chunk = qsizetype(batch.rowsPerBatch()) * BatchesPerChunk;
        progress.setCount(0, fresh.size());
        for (qsizetype from = 0; from < fresh.size(); from += chunk) {
            if (progress.cancelRequested()) {
                result.cancelled = true;
                return result;
            }
            const QList<Punch> part = fresh.mid(from, chunk);
            QHash<qsizetype, QString> refused;
            DbError error;
            int done = 0;
            // `done` and the keys of `refused` count from the start of this part, so `from` is
            // added before going through source. After a failure, `done` tells findRefusedPunch
            // where to resume.
            const bool ok = batch.insert(part, &refused, &error, [&](int n) {
                done = n;
                progress.setCount(from + n, fresh.size());
            });
            // A key taken meanwhile (a punch typed by hand) refuses only its row.
            for (auto it = refused.cbegin(); it != refused.cend(); ++it) {
                result.fates[source.at(from + it.key())] = Fate::Refused;
                result.refused.insert(source.at(from + it.key()), it.value());
            }
            if (!ok) {
                result.error = error;
                if (!error.isDiskFull())
                    findRefusedPunch(db, write, part, source, from, done, result);
                return result;
            }
        }
    }
    // Only punches really inserted are marked; a refused one's key belongs to a row that something
    // else wrote.
    if (write.range) {
        QList<Punch> added;
        for (qsizetype i = 0; i < fresh.size(); ++i)
            if (result.fates.at(source.at(i)) == Fate::Added)
                added.append(fresh.at(i));
        if (!markReachPunches(db, *write.range, added, write.state, &result.error))
            return result;
    }
    const int added = int(std::count(result.fates.cbegin(), result.fates.cend(), Fate::Added));
    if (write.summary && !PunchHistory(db).recordSummary(write.summary->action, write.summary->source, added,
                                                         previous, write.summary->author, &result.error))
        return result;
    // The hook returns nothing, so a failed fill or computation doesn't stop the commit here; the
    // caller has to keep its outcome itself.
    if (write.beforeCommit)
        write.beforeCommit();
    if (transaction && !transaction->commit(&result.error))
        return result;
    // The counts are set only on success. After an early return they stay 0, even where fates
    // already says Added.
    result.stored = true;
    result.added = added;
    result.previousDeleted = previous;
    return result;
}

PunchFollowUp fillAndCompute(const DbRef& db, const WorkLockOptions& locking, JobProgress& progress,
                             bool withinStore, bool compute)
{
    PunchFollowUp out;
    AttendanceComputation computation(db, locking);
    if (withinStore)
        computation.runInCallersTransaction();
    // A lock held elsewhere names its holder; a cancelled wait says nothing more.
    auto refusal = [&](const DbError& error, const QString& sentence) {
        // The outcome is that of the computation's latest lock attempt, so refusal() must be
        // called right after the step that failed.
        switch (computation.lastLockOutcome()) {
        case WorkLock::Outcome::Busy:
            out.lockMessage = error.text;
            return error.text;
        case WorkLock::Outcome::Cancelled:
            out.cancelled = true;
            return error.text;
        default:
            return u"%1 Détail : %2"_s.arg(sentence, error.text);
        }
    };
    progress.setStep(u"Remplissage des jours sans pointage"_s);
    DbError error;
    if (!computation.refillPlaceholders(&out.counts.placeholders, &error, progress.counter())) {
        out.fillError = refusal(error, u"Le remplissage des jours sans pointage a échoué."_s);
        return out;
    }
    out.filled = true;
    if (!compute)
        return out;
    progress.setStep(u"Calcul des présences"_s);
    // Separate counts keep the number of placeholders already in out.counts: only the daily and
    // monthly rows are copied over.
    ComputeCounts counts;
    if (!computation.compute(&counts, &error, progress.counter())) {
        out.computeError = refusal(error, u"Le calcul des présences a échoué."_s);
        return out;
    }
    out.computed = true;
    out.counts.dailyRows = counts.dailyRows;
    out.counts.monthlyRows = counts.monthlyRows;
    return out;
}

// The one-row insert is the same text for both kinds; "O" merely serves as the state to build it
// with.
QList<NamedSql> punchIntakeSqlTexts()
{
    return QList<NamedSql>{
               NamedSql::of(u"PunchIntake_count"_s, CountSql),
               NamedSql::of(u"PunchIntake_stored"_s, StoredInSpanSql),
               NamedSql::of(u"PunchIntake_listed"_s, ListedInSpanSql),
               {u"PunchIntake_one"_s, PunchBatch::oneRowText(u"O"_s), PunchBatch::oneRowText(u"O"_s)}} +
           attendanceSavepointSqlTexts();
}

} // namespace kova
