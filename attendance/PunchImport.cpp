#include "PunchImport.h"

#include "CellValues.h"
#include "ColumnMapping.h"
#include "DataRows.h"
#include "PunchBatch.h"
#include "PunchStore.h"
#include "RangeReach.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace kova {

namespace {

using sheets::FileErrorHeading;
using staff::ColumnMapping;

// Batches of inserts between two looks at the cancel flag.
constexpr int BatchesPerChunk = 8;

const SqlText CountSql{"SELECT COUNT(*) FROM POINTAGE WHERE COALESCE(POINTAGE1, '') <> 'N'",
                       "SELECT COUNT(*) FROM POINTAGE WHERE COALESCE(POINTAGE1, '') <> 'N'"};
const SqlText StoredInRangeSql{"SELECT MATRICULE, TEMPS FROM POINTAGE WHERE TEMPS >= ? AND TEMPS <= ?",
                               "SELECT MATRICULE, TEMPS FROM POINTAGE WHERE TEMPS >= ? AND TEMPS <= ?"};
const SqlText OneRowSql{"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES (?, ?, 'O')",
                        "INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES (?, ?, 'O')"};

// Punches sharing a key for the database: trailing blanks never count in a staff number,
// and SQL Server compares it without regard to case.
using PunchKey = std::pair<QString, qint64>;
PunchKey keyOf(const QString& matricule, const QDateTime& moment, Dialect dialect)
{
    QString number = matricule;
    while (number.endsWith(u' '))
        number.chop(1);
    return {dialect == Dialect::SqlServer ? number.toCaseFolded() : number, moment.toMSecsSinceEpoch()};
}

QString momentText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString notStored(const DbError& error)
{
    if (error.isDiskFull())
        return QStringLiteral("%1 : les pointages n'ont pas pu être enregistrés ; la base est restée comme "
                              "avant. Libérez de la place sur ce disque puis recommencez. Détail : %2")
            .arg(error.diskFullMessage(), error.text);
    return QStringLiteral("Les pointages n'ont pas pu être enregistrés ; la base est restée comme avant. "
                          "Détail : %1")
        .arg(error.text);
}

} // namespace

PunchImport::PunchImport(const QString& path)
{
    m_report.path = path;
}

