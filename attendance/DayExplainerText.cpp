// The explanation of a day in French, one line per step ("Titre : texte").
#include "attendance/DayExplainer.h"

#include <QLocale>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

constexpr qint64 MsPerDay = 86'400'000;
constexpr double MsPerHour = 3'600'000.0;

QString two(qint64 n)
{
    return u"%1"_s.arg(n, 2, 10, QLatin1Char('0'));
}

// A length of time as "hh:mm:ss", hours past 24 kept.
QString duration(qint64 ms)
{
    const qint64 s = std::llabs(ms) / 1000;
    return (ms < 0 ? u"-"_s : QString()) + two(s / 3600) + QLatin1Char(':') + two(s / 60 % 60) +
           QLatin1Char(':') + two(s % 60);
}

QString signedDuration(qint64 ms)
{
    return (ms < 0 ? u"−"_s : u"+"_s) + duration(std::llabs(ms));
}

// An instant given from the explained day's midnight, with its day when it is another.
QString instant(qint64 ms)
{
    const qint64 day = ms >= 0 ? ms / MsPerDay : -((-ms + MsPerDay - 1) / MsPerDay);
    const QString time = duration(ms - day * MsPerDay);
    switch (day) {
    case 0:
        return time;
    case -1:
        return time + u" la veille"_s;
    case 1:
        return time + u" le lendemain"_s;
    case 2:
        return time + u" le surlendemain"_s;
    default:
        return time + u" (jour %1%2)"_s.arg(day > 0 ? u"+"_s : QString()).arg(day);
    }
}

QString money(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'f', 2) : u"vide (0)"_s;
}

QString dateText(const QDate& d)
{
    return d.toString(u"dd/MM/yyyy"_s);
}

QString longDate(const QDate& d)
{
    return QLocale(QLocale::French).dayName(d.dayOfWeek()) + QLatin1Char(' ') + dateText(d);
}

QString window(const PickedPunch& p)
{
    if (p.windowOpenMs == p.windowCloseMs)
        return instant(p.windowOpenMs) + u" (largeur nulle)"_s;
    return instant(p.windowOpenMs) + u" à "_s + instant(p.windowCloseMs);
}

QString punchKind(const QString& state)
{
    if (state == u"R")
        return u"saisi"_s;
    if (state == u"O")
        return u"importé"_s;
    if (state == u"N")
        return u"remplissage"_s;
    return u"pointeuse"_s;
}

QString pickText(const PickedPunch& p, const QString& windowName)
{
    QString why;
    switch (p.rule) {
    case PickRule::Exact:
        why = u"pointage %1, à la référence même"_s.arg(instant(p.pickedMs));
        break;
    case PickRule::Above:
        why = u"pointage %1, le plus proche de %2 (%3 après)"_s.arg(
            instant(p.pickedMs), instant(p.referenceMs), duration(p.distanceMs));
        if (p.belowMs && p.referenceMs - *p.belowMs == p.distanceMs)
            why += u", à égalité avec %1 : le plus tardif l'emporte"_s.arg(instant(*p.belowMs));
        break;
    case PickRule::Below:
        why = u"pointage %1, le plus proche de %2 (%3 avant)"_s.arg(
            instant(p.pickedMs), instant(p.referenceMs), duration(p.distanceMs));
        break;
    case PickRule::Mirrored:
        why = u"le plus proche de %1 est %2, daté du surlendemain, qui ne compte pas ; "
              "la règle prend alors la référence moins l'écart, %3, sans pointage à cette heure"_s.arg(
                  instant(p.referenceMs), instant(p.aboveMs.value_or(0)), instant(p.pickedMs));
        break;
    }
    if (p.snapped)
        return why + u" ; dans la fenêtre %1 (%2) : pris comme %3."_s.arg(windowName, window(p),
                                                                          instant(p.referenceMs));
    return why + u" ; hors de la fenêtre %1 (%2) : retenu tel quel, écart %3."_s.arg(windowName, window(p),
                                                                                     duration(p.deviationMs));
}

