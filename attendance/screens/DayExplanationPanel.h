#pragma once

#include "attendance/DayExplainer.h"
#include "attendance/screens/AttendanceModels.h"

#include <QWidget>

class QLabel;
class QTextBrowser;
class QToolButton;

namespace kova {

class AttendanceGrid;

// The ground and font of the punches retained as start and end of an explained day,
// in the candidates below the explanation and in the punch list beside the daily grid.
const GridStyle& retainedPunchStyle();

using CandidateModel = RowTableModel<ExplainCandidate>;

// "Pourquoi ?": how one daily row was worked out, step by step, with the punches that
// were candidates for its start and end. Shown inside the daily page, under the grid.
class DayExplanationPanel : public QWidget
{
    Q_OBJECT
public:
    explicit DayExplanationPanel(const GridStyles& styles, QWidget* parent = nullptr);

    // Shows the panel with the explanation.
    void showExplanation(const DayExplanation& explanation);
    void clear();

    // What is shown: the heading, the explanation lines and the candidates.
    QString heading() const;
    const QStringList& lines() const { return m_lines; }
    QTextBrowser* steps() const { return m_steps; }
    AttendanceGrid* candidateGrid() const { return m_candidateGrid; }
    const CandidateModel& candidates() const { return *m_candidates; }

signals:
    void closeRequested();

private:
    QLabel* m_who;
    QLabel* m_schedule;
    QLabel* m_day;
    QTextBrowser* m_steps;
    CandidateModel* m_candidates;
    AttendanceGrid* m_candidateGrid;
    QStringList m_lines;
};

} // namespace kova
