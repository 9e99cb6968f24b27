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
// minutes on the right) per day of the month, labelled every five days.
void hoursChart(QChartView* view, const QString& title, const QStringList& categories,
                const QList<double>& hours, const QList<double>& lateHours)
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
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setRange(-0.5, categories.size() - 0.5);
    for (int i = 0; i < categories.size(); ++i)
        if (i == 0 || (i + 1) % 5 == 0)
            x->append(categories.at(i), i);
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

// A name on at most `width` characters, cut with an ellipsis.
QString elided(const QString& name, int width)
{
    return name.size() <= width ? name : name.left(width - 1) + u"…"_s;
}

// The same per department, as horizontal bars: the names read across on the left, whatever
// their length and number, hours below and lateness's minutes at the end of its bars.
void departmentsChart(QChartView* view, const QString& title, const QStringList& names,
                      const QList<double>& hours, const QList<double>& lateHours)
{
    constexpr int NameWidth = 14;
    QChart* chart = freshChart(view, title);
    chart->legend()->hide();
    auto* worked = barSet(u"Heures travaillées"_s, Hours);
    auto* lateness = barSet(u"Retards (min)"_s, Late);
    double topHours = 1;
    double topMinutes = 10;
    // The axis counts from the bottom: the first department is put last to read at the top.
    for (qsizetype i = hours.size() - 1; i >= 0; --i) {
        *worked << hours.at(i);
        topHours = qMax(topHours, hours.at(i));
    }
    for (qsizetype i = lateHours.size() - 1; i >= 0; --i) {
        *lateness << lateHours.at(i) * 60;
        topMinutes = qMax(topMinutes, lateHours.at(i) * 60);
    }
    auto* workedSeries = new QHorizontalBarSeries;
    workedSeries->append(worked);
    workedSeries->setBarWidth(0.8);
    // The minutes at the end of their bars: a second axis of labels would not fit above.
    auto* lateSeries = new QHorizontalBarSeries;
    lateSeries->append(lateness);
    lateSeries->setBarWidth(0.35);
    lateSeries->setLabelsVisible(true);
    lateSeries->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    lateSeries->setLabelsFormat(u"@value min"_s);
    lateSeries->setLabelsPrecision(4);
    lateness->setLabelColor(Late.darker(130));
    lateness->setLabelFont(smallFont());
    chart->addSeries(workedSeries);
    chart->addSeries(lateSeries);
    auto* categories = new QBarCategoryAxis;
    QStringList shown;
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        QString label = elided(names.at(i), NameWidth);
        // Two names cut alike stay two categories.
        while (shown.contains(label))
            label += u' ';
        shown << label;
    }
    categories->append(shown);
    categories->setLabelsFont(smallFont());
    auto* x = new QValueAxis;
    x->setLabelFormat(u"%.0f h"_s);
    x->setRange(0, topHours * 1.1);
    x->setTickCount(3);
    x->setLabelsFont(smallFont());
    // Room at the right for the longest bar's label.
    auto* minutes = new QValueAxis;
    minutes->setRange(0, topMinutes * 2);
    minutes->setVisible(false);
    chart->addAxis(categories, Qt::AlignLeft);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(minutes, Qt::AlignTop);
    workedSeries->attachAxis(categories);
    workedSeries->attachAxis(x);
    lateSeries->attachAxis(categories);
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
               hours, late);

    QStringList departments;
    hours.clear();
    late.clear();
    for (const BoardDepartment& d : m_board->departments) {
        departments << (d.departement.isEmpty() ? u"(sans)"_s : d.departement);
        hours << d.hours;
        late << d.lateHours;
    }
    departmentsChart(m_perDepartment, u"Par département"_s, departments, hours, late);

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
