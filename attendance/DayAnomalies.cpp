#include "attendance/DayAnomalies.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

bool isReal(const QString& state)
{
    return state != u"N"_s;
}

// One row of a staff member as the explainer pairs it: its span, its windows and the
// punches taken as its start and end.
struct PairedDay
{
    QDate jour;
    QString schedule;
    QDateTime open;  // the arrival window's opening
    QDateTime close; // the departure window's closing
    QDateTime startReference;
    QDateTime endReference;
    QDateTime arrivalOpen, arrivalClose, departureOpen, departureClose;
    QDateTime breakStart, breakEnd; // invalid without a placed break
    QDateTime startPick;            // invalid when the start is no real punch
    QDateTime endPick;
    bool outside = false;   // owns a punch that nothing uses
    bool closePair = false; // owns one of two punches less than 2 minutes apart

    bool spans(const QDateTime& t) const { return open <= t && t <= close; }
    bool uses(const QDateTime& t) const
    {
        // A punch at lunch (out and back in during the break) is part of the day, not a stray one.
        return t == startPick || t == endPick || (arrivalOpen <= t && t <= arrivalClose) ||
               (departureOpen <= t && t <= departureClose) ||
               (breakStart.isValid() && breakStart <= t && t <= breakEnd);
    }
};

std::optional<PairedDay> paired(const DayExplanation& e)
{
    if (e.outcome != DayExplanation::Outcome::Row && e.outcome != DayExplanation::Outcome::NotAssigned)
        return std::nullopt;
    const QDateTime midnight = e.jour.startOfDay(Qt::UTC);
    PairedDay p;
    p.jour = e.jour;
    p.schedule = e.scheduleName;
    p.startReference = midnight.addMSecs(e.start.referenceMs);
    p.endReference = midnight.addMSecs(e.end.referenceMs);
    p.arrivalOpen = midnight.addMSecs(e.start.windowOpenMs);
    p.arrivalClose = midnight.addMSecs(e.start.windowCloseMs);
    p.departureOpen = midnight.addMSecs(e.end.windowOpenMs);
    p.departureClose = midnight.addMSecs(e.end.windowCloseMs);
    if (e.breakCase != BreakCase::NoBreak) {
        p.breakStart = midnight.addMSecs(e.breakStartMs);
        p.breakEnd = midnight.addMSecs(e.breakEndMs);
    }
    p.open = std::min(p.arrivalOpen, p.departureClose);
    p.close = std::max(p.arrivalOpen, p.departureClose);
    for (const ExplainCandidate& c : e.candidates) {
        if (!isReal(c.state))
            continue;
        if (c.pickedForStart)
            p.startPick = c.temps;
        if (c.pickedForEnd)
            p.endPick = c.temps;
    }
    return p;
}

QString dayKey(const QString& schedule, const QDate& jour)
{
    return schedule + u'\x1f' + jour.toString(Qt::ISODate);
}

bool isWorkingDay(const DailyRow& row)
{
    const bool holidayOff = row.f == u"F"_s && row.joursFeriesInclu.value_or(0) == 1;
    return row.weekend != u"W"_s && row.conge != u"C"_s && !holidayOff;
}

// Punches less than ClosePunchMs apart count once.
int distinctPunches(const QList<QDateTime>& sorted)
{
    int count = 0;
    QDateTime kept;
    for (const QDateTime& t : sorted) {
        if (kept.isValid() && kept.msecsTo(t) < ClosePunchMs)
            continue;
        kept = t;
        ++count;
    }
    return count;
}

