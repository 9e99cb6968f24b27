#pragma once

#include "data/JobHost.h"
#include "ui/jobs/JobWindow.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace kova {

// The program's job host: each job runs on a worker thread with its own database
// connection while a modal progress window shows its step, counts and elapsed time.
// One job at a time; run() returns when the job has ended, so the caller goes on with
// the result its work left in captured variables.
class JobRunner : public QObject, public JobHost
{
    Q_OBJECT
public:
    explicit JobRunner(QWidget* window = nullptr, QObject* parent = nullptr);
    ~JobRunner() override;

    bool run(const JobOptions& options, const JobWork& work, QString* error) override;
    bool isBusy() const override { return m_busy; }

    QString currentTitle() const { return m_title; }
    // Asks the running job to stop at its next safe step.
    void requestCancel();
    JobWindow* window() const { return m_jobWindow; }
    void setWindow(QWidget* window) { m_window = window; }

signals:
    // The progress window is up and the job runs (tests act here).
    void started(const QString& title);
    void finished(const QString& title);

private:
    QPointer<QWidget> m_window;
    bool m_busy = false;
    QString m_title;
    JobProgress* m_progress = nullptr;
    QPointer<JobWindow> m_jobWindow;
};

} // namespace kova