bool PunchImport::read(const DbRef& db, JobProgress& progress)
{
    m_punches.clear();
    PunchImportReport& r = m_report;
    progress.setStep(QStringLiteral("Lecture de la correspondance des colonnes"));
    DbError dbError;
    const std::optional<ColumnMapping> mapping =
        staff::readColumnMapping(db, ColumnMapping::Table::Punches, &dbError);
    if (!mapping) {
        r.error = QStringLiteral("La correspondance des colonnes n'a pas pu être lue. Détail : %1")
                      .arg(dbError.text);
        return false;
    }
    if (!mapping->hasRow()) {
        r.error =
            FileErrorHeading + u'\n' +
            QStringLiteral("Aucune correspondance des colonnes n'est enregistrée (« Configuration Excel »).");
        return false;
    }
    const int matriculeColumn = mapping->column(QStringLiteral("MATRICULE"));
    const int momentColumn = mapping->column(QStringLiteral("DATE_TEMPS"));
    const int dateColumn = mapping->column(QStringLiteral("DATE1"));
    const int timeColumn = mapping->column(QStringLiteral("TIME1"));

    sheets::DataRows sheet(r.path, matriculeColumn);
    QString error;
    if (!sheet.open(&error)) {
        r.error = FileErrorHeading + u'\n' + error;
        return false;
    }
    progress.setStep(QStringLiteral("Lecture du fichier"));
    auto stop = [&](int row, int column, const QString& why) {
        r.error = FileErrorHeading + u'\n' + sheet.problem(row, column, why);
        m_punches.clear();
        return false;
    };
    QHash<PunchKey, int> firstRowOf;
    sheets::Row line;
    while (sheet.next(line)) {
        ++r.rowsRead;
        if (r.rowsRead % 1024 == 0) {
            progress.setCount(r.rowsRead, 0);
            if (progress.cancelRequested()) {
                r.cancelled = true;
                m_punches.clear();
                return false;
            }
        }
        const bool system1904 = sheet.uses1904Dates();
        ImportedPunch punch;
        punch.row = line.number;
        punch.matricule = sheets::importText(line.cell(matriculeColumn), system1904);
        const sheets::Cell& momentCell = line.cell(momentColumn);
        QString why;
        if (!sheets::importText(momentCell, system1904).trimmed().isEmpty()) {
            const std::optional<QDateTime> moment = sheets::cellInstant(momentCell, system1904, &why);
            if (!moment)
                return stop(line.number, momentColumn, why);
            punch.moment = *moment;
        } else {
            if (dateColumn == staff::AbsentColumn)
                return stop(line.number, momentColumn,
                            QStringLiteral("la date et l'heure manquent, et aucune colonne « Date » n'est "
                                           "configurée"));
            const std::optional<QDate> date = sheets::cellDate(line.cell(dateColumn), system1904, &why);
            if (!date)
                return stop(line.number, dateColumn, why);
            const std::optional<qint64> time = sheets::cellTimeOfDay(line.cell(timeColumn), system1904, &why);
            if (!time)
                return stop(line.number, timeColumn, why);
            punch.moment = QDateTime(*date, QTime(0, 0), Qt::UTC).addMSecs(*time);
        }
        if (m_range && !keptByRange(*m_range, punch.moment)) {
            r.skipped.append({punch.row, QStringLiteral("pointage %1 %2 hors de la période")
                                             .arg(punch.matricule, momentText(punch.moment))});
            continue;
        }
        if (punch.matricule.size() > 20) {
            r.skipped.append(
                {punch.row,
                 QStringLiteral("matricule « %1… » de plus de 20 caractères").arg(punch.matricule.left(20))});
            continue;
        }
        const PunchKey key = keyOf(punch.matricule, punch.moment, db.dialect);
        if (const auto seen = firstRowOf.constFind(key); seen != firstRowOf.constEnd()) {
            r.skipped.append(
                {punch.row, QStringLiteral("pointage %1 %2 en double (déjà à la ligne %3 du fichier)")
                                .arg(punch.matricule, momentText(punch.moment))
                                .arg(*seen)});
            continue;
        }
        firstRowOf.insert(key, punch.row);
        m_punches.append(std::move(punch));
    }
    if (!sheet.error().isEmpty()) {
        r.error = FileErrorHeading + u'\n' + sheet.error();
        m_punches.clear();
        return false;
    }
    progress.setCount(r.rowsRead, 0);
    r.checked = true;
    return true;
}

bool PunchImport::store(const DbRef& db, bool replace, const WorkHolder& holder, int lockWaitSeconds,
                        JobProgress& progress)
{
    PunchImportReport& r = m_report;
    if (!r.checked)
        return false;
    WorkLock punches(db, WorkKind::Punches, holder);
    WorkLock computation(db, WorkKind::Computation, holder);
    for (WorkLock* lock : {&punches, &computation}) {
        switch (lock->acquire(&progress, lockWaitSeconds)) {
        case WorkLock::Outcome::Acquired:
            continue;
        case WorkLock::Outcome::Busy:
            r.lockMessage = lock->message();
            return false;
        case WorkLock::Outcome::Cancelled:
            r.cancelled = true;
            return false;
        case WorkLock::Outcome::Failed:
            r.error = lock->message();
            return false;
        }
    }
    if (!storeInTransaction(db, replace, progress))
        return false;
    fillAndCompute(db, holder, progress);
    return true;
}

