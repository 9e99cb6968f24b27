// Every stored daily row of a month beside its explanation.
#include "attendance/DayExplainer.h"

#include <QSet>
#include <QSqlQuery>

#include <cmath>
#include <map>
#include <tuple>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

using RowKey = std::tuple<QString, QString, QDate>; // staff number, schedule, day

QString dateTimeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(u"dd/MM/yyyy HH:mm:ss.zzz"_s) : u"vide"_s;
}

QString hms(qint64 ms)
{
    return timeOfDayText(ms);
}

// The columns that differ, "COLONNE stockée X, expliquée Y", joined by "; ".
QString differences(const DailyRow& stored, const DailyRow& explained)
{
    QStringList out;
    auto compare = [&out](const char* column, const QString& a, const QString& b) {
        if (a != b)
            out << u"%1 stocké %2, expliqué %3"_s.arg(QLatin1String(column), a, b);
    };
    compare("DEBUT", dateTimeText(stored.debut), dateTimeText(explained.debut));
    compare("FIN", dateTimeText(stored.fin), dateTimeText(explained.fin));
    compare("RETARD", hms(stored.retardMs), hms(explained.retardMs));
    compare("BREAK_TIME", hms(stored.breakTimeMs), hms(explained.breakTimeMs));
    compare("ETAT", stored.etat, explained.etat);
    compare("WEEKEND", stored.weekend, explained.weekend);
    compare("F", stored.f, explained.f);
    compare("CONGE", stored.conge, explained.conge);
    compare("MOIS", stored.mois, explained.mois);
    if (std::abs(stored.somme - explained.somme) >= 0.005)
        out << u"SOMME stocké %1, expliqué %2"_s.arg(QString::number(stored.somme, 'f', 2),
                                                     QString::number(explained.somme, 'f', 2));
    return out.join(u"; "_s);
}

// The span of days holding punches, for a check over every month.
bool punchSpan(const DbRef& db, QDate* first, QDate* last, DbError* error)
{
    QSqlQuery q(db.db);
    if (!execSql(q, u"SELECT MIN(TEMPS), MAX(TEMPS) FROM POINTAGE"_s, {}, error, "checkDailyRows"))
        return false;
    if (q.next() && !q.value(0).isNull()) {
        *first = fromDbDateTime(q.value(0)).date();
        *last = fromDbDateTime(q.value(1)).date();
    }
    return true;
}

} // namespace

std::optional<ExplainCheck> checkDailyRows(const DbRef& db, const QString& month, DbError* error)
{
    QDate first;
    QDate last;
    if (month.isEmpty()) {
        if (!punchSpan(db, &first, &last, error))
            return std::nullopt;
    } else {
        first = QDate::fromString(month + u"-01"_s, u"yyyy-MM-dd"_s);
        if (!first.isValid()) {
            if (error)
                *error = {u"mois invalide : « %1 » (attendu AAAA-MM)"_s.arg(month), {}, u"checkDailyRows"_s};
            return std::nullopt;
        }
        last = first.addMonths(1).addDays(-1);
    }
    ExplainCheck check;

    // The stored side first, so that the explanations read the same state.
    std::map<RowKey, DailyRow> stored;
    DailyView view(db);
    SqlFilter ofMonth;
    if (!month.isEmpty())
        ofMonth.add(u"MOIS"_s, {month});
    const bool read = view.forEach(
        [&stored](const DailyRow& r) {
            stored.emplace(RowKey{r.matricule, r.nomTiming, r.jour}, r);
        },
        error, ofMonth);
    if (!read)
        return std::nullopt;

    // Without any punch nothing is explained, and every stored row is one too many.
    std::optional<ExplainData> data = ExplainData{};
    if (first.isValid())
        data = loadExplainData(db, first, last, {}, error);
    if (!data)
        return std::nullopt;

    std::map<RowKey, DailyRow> explained;
    for (auto staff = data->punchesByStaff.cbegin(); staff != data->punchesByStaff.cend(); ++staff) {
        QList<QDate> days;
        for (const ExplainPunch& p : *staff) {
            const QDate d = p.temps.date();
            if (d >= first && d <= last && (days.isEmpty() || days.constLast() != d))
                days << d;
        }
        const QStringList schedules = schedulesOfStaff(*data, staff.key());
        for (const QDate& d : std::as_const(days)) {
            for (const QString& s : schedules) {
                ++check.daysExplained;
                const DayExplanation e = explainDay(*data, staff.key(), d, s);
                if (e.outcome == DayExplanation::Outcome::Row)
                    explained.emplace(RowKey{staff.key(), s, d}, e.row);
            }
        }
    }

    auto disagree = [&check](const RowKey& key, const QString& what) {
        check.disagreements.append({std::get<0>(key), std::get<1>(key), std::get<2>(key), what});
    };
    for (const auto& [key, row] : stored) {
        ++check.rowsChecked;
        const auto other = explained.find(key);
        if (other == explained.end()) {
            disagree(key, u"ligne stockée que l'explication ne donne pas"_s);
            continue;
        }
        const QString diff = differences(row, other->second);
        if (!diff.isEmpty())
            disagree(key, diff);
    }
    for (const auto& [key, row] : explained)
        if (!stored.count(key))
            disagree(key, u"ligne expliquée absente des lignes stockées (début %1)"_s.arg(
                              dateTimeText(row.debut)));
    return check;
}

} // namespace kova
