#pragma once

#include "reports/preview/ReportPreview.h"
#include "reports/render/ReportJob.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace kova {
class TData1;
}

namespace kova::reports {

// The three print commands of the attendance screen: each reads its rows and lays the
// report out as a job (own connection, progress window), then shows the preview, or
// says why there is nothing to show. The company record comes from the data module's
// IDENTITE (B_IDENTITE), read here before the job starts.
class AttendanceReportActions : public QObject
{
    Q_OBJECT
public:
    AttendanceReportActions(TData1& data, QWidget* window);

    // Presence (R_RESULT) and pay (R_PAYE) reports of the monthly rows the filter keeps.
    ReportPreview* printPresence(const ResultFilter& filter);
    ReportPreview* printPay(const ResultFilter& filter);
    // Punch status (R_ETAT_POINTAGE) of one staff member and month; the establishment
    // and department printed are the monthly row's.
    ReportPreview* printPunchStatus(const QString& matricule, const QString& mois,
                                    const QString& etablissement, const QString& departement);

    // The preview shown last, while it is open.
    ReportPreview* lastPreview() const { return m_last; }

private:
    ReportPreview* run(ReportRequest request);

    TData1& m_data;
    QPointer<QWidget> m_window;
    QPointer<ReportPreview> m_last;
};

} // namespace kova::reports
