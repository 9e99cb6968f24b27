#include "tests/schedules/SchedulesFixture.h"

#include "schedules/ScheduleRules.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::StringLiterals;

namespace kova::test {

bool SchedulesFixture::reset(QString* error)
{
    if (!UsersFixture::reset(error))
        return false;
    const auto t = [](int h, int m = 0) { return QTime(h, m); };
    bool ok = exec(u"DELETE FROM TYPE_TIMING_LIG"_s) && exec(u"DELETE FROM TYPE_TIMING"_s) &&
              exec(u"DELETE FROM TIMING"_s) && exec(u"DELETE FROM JOURS_FERIES"_s) &&
              insertTiming({u"JOUR"_s, t(2), t(8), t(0, 15), t(1), t(2), t(9), t(12), t(1), 200, 250, 100,
                            QString(), 0}) &&
              insertTiming({u"Matin"_s, t(2), t(8), t(0, 15), t(1), t(2), t(4), t(0), t(0), 200, 200, 0,
                            u"6,7"_s, 1}) &&
              insertTiming({u"Soire"_s, t(1), t(13), t(0, 15), t(1), t(2), t(4), t(0), t(0), 200, 200, 0,
                            u"6,7"_s, 1}) &&
              exec(u"INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES ('JOUR')"_s) &&
              exec(u"INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES ('Matin_Soire')"_s);
    const QDate from(2000, 1, 1), to(3000, 1, 1);
    ok = ok && insertLine(u"JOUR"_s, u"JOUR"_s, from, to) &&
         insertLine(u"Matin_Soire"_s, u"Matin"_s, from, to) &&
         insertLine(u"Matin_Soire"_s, u"Soire"_s, from, to);
    if (!ok)
        *error = u"seeding the schedules failed"_s;
    return ok;
}

bool SchedulesFixture::insertTiming(const TimingRow& r)
{
    const schedules::DerivedTimes d = schedules::derive(r.debut, r.duree, r.breakStart, r.breakLength);
    return exec(u"INSERT INTO TIMING (NOM_TIMING, MIN_DEBUT, DEBUT, MAX_DEBUT, MIN_FIN, FIN, MAX_FIN, DUREE,"
                " DEBUT_C, FIN_C, PRIX_H, WEEKDAY1, JOURS_FERIES_INCLU, DEBUT_BREAK_TIME, DUREE_BREAK_TIME,"
                " DEBUT_BREAK_TIME_C, FIN_BREAK_TIME_C, PRIX_H_C, PRIX_H_B)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {r.name, r.minDebut, r.debut, r.maxDebut, r.minFin, d.fin, r.maxFin, r.duree,
                 toDbDateTime(d.debutC), toDbDateTime(d.finC), r.prixH, r.weekday1, r.feries, r.breakStart,
                 r.breakLength, toDbDateTime(d.debutBreakC), toDbDateTime(d.finBreakC), r.prixHC, r.prixHB});
}

bool SchedulesFixture::insertLine(const QString& type, const QString& timing, QDate debut, QDate fin)
{
    return exec(u"INSERT INTO TYPE_TIMING_LIG (TYPE_TIMING1, NOM_TIMING, DEBUT, FIN) VALUES (?, ?, ?, ?)"_s,
                {type, timing, debut, fin.isValid() ? QVariant(fin) : QVariant()});
}

QStringList SchedulesFixture::rows(const QString& sql)
{
    QStringList out;
    QSqlQuery q(db());
    if (!q.exec(sql))
        return {u"error"_s};
    while (q.next()) {
        QStringList parts;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            if (v.typeId() == QMetaType::QDateTime)
                parts << stamp(v);
            else if (v.typeId() == QMetaType::QTime)
                parts << v.toTime().toString(u"HH:mm:ss"_s);
            else if (v.typeId() == QMetaType::QDate)
                parts << v.toDate().toString(Qt::ISODate);
            else
                parts << v.toString();
        }
        out << parts.join(u'|');
    }
    return out;
}

bool clickRow(QTableView* view, const QString& text)
{
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QModelIndex index = view->model()->index(r, 0);
        if (index.data().toString() == text) {
            view->scrollTo(index);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
            return view->currentIndex().row() == r;
        }
    }
    return false;
}

QString stamp(const QVariant& value)
{
    return value.isNull() ? QString() : fromDbDateTime(value).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

} // namespace kova::test
