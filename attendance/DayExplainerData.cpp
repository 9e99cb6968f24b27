#include "attendance/DayExplainer.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QDateTime ReferenceDay(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);

// Plain reads, the same text on both kinds.
const QString SchedulesText =
    u"SELECT NOM_TIMING, DEBUT_C, FIN_C, DUREE, MIN_DEBUT, MAX_DEBUT, MIN_FIN, MAX_FIN, "
    "DEBUT_BREAK_TIME_C, FIN_BREAK_TIME_C, DUREE_BREAK_TIME, PRIX_H, PRIX_H_C, PRIX_H_B, "
    "WEEKDAY1, JOURS_FERIES_INCLU FROM TIMING"_s;
const QString StaffText =
    u"SELECT MATRICULE, NOM, PRENOM, TYPE_TIMING1, ETABLISSEMENT, DEPARTEMENT, N_POINTEUS, BLOQUE "
    "FROM EFFECTIF"_s;
const QString LinesText = u"SELECT TYPE_TIMING1, NOM_TIMING, DEBUT, FIN FROM TYPE_TIMING_LIG"_s;
const QString HolidaysText = u"SELECT DATES, FETES FROM JOURS_FERIES"_s;
const QString LeaveText = u"SELECT MATRICULE, DEBUT, FIN FROM EFFECTIF_VACANCES"_s;
const QString PunchesText =
    u"SELECT MATRICULE, TEMPS, POINTAGE1 FROM POINTAGE WHERE TEMPS >= ? AND TEMPS <= ?"_s;

std::optional<qint64> offsetOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    const QDateTime dt = fromDbDateTime(v);
    if (!dt.isValid())
        return std::nullopt;
    return ReferenceDay.msecsTo(dt);
}

std::optional<qint64> durationOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    const QTime t = v.toTime();
    if (!t.isValid())
        return std::nullopt;
    return t.msecsSinceStartOfDay();
}

std::optional<double> doubleOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

// Runs `text` (with an optional "MATRICULE = ?" condition) and hands each row to `read`.
bool readAll(const DbRef& db, QString text, QVariantList values, const QString& matriculeColumn,
             const QString& matricule, const std::function<void(const QSqlQuery&)>& read, DbError* error)
{
    if (!matriculeColumn.isEmpty() && !matricule.isEmpty()) {
        text += text.contains(u" WHERE "_s) ? u" AND "_s : u" WHERE "_s;
        text += matriculeColumn + u" = ?"_s;
        values << matricule;
    }
    QSqlQuery q(db.db);
    q.setForwardOnly(true);
    if (!execSql(q, text, values, error, "loadExplainData"))
        return false;
    while (q.next())
        read(q);
    if (q.lastError().isValid()) {
        if (error)
            *error = {q.lastError().text(), text, u"loadExplainData"_s};
        return false;
    }
    return true;
}

} // namespace

const ExplainSchedule* ExplainData::schedule(const QString& name) const
{
    for (const ExplainSchedule& s : schedules)
        if (s.name == name)
            return &s;
    return nullptr;
}

std::optional<ExplainData> loadExplainData(const DbRef& db, const QDate& first, const QDate& last,
                                           const QString& matricule, DbError* error)
{
    ExplainData data;
    data.dialect = db.dialect;
    data.firstDay = first;
    data.lastDay = last;

    const bool ok =
        readAll(
            db, SchedulesText, {}, {}, {},
            [&data](const QSqlQuery& q) {
                ExplainSchedule s;
                s.name = q.value(0).toString();
                s.debutMs = offsetOf(q.value(1));
                s.finMs = offsetOf(q.value(2));
                s.dureeMs = durationOf(q.value(3));
                s.minDebutMs = durationOf(q.value(4)).value_or(0);
                s.maxDebutMs = durationOf(q.value(5)).value_or(0);
                s.minFinMs = durationOf(q.value(6)).value_or(0);
                s.maxFinMs = durationOf(q.value(7)).value_or(0);
                const auto breakDebut = offsetOf(q.value(8));
                const auto breakFin = offsetOf(q.value(9));
                s.breakPlaced = breakDebut && breakFin;
                s.breakDebutMs = breakDebut.value_or(0);
                s.breakFinMs = breakFin.value_or(0);
                s.breakLengthMs = durationOf(q.value(10)).value_or(0);
                s.prixH = doubleOf(q.value(11));
                s.prixHC = doubleOf(q.value(12));
                s.prixHB = doubleOf(q.value(13));
                s.weekday1 = q.value(14).toString();
                if (!q.value(15).isNull())
                    s.joursFeriesInclu = q.value(15).toInt();
                data.schedules.append(s);
            },
            error) &&
        readAll(
            db, StaffText, {}, u"MATRICULE"_s, matricule,
            [&data](const QSqlQuery& q) {
                ExplainStaff s;
                s.matricule = q.value(0).toString();
                s.nomPrenom = q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
                if (!q.value(3).isNull())
                    s.type = q.value(3).toString();
                s.etablissement = q.value(4).toString();
                s.departement = q.value(5).toString();
                s.nPointeus = q.value(6).toString();
                s.bloque = !q.value(7).isNull() && q.value(7).toInt() == 0 ? u"ACTIVE"_s : u"BLOQUE"_s;
                data.staff.insert(s.matricule, s);
            },
            error) &&
        readAll(
            db, LinesText, {}, {}, {},
            [&data](const QSqlQuery& q) {
                ExplainLine l{q.value(0).toString(), q.value(1).toString(), q.value(2).toDate(),
                              q.value(3).isNull() ? QDate() : q.value(3).toDate()};
                data.linesByType[l.type].append(l);
            },
            error) &&
        readAll(
            db, HolidaysText, {}, {}, {},
            [&data](const QSqlQuery& q) {
                data.holidays.insert(q.value(0).toDate(),
                                     q.value(1).isNull() ? std::optional<QString>()
                                                         : std::optional<QString>(q.value(1).toString()));
            },
            error) &&
        readAll(
            db, LeaveText, {}, u"MATRICULE"_s, matricule,
            [&data](const QSqlQuery& q) {
                data.leaveByStaff[q.value(0).toString()].append(
                    {q.value(1).isNull() ? QDate() : q.value(1).toDate(),
                     q.value(2).isNull() ? QDate() : q.value(2).toDate()});
            },
            error) &&
        readAll(
            db, PunchesText,
            {toDbDateTime(first.addDays(-1).startOfDay(Qt::UTC)),
             toDbDateTime(last.addDays(2).startOfDay(Qt::UTC))},
            u"MATRICULE"_s, matricule,
            [&data](const QSqlQuery& q) {
                data.punchesByStaff[q.value(0).toString()].append(
                    {fromDbDateTime(q.value(1)), q.value(2).toString()});
            },
            error);
    if (!ok)
        return std::nullopt;
    for (auto it = data.punchesByStaff.begin(); it != data.punchesByStaff.end(); ++it)
        std::stable_sort(it->begin(), it->end(),
                         [](const ExplainPunch& a, const ExplainPunch& b) { return a.temps < b.temps; });
    return data;
}

} // namespace kova
