#include "ui/jobs/JobRunner.h"

#include "ui/jobs/JobWindow.h"

#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace kova {

JobRunner::JobRunner(QWidget* window, QObject* parent) : QObject(parent), m_window(window) {}

JobRunner::~JobRunner() = default;

void JobRunner::requestCancel()
{
    if (m_progress)
        m_progress->requestCancel();
}

bool JobRunner::run(const JobOptions& options, const JobWork& work, QString* error)
{
    if (m_busy) {
        if (error)
            *error = u"« %1 » est en cours : attendez sa fin."_s.arg(m_title);
        return false;
    }
    m_busy = true;
    m_title = options.title;
    JobProgress progress;
    m_progress = &progress;

    bool ran = false;
    QString jobError;
    std::unique_ptr<QThread> thread(
        QThread::create([&] { ran = runJobBody(options, work, progress, &jobError); }));
    thread->setObjectName(u"job"_s);

    JobWindow window(options.title, progress, options.cancellable, m_window);
    m_jobWindow = &window;
    connect(thread.get(), &QThread::finished, &window, &JobWindow::finish, Qt::QueuedConnection);
    connect(&window, &JobWindow::cancelRequested, this, &JobRunner::requestCancel);
    QTimer::singleShot(0, this, [this, title = options.title] { emit started(title); });
    thread->start();
    // A modal window: nothing else can be clicked until the job ends; it closes itself.
    window.exec();
    thread->wait();

    m_jobWindow = nullptr;
    m_progress = nullptr;
    m_busy = false;
    const QString title = m_title;
    m_title.clear();
    emit finished(title);
    if (!ran && error)
        *error = jobError;
    return ran;
}

} // namespace kova
