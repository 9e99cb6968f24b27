#include "attendance/DayExplainer.h"

#include "attendance/MonthlyRules.h"

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

constexpr qint64 MsPerDay = 86'400'000;

// A time-of-day column holds its value modulo a day.
qint64 asTimeOfDay(qint64 ms)
{
    return ((ms % MsPerDay) + MsPerDay) % MsPerDay;
}

QDateTime midnight(const QDate& day)
{
    return day.startOfDay(Qt::UTC);
}

// The punch nearest to the reference: the later one on a tie. A nearest punch after the
// reference counts only when it is dated the day or the next; otherwise the instant the
// reference minus the distance is taken.
PickedPunch pick(const QList<qint64>& candidates, qint64 reference, qint64 before, qint64 after)
{
    PickedPunch p;
    p.referenceMs = reference;
    p.windowOpenMs = reference - before;
    p.windowCloseMs = reference + after;
    for (qint64 c : candidates) {
        if (c <= reference && (!p.belowMs || c > *p.belowMs))
            p.belowMs = c;
        if (c >= reference && (!p.aboveMs || c < *p.aboveMs))
            p.aboveMs = c;
    }
    if (!p.belowMs || (p.aboveMs && reference - *p.belowMs > *p.aboveMs - reference))
        p.distanceMs = *p.aboveMs - reference;
    else
        p.distanceMs = reference - *p.belowMs;
    if (p.aboveMs && *p.aboveMs - reference == p.distanceMs && *p.aboveMs >= 0 && *p.aboveMs < 2 * MsPerDay) {
        p.pickedMs = *p.aboveMs;
        p.rule = p.distanceMs == 0 ? PickRule::Exact : PickRule::Above;
    } else {
        p.pickedMs = reference - p.distanceMs;
        const bool punchThere = p.belowMs && *p.belowMs == p.pickedMs;
        p.rule = p.distanceMs == 0 ? PickRule::Exact : punchThere ? PickRule::Below : PickRule::Mirrored;
    }
    p.snapped = p.pickedMs >= p.windowOpenMs && p.pickedMs <= p.windowCloseMs;
    p.retainedMs = p.snapped ? reference : p.pickedMs;
    p.deviationMs = std::llabs(p.retainedMs - reference);
    return p;
}

// Part of the break between the retained start and end, as the stored column holds it.
std::pair<BreakCase, qint64> breakOverlap(const ExplainSchedule& s, qint64 start, qint64 end)
{
    const qint64 length = s.breakPlaced ? s.breakLengthMs : 0;
    if (length == 0)
        return {BreakCase::NoBreak, 0};
    const qint64 from = s.breakDebutMs;
    const qint64 to = s.breakFinMs;
    if (from >= end || to <= start)
        return {BreakCase::Outside, 0};
    if (from >= start && to <= end)
        return {BreakCase::Whole, length};
    if (from >= start)
        return {BreakCase::CutAtEnd, end - from};
    return {BreakCase::CutAtStart, to < end ? to - start : end - start};
}

// The day's number in the numbering of the database kind.
int weekdayNumber(const QDate& day, Dialect dialect)
{
    const int iso = day.dayOfWeek(); // Monday 1 ... Sunday 7
    return dialect == Dialect::SqlServer ? iso % 7 + 1 : iso;
}

bool isLeaveDay(const QList<ExplainLeave>& periods, const QDate& day)
{
    return std::any_of(periods.cbegin(), periods.cend(), [&day](const ExplainLeave& v) {
        return v.debut.isValid() && v.fin.isValid() && v.debut <= day && day <= v.fin &&
               day <= v.debut.addDays(60);
    });
}

void fillViewColumns(const ExplainData& data, DayExplanation& e)
{
    const ExplainSchedule& s = *e.schedule;
    const ExplainStaff& staff = *e.staff;
    DailyRow& row = e.row;
    row.matricule = e.matricule;
    row.nomTiming = s.name;
    row.mois = e.jour.toString(u"yyyy-MM"_s);
    row.jour = e.jour;
    row.debut = midnight(e.jour).addMSecs(e.start.retainedMs);
    row.fin = midnight(e.jour).addMSecs(e.end.retainedMs);
    row.nomPrenom = staff.nomPrenom;
    row.etablissement = staff.etablissement;
    row.departement = staff.departement;
    row.nPointeus = staff.nPointeus;
    row.bloque = staff.bloque;
    row.dureeMs = *s.dureeMs;
    row.dureeBreakTimeMs = s.breakLengthMs;
    row.prixHB = s.prixHB;
    row.joursFeriesInclu = s.joursFeriesInclu;

    const QString number = QString::number(weekdayNumber(e.jour, data.dialect));
    row.weekend = (QLatin1Char(',') + s.weekday1 + QLatin1Char(','))
                          .contains(QLatin1Char(',') + number + QLatin1Char(','))
                      ? u"W"_s
                      : QString();
    row.travailMs = asTimeOfDay(std::llabs(row.dureeMs - row.retardMs));
    e.rateIsComplete = std::llabs(row.dureeMs - row.retardMs) == row.dureeMs;
    row.prixH = e.rateIsComplete ? s.prixHC : s.prixH;
    const auto holiday = data.holidays.constFind(row.debut.date());
    row.fetes = holiday != data.holidays.cend() && holiday->has_value() ? **holiday : QString();
    row.f = holiday != data.holidays.cend() && holiday->has_value() ? u"F"_s : QString();
    row.conge = isLeaveDay(data.leaveByStaff.value(e.matricule), e.jour) ? u"C"_s : QString();
    row.etat = row.retardMs == 0 ? u"P"_s : row.retardMs == row.dureeMs ? u"A"_s : u"R"_s;
    calculateDailyFields(row);

    MonthlyBuilder month;
    month.add(row);
    e.dayCode = month.rows().constFirst().dayCodes[e.jour.day() - 1];
    e.stateCode = month.rows().constFirst().stateCodes[e.jour.day() - 1];
}

} // namespace

