// The explanation of a day in French, one line per step ("Titre : texte").
#include "DayExplainer.h"

#include <QLocale>

#include <cstdlib>

namespace kova {

namespace {

constexpr qint64 MsPerDay = 86'400'000;
constexpr double MsPerHour = 3'600'000.0;

QString two(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A length of time as "hh:mm:ss", hours past 24 kept.
QString duration(qint64 ms)
{
    const qint64 s = std::llabs(ms) / 1000;
    return (ms < 0 ? QStringLiteral("-") : QString()) + two(s / 3600) + QLatin1Char(':') + two(s / 60 % 60) +
           QLatin1Char(':') + two(s % 60);
}

QString signedDuration(qint64 ms)
{
    return (ms < 0 ? QStringLiteral("−") : QStringLiteral("+")) + duration(std::llabs(ms));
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
        return time + QStringLiteral(" la veille");
    case 1:
        return time + QStringLiteral(" le lendemain");
    case 2:
        return time + QStringLiteral(" le surlendemain");
    default:
        return time + QStringLiteral(" (jour %1%2)").arg(day > 0 ? QStringLiteral("+") : QString()).arg(day);
    }
}

QString money(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'f', 2) : QStringLiteral("vide (0)");
}

QString dateText(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QString longDate(const QDate& d)
{
    return QLocale(QLocale::French).dayName(d.dayOfWeek()) + QLatin1Char(' ') + dateText(d);
}

QString window(const PickedPunch& p)
{
    if (p.windowOpenMs == p.windowCloseMs)
        return instant(p.windowOpenMs) + QStringLiteral(" (largeur nulle)");
    return instant(p.windowOpenMs) + QStringLiteral(" à ") + instant(p.windowCloseMs);
}

QString punchKind(const QString& state)
{
    if (state == u"R")
        return QStringLiteral("saisi");
    if (state == u"O")
        return QStringLiteral("importé");
    if (state == u"N")
        return QStringLiteral("remplissage");
    return QStringLiteral("pointeuse");
}

QString pickText(const PickedPunch& p, const QString& windowName)
{
    QString why;
    switch (p.rule) {
    case PickRule::Exact:
        why = QStringLiteral("pointage %1, à la référence même").arg(instant(p.pickedMs));
        break;
    case PickRule::Above:
        why = QStringLiteral("pointage %1, le plus proche de %2 (%3 après)")
                  .arg(instant(p.pickedMs), instant(p.referenceMs), duration(p.distanceMs));
        if (p.belowMs && p.referenceMs - *p.belowMs == p.distanceMs)
            why += QStringLiteral(", à égalité avec %1 : le plus tardif l'emporte").arg(instant(*p.belowMs));
        break;
    case PickRule::Below:
        why = QStringLiteral("pointage %1, le plus proche de %2 (%3 avant)")
                  .arg(instant(p.pickedMs), instant(p.referenceMs), duration(p.distanceMs));
        break;
    case PickRule::Mirrored:
        why = QStringLiteral("le plus proche de %1 est %2, daté du surlendemain, qui ne compte pas ; "
                             "la règle prend alors la référence moins l'écart, %3, sans pointage à cette heure")
                  .arg(instant(p.referenceMs), instant(p.aboveMs.value_or(0)), instant(p.pickedMs));
        break;
    }
    if (p.snapped)
        return why + QStringLiteral(" ; dans la fenêtre %1 (%2) : pris comme %3.")
                         .arg(windowName, window(p), instant(p.referenceMs));
    return why + QStringLiteral(" ; hors de la fenêtre %1 (%2) : retenu tel quel, écart %3.")
                     .arg(windowName, window(p), duration(p.deviationMs));
}

QString breakText(const DayExplanation& e)
{
    const QString span = instant(e.breakStartMs) + QStringLiteral(" à ") + instant(e.breakEndMs);
    switch (e.breakCase) {
    case BreakCase::NoBreak:
        return QStringLiteral("00:00:00 — l'horaire n'a pas de pause.");
    case BreakCase::Outside:
        return QStringLiteral("00:00:00 — la pause (%1) est hors du temps retenu.").arg(span);
    case BreakCase::Whole:
        return QStringLiteral("%1 — la pause (%2) est entière entre le début et la fin retenus.")
            .arg(duration(e.row.breakTimeMs), span);
    case BreakCase::CutAtEnd:
        return QStringLiteral("%1 — la pause (%2) est coupée par la fin retenue.").arg(duration(e.row.breakTimeMs), span);
    case BreakCase::CutAtStart:
        return QStringLiteral("%1 — la pause (%2) commence avant le début retenu.").arg(duration(e.row.breakTimeMs), span);
    }
    return {};
}

QString stateText(const DayExplanation& e)
{
    const DailyRow& r = e.row;
    if (r.etat == u"P")
        return QStringLiteral("P (présent) — aucun écart aux références.");
    if (r.etat == u"A")
        return QStringLiteral("A (absent) — le retard égale la durée %1.").arg(duration(r.dureeMs));
    return QStringLiteral("R (en retard) — retard %1, ni nul ni égal à la durée.").arg(duration(r.retardMs));
}

QString dayText(const DayExplanation& e)
{
    const DailyRow& r = e.row;
    const QString codes = QStringLiteral(" Codes du mois « %1 » et « %2 ».").arg(e.dayCode, e.stateCode);
    if (r.conge == u"C")
        return QStringLiteral("congé — le jour est dans les 61 premiers jours d'un congé.") + codes;
    if (r.f == u"F" && r.joursFeriesInclu == 1)
        return QStringLiteral("férié « %1 » (jour du début retenu), chômé pour cet horaire.").arg(r.fetes) + codes;
    QString text;
    if (r.f == u"F")
        text = QStringLiteral("férié « %1 », mais l'horaire ne chôme pas les fériés ; ").arg(r.fetes);
    if (r.weekend == u"W")
        return text + QStringLiteral("week-end — %1 est dans les jours de week-end « %2 » de l'horaire.")
                          .arg(QLocale(QLocale::French).dayName(e.jour.dayOfWeek()), e.schedule->weekday1) +
               codes;
    return text + QStringLiteral("jour ouvré, compté par son état.") + codes;
}

QString rateText(const DayExplanation& e)
{
    const DailyRow& r = e.row;
    QString text = e.rateIsComplete
                       ? QStringLiteral("%1 — PRIX H Complét : journée complète, sans retard.").arg(money(r.prixH))
                       : QStringLiteral("%1 — PRIX H : journée incomplète.").arg(money(r.prixH));
    if (r.conge == u"C" || r.weekend == u"W" || r.f == u"F")
        text += QStringLiteral(" Le même taux vaut un jour de congé, de week-end ou férié.");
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
    QString text = QStringLiteral("%1 h × %2 = %3").arg(hoursText, money(r.prixH),
                                                        QString::number(hours * r.prixH.value_or(0), 'f', 2));
    if (r.sommeBr != 0)
        text += QStringLiteral(" + prime de pause %1 (pause entière)").arg(QString::number(r.sommeBr, 'f', 2));
    else if (r.prixHB.value_or(0) != 0)
        text += QStringLiteral(" ; pas de prime de pause (pause comptée %1 sur %2)")
                    .arg(duration(r.breakTimeMs), duration(r.dureeBreakTimeMs));
    return text + QStringLiteral(" = %1.").arg(QString::number(r.somme, 'f', 2));
}

} // namespace

QStringList DayExplanation::lines() const
{
    QStringList out;
    out << QStringLiteral("Employé : %1%2")
               .arg(matricule, staff ? QStringLiteral(" — ") + staff->nomPrenom.trimmed() +
                                           (staff->type ? QStringLiteral(" (type « %1 »)").arg(*staff->type) : QString())
                                     : QString());
    out << QStringLiteral("Jour : %1%2")
               .arg(longDate(jour), scheduleName.isEmpty() ? QString() : QStringLiteral(", horaire « %1 »").arg(scheduleName));
    switch (outcome) {
    case Outcome::UnknownStaff:
        return out << QStringLiteral("Résultat : aucune ligne — %1 n'est pas un employé ; ses pointages ne sont pas calculés.").arg(matricule);
    case Outcome::NoType:
        return out << QStringLiteral("Résultat : aucune ligne — l'employé n'a pas de type de timing.");
    case Outcome::UnknownSchedule:
        if (scheduleName.isEmpty())
            return out << QStringLiteral("Résultat : aucune ligne — le type « %1 » ne nomme aucun horaire.")
                              .arg(staff->type.value_or(QString()));
        return out << QStringLiteral("Résultat : aucune ligne — l'horaire « %1 » n'existe pas.").arg(scheduleName);
    case Outcome::IncompleteSchedule:
        return out << QStringLiteral("Résultat : aucune ligne — l'horaire « %1 » n'a pas de début, de fin ou de durée.").arg(scheduleName);
    case Outcome::NoPunch:
        return out << QStringLiteral("Résultat : aucune ligne — aucun pointage daté du %1.").arg(dateText(jour));
    case Outcome::Row:
    case Outcome::NotAssigned:
        break;
    }

    const ExplainSchedule& s = *schedule;
    out << QStringLiteral("Références : début %1, fin %2, durée %3.")
               .arg(instant(start.referenceMs), instant(end.referenceMs), duration(*s.dureeMs));
    out << QStringLiteral("Pointages candidats : %1, du %2 00:00:00 au %3 00:00:00.")
               .arg(candidates.size())
               .arg(dateText(jour.addDays(-1)), dateText(jour.addDays(2)));
    for (const ExplainCandidate& c : candidates) {
        QString mark;
        if (c.pickedForStart)
            mark += QStringLiteral(" ← début");
        if (c.pickedForEnd)
            mark += QStringLiteral(" ← fin");
        out << QStringLiteral("  %1 : %2 (%3), écart au début %4, à la fin %5%6")
                   .arg(dateText(c.temps.date()), c.temps.time().toString(QStringLiteral("HH:mm:ss")),
                        punchKind(c.state), signedDuration(c.fromStartMs), signedDuration(c.fromEndMs), mark);
    }
    out << QStringLiteral("Début : ") + pickText(start, QStringLiteral("d'arrivée"));
    out << QStringLiteral("Fin : ") + pickText(end, QStringLiteral("de départ"));
    if (outcome == Outcome::NotAssigned)
        return out << QStringLiteral("Résultat : aucune ligne — aucune ligne du type « %1 » pour « %2 » ne couvre le %3, date du début retenu.")
                          .arg(staff->type.value_or(QString()), s.name, dateText(row.debut.date()));
    out << QStringLiteral("Affectation : ligne « %1 » du %2 au %3.")
               .arg(coveringLine->schedule, dateText(coveringLine->debut), dateText(coveringLine->fin));
    if (lateCapped)
        out << QStringLiteral("Retard : %1 — l'écart total %2 (arrivée %3 + départ %4) atteint la durée.")
                   .arg(duration(row.retardMs), duration(deviationMs), duration(start.deviationMs), duration(end.deviationMs));
    else
        out << QStringLiteral("Retard : %1 = écart à l'arrivée %2 + écart au départ %3.")
                   .arg(duration(row.retardMs), duration(start.deviationMs), duration(end.deviationMs));
    out << QStringLiteral("Pause : ") + breakText(*this);
    out << QStringLiteral("Temps travaillé : durée %1 − retard %2 = %3 ; moins la pause %4 : %5.")
               .arg(duration(row.dureeMs), duration(row.retardMs), duration(row.travailMs), duration(row.breakTimeMs),
                    duration(row.tHMs));
    out << QStringLiteral("État : ") + stateText(*this);
    out << QStringLiteral("Jour du mois : ") + dayText(*this);
    out << QStringLiteral("Taux horaire : ") + rateText(*this);
    out << QStringLiteral("Montant : ") + amountText(row);
    return out;
}

} // namespace kova
