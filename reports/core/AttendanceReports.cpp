#include "reports/core/AttendanceReports.h"

#include "reports/core/ReportFrame.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace kova::reports {

namespace {

constexpr double DetailHeight = 12;
constexpr double LateRowMaxHeight = 48;
constexpr double PayRowHeight = 14;
constexpr double TotalHeight = 16;

QString dayHeader(int day)
{
    return u"%1"_s.arg(day, 2, 10, QLatin1Char('0'));
}

QString staffLabel(const QString& nomPrenom, const QString& matricule)
{
    return u"%1 (%2)"_s.arg(nomPrenom.trimmed(), matricule);
}

double contentWidth()
{
    return a4Landscape().width() - attendanceMargins().left() - attendanceMargins().right();
}

QString dateTimeText(const QDateTime& value)
{
    return value.isValid() ? value.toString(u"dd/MM/yyyy HH:mm:ss"_s) : QString();
}

// The monthly reports' outline: each staff member, then each of their rows.
void outlineOfMonthlyRows(ReportFrame& frame, const QList<MonthlyResultRow>& rows)
{
    QStringList keys, staff, lines;
    for (const MonthlyResultRow& r : rows) {
        keys << r.result.matricule;
        staff << staffLabel(r.nomPrenom, r.result.matricule);
        lines << u"%1 — %2"_s.arg(r.result.mois, r.result.nomTiming);
    }
    frame.addOutline(keys, staff, lines);
}

} // namespace

QString reportName(ReportKind kind)
{
    switch (kind) {
    case ReportKind::Presence:
        return u"R_RESULT"_s;
    case ReportKind::Pay:
        return u"R_PAYE"_s;
    case ReportKind::PunchStatus:
        break;
    }
    return u"R_ETAT_POINTAGE"_s;
}

QString reportTitle(ReportKind kind)
{
    switch (kind) {
    case ReportKind::Presence:
        return u"ETAT DE POINTAGE"_s;
    case ReportKind::Pay:
        return u"ETAT DE PAYE"_s;
    case ReportKind::PunchStatus:
        break;
    }
    // Not "ETAT DE PAYE": this page lists punches and states, no pay.
    return u"ETAT POINTAGE"_s;
}

CellLook presenceDayLook(const QString& stateCode)
{
    if (stateCode == u"W")
        return {colour::HeaderBlue, false};
    if (stateCode.size() <= 1)
        return {stateCode == u"A" ? colour::Absent : colour::Present, false};
    return {colour::Late, true};
}

CellLook lateTimeLook(const QString& timeRd)
{
    if (timeRd.size() >= 2)
        return {colour::Late, true};
    return {};
}

qint64 toCents(double amount)
{
    return std::llround(amount * 100.0);
}

QString payAmountText(qint64 cents)
{
    const bool negative = cents < 0;
    const quint64 magnitude = negative ? quint64(-(cents + 1)) + 1 : quint64(cents);
    QString whole = QString::number(magnitude / 100);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QLatin1Char(' '));
    return u"%1%2.%3  "_s.arg(negative ? u"-"_s : QString(), whole)
        .arg(int(magnitude % 100), 2, 10, QLatin1Char('0'));
}

QString commonValue(const QStringList& values)
{
    if (values.isEmpty())
        return {};
    for (const QString& v : values)
        if (v != values.first())
            return u"(plusieurs)"_s;
    return values.first();
}

ReportDefinition presenceReport(const ReportHeading& heading, const QList<MonthlyResultRow>& rows)
{
    QList<ReportColumn> columns{{u"MOIS"_s, 38},
                                {u"MATRICULE"_s, 46},
                                {u"TIMING"_s, 42},
                                {u"NOM & PRENOM"_s, 108, Qt::AlignLeft | Qt::AlignVCenter}};
    for (int day = 1; day <= 31; ++day)
        columns.append({dayHeader(day), 15.4});
    for (const char* counter : {"F", "W", "C", "P", "A", "R"})
        columns.append({QString::fromLatin1(counter), 13});
    columns.append({u"RT"_s, 17});
    double used = 0;
    for (const ReportColumn& c : columns)
        used += c.width;
    columns.append({u"T"_s, contentWidth() - used}); // what is left of the width
    ReportFrame frame(ReportKind::Presence, heading, columns, true);
    ReportDefinition& d = frame.definition();

    const int text = frame.font(7);
    const int code = frame.font(6.5);
    QList<int> fonts;
    for (int c = 0; c < columns.size(); ++c)
        fonts << (c >= 4 && c < 4 + 31 ? code : c == 4 + 31 + 6 ? code : text);
    d.details.reserve(rows.size());
    d.table.rows.reserve(rows.size());
    for (const MonthlyResultRow& r : rows) {
        const MonthlyRow& m = r.result;
        QList<RowCell> cells;
        cells.reserve(columns.size());
        cells << RowCell{m.mois} << RowCell{m.matricule} << RowCell{m.nomTiming} << RowCell{r.nomPrenom};
        for (const QString& state : m.stateCodes)
            cells.append({state, {}, presenceDayLook(state)});
        for (int counter : {m.F, m.W, m.C, m.P, m.A, m.R})
            cells.append({QString::number(counter), counter});
        cells.append({r.display.TIME_RD, {}, lateTimeLook(r.display.TIME_RD)});
        cells.append({QString::number(m.T_M), m.T_M});
        Band& band = frame.addRow(cells, DetailHeight, text, fonts);
        band.stretch = true;
        band.maxHeight = LateRowMaxHeight;
    }
    frame.addSignature(d.summary, 10);
    outlineOfMonthlyRows(frame, rows);
    return frame.take();
}

