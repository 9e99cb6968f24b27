#pragma once

#include <QAtomicInt>
#include <QMutex>
#include <QString>

#include <functional>

namespace kova {

// The progress sink of a long job: the step it is on, done / total of that step, and a
// cancel flag it checks between safe steps. A job writes from its worker thread; the
// progress window reads a snapshot on a timer; kova-batch prints the steps as they come.
class JobProgress
{
public:
    struct Snapshot
    {
        QString step;
        qint64 done = 0;
        qint64 total = 0; // 0: no count for this step
    };

    // Called on the job's thread after each new step (kova-batch prints it).
    std::function<void(const QString&)> onStep;

    void setStep(const QString& text, qint64 total = 0);
    void setCount(qint64 done, qint64 total);
    void advance(qint64 by = 1);
    Snapshot snapshot() const;

    void requestCancel() { m_cancel.storeRelaxed(1); }
    bool cancelRequested() const { return m_cancel.loadRelaxed() != 0; }

    // For the older routines that take a `done, total` callback.
    std::function<void(int, int)> counter();

private:
    mutable QMutex m_mutex;
    Snapshot m_state;
    QAtomicInt m_cancel;
};

// Fixed text of a job stopped by its user.
QString jobCancelledText();

} // namespace kova
