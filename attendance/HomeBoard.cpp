#include "attendance/HomeBoard.h"

#include "attendance/DayAnomalies.h"

#include <QMap>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

constexpr double MsPerHour = 3600.0 * 1000.0;

const SqlText ScheduleStarts{"SELECT NOM_TIMING, DEBUT FROM TIMING"};
const SqlText ClockHealth{"SELECT CLE, ETAT, DERNIER_CONTACT, DERNIERE_LECTURE, DERNIERE_ERREUR, ECHECS"
                          " FROM POINTEUS_SANTE ORDER BY CLE"};

void addTo(BoardGroup& group, BoardCount count, const DailyRow& row)
{
    switch (count) {
    case BoardCount::Late:
        ++group.late;
        group.lateMs += row.retardMs;
        ++group.present;
        break;
    case BoardCount::Present:
        ++group.present;
        break;
    case BoardCount::Absent:
        ++group.absent;
        break;
    case BoardCount::OnLeave:
        ++group.onLeave;
        break;
    case BoardCount::NotYetDue:
        ++group.notYetDue;
        break;
    }
}

} // namespace

QString boardCountName(BoardCount count)
{
    switch (count) {
    case BoardCount::Present:
        return u"Présents"_s;
    case BoardCount::Late:
        return u"En retard"_s;
    case BoardCount::Absent:
        return u"Absents sans congé"_s;
    case BoardCount::OnLeave:
        return u"En congé"_s;
    case BoardCount::NotYetDue:
        return u"Pas encore attendus"_s;
    }
    return {};
}

std::optional<BoardCount> boardCountOf(const DailyRow& row, const QDateTime& now, const QTime& scheduledStart)
{
    if (row.etat == u"R")
        return BoardCount::Late;
    if (row.etat == u"P")
        return BoardCount::Present;
    // A lone punch leaves the row "A" until the exit comes: the staff member is in.
    if (!row.punches.isEmpty())
        return BoardCount::Present;
    if (row.conge == u"C")
        return BoardCount::OnLeave;
    if (anomalyKindOf(row.anomalie) != AnomalyKind::AbsentWorkday)
        return std::nullopt; // a rest day
    const bool later = row.jour > now.date() ||
                       (row.jour == now.date() && scheduledStart.isValid() && now.time() < scheduledStart);
    return later && row.punches.isEmpty() ? BoardCount::NotYetDue : BoardCount::Absent;
}

int BoardGroup::count(BoardCount which) const
{
    switch (which) {
    case BoardCount::Present:
        return present;
    case BoardCount::Late:
        return late;
    case BoardCount::Absent:
        return absent;
    case BoardCount::OnLeave:
        return onLeave;
    case BoardCount::NotYetDue:
        return notYetDue;
    }
    return 0;
}

BoardGroup HomeBoardData::total() const
{
    BoardGroup all;
    for (const BoardGroup& g : groups) {
        all.present += g.present;
        all.late += g.late;
        all.lateMs += g.lateMs;
        all.absent += g.absent;
        all.onLeave += g.onLeave;
        all.notYetDue += g.notYetDue;
    }
    return all;
}

QList<DailyRow> HomeBoardData::rowsOf(BoardCount count, const BoardGroup* group) const
{
    QList<DailyRow> rows;
    for (const BoardEntry& e : entries) {
        // The late are present too.
        const bool counted =
            e.count == count || (count == BoardCount::Present && e.count == BoardCount::Late);
        if (!counted)
            continue;
        if (group && (e.row.etablissement != group->etablissement || e.row.departement != group->departement))
            continue;
        rows << e.row;
    }
    return rows;
}

HomeBoardData buildHomeBoard(const QList<DailyRow>& monthRows, const QDate& day, const QDateTime& now,
                             const QHash<QString, QTime>& starts)
{
    HomeBoardData board;
    board.day = day;
    board.asOf = now;
    QMap<std::pair<QString, QString>, BoardGroup> groups;
    QMap<QDate, BoardDay> days;
    for (QDate d(day.year(), day.month(), 1); d.month() == day.month(); d = d.addDays(1))
        days.insert(d, BoardDay{d});
    QMap<QString, BoardDepartment> departments;
    QHash<QString, int> anomalies;
    for (const DailyRow& row : monthRows) {
        const double hours = row.tHMs / MsPerHour;
        const double late = row.etat == u"R" ? row.retardMs / MsPerHour : 0.0;
        if (days.contains(row.jour)) {
            days[row.jour].hours += hours;
            days[row.jour].lateHours += late;
        }
        BoardDepartment& dept = departments[row.departement];
        dept.departement = row.departement;
        dept.hours += hours;
        dept.lateHours += late;
        if (!row.anomalie.isEmpty())
            ++anomalies[row.anomalie];
        if (row.jour != day)
            continue;
        const auto count = boardCountOf(row, now, starts.value(row.nomTiming));
        if (!count)
            continue;
        BoardGroup& group = groups[{row.etablissement, row.departement}];
        group.etablissement = row.etablissement;
        group.departement = row.departement;
        addTo(group, *count, row);
        board.entries.append({*count, row});
    }
    board.groups = groups.values();
    board.days = days.values();
    board.departments = departments.values();
    for (const AnomalyKind kind : anomalyKinds()) {
        const QString name = anomalyName(kind);
        board.anomalies.append({name, anomalies.value(name)});
    }
    return board;
}

std::optional<HomeBoardData> readHomeBoard(const DbRef& db, const QDate& day, const QDateTime& now,
                                           DbError* error)
{
    SqlFilter ofMonth;
    ofMonth.add(u"MOIS"_s, {day.toString(u"yyyy-MM"_s)});
    const auto rows = DailyView(db).read(error, ofMonth);
    if (!rows)
        return std::nullopt;
    QHash<QString, QTime> starts;
    QSqlQuery q(db.db);
    q.setForwardOnly(true);
    if (!execSql(q, ScheduleStarts.forDialect(db.dialect), {}, error, "readHomeBoard"))
        return std::nullopt;
    while (q.next())
        starts.insert(q.value(0).toString(), q.value(1).toTime());
    HomeBoardData board = buildHomeBoard(*rows, day, now, starts);
    // The health table comes with a later version of the database: without it, no strip.
    QSqlQuery clocks(db.db);
    clocks.setForwardOnly(true);
    DbError clockError;
    board.clockTable = execSql(clocks, ClockHealth.forDialect(db.dialect), {}, &clockError, "readHomeBoard");
    while (board.clockTable && clocks.next()) {
        board.clocks.append({clocks.value(0).toString(), clocks.value(1).toString(),
                             fromDbDateTime(clocks.value(2)), fromDbDateTime(clocks.value(3)),
                             clocks.value(4).toString(), clocks.value(5).toInt()});
    }
    return board;
}

QList<std::pair<QString, QString>> homeBoardSqlServerTexts()
{
    return {{u"ScheduleStarts"_s, ScheduleStarts.forDialect(Dialect::SqlServer)},
            {u"ClockHealth"_s, ClockHealth.forDialect(Dialect::SqlServer)}};
}

} // namespace kova
