#pragma once

#include "attendance/AttendanceComputation.h"
#include "attendance/DownloadRange.h"
#include "data/JobProgress.h"
#include "sheets/import/ImportReport.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kova {

struct PunchFollowUp;

// A punch of the file, as it will be stored with the state letter "O".
struct ImportedPunch
{
    int row = 0; // row of the sheet
    QString matricule;
    QDateTime moment; // zone-less wall-clock
};

struct PunchImportReport : sheets::ImportReport
{
    bool replaced = false; // every previous punch was deleted with the import
    int previousDeleted = 0;
    bool filled = false;   // the placeholder fill ran to its end
    bool computed = false; // the computation ran to its end
    ComputeCounts counts;
    QString fillError;    // French sentence and detail
    QString computeError; // French sentence and detail

    bool complete() const { return stored && filled && computed; }
    // In French, for the summary window and kova-batch; up to `listed` skipped rows
    // (negative: all).
    QStringList summaryLines(int listed = 50) const;
};

// The punch import, in its safe order: read() reads the column mapping and the whole
// file and turns every row into a punch, changing nothing; the caller then asks whether
// the previous punches go; store() deletes them (or only the placeholders) and stores
// the file's punches, the placeholder fill and the computation in one transaction, as a
// download does. A damaged file, an unreadable date, a row the
// database refuses or a cancel before the commit leaves the database as it was, and the
// report names the file, row and column that stopped it. Punches already stored or twice
// in the file, and staff numbers too long for the table, are left out and listed.
class PunchImport
{
public:
    explicit PunchImport(const QString& path);

    // Keeps only the punches of `range` and of its reach (rangeReach); the others are
    // left out and listed. Without a range every punch of the file is kept.
    void setRange(const DayRange& range) { m_range = range; }
    bool read(const DbRef& db, JobProgress& progress);
    // Holds the punches' and the computation's work locks from before the store to the
    // end of the computation, so that nothing waits (and no cancel lands) after the commit.
    bool store(const DbRef& db, bool replace, const WorkHolder& holder, int lockWaitSeconds,
               JobProgress& progress);

    const PunchImportReport& report() const { return m_report; }
    const QList<ImportedPunch>& punches() const { return m_punches; }

    // The statements of the import (the batches aside), for the checks of both kinds.
    static QList<NamedSql> sqlTexts();

private:
    bool storeInTransaction(const DbRef& db, bool replace, const WorkHolder& holder, JobProgress& progress,
                            const std::function<void()>& followUp);
    void takeFollowUp(const PunchFollowUp& after);

    PunchImportReport m_report;
    QList<ImportedPunch> m_punches;
    std::optional<DayRange> m_range;
};

} // namespace kova
