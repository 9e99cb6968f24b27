#pragma once

#include "data/JobProgress.h"
#include "data/Sql.h"

#include <QString>

#include <functional>

namespace kova {

// What a job needs to start: its title, whether the user may cancel it, and whether it
// works on the database (it then receives a connection of its own, opened from
// `sourceConnection`, on its worker thread).
struct JobOptions
{
    QString title;
    bool cancellable = true;
    bool needsDatabase = true;
    QString sourceConnection;
    Dialect dialect = Dialect::Firebird;
    // How long the job may wait on a database server that does not answer (connect
    // included) before its connection is aborted and the job fails, naming the server.
    int statementTimeoutSeconds = 60;
};

// The job's body: GUI-free, on whatever thread the host chooses. It reports through
// `progress`, checks `progress.cancelRequested()` between safe steps, and leaves its
// result in variables the caller captured (run() returns only when it has ended).
using JobWork = std::function<void(const DbRef& db, JobProgress& progress)>;

// Runs jobs one at a time. The program's host (ui/jobs) runs them on a worker thread
// under a modal progress window; InlineJobHost runs them on the calling thread.
class JobHost
{
public:
    virtual ~JobHost() = default;
    // Runs `work` to its end. False when it could not start: another job runs, or its
    // connection could not be opened; `error` then says why.
    virtual bool run(const JobOptions& options, const JobWork& work, QString* error) = 0;
    virtual bool isBusy() const = 0;
};

// Runs the job on the calling thread, with its own connection all the same; for
// kova-batch and the GUI-free tests.
class InlineJobHost : public JobHost
{
public:
    bool run(const JobOptions& options, const JobWork& work, QString* error) override;
    bool isBusy() const override { return m_busy; }
    // Receives the steps (kova-batch prints them).
    std::function<void(const QString&)> onStep;

private:
    bool m_busy = false;
};

// Opens the job's connection (when it needs one) and runs it; what both hosts share.
// Catches what the work throws and turns it into `error`. A job whose server stopped
// answering fails with the watchdog's message, whatever the work concluded.
bool runJobBody(const JobOptions& options, const JobWork& work, JobProgress& progress, QString* error);

} // namespace kova
