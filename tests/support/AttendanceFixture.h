#pragma once

#include "attendance/AttendanceComputation.h"
#include "attendance/DailyView.h"
#include "attendance/MonthlyResult.h"
#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QDate>
#include <QTime>
#include <QVariant>

#include <memory>
#include <optional>

namespace kova::test {

// A schedule as the schedule screen saves it (the derived columns follow its save rule).
struct Schedule
{
    Schedule(const QString& name1, const QTime& debut1, const QTime& duree1)
        : name(name1), debut(debut1), duree(duree1)
    {}
    QString name;
    QTime debut;
    QTime duree;
    QTime minDebut{2, 0};
    QTime maxDebut{0, 15};
    QTime minFin{1, 0};
    QTime maxFin{2, 0};
    QTime breakStart{0, 0};
    QTime breakLength{0, 0};
    double prixH = 200;
    double prixHC = 250;
    double prixHB = 0;
    QString weekday1;
    int joursFeriesInclu = 0;
};

// A fresh database on the local Firebird server, connected as the program connects,
// with helpers that store staff, schedules, punches, holidays and leave.
class AttendanceFixture
{
public:
    AttendanceFixture();
    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }

    QSqlDatabase db() const { return m_data->C1(); }
    AttendanceDb adb() const { return {m_data->C1(), m_data->dialect()}; }
    const TestDatabase& database() const { return *m_database; }

    bool exec(const QString& sql, const QVariantList& values = {});
    QVariant scalar(const QString& sql, const QVariantList& values = {});

    bool addSchedule(const Schedule& s);
    // A type with one line per schedule, from 2000-01-01 to 3000-01-01.
    bool addType(const QString& type, const QStringList& schedules);
    bool addLine(const QString& type, const QString& schedule, const QDate& debut, const QVariant& fin);
    // type: a null QVariant stores no type.
    bool addStaff(const QString& matricule, const QVariant& type, int bloque = 0);
    bool addPunch(const QString& matricule, const QDateTime& temps, const QVariant& state = {});
    // Times "HH:mm[:ss]" on `day`; "+1 HH:mm" on the next day, "-1 HH:mm" on the one before;
    // "N" alone is the placeholder at 12:00:00.
    bool addPunches(const QString& matricule, const QDate& day, const QStringList& times);
    bool addHoliday(const QDate& day, const QVariant& name);
    bool addLeave(const QString& matricule, const QDate& debut, const QVariant& fin);

    bool compute(ComputeCounts* counts = nullptr, DbError* error = nullptr);
    QList<DailyRow> dailyRows();
    std::optional<DailyRow> dailyRow(const QString& matricule, const QString& schedule, const QDate& jour);
    QList<MonthlyResultRow> monthlyRows();

    static QDateTime instant(const QDate& day, const QString& spec);

private:
    std::unique_ptr<TestDatabase> m_database;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
    bool m_valid = false;
    QString m_error;
};

// "hh:mm:ss" of milliseconds, for comparisons.
QString hms(qint64 ms);

} // namespace kova::test
