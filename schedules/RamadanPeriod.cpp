#include "schedules/RamadanPeriod.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kova::holidays {

namespace {

const SqlText LinesOfType{"SELECT NOM_TIMING, DEBUT, FIN FROM TYPE_TIMING_LIG WHERE TYPE_TIMING1 = ?"
                          " ORDER BY DEBUT, NOM_TIMING"};
const SqlText ShortenLine{
    "UPDATE TYPE_TIMING_LIG SET FIN = ? WHERE TYPE_TIMING1 = ? AND NOM_TIMING = ? AND DEBUT = ?"};
const SqlText RemoveLine{
    "DELETE FROM TYPE_TIMING_LIG WHERE TYPE_TIMING1 = ? AND NOM_TIMING = ? AND DEBUT = ?"};
const SqlText AddLine{
    "INSERT INTO TYPE_TIMING_LIG (TYPE_TIMING1, NOM_TIMING, DEBUT, FIN) VALUES (?, ?, ?, ?)"};

QString day(const QDate& d)
{
    return d.isValid() ? d.toString(u"dd/MM/yyyy"_s) : u"sans fin"_s;
}

QString lineText(const TypeLine& line)
{
    return u"« %1 » du %2 au %3"_s.arg(line.timing, day(line.debut), day(line.fin));
}

QVariant dateValue(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

} // namespace

QStringList RamadanPlan::describe() const
{
    QStringList lines{u"Ramadan du %1 au %2 : « %3 »"_s.arg(day(period.first), day(period.last), timing)};
    for (const TypeLine& l : shortened)
        lines << u"raccourcie : "_s + lineText(l);
    for (const TypeLine& l : removed)
        lines << u"retirée : "_s + lineText(l);
    for (const TypeLine& l : added)
        lines << u"ajoutée : "_s + lineText(l);
    return lines;
}

std::optional<RamadanPlan> planRamadan(const QString& type, const QList<TypeLine>& lines,
                                       const QString& timing, const DayRange& period)
{
    if (!period.first.isValid() || !period.last.isValid() || period.last < period.first || timing.isEmpty())
        return std::nullopt;
    RamadanPlan plan{type, timing, period, {}, {}, {}};
    plan.added << TypeLine{timing, period.first, period.last};
    for (const TypeLine& line : lines) {
        const bool endsBefore = line.fin.isValid() && line.fin < period.first;
        if (endsBefore || line.debut > period.last)
            continue;
        if (line.debut < period.first)
            plan.shortened << TypeLine{line.timing, line.debut, period.first.addDays(-1)};
        else
            plan.removed << line;
        if (!line.fin.isValid() || line.fin > period.last) {
            const TypeLine resumed{line.timing, period.last.addDays(1), line.fin};
            // The same schedule resuming on the same day would collide with the Ramadan line's key.
            if (!plan.added.contains(resumed))
                plan.added << resumed;
        }
    }
    return plan;
}

std::optional<QList<TypeLine>> readTypeLines(const DbRef& db, const QString& type, DbError* error)
{
    QSqlQuery q(db.db);
    q.setForwardOnly(true);
    if (!execSql(q, LinesOfType.forDialect(db.dialect), {type}, error, "readTypeLines"))
        return std::nullopt;
    QList<TypeLine> lines;
    while (q.next())
        lines << TypeLine{q.value(0).toString(), q.value(1).toDate(), q.value(2).toDate()};
    return lines;
}

bool applyRamadan(const DbRef& db, const RamadanPlan& plan, DbError* error)
{
    Transaction transaction(db.db);
    QSqlQuery q(db.db);
    for (const TypeLine& l : plan.shortened)
        if (!execSql(q, ShortenLine.forDialect(db.dialect), {l.fin, plan.type, l.timing, l.debut}, error,
                     "applyRamadan"))
            return false;
    for (const TypeLine& l : plan.removed)
        if (!execSql(q, RemoveLine.forDialect(db.dialect), {plan.type, l.timing, l.debut}, error,
                     "applyRamadan"))
            return false;
    for (const TypeLine& l : plan.added)
        if (!execSql(q, AddLine.forDialect(db.dialect), {plan.type, l.timing, l.debut, dateValue(l.fin)},
                     error, "applyRamadan"))
            return false;
    return transaction.commit(error);
}

QList<std::pair<QString, QString>> ramadanSqlServerTexts()
{
    return {{u"LinesOfType"_s, LinesOfType.forDialect(Dialect::SqlServer)},
            {u"ShortenLine"_s, ShortenLine.forDialect(Dialect::SqlServer)},
            {u"RemoveLine"_s, RemoveLine.forDialect(Dialect::SqlServer)},
            {u"AddLine"_s, AddLine.forDialect(Dialect::SqlServer)}};
}

} // namespace kova::holidays