bool PunchImport::storeInTransaction(const DbRef& db, bool replace, JobProgress& progress)
{
    PunchImportReport& r = m_report;
    auto fail = [&](const DbError& error) {
        r.error = notStored(error);
        return false;
    };
    progress.setStep(QStringLiteral("Enregistrement des pointages"));
    Transaction transaction(db.db);
    if (!transaction.isActive())
        return fail(
            {db.db.lastError().text(), QStringLiteral("BEGIN"), QStringLiteral("PunchImport::store")});
    PunchStore store(db);
    DbError error;
    QSet<PunchKey> held;
    int previous = 0;
    if (replace) {
        QSqlQuery count(db.db);
        if (!execSql(count, CountSql.forDialect(db.dialect), {}, &error, "PunchImport::store") ||
            !count.next())
            return fail(error);
        previous = count.value(0).toInt();
        count.finish();
        if (!store.deleteAll(&error))
            return fail(error);
    } else if (!m_punches.isEmpty()) {
        // The placeholders go first, as before every import; the fill makes them again.
        if (!store.deletePlaceholders(&error) ||
            (m_range && !promoteReachPunches(db, *m_range, QStringLiteral("O"), &error)))
            return fail(error);
        const auto [first, last] = std::minmax_element(
            m_punches.cbegin(), m_punches.cend(),
            [](const ImportedPunch& a, const ImportedPunch& b) { return a.moment < b.moment; });
        QSqlQuery stored(db.db);
        stored.setForwardOnly(true);
        if (!execSql(stored, StoredInRangeSql.forDialect(db.dialect),
                     {toDbDateTime(first->moment), toDbDateTime(last->moment)}, &error, "PunchImport::store"))
            return fail(error);
        while (stored.next())
            held.insert(keyOf(stored.value(0).toString(), fromDbDateTime(stored.value(1)), db.dialect));
    } else if (!store.deletePlaceholders(&error)) {
        return fail(error);
    }

    const qsizetype before = r.skipped.size();
    QList<int> chosen;
    for (int i = 0; i < m_punches.size(); ++i) {
        const ImportedPunch& p = m_punches.at(i);
        if (held.contains(keyOf(p.matricule, p.moment, db.dialect)))
            r.skipped.append(
                {p.row,
                 QStringLiteral("pointage %1 %2 déjà enregistré").arg(p.matricule, momentText(p.moment))});
        else
            chosen << i;
    }
    // The punches past the range's last day are kept for its last night only.
    const auto markReach = [&] {
        QList<NewPunch> stored;
        for (int i : chosen)
            stored.append({m_punches.at(i).matricule, m_punches.at(i).moment});
        return !m_range || markReachPunches(db, *m_range, stored, QStringLiteral("O"), &error);
    };
    if (!insert(db, chosen, progress) || !markReach() || !transaction.commit(&error)) {
        if (r.error.isEmpty() && !r.cancelled)
            fail(error);
        r.skipped.resize(before);
        r.rowsStored = 0;
        return false;
    }
    std::sort(r.skipped.begin(), r.skipped.end(),
              [](const sheets::SkippedRow& a, const sheets::SkippedRow& b) { return a.row < b.row; });
    r.stored = true;
    r.replaced = replace;
    r.previousDeleted = previous;
    return true;
}

bool PunchImport::insert(const DbRef& db, const QList<int>& chosen, JobProgress& progress)
{
    PunchImportReport& r = m_report;
    PunchBatch batch(db, 0, QStringLiteral("O"));
    const int chunk = batch.rowsPerBatch() * BatchesPerChunk;
    progress.setCount(0, chosen.size());
    for (qsizetype from = 0; from < chosen.size(); from += chunk) {
        if (progress.cancelRequested()) {
            r.cancelled = true;
            return false;
        }
        QList<NewPunch> punches;
        const qsizetype count = std::min<qsizetype>(chunk, chosen.size() - from);
        for (qsizetype i = 0; i < count; ++i) {
            const ImportedPunch& p = m_punches.at(chosen.at(from + i));
            punches.append({p.matricule, p.moment});
        }
        QHash<qsizetype, QString> refused;
        DbError error;
        int done = 0;
        const bool ok = batch.insert(punches, &refused, &error, [&](int n) {
            done = n;
            progress.setCount(from + n, chosen.size());
        });
        // A key taken meanwhile (a punch typed by hand) skips only its row.
        for (auto it = refused.cbegin(); it != refused.cend(); ++it) {
            const ImportedPunch& p = m_punches.at(chosen.at(from + it.key()));
            r.skipped.append(
                {p.row,
                 QStringLiteral("pointage %1 %2 déjà enregistré").arg(p.matricule, momentText(p.moment))});
        }
        r.rowsStored += int(count - refused.size());
        if (ok)
            continue;
        // The batch after `done` was refused as a whole: find its row, one insert at a time
        // (all of it is rolled back anyway). A full disk is no row's fault.
        QSqlQuery one(db.db);
        if (!error.isDiskFull() && one.prepare(OneRowSql.forDialect(db.dialect))) {
            for (qsizetype i = done; i < count; ++i) {
                const ImportedPunch& p = m_punches.at(chosen.at(from + i));
                one.bindValue(0, p.matricule);
                one.bindValue(1, toDbDateTime(p.moment));
                if (one.exec())
                    continue;
                const DbError rowError{one.lastError().text(), OneRowSql.forDialect(db.dialect),
                                       QStringLiteral("PunchImport::insert")};
                if (rowError.isDiskFull()) {
                    r.error = notStored(rowError);
                    return false;
                }
                r.error = FileErrorHeading + u'\n' +
                          QStringLiteral(
                              "Fichier « %1 », ligne %2 : la base a refusé le pointage %3 %4. Détail : %5")
                              .arg(QDir::toNativeSeparators(r.path))
                              .arg(p.row)
                              .arg(p.matricule, momentText(p.moment), one.lastError().text());
                return false;
            }
        }
        r.error = notStored(error);
        return false;
    }
    return true;
}

