// The month's charts of the home page's board.

#include "attendance/screens/HomeBoardPage.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalBarSeries>
#include <QValueAxis>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QColor Hours(0x3D, 0x6F, 0xC4);
const QColor Late(0xE0, 0x8A, 0x1E);

QChart* freshChart(QChartView* view, const QString& title)
{
    QChart* chart = view->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

QBarSet* barSet(const QString& name, const QColor& colour)
{
    auto* set = new QBarSet(name);
    set->setColor(colour);
    set->setBorderColor(colour);
    return set;
}

// Hours and late hours per category, on one value axis.
void hoursChart(QChartView* view, const QString& title, const QStringList& categories,
                const QList<double>& hours, const QList<double>& late)
{
    QChart* chart = freshChart(view, title);
    auto* worked = barSet(u"Heures travaillées"_s, Hours);
    auto* lateness = barSet(u"Heures de retard"_s, Late);
    worked->append(hours);
    lateness->append(late);
    auto* series = new QBarSeries;
    series->append(worked);
    series->append(lateness);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    auto* y = new QValueAxis;
    y->setLabelFormat(u"%.0f h"_s);
    double top = 1;
    for (double h : hours)
        top = qMax(top, h);
    y->setRange(0, top * 1.1);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

} // namespace

void HomeBoardPage::showCharts()
{
    QStringList days;
    QList<double> hours;
    QList<double> late;
    for (const BoardDay& d : m_board->days) {
        days << QString::number(d.day.day());
        hours << d.hours;
        late << d.lateHours;
    }
    hoursChart(m_perDay, u"Heures et retards par jour — %1"_s.arg(m_board->day.toString(u"MM/yyyy"_s)), days,
               hours, late);

    QStringList departments;
    hours.clear();
    late.clear();
    for (const BoardDepartment& d : m_board->departments) {
        departments << (d.departement.isEmpty() ? u"(sans)"_s : d.departement);
        hours << d.hours;
        late << d.lateHours;
    }
    hoursChart(m_perDepartment, u"Par département"_s, departments, hours, late);

    QChart* chart = freshChart(m_anomalies, u"Anomalies du mois"_s);
    auto* set = barSet(u"Lignes"_s, QColor(0xB0, 0x3A, 0x2E));
    QStringList kinds;
    int top = 1;
    for (const auto& [name, n] : m_board->anomalies) {
        kinds << name;
        *set << n;
        top = qMax(top, n);
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    chart->addSeries(series);
    chart->legend()->hide();
    auto* y = new QBarCategoryAxis;
    y->append(kinds);
    auto* x = new QValueAxis;
    x->setLabelFormat(u"%d"_s);
    x->setRange(0, top * 1.15);
    chart->addAxis(y, Qt::AlignLeft);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(y);
    series->attachAxis(x);
}

} // namespace kova