QString breakText(const DayExplanation& e)
{
    const QString span = instant(e.breakStartMs) + u" à "_s + instant(e.breakEndMs);
    switch (e.breakCase) {
    case BreakCase::NoBreak:
        return u"00:00:00 — l'horaire n'a pas de pause."_s;
    case BreakCase::Outside:
        return u"00:00:00 — la pause (%1) est hors du temps retenu."_s.arg(span);
    case BreakCase::Whole:
        return u"%1 — la pause (%2) est entière entre le début et la fin retenus."_s.arg(
            duration(e.row.breakTimeMs), span);
    case BreakCase::CutAtEnd:
        return u"%1 — la pause (%2) est coupée par la fin retenue."_s.arg(duration(e.row.breakTimeMs), span);
    case BreakCase::CutAtStart:
        return u"%1 — la pause (%2) commence avant le début retenu."_s.arg(duration(e.row.breakTimeMs), span);
    }
    return {};
}

QString stateText(const DayExplanation& e)
{
    const DailyRow& r = e.row;
    if (r.etat == u"P")
        return u"P (présent) — aucun écart aux références."_s;
    if (r.etat == u"A")
        return u"A (absent) — le retard égale la durée %1."_s.arg(duration(r.dureeMs));
    return u"R (en retard) — retard %1, ni nul ni égal à la durée."_s.arg(duration(r.retardMs));
}

QString dayText(const DayExplanation& e)
{
    const DailyRow& r = e.row;
    const QString codes = u" Codes du mois « %1 » et « %2 »."_s.arg(e.dayCode, e.stateCode);
    if (r.conge == u"C")
        return u"congé — le jour est dans les 61 premiers jours d'un congé."_s + codes;
    if (r.f == u"F" && r.joursFeriesInclu == 1)
        return u"férié « %1 » (jour du début retenu), chômé pour cet horaire."_s.arg(r.fetes) + codes;
    QString text;
    if (r.f == u"F")
        text = u"férié « %1 », mais l'horaire ne chôme pas les fériés ; "_s.arg(r.fetes);
    if (r.weekend == u"W")
        return text +
               u"week-end — %1 est dans les jours de week-end « %2 » de l'horaire."_s.arg(
                   QLocale(QLocale::French).dayName(e.jour.dayOfWeek()), e.schedule->weekday1) +
               codes;
    return text + u"jour ouvré, compté par son état."_s + codes;
}

QString rateText(const DayExplanation& e)
{
    const DailyRow& r = e.row;
    QString text = e.rateIsComplete
                       ? u"%1 — PRIX H Complét : journée complète, sans retard."_s.arg(money(r.prixH))
                       : u"%1 — PRIX H : journée incomplète."_s.arg(money(r.prixH));
    if (r.conge == u"C" || r.weekend == u"W" || r.f == u"F")
        text += u" Le même taux vaut un jour de congé, de week-end ou férié."_s;
    return text;
}

QString amountText(const DailyRow& r)
{
    const double hours = static_cast<double>(r.tHMs) / MsPerHour;
    QString hoursText = QString::number(hours, 'f', 4);
    while (hoursText.endsWith(QLatin1Char('0')))
        hoursText.chop(1);
    if (hoursText.endsWith(QLatin1Char('.')))
        hoursText.chop(1);
    QString text = u"%1 h × %2 = %3"_s.arg(hoursText, money(r.prixH),
                                           QString::number(hours * r.prixH.value_or(0), 'f', 2));
    if (r.sommeBr != 0)
        text += u" + prime de pause %1 (pause entière)"_s.arg(QString::number(r.sommeBr, 'f', 2));
    else if (r.prixHB.value_or(0) != 0)
        text += u" ; pas de prime de pause (pause comptée %1 sur %2)"_s.arg(duration(r.breakTimeMs),
                                                                            duration(r.dureeBreakTimeMs));
    return text + u" = %1."_s.arg(QString::number(r.somme, 'f', 2));
}

} // namespace