void PunchImport::fillAndCompute(const DbRef& db, const WorkHolder& holder, JobProgress& progress)
{
    PunchImportReport& r = m_report;
    // The locks are held already: no wait, hence nothing to cancel past the commit.
    AttendanceComputation computation(db, {holder, nullptr, 0});
    progress.setStep(QStringLiteral("Remplissage des jours sans pointage"));
    DbError error;
    int placeholders = 0;
    if (computation.refillPlaceholders(&placeholders, &error, progress.counter())) {
        r.filled = true;
        r.counts.placeholders = placeholders;
    } else {
        r.fillError =
            QStringLiteral("Le remplissage des jours sans pointage a échoué. Détail : %1").arg(error.text);
        r.incomplete =
            QStringLiteral("Pointages importés, mais le remplissage et le calcul n'ont pas abouti.");
        return;
    }
    progress.setStep(QStringLiteral("Calcul des présences"));
    ComputeCounts counts;
    if (computation.compute(&counts, &error, progress.counter())) {
        r.computed = true;
        r.counts.dailyRows = counts.dailyRows;
        r.counts.monthlyRows = counts.monthlyRows;
    } else {
        r.computeError = QStringLiteral("Le calcul des présences a échoué. Détail : %1").arg(error.text);
        r.incomplete = QStringLiteral("Pointages importés, mais le calcul n'a pas abouti.");
    }
}

QStringList PunchImportReport::summaryLines(int listed) const
{
    QStringList out = lines(QStringLiteral("Pointages enregistrés"), listed);
    if (!stored)
        return out;
    if (replaced)
        out << QStringLiteral("Pointages précédents remplacés : %1 supprimé(s).").arg(previousDeleted);
    if (filled)
        out << QStringLiteral("Pointages de remplissage : %1").arg(counts.placeholders);
    else if (!fillError.isEmpty())
        out << QStringLiteral("Remplissage non fait : %1").arg(fillError);
    if (computed) {
        out << QStringLiteral("Lignes journalières : %1").arg(counts.dailyRows);
        out << QStringLiteral("Lignes mensuelles : %1").arg(counts.monthlyRows);
    } else if (!computeError.isEmpty()) {
        out << QStringLiteral("Calcul non fait : %1").arg(computeError);
    } else if (!fillError.isEmpty()) {
        out << QStringLiteral("Calcul non fait : le remplissage a échoué avant lui.");
    }
    return out;
}

QList<NamedSql> PunchImport::sqlTexts()
{
    QList<NamedSql> texts{NamedSql::of(QStringLiteral("PunchImport_count"), CountSql),
                          NamedSql::of(QStringLiteral("PunchImport_stored"), StoredInRangeSql),
                          NamedSql::of(QStringLiteral("PunchImport_one"), OneRowSql)};
    for (int rows : {1, PunchBatch::defaultRows(Dialect::SqlServer)})
        texts << NamedSql{QStringLiteral("PunchImport_batch_%1").arg(rows),
                          PunchBatch::text(Dialect::Firebird, rows, QStringLiteral("O")),
                          PunchBatch::text(Dialect::SqlServer, rows, QStringLiteral("O"))};
    return texts;
}

} // namespace kova
