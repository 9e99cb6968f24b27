#pragma once

#include "data/JobProgress.h"
#include "data/Sql.h"
#include "data/WorkLock.h"
#include "sheets/import/ImportReport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kova::staff {

// A staff row of the file, as it will be stored.
struct StaffImportRow
{
    int row = 0; // row of the sheet
    QString matricule, nom, prenom, etablissement, departement, nPointeus, fonction;
};

struct StaffImportReport : sheets::ImportReport
{
    bool replaced = false; // the staff, punches, daily rows and results were emptied first
    int deletedStaff = 0;
    int deletedPunches = 0;
    int deletedDaily = 0;
    int deletedResults = 0;

    // In French, for the summary window and kova-batch; up to `listed` skipped rows
    // (negative: all).
    QStringList summaryLines(int listed = 50) const;
};

// What replacing the register deletes: the staff, punches, daily rows and monthly results.
struct ReplacedRows
{
    qint64 staff = 0;
    qint64 punches = 0;
    qint64 daily = 0;
    qint64 results = 0;

    // "12 employés, 4 812 pointages, 1 204 lignes journalières et 38 résultats mensuels
    // seront supprimés"
    QString text() const;
};

// The staff import, in its safe order: read() reads the column mapping and the whole
// file and checks every row, changing nothing; the caller then asks whether the previous
// staff goes; store() makes that deletion and stores the rows in one transaction. A
// damaged file, a row the database refuses or a cancel leaves the database as it was,
// and the report names the file, row and column that stopped it. Rows the register
// cannot take (a staff number already there or twice in the file, a text too long for
// its column) are left out and listed.
class StaffImport
{
public:
    explicit StaffImport(const QString& path);

    bool read(const DbRef& db, JobProgress& progress);
    // With `replace`, EFFECTIF, POINTAGE_P, POINTAGE and RESULT are emptied first, under
    // the punches' and the computation's work locks (waiting `lockWaitSeconds`, negative:
    // until cancelled).
    bool store(const DbRef& db, bool replace, const WorkHolder& holder, int lockWaitSeconds,
               JobProgress& progress);

    const StaffImportReport& report() const { return m_report; }
    const QList<StaffImportRow>& rows() const { return m_rows; }

    // The rows a replacement would delete now, for the question asked before it; nullopt
    // (with `error`) when they cannot be counted.
    static std::optional<ReplacedRows> countReplaced(const DbRef& db, DbError* error);

    // Rows per batch of inserts.
    static int rowsPerBatch(Dialect dialect);
    // The statements, by name, for the checks of both database kinds.
    static QList<std::pair<QString, QString>> sqlServerTexts();

private:
    bool insertRows(const DbRef& db, const QList<int>& chosen, JobProgress& progress);
    // The rows stored, or -1 when one was refused (the report then says which).
    int insertOneByOne(const DbRef& db, const QList<int>& batch, const QString& batchError);

    StaffImportReport m_report;
    QList<StaffImportRow> m_rows;
};

// The letters a to z in upper case; every other character as it is.
QString upperAsciiLetters(const QString& text);

} // namespace kova::staff