QDateTime DayExplanation::startPunch() const
{
    return outcome == Outcome::Row || outcome == Outcome::NotAssigned
               ? midnight(jour).addMSecs(start.pickedMs)
               : QDateTime();
}

QDateTime DayExplanation::endPunch() const
{
    return outcome == Outcome::Row || outcome == Outcome::NotAssigned ? midnight(jour).addMSecs(end.pickedMs)
                                                                      : QDateTime();
}

DayExplanation explainDay(const ExplainData& data, const QString& matricule, const QDate& jour,
                          const QString& scheduleName)
{
    DayExplanation e;
    e.matricule = matricule;
    e.jour = jour;
    e.scheduleName = scheduleName;

    const auto staff = data.staff.constFind(matricule);
    if (staff == data.staff.cend()) {
        e.outcome = DayExplanation::Outcome::UnknownStaff;
        return e;
    }
    e.staff = *staff;
    if (const ExplainSchedule* s = data.schedule(scheduleName))
        e.schedule = *s;
    if (!staff->type) {
        e.outcome = DayExplanation::Outcome::NoType;
        return e;
    }
    if (!e.schedule) {
        e.outcome = DayExplanation::Outcome::UnknownSchedule;
        return e;
    }
    if (!e.schedule->computable()) {
        e.outcome = DayExplanation::Outcome::IncompleteSchedule;
        return e;
    }

    // Candidates: every punch from the day before to two days after, both ends included.
    const QDateTime dayStart = midnight(jour);
    const QDateTime from = midnight(jour.addDays(-1));
    const QDateTime to = midnight(jour.addDays(2));
    const QList<ExplainPunch> punches = data.punchesByStaff.value(matricule);
    auto first = std::lower_bound(punches.cbegin(), punches.cend(), from,
                                  [](const ExplainPunch& p, const QDateTime& t) { return p.temps < t; });
    QList<qint64> offsets;
    bool dated = false;
    for (auto it = first; it != punches.cend() && it->temps <= to; ++it) {
        const qint64 ms = dayStart.msecsTo(it->temps);
        offsets.append(ms);
        dated = dated || it->temps.date() == jour;
        e.candidates.append({it->temps, it->state, 0, 0, false, false});
    }
    if (!dated) {
        e.outcome = DayExplanation::Outcome::NoPunch;
        return e;
    }

    const ExplainSchedule& s = *e.schedule;
    e.start = pick(offsets, *s.debutMs, s.minDebutMs, s.maxDebutMs);
    e.end = pick(offsets, *s.finMs, s.minFinMs, s.maxFinMs);
    for (ExplainCandidate& c : e.candidates) {
        const qint64 ms = dayStart.msecsTo(c.temps);
        c.fromStartMs = ms - e.start.referenceMs;
        c.fromEndMs = ms - e.end.referenceMs;
        c.pickedForStart = ms == e.start.pickedMs;
        c.pickedForEnd = ms == e.end.pickedMs;
    }

    e.deviationMs = e.start.deviationMs + e.end.deviationMs;
    e.lateCapped = e.deviationMs >= *s.dureeMs;
    e.row.retardMs = asTimeOfDay(e.lateCapped ? *s.dureeMs : e.deviationMs);
    const auto [breakCase, breakMs] = breakOverlap(s, e.start.retainedMs, e.end.retainedMs);
    e.breakCase = breakCase;
    e.breakStartMs = s.breakDebutMs;
    e.breakEndMs = s.breakFinMs;
    e.row.breakTimeMs = asTimeOfDay(breakMs);
    fillViewColumns(data, e);

    // The row is kept when a line of the type covers the date of the retained start.
    const QDate startDate = e.row.debut.date();
    for (const ExplainLine& line : data.linesByType.value(*staff->type)) {
        if (line.schedule == s.name && line.fin.isValid() && line.debut <= startDate &&
            startDate <= line.fin) {
            e.coveringLine = line;
            break;
        }
    }
    e.outcome = e.coveringLine ? DayExplanation::Outcome::Row : DayExplanation::Outcome::NotAssigned;
    return e;
}

QStringList schedulesOfStaff(const ExplainData& data, const QString& matricule)
{
    const auto staff = data.staff.constFind(matricule);
    QStringList names;
    if (staff == data.staff.cend() || !staff->type)
        return names;
    const QList<ExplainLine> lines = data.linesByType.value(*staff->type);
    for (const ExplainSchedule& s : data.schedules)
        if (std::any_of(lines.cbegin(), lines.cend(),
                        [&s](const ExplainLine& l) { return l.schedule == s.name; }))
            names << s.name;
    return names;
}

} // namespace kova
