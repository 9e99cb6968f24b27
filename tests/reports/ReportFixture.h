#pragma once

#include "reports/render/ReportJob.h"
#include "tests/support/AttendanceFixture.h"

#include <QStringList>

namespace kova::test {

// A small company on a fresh database, from tests/data/report_june/input: June 2025 on
// "JOUR" (weekend Friday and Saturday) and "Matin"/"Soire", one May row, two
// establishments, and a logo.
//   101 AMRANI Karim, JOUR, Siège: on time the 2nd, 20 minutes late the 3rd, absent the
//       4th (placeholder), late on Friday the 6th; on time on 5 May.
//   102 BENALI Sara, JOUR, Annexe: on time the 2nd.
//   103 CHERIF Nadia, Matin_Soire, Siège: both halves the 2nd, morning only the 3rd.
class ReportFixture : public AttendanceFixture
{
public:
    bool makeCompany();

    reports::ReportIdentity identity() const;
    reports::ReportOutcome prepare(reports::ReportKind kind, const reports::ResultFilter& filter = {});
    reports::ReportOutcome punchStatus(const QString& matricule, const QString& mois);
};

// A PNG logo, 200 x 100, for the company record.
QByteArray logoPng();

// The cells of a detail row, left to right, as laid out.
QList<reports::PlacedCell> rowCells(const reports::PreparedReport& report, int row);
// Every cell that prints `text` exactly, with its page.
QList<std::pair<int, reports::PlacedCell>> cellsWithText(const reports::PreparedReport& report,
                                                         const QString& text);
// The folder of the small company's input and of the pages expected from it.
QString goldenFolder();
// One line per laid-out cell: page, place and size (points, one decimal), ground, frame,
// turning, picture and printed text.
QStringList cellDump(const reports::PreparedReport& report);
// The printed texts of a page, in their order.
QStringList pageTexts(const reports::PreparedReport& report, int page);

// Monthly rows made up in memory: `count` staff members, each with a late day when
// `late` is true, for the layouts that need many rows.
QList<MonthlyResultRow> madeUpRows(int count, bool late);

} // namespace kova::test
