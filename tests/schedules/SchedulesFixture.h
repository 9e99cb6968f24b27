#pragma once

#include "tests/support/UsersFixture.h"

#include <QDialog>
#include <QTableView>
#include <QTime>

namespace kova::test {

struct TimingRow
{
    QString name;
    QTime minDebut, debut, maxDebut, minFin, maxFin, duree, breakStart, breakLength;
    double prixH = 0, prixHC = 0, prixHB = 0;
    QString weekday1;
    int feries = 0;
};

// The users fixture with the schedules of a new database: "JOUR", "Matin", "Soire",
// the types "JOUR" and "Matin_Soire" with their lines, and no holiday.
class SchedulesFixture : public UsersFixture
{
public:
    bool reset(QString* error);
    bool insertTiming(const TimingRow& row);
    bool insertLine(const QString& type, const QString& timing, QDate debut, QDate fin);
    // One text per row of `sql`, its columns joined with "|".
    QStringList rows(const QString& sql);
};

// Clicks the row whose first column shows `text`; false when there is none.
bool clickRow(QTableView* view, const QString& text);

// "1899-12-31 06:00:00" for a stored date-time.
QString stamp(const QVariant& value);

template <typename T> T* child(QObject* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    if (!found)
        qWarning("no child %s", qPrintable(name));
    return found;
}

} // namespace kova::test
