#pragma once

// The computation after stored uploads, on a thread and a database connection of its own,
// so that no clock's request ever waits for it. The staff-days the uploads stored are
// gathered; after a pause in the uploads (or at least every two minutes while they keep
// coming) their months are filled and their daily and monthly rows computed under the
// work locks, then the months the uploads marked are taken off the list. What a lock held
// elsewhere refuses stays due and is tried again.

#include "attendance/ComputeScope.h"
#include "data/Sql.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace kova::push {

class PushComputation
{
public:
    PushComputation();
    ~PushComputation();
    PushComputation(const PushComputation&) = delete;
    PushComputation& operator=(const PushComputation&) = delete;

    // Opens the connection, cloned from `sourceConnection`, and starts the thread; false
    // with a French reason when the connection cannot be opened.
    bool start(const QString& sourceConnection, Dialect dialect, QString* error);
    // What a committed upload stored: its staff-days, and the rows of MOIS_A_RECALCULER
    // it made for them. Any thread.
    void add(const QList<StaffDays>& days, const QList<int>& marks);
    // Computes what is still due, then ends the thread.
    void stop();

    // The lines of each run that failed, from the computation's thread.
    std::function<void(const QString&)> log;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace kova::push
