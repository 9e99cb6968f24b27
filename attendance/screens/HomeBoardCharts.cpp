// The month's charts of the home page's board.

#include "attendance/screens/HomeBoardPage.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFont>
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

// The anomalies' names, short enough for the chart's axis.
QString shortName(const QString& anomaly)
{
    if (anomaly.startsWith(u"absent"))
        return u"absent sans congé"_s;
    if (anomaly == u"pointage hors fenêtres")
        return u"hors fenêtres"_s;
    if (anomaly == u"pointages rapprochés")
        return u"rapprochés"_s;
    return anomaly;
}

QFont smallFont()
{
    QFont font;
    font.setPixelSize(10);
    return font;
}

// Hours worked (wide bars, hours on the left) and lateness (narrow bars drawn over them,
// minutes on the right) per category.
// `everyDay`: the categories are the month's days, labelled every five days.
void hoursChart(QChartView* view, const QString& title, const QStringList& categories,
                const QList<double>& hours, const QList<double>& lateHours, bool everyDay)
{
    QChart* chart = freshChart(view, title);
    auto* worked = barSet(u"Heures travaillées"_s, Hours);
    auto* lateness = barSet(u"Retards (min)"_s, Late);
    worked->append(hours);
    double topHours = 1;
    double topMinutes = 10;
    for (double h : hours)
        topHours = qMax(topHours, h);
    for (double h : lateHours) {
        *lateness << h * 60;
        topMinutes = qMax(topMinutes, h * 60);
    }
    auto* workedSeries = new QBarSeries;
    workedSeries->append(worked);
    workedSeries->setBarWidth(0.8);
    auto* lateSeries = new QBarSeries;
    lateSeries->append(lateness);
    lateSeries->setBarWidth(0.35);
    chart->addSeries(workedSeries);
    chart->addSeries(lateSeries);
    QAbstractAxis* x = nullptr;
    if (everyDay) {
        auto* days = new QCategoryAxis;
        days->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        days->setRange(-0.5, categories.size() - 0.5);
        for (int i = 0; i < categories.size(); ++i)
            if (i == 0 || (i + 1) % 5 == 0)
                days->append(categories.at(i), i);
        x = days;
    } else {
        auto* names = new QBarCategoryAxis;
        names->append(categories);
        names->setLabelsAngle(-25);
        x = names;
        chart->legend()->hide();
    }
    x->setLabelsFont(smallFont());
    auto* y = new QValueAxis;
    y->setLabelFormat(u"%.0f h"_s);
    y->setRange(0, topHours * 1.1);
    y->setLabelsFont(smallFont());
    auto* minutes = new QValueAxis;
    minutes->setLabelFormat(u"%.0f min"_s);
    minutes->setRange(0, topMinutes * 1.1);
    minutes->setLabelsFont(smallFont());
    minutes->setLabelsColor(Late.darker(130));
    minutes->setGridLineVisible(false);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    chart->addAxis(minutes, Qt::AlignRight);
    workedSeries->attachAxis(x);
    workedSeries->attachAxis(y);
    lateSeries->attachAxis(x);
    lateSeries->attachAxis(minutes);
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
               hours, late, true);

    QStringList departments;
    hours.clear();
    late.clear();
    for (const BoardDepartment& d : m_board->departments) {
        departments << (d.departement.isEmpty() ? u"(sans)"_s : d.departement);
        hours << d.hours;
        late << d.lateHours;
    }
    hoursChart(m_perDepartment, u"Par département"_s, departments, hours, late, false);

    QChart* chart = freshChart(m_anomalies, u"Anomalies du mois"_s);
    auto* set = barSet(u"Lignes"_s, QColor(0xB0, 0x3A, 0x2E));
    QStringList kinds;
    int top = 1;
    for (const auto& [name, n] : m_board->anomalies) {
        kinds << shortName(name);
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
    y->setLabelsFont(smallFont());
    auto* x = new QValueAxis;
    x->setLabelFormat(u"%d"_s);
    x->setLabelsFont(smallFont());
    x->setRange(0, top * 1.15);
    chart->addAxis(y, Qt::AlignLeft);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(y);
    series->attachAxis(x);
}

} // namespace kova
