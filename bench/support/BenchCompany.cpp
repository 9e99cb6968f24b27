#include "bench/support/BenchCompany.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova::bench {

QDateTime at(const QDate& day, int minutes)
{
    return QDateTime(day, QTime(0, 0), Qt::UTC).addSecs(minutes * 60LL);
}

// N staff, half "JOUR" and half "Matin_Soire"; M months of two to four punches a day,
// none on about one day in ten.
int makeCompany(const QSqlDatabase& db, int staff, int months, DbError* error)
{
    auto fail = [error](const QString& step, const QString& text) {
        *error = {text, step, u"makeCompany"_s};
        return -1;
    };
    QRandomGenerator random(20250601);
    Transaction transaction(db);
    QSqlQuery people(db);
    QSqlQuery punches(db);
    if (!people.prepare(
            u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE, TYPE_TIMING1) VALUES (?, ?, ?, 0, ?)"_s) ||
        !punches.prepare(u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES (?, ?, NULL)"_s))
        return fail(u"prepare"_s, {});
    const QDate first(2025, 1, 1);
    const QDate end = first.addMonths(months);
    int count = 0;
    for (int s = 0; s < staff; ++s) {
        const QString matricule = QString::number(10000 + s);
        const bool day = s % 2 == 0;
        people.addBindValue(matricule);
        people.addBindValue(u"NOM%1"_s.arg(s));
        people.addBindValue(u"PRENOM"_s);
        people.addBindValue(day ? u"JOUR"_s : u"Matin_Soire"_s);
        if (!people.exec())
            return fail(u"staff"_s, people.lastError().text());
        for (QDate d = first; d < end; d = d.addDays(1)) {
            if (random.bounded(10) == 0)
                continue;
            // Arrival, end of morning, start of afternoon, departure; keep 2 to 4 of them.
            const int minutes[4] = {450 + random.bounded(70), 710 + random.bounded(20),
                                    770 + random.bounded(30), 990 + random.bounded(60)};
            const int kept = 2 + random.bounded(3);
            const bool keep[4] = {true, kept >= 3, kept == 4, true};
            for (int i = 0; i < 4; ++i) {
                if (!keep[i])
                    continue;
                punches.addBindValue(matricule);
                punches.addBindValue(toDbDateTime(at(d, minutes[i])));
                if (!punches.exec())
                    return fail(u"punch"_s, punches.lastError().text());
                ++count;
            }
        }
    }
    if (!transaction.commit(error))
        return -1;
    return count;
}

} // namespace kova::bench
