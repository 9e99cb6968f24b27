#pragma once

#include "company/update/UpdateVersions.h"

#include <QObject>
#include <QThread>

#include <functional>

namespace kova {

// The periodic check: on a thread of its own, gathers the versions at once and then
// every `intervalMs`, and hands each result to the creating thread through gathered().
// Stopping ends a pass in progress (its web request is abandoned).
class UpdateChecker : public QObject
{
    Q_OBJECT
public:
    using Gather = std::function<UpdateVersions()>;
    UpdateChecker(Gather gather, int intervalMs, QObject* parent = nullptr);
    ~UpdateChecker() override;

    void start();
    void stop();
    bool isRunning() const { return m_thread.isRunning(); }
    // One more pass now, when running.
    void checkNow();

signals:
    void gathered(const kova::UpdateVersions& versions);

private:
    void pass();

    Gather m_gather;
    int m_intervalMs;
    QThread m_thread;
    QObject* m_worker = nullptr; // lives on m_thread while it runs
};

} // namespace kova
