#include "data/JobProgress.h"

#include "data/DbWatchdog.h"

using namespace Qt::StringLiterals;

namespace kova {

// Each report of the work's thread shows it is not blocked on the database.
void JobProgress::setStep(const QString& text, qint64 total)
{
    DbWatchdog::feedCurrent();
    {
        QMutexLocker lock(&m_mutex);
        m_state = {text, 0, total};
    }
    if (onStep)
        onStep(text);
}

void JobProgress::setCount(qint64 done, qint64 total)
{
    DbWatchdog::feedCurrent();
    QMutexLocker lock(&m_mutex);
    m_state.done = done;
    m_state.total = total;
}

void JobProgress::advance(qint64 by)
{
    DbWatchdog::feedCurrent();
    QMutexLocker lock(&m_mutex);
    m_state.done += by;
}

JobProgress::Snapshot JobProgress::snapshot() const
{
    QMutexLocker lock(&m_mutex);
    return m_state;
}

std::function<void(int, int)> JobProgress::counter()
{
    return [this](int done, int total) { setCount(done, total); };
}

QString jobCancelledText()
{
    return u"Travail annulé par l'utilisateur."_s;
}

} // namespace kova