ReportDefinition payReport(const ReportHeading& heading, const QList<MonthlyResultRow>& rows)
{
    const double width = contentWidth();
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const QList<ReportColumn> columns{{u"MOIS"_s, 70},     {u"MATRICULE"_s, 90},
                                      {u"TIMING"_s, 100},  {u"NOM & PRENOM"_s, width - 500, left},
                                      {u"TIME TR"_s, 100}, {u"SOME"_s, 140, right}};
    ReportFrame frame(ReportKind::Pay, heading, columns, false);
    ReportDefinition& d = frame.definition();
    const int text = frame.font(8);
    qint64 total = 0;
    d.details.reserve(rows.size());
    for (const MonthlyResultRow& r : rows) {
        const qint64 cents = toCents(r.display.PAYE_ARENDI);
        total += cents;
        frame.addRow({{r.result.mois},
                      {r.result.matricule},
                      {r.result.nomTiming},
                      {r.nomPrenom},
                      {r.display.TIME_TR},
                      {payAmountText(cents), double(cents) / 100.0}},
                     PayRowHeight, text);
    }
    // The total under the amounts, then the signature place.
    const int bold = frame.font(8, true);
    BandCell label;
    label.rect = QRectF(frame.columnLeft(4), 0, columns.at(4).width, TotalHeight);
    label.text = u"T O T A L"_s;
    label.style = {bold, colour::HeaderBlue, ReportColour::black(), Qt::AlignCenter, false, true};
    BandCell sum = label;
    sum.rect = QRectF(frame.columnLeft(5), 0, columns.at(5).width, TotalHeight);
    sum.text = payAmountText(total);
    sum.style.align = right;
    d.summary.cells << label << sum;
    d.summary.height = TotalHeight;
    frame.addSignature(d.summary, TotalHeight + 12);
    d.table.totals = {
        {}, {}, {}, {}, {u"T O T A L"_s, colour::HeaderBlue}, {double(total) / 100.0, colour::HeaderBlue}};
    d.table.summedColumns = {5};
    d.table.moneyColumns = {5};
    outlineOfMonthlyRows(frame, rows);
    return frame.take();
}

ReportDefinition punchStatusReport(const ReportHeading& heading, const QList<DailyRow>& rows)
{
    const double width = contentWidth();
    const QList<ReportColumn> columns{{u"MOIS"_s, 48},
                                      {u"MATRICULE"_s, 60},
                                      {u"TIMING"_s, 66},
                                      {u"NOM & PRENOM"_s, width - 712, Qt::AlignLeft | Qt::AlignVCenter},
                                      {u"JOUR"_s, 96},
                                      {u"ETAT"_s, 36},
                                      {u"DEBUT"_s, 98},
                                      {u"FIN"_s, 98},
                                      {u"ANOMALIE"_s, 210, Qt::AlignLeft | Qt::AlignVCenter}};
    ReportFrame frame(ReportKind::PunchStatus, heading, columns, false);
    ReportDefinition& d = frame.definition();
    const int text = frame.font(8);
    QStringList keys, staff, lines;
    for (const DailyRow& r : rows) {
        // Placeholders are no punches: a day without a real one prints no start and end.
        const bool punched = !r.punches.isEmpty();
        const QString day = punchStatusDayText(r.jour);
        const CellLook anomaly{r.anomalie.isEmpty() ? ReportColour() : colour::Absent, false};
        frame.addRow({{r.mois},
                      {r.matricule},
                      {r.nomTiming},
                      {r.nomPrenom},
                      {day},
                      {r.etat},
                      punched ? RowCell{dateTimeText(r.debut), r.debut} : RowCell{u"aucun pointage"_s},
                      punched ? RowCell{dateTimeText(r.fin), r.fin} : RowCell{QString()},
                      {r.anomalie, {}, anomaly}},
                     13, text);
        keys << r.matricule;
        staff << staffLabel(r.nomPrenom, r.matricule);
        lines << u"%1 — %2"_s.arg(r.jour.toString(u"dd/MM/yyyy"_s), r.nomTiming);
    }
    d.table.dateTimeColumns = {6, 7};
    frame.addSignature(d.summary, 10);
    frame.addOutline(keys, staff, lines);
    return frame.take();
}

QString punchStatusDayText(const QDate& day)
{
    static const char* const Names[] = {"lundi",    "mardi",  "mercredi", "jeudi",
                                        "vendredi", "samedi", "dimanche"};
    if (!day.isValid())
        return {};
    return u"%1 %2"_s.arg(QString::fromLatin1(Names[day.dayOfWeek() - 1]), day.toString(u"dd/MM/yyyy"_s));
}

} // namespace kova::reports
