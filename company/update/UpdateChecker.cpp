#include "company/update/UpdateChecker.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace kova {

UpdateChecker::UpdateChecker(Gather gather, int intervalMs, QObject* parent)
    : QObject(parent), m_gather(std::move(gather)), m_intervalMs(intervalMs)
{
    qRegisterMetaType<kova::UpdateVersions>();
    m_thread.setObjectName(u"update-check"_s);
}

UpdateChecker::~UpdateChecker()
{
    stop();
}

void UpdateChecker::start()
{
    if (m_thread.isRunning())
        return;
    m_worker = new QObject;
    auto* timer = new QTimer(m_worker);
    timer->setInterval(m_intervalMs);
    connect(timer, &QTimer::timeout, m_worker, [this] { pass(); });
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::started, m_worker, [this, timer] {
        timer->start();
        pass();
    });
    // Deleted on its own thread as that thread ends, with its timer.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

void UpdateChecker::stop()
{
    if (!m_worker)
        return;
    m_thread.requestInterruption();
    m_thread.quit();
    m_thread.wait();
    m_worker = nullptr;
}

void UpdateChecker::checkNow()
{
    if (m_worker)
        QMetaObject::invokeMethod(
            m_worker, [this] { pass(); }, Qt::QueuedConnection);
}

void UpdateChecker::pass()
{
    const UpdateVersions versions = m_gather();
    // A pass cut short by stop() is not reported.
    if (!QThread::currentThread()->isInterruptionRequested())
        emit gathered(versions);
}

} // namespace kova
