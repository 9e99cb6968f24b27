#include "reports/preview/AttendanceReportActions.h"

#include "data/TData1.h"
#include "platform/Prompt.h"
#include "reports/preview/ReportPreview.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace kova::reports {

AttendanceReportActions::AttendanceReportActions(TData1& data, QWidget* window)
    : QObject(window), m_data(data), m_window(window)
{}

ReportPreview* AttendanceReportActions::printPresence(const ResultFilter& filter)
{
    ReportRequest request;
    request.kind = ReportKind::Presence;
    request.filter = filter;
    return run(std::move(request));
}

ReportPreview* AttendanceReportActions::printPay(const ResultFilter& filter)
{
    ReportRequest request;
    request.kind = ReportKind::Pay;
    request.filter = filter;
    return run(std::move(request));
}

ReportPreview* AttendanceReportActions::printPunchStatus(const QString& matricule, const QString& mois,
                                                         const QString& etablissement,
                                                         const QString& departement)
{
    ReportRequest request;
    request.kind = ReportKind::PunchStatus;
    request.matricule = matricule;
    request.mois = mois;
    request.etablissement = etablissement;
    request.departement = departement;
    return run(std::move(request));
}

ReportPreview* AttendanceReportActions::run(ReportRequest request)
{
    request.identity = identityOf(m_data.IDENTITE());
    const QString title = reportTitle(request.kind);
    ReportOutcome outcome;
    QString error;
    const bool ran = m_data.runJob(
        title,
        [&request, &outcome](const DbRef& db, JobProgress& progress) {
            outcome = prepareReport(db, request, &progress);
        },
        &error);
    Prompt& prompt = m_data.prompt();
    if (!ran) {
        prompt.error(u"« %1 » n'a pas pu être lancé."_s.arg(title), error);
        return nullptr;
    }
    if (!outcome.report) {
        if (outcome.error.isSet())
            prompt.error(outcome.failureText(request), outcome.error.detail());
        else if (!outcome.cancelled)
            prompt.message(outcome.failureText(request), Prompt::Kind::Information);
        return nullptr;
    }
    auto* preview = new ReportPreview(std::move(*outcome.report), prompt, &m_data.jobs(), m_window);
    preview->setWindowFlag(Qt::Window);
    preview->showOnScreen();
    m_last = preview;
    return preview;
}

} // namespace kova::reports
