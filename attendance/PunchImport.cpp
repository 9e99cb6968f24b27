#include "attendance/PunchImport.h"

#include "attendance/PunchBatch.h"
#include "attendance/PunchIntake.h"
#include "attendance/RangeReach.h"
#include "sheets/import/CellValues.h"
#include "sheets/import/ColumnMapping.h"
#include "sheets/import/DataRows.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

using sheets::ColumnMapping;
using sheets::FileErrorHeading;

QString momentText(const QDateTime& moment)
{
    return moment.toString(u"dd/MM/yyyy HH:mm:ss"_s);
}

QString notStored(const DbError& error)
{
    if (error.isDiskFull())
        return u"%1 : les pointages n'ont pas pu être enregistrés ; la base est restée comme "
               "avant. Libérez de la place sur ce disque puis recommencez. Détail : %2"_s.arg(
                   error.diskFullMessage(), error.text);
    return u"Les pointages n'ont pas pu être enregistrés ; la base est restée comme avant. "
           "Détail : %1"_s.arg(error.text);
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
    progress.setStep(u"Lecture de la correspondance des colonnes"_s);
    DbError dbError;
    const std::optional<ColumnMapping> mapping =
        sheets::readColumnMapping(db, ColumnMapping::Table::Punches, &dbError);
    if (!mapping) {
        r.error = u"La correspondance des colonnes n'a pas pu être lue. Détail : %1"_s.arg(dbError.text);
        return false;
    }
    if (!mapping->hasRow()) {
        r.error = FileErrorHeading + u'\n' +
                  u"Aucune correspondance des colonnes n'est enregistrée (« Configuration Excel »)."_s;
        return false;
    }
    const int matriculeColumn = mapping->column(u"MATRICULE"_s);
    const int momentColumn = mapping->column(u"DATE_TEMPS"_s);
    const int dateColumn = mapping->column(u"DATE1"_s);
    const int timeColumn = mapping->column(u"TIME1"_s);

    sheets::DataRows sheet(r.path, matriculeColumn);
    QString error;
    if (!sheet.open(&error)) {
        r.error = FileErrorHeading + u'\n' + error;
        return false;
    }
    progress.setStep(u"Lecture du fichier"_s);
    auto stop = [&](int row, int column, const QString& why) {
        r.error = FileErrorHeading + u'\n' + sheet.problem(row, column, why);
        m_punches.clear();
        return false;
    };
    PunchKeys seen(db.dialect);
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
        if (!sheets::isBlank(momentCell)) {
            const std::optional<QDateTime> moment = sheets::cellInstant(momentCell, system1904, &why);
            if (!moment)
                return stop(line.number, momentColumn, why);
            punch.moment = *moment;
        } else {
            if (dateColumn == sheets::AbsentColumn)
                return stop(line.number, momentColumn,
                            u"la date et l'heure manquent, et aucune colonne « Date » n'est "
                            "configurée"_s);
            const std::optional<QDate> date = sheets::cellDate(line.cell(dateColumn), system1904, &why);
            if (!date)
                return stop(line.number, dateColumn, why);
            const std::optional<qint64> time = sheets::cellTimeOfDay(line.cell(timeColumn), system1904, &why);
            if (!time)
                return stop(line.number, timeColumn, why);
            punch.moment = QDateTime(*date, QTime(0, 0), Qt::UTC).addMSecs(*time);
        }
        if (m_range && !keptByRange(*m_range, punch.moment)) {
            r.skipped.append({punch.row, u"pointage %1 %2 hors de la période"_s.arg(
                                             punch.matricule, momentText(punch.moment))});
            continue;
        }
        if (punch.matricule.size() > MatriculeWidth) {
            r.skipped.append(
                {punch.row, u"matricule « %1… » de plus de 20 caractères"_s.arg(punch.matricule.left(20))});
            continue;
        }
        if (const std::optional<qsizetype> first = seen.take({punch.matricule, punch.moment}, punch.row)) {
            r.skipped.append({punch.row, u"pointage %1 %2 en double (déjà à la ligne %3 du fichier)"_s
                                             .arg(punch.matricule, momentText(punch.moment))
                                             .arg(*first)});
            continue;
        }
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
    // The fill and the computation commit with the punches: a connection lost on the way
    // keeps none of the import.
    PunchFollowUp after;
    if (!storeInTransaction(db, replace, holder, progress, [&] {
            // The locks are held already: no wait, hence nothing to cancel past the punches.
            after = kova::fillAndCompute(db, {holder, nullptr, 0}, progress, true);
        }))
        return false;
    takeFollowUp(after);
    return true;
}