QStringList DayExplanation::lines() const
{
    QStringList out;
    out << u"Employé : %1%2"_s.arg(
        matricule, staff ? u" — "_s + staff->nomPrenom.trimmed() +
                               (staff->type ? u" (type « %1 »)"_s.arg(*staff->type) : QString())
                         : QString());
    out << u"Jour : %1%2"_s.arg(longDate(jour),
                                scheduleName.isEmpty() ? QString() : u", horaire « %1 »"_s.arg(scheduleName));
    switch (outcome) {
    case Outcome::UnknownStaff:
        return out
               << u"Résultat : aucune ligne — %1 n'est pas un employé ; ses pointages ne sont pas calculés."_s
                      .arg(matricule);
    case Outcome::NoType:
        return out << u"Résultat : aucune ligne — l'employé n'a pas de type de timing."_s;
    case Outcome::UnknownSchedule:
        if (scheduleName.isEmpty())
            return out << u"Résultat : aucune ligne — le type « %1 » ne nomme aucun horaire."_s.arg(
                       staff->type.value_or(QString()));
        return out << u"Résultat : aucune ligne — l'horaire « %1 » n'existe pas."_s.arg(scheduleName);
    case Outcome::IncompleteSchedule:
        return out << u"Résultat : aucune ligne — l'horaire « %1 » n'a pas de début, de fin ou de durée."_s
                          .arg(scheduleName);
    case Outcome::NoPunch:
        return out << u"Résultat : aucune ligne — aucun pointage daté du %1."_s.arg(dateText(jour));
    case Outcome::Row:
    case Outcome::NotAssigned:
        break;
    }

    const ExplainSchedule& s = *schedule;
    out << u"Références : début %1, fin %2, durée %3."_s.arg(instant(start.referenceMs),
                                                             instant(end.referenceMs), duration(*s.dureeMs));
    out << u"Pointages candidats : %1, du %2 00:00:00 au %3 00:00:00."_s.arg(candidates.size())
               .arg(dateText(jour.addDays(-1)), dateText(jour.addDays(2)));
    for (const ExplainCandidate& c : candidates) {
        QString mark;
        if (c.pickedForStart)
            mark += u" ← début"_s;
        if (c.pickedForEnd)
            mark += u" ← fin"_s;
        out << u"  %1 : %2 (%3), écart au début %4, à la fin %5%6"_s.arg(
            dateText(c.temps.date()), c.temps.time().toString(u"HH:mm:ss"_s), punchKind(c.state),
            signedDuration(c.fromStartMs), signedDuration(c.fromEndMs), mark);
    }
    out << u"Début : "_s + pickText(start, u"d'arrivée"_s);
    out << u"Fin : "_s + pickText(end, u"de départ"_s);
    if (outcome == Outcome::NotAssigned)
        return out
               << u"Résultat : aucune ligne — aucune ligne du type « %1 » pour « %2 » ne couvre le %3, date du début retenu."_s
                      .arg(staff->type.value_or(QString()), s.name, dateText(row.debut.date()));
    out << u"Affectation : ligne « %1 » du %2 au %3."_s.arg(
        coveringLine->schedule, dateText(coveringLine->debut), dateText(coveringLine->fin));
    if (lateCapped)
        out << u"Retard : %1 — l'écart total %2 (arrivée %3 + départ %4) atteint la durée."_s.arg(
            duration(row.retardMs), duration(deviationMs), duration(start.deviationMs),
            duration(end.deviationMs));
    else
        out << u"Retard : %1 = écart à l'arrivée %2 + écart au départ %3."_s.arg(
            duration(row.retardMs), duration(start.deviationMs), duration(end.deviationMs));
    out << u"Pause : "_s + breakText(*this);
    out << u"Temps travaillé : durée %1 − retard %2 = %3 ; moins la pause %4 : %5."_s.arg(
        duration(row.dureeMs), duration(row.retardMs), duration(row.travailMs), duration(row.breakTimeMs),
        duration(row.tHMs));
    out << u"État : "_s + stateText(*this);
    out << u"Jour du mois : "_s + dayText(*this);
    out << u"Taux horaire : "_s + rateText(*this);
    out << u"Montant : "_s + amountText(row);
    return out;
}

} // namespace kova