void sortUnique(QList<QDateTime>& list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Names the anomaly of one row (index `self` of its staff member's rows, -1 for a row the
// explainer does not keep) from its pairing and the punches it owns.
void nameRow(DailyRow& row, const PairedDay& day, qsizetype self, const QList<QDateTime>& real,
             const QList<qsizetype>& takers, const QList<QDateTime>& owned)
{
    // The row's punches: those of its span and those it takes, less those another row
    // takes for a nearer reference (last night's exit is no punch of this morning's row).
    QList<QDateTime> own;
    for (qsizetype k = 0; k < real.size(); ++k) {
        const QDateTime& t = real.at(k);
        const bool mine = day.spans(t) || t == day.startPick || t == day.endPick;
        if (mine && (takers.at(k) < 0 || takers.at(k) == self))
            own << t;
    }
    sortUnique(own);
    row.punches = own + owned;
    sortUnique(row.punches);
    row.missingAt = day.startReference;

    AnomalyKind kind = AnomalyKind::None;
    const bool samePunch =
        day.startPick.isValid() && day.startPick == day.endPick && own.contains(day.startPick);
    if (own.isEmpty()) {
        if (isWorkingDay(row))
            kind = AnomalyKind::AbsentWorkday;
    } else if (distinctPunches(own) == 1 || samePunch || row.fin < row.debut) {
        // The lone punch: the one taken twice, else the end taken before the start.
        QDateTime lone = own.constFirst();
        if (samePunch)
            lone = day.startPick;
        else if (distinctPunches(own) != 1 && own.contains(day.endPick))
            lone = day.endPick;
        const bool isEntry =
            std::llabs(lone.msecsTo(day.startReference)) <= std::llabs(lone.msecsTo(day.endReference));
        kind = isEntry ? AnomalyKind::MissingExit : AnomalyKind::MissingEntry;
        row.missingAt = isEntry ? day.endReference : day.startReference;
    } else if (day.outside) {
        kind = AnomalyKind::OutsideWindows;
    } else if (day.closePair) {
        kind = AnomalyKind::ClosePunches;
    } else if (row.f == u"F"_s) {
        kind = AnomalyKind::HolidayWorked;
    }
    row.anomalie = kind == AnomalyKind::None ? QString() : anomalyName(kind);
}

// The rows of one staff member, from the explainer's pairing of every day they punched.
void nameStaffRows(const ExplainData& data, const QString& matricule, const QDate& first, const QDate& last,
                   QList<DailyRow*>& rows)
{
    const QList<ExplainPunch> punches = data.punchesByStaff.value(matricule);
    QList<QDate> days;
    QList<QDateTime> real;
    for (const ExplainPunch& p : punches) {
        const QDate d = p.temps.date();
        if (d >= first && d <= last && (days.isEmpty() || days.constLast() != d))
            days << d;
        if (isReal(p.state))
            real << p.temps;
    }

    QList<PairedDay> paireds;
    QHash<QString, qsizetype> byKey;
    const QStringList schedules = schedulesOfStaff(data, matricule);
    for (const QDate& d : std::as_const(days)) {
        for (const QString& s : schedules) {
            const DayExplanation e = explainDay(data, matricule, d, s);
            if (e.outcome != DayExplanation::Outcome::Row)
                continue;
            byKey.insert(dayKey(s, d), paireds.size());
            paireds << *paired(e);
        }
    }

    // A punch taken by several rows is the taking of the row whose reference is nearest.
    QList<qsizetype> takers;
    for (const QDateTime& t : std::as_const(real)) {
        qsizetype taker = -1;
        qint64 nearest = 0;
        for (qsizetype i = 0; i < paireds.size(); ++i) {
            const PairedDay& p = paireds.at(i);
            for (const auto& [pick, reference] :
                 {std::pair(p.startPick, p.startReference), std::pair(p.endPick, p.endReference)}) {
                const qint64 distance = std::llabs(t.msecsTo(reference));
                if (pick == t && (taker < 0 || distance < nearest)) {
                    taker = i;
                    nearest = distance;
                }
            }
        }
        takers << taker;
    }

    // Each real punch belongs to the row that takes it, else to the first row whose span
    // holds it, else to the first row dated its day; it is used when a row takes it or a
    // window holds it.
    QHash<qsizetype, QList<QDateTime>> ownedBy;
    QList<qsizetype> owners;
    for (qsizetype k = 0; k < real.size(); ++k) {
        const QDateTime& t = real.at(k);
        qsizetype owner = takers.at(k);
        for (qsizetype i = 0; i < paireds.size() && owner < 0; ++i)
            if (paireds.at(i).spans(t))
                owner = i;
        for (qsizetype i = 0; i < paireds.size() && owner < 0; ++i)
            if (paireds.at(i).jour == t.date())
                owner = i;
        owners << owner;
        if (owner < 0)
            continue;
        ownedBy[owner] << t;
        const bool used =
            std::any_of(paireds.cbegin(), paireds.cend(), [&t](const PairedDay& p) { return p.uses(t); });
        if (!used)
            paireds[owner].outside = true;
    }
    for (qsizetype i = 0; i + 1 < real.size(); ++i) {
        if (real.at(i).msecsTo(real.at(i + 1)) >= ClosePunchMs)
            continue;
        for (qsizetype owner : {owners.at(i), owners.at(i + 1)})
            if (owner >= 0)
                paireds[owner].closePair = true;
    }

    for (DailyRow* row : rows) {
        const auto found = byKey.constFind(dayKey(row->nomTiming, row->jour));
        if (found != byKey.cend()) {
            nameRow(*row, paireds.at(*found), *found, real, takers, ownedBy.value(*found));
            continue;
        }
        // A row the explainer does not keep (stored before the punches changed): its own pairing only.
        if (const auto day = paired(explainDay(data, matricule, row->jour, row->nomTiming)))
            nameRow(*row, *day, -1, real, takers, {});
    }
}

} // namespace

const QList<AnomalyKind>& anomalyKinds()
{
    static const QList<AnomalyKind> kinds{AnomalyKind::MissingEntry,   AnomalyKind::MissingExit,
                                          AnomalyKind::OutsideWindows, AnomalyKind::ClosePunches,
                                          AnomalyKind::HolidayWorked,  AnomalyKind::AbsentWorkday};
    return kinds;
}

QString anomalyName(AnomalyKind kind)
{
    switch (kind) {
    case AnomalyKind::None:
        break;
    case AnomalyKind::MissingEntry:
        return u"entrée manquante"_s;
    case AnomalyKind::MissingExit:
        return u"sortie manquante"_s;
    case AnomalyKind::OutsideWindows:
        return u"pointage hors fenêtres"_s;
    case AnomalyKind::ClosePunches:
        return u"pointages rapprochés"_s;
    case AnomalyKind::HolidayWorked:
        return u"jour férié travaillé"_s;
    case AnomalyKind::AbsentWorkday:
        return u"absent un jour ouvré sans congé"_s;
    }
    return {};
}

AnomalyKind anomalyKindOf(const QString& name)
{
    for (AnomalyKind kind : anomalyKinds())
        if (anomalyName(kind) == name)
            return kind;
    return AnomalyKind::None;
}

void nameAnomalies(const ExplainData& data, QList<DailyRow>& rows)
{
    if (rows.isEmpty())
        return;
    QDate first = rows.constFirst().jour;
    QDate last = first;
    QHash<QString, QList<DailyRow*>> byStaff;
    QStringList order;
    for (DailyRow& row : rows) {
        row.anomalie.clear();
        row.punches.clear();
        row.missingAt = {};
        first = std::min(first, row.jour);
        last = std::max(last, row.jour);
        if (!byStaff.contains(row.matricule))
            order << row.matricule;
        byStaff[row.matricule] << &row;
    }
    // The night of the day before may take the first day's punches.
    for (const QString& matricule : std::as_const(order))
        nameStaffRows(data, matricule, first.addDays(-1), last, byStaff[matricule]);
}

bool annotateAnomalies(const DbRef& db, QList<DailyRow>& rows, DbError* error)
{
    if (rows.isEmpty())
        return true;
    QDate first = rows.constFirst().jour;
    QDate last = first;
    QSet<QString> staff;
    for (const DailyRow& row : std::as_const(rows)) {
        first = std::min(first, row.jour);
        last = std::max(last, row.jour);
        staff.insert(row.matricule);
    }
    const QString matricule = staff.size() == 1 ? *staff.cbegin() : QString();
    const auto data = loadExplainData(db, first.addDays(-1), last, matricule, error);
    if (!data)
        return false;
    nameAnomalies(*data, rows);
    return true;
}

std::optional<QList<DailyRow>> readAnomalies(const DbRef& db, const QString& month, DbError* error)
{
    SqlFilter ofMonth;
    if (!month.isEmpty())
        ofMonth.add(u"MOIS"_s, {month});
    auto rows = DailyView(db).read(error, ofMonth);
    if (!rows)
        return std::nullopt;
    rows->removeIf([](const DailyRow& r) { return r.anomalie.isEmpty(); });
    return rows;
}

QString punchesText(const DailyRow& row)
{
    QStringList texts;
    for (const QDateTime& t : row.punches) {
        QString text = t.toString(u"HH:mm:ss"_s);
        const qint64 days = row.jour.daysTo(t.date());
        if (days != 0)
            text += u" (%1%2)"_s.arg(days > 0 ? u"+"_s : QString()).arg(days);
        texts << text;
    }
    return texts.join(u", "_s);
}

} // namespace kova