bool PunchImport::storeInTransaction(const DbRef& db, bool replace, const WorkHolder& holder,
                                     JobProgress& progress, const std::function<void()>& followUp)
{
    PunchImportReport& r = m_report;
    PunchWrite write;
    write.beforeCommit = followUp;
    write.state = u"O"_s;
    write.replace = replace;
    write.summary = PunchWrite::Summary{PunchAction::Imported, r.path.left(260), holder};
    if (m_range) {
        write.range = m_range;
        write.span = PunchSpan::withReach(*m_range);
    }
    write.punches.reserve(m_punches.size());
    for (const ImportedPunch& p : std::as_const(m_punches))
        write.punches.append({p.matricule, p.moment});
    const PunchWriteResult written = writePunches(db, write, progress);
    if (written.cancelled) {
        r.cancelled = true;
        return false;
    }
    if (written.failedAt >= 0) {
        const ImportedPunch& p = m_punches.at(written.failedAt);
        r.error = FileErrorHeading + u'\n' +
                  u"Fichier « %1 », ligne %2 : la base a refusé le pointage %3 %4. Détail : %5"_s
                      .arg(QDir::toNativeSeparators(r.path))
                      .arg(p.row)
                      .arg(p.matricule, momentText(p.moment), written.failedError.text);
        return false;
    }
    if (!written.stored) {
        r.error = notStored(written.error);
        return false;
    }
    for (qsizetype i = 0; i < m_punches.size(); ++i) {
        const ImportedPunch& p = m_punches.at(i);
        if (written.fates.at(i) != PunchWriteResult::Fate::Added)
            r.skipped.append(
                {p.row, u"pointage %1 %2 déjà enregistré"_s.arg(p.matricule, momentText(p.moment))});
    }
    std::sort(r.skipped.begin(), r.skipped.end(),
              [](const sheets::SkippedRow& a, const sheets::SkippedRow& b) { return a.row < b.row; });
    r.rowsStored = written.added;
    r.stored = true;
    r.replaced = replace;
    r.previousDeleted = written.previousDeleted;
    return true;
}

void PunchImport::takeFollowUp(const PunchFollowUp& after)
{
    PunchImportReport& r = m_report;
    r.filled = after.filled;
    r.computed = after.computed;
    r.counts = after.counts;
    r.fillError = after.fillError;
    r.computeError = after.computeError;
    if (!r.filled)
        r.incomplete = u"Pointages importés, mais le remplissage et le calcul n'ont pas abouti."_s;
    else if (!r.computed)
        r.incomplete = u"Pointages importés, mais le calcul n'a pas abouti."_s;
}

QStringList PunchImportReport::summaryLines(int listed) const
{
    QStringList out = lines(u"Pointages enregistrés"_s, listed);
    if (!stored)
        return out;
    if (replaced)
        out << u"Pointages précédents remplacés : %1 supprimé(s)."_s.arg(previousDeleted);
    if (filled)
        out << u"Pointages de remplissage : %1"_s.arg(counts.placeholders);
    else if (!fillError.isEmpty())
        out << u"Remplissage non fait : %1"_s.arg(fillError);
    if (computed) {
        out << u"Lignes journalières : %1"_s.arg(counts.dailyRows);
        out << u"Lignes mensuelles : %1"_s.arg(counts.monthlyRows);
    } else if (!computeError.isEmpty()) {
        out << u"Calcul non fait : %1"_s.arg(computeError);
    } else if (!fillError.isEmpty()) {
        out << u"Calcul non fait : le remplissage a échoué avant lui."_s;
    }
    return out;
}

QList<NamedSql> PunchImport::sqlTexts()
{
    QList<NamedSql> texts = punchIntakeSqlTexts();
    for (int rows : {1, PunchBatch::defaultRows(Dialect::SqlServer)})
        texts << NamedSql{u"PunchImport_batch_%1"_s.arg(rows),
                          PunchBatch::text(Dialect::Firebird, rows, u"O"_s),
                          PunchBatch::text(Dialect::SqlServer, rows, u"O"_s)};
    return texts;
}

} // namespace kova
