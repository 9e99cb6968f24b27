// "Pourquoi ?" on the daily grid: the explanation of the current daily row.

#include "attendance/DayExplainer.h"
#include "attendance/screens/AttendanceGrid.h"
#include "attendance/screens/AttendanceScreen.h"
#include "attendance/screens/DayExplanationPanel.h"

#include <QTabWidget>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace kova {

void AttendanceScreen::B_Pourquoi_POINTAGE_PClick()
{
    if (m_busy)
        return;
    const int row = m_dailyGrid->currentSourceRow();
    if (row < 0 || row >= m_dailyModel->rowCount())
        return;
    explainDailyRow(row);
}

bool AttendanceScreen::showDay(const QString& matricule, const QDate& jour, const QString& schedule)
{
    if (m_busy || (m_dailyModel->rowCount() == 0 && !openDailyView()))
        return false;
    const QList<DailyRow>& rows = m_dailyModel->rows();
    for (int i = 0; i < rows.size(); ++i) {
        const DailyRow& r = rows.at(i);
        if (r.matricule != matricule || r.jour != jour || (!schedule.isEmpty() && r.nomTiming != schedule))
            continue;
        if (auto* page = m_pages->findChild<QWidget*>(u"TS_RESULTAT"_s))
            m_pages->setCurrentWidget(page);
        const QModelIndex at = m_dailyGrid->proxy()->mapFromSource(m_dailyModel->index(i, 0));
        if (at.isValid()) {
            m_dailyGrid->view()->setCurrentIndex(at);
            m_dailyGrid->view()->scrollTo(at);
        }
        return explainDailyRow(i);
    }
    return false;
}

bool AttendanceScreen::explainDailyRow(int row)
{
    const DailyRow daily = m_dailyModel->row(row);
    DbError error;
    const auto loaded = loadExplainData(m_db, daily.jour, daily.jour, daily.matricule, &error);
    if (!loaded) {
        closeExplanation();
        showError(
            u"L'explication du %1 de %2 n'a pas pu être lue :"_s.arg(dateText(daily.jour), daily.matricule),
            error);
        return false;
    }
    const DayExplanation explanation = explainDay(*loaded, daily.matricule, daily.jour, daily.nomTiming);
    m_retainedStart = explanation.startPunch();
    m_retainedEnd = explanation.endPunch();
    m_explanation->showExplanation(explanation);
    m_dayPunchGrid->view()->viewport()->update();
    return true;
}

void AttendanceScreen::closeExplanation()
{
    m_retainedStart = {};
    m_retainedEnd = {};
    m_explanation->hide();
    m_explanation->clear();
    m_dayPunchGrid->view()->viewport()->update();
}

} // namespace kova
