#include "devices/push/PushComputation.h"

#include "attendance/AttendanceComputation.h"
#include "attendance/CollectScope.h"
#include "data/WorkerConnection.h"

#include <QHash>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace kova::push {

namespace {

using Clock = std::chrono::steady_clock;

// A backlog arriving batch after batch is computed once, after a pause this long; during
// an endless stream, at this pace. A refused run is tried again after the retry delay.
constexpr auto Pause = std::chrono::seconds(3);
constexpr auto AtLeastEvery = std::chrono::seconds(120);
constexpr auto Retry = std::chrono::seconds(10);
constexpr int LockWaitSeconds = 5;

QDate monthStart(const QDate& day)
{
    return QDate(day.year(), day.month(), 1);
}

// What is due: per staff member the first and last day, and the marks to take off.
struct Due
{
    QHash<QString, std::pair<QDate, QDate>> days;
    QList<int> marks;
    bool isEmpty() const { return days.isEmpty() && marks.isEmpty(); }
    void add(const QList<StaffDays>& more, const QList<int>& moreMarks)
    {
        for (const StaffDays& range : more) {
            auto it = days.find(range.matricule);
            if (it == days.end())
                days.insert(range.matricule, {range.first, range.last});
            else
                *it = {std::min(it->first, range.first), std::max(it->second, range.last)};
        }
        marks += moreMarks;
    }
};

// The months of the due days filled (a month the uploads opened gets its placeholders,
// and is computed whole), then the staff-days computed; false with the reason.
bool compute(const DbRef& db, const Due& due, QString* message)
{
    AttendanceComputation computation(db, WorkLockOptions{batchHolder(), nullptr, LockWaitSeconds});
    ComputeScope scope;
    QList<QDate> months;
    for (auto it = due.days.cbegin(); it != due.days.cend(); ++it) {
        scope.days.append({it.key(), it->first, it->second});
        for (QDate month = monthStart(it->first); month <= it->second; month = month.addMonths(1))
            if (!months.contains(month))
                months.append(month);
    }
    DbError error;
    for (const QDate& month : std::as_const(months)) {
        int added = 0;
        const QDate last = month.addMonths(1).addDays(-1);
        if (!computation.fillPlaceholdersWithin({{month, last}}, &added, &error)) {
            *message =
                u"Remplissage des jours sans pointage après les pointages reçus non fait : "_s + error.text;
            return false;
        }
        if (added > 0)
            scope.days.append({QString(), month, last});
    }
    ComputeCounts counts;
    if (!computation.recompute(scope, &counts, &error)) {
        *message = u"Calcul des présences après les pointages reçus non fait : "_s + error.text;
        return false;
    }
    if (!clearMarkedMonths(db, due.marks, &error)) {
        *message = u"Mois recalculés non retirés de la liste : "_s + error.text;
        return false;
    }
    return true;
}

} // namespace

struct PushComputation::Impl
{
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    Due due;
    Clock::time_point lastAdd;
    Clock::time_point firstAdd;
    bool stopping = false;
    bool running = false;
    std::function<void(const QString&)>* log = nullptr;

    void say(const QString& line)
    {
        if (log && *log)
            (*log)(line);
    }

    void work(const QString& source, Dialect dialect, std::promise<QString> opened)
    {
        WorkerConnection connection(source, dialect);
        DbError error;
        if (!connection.open(&error)) {
            opened.set_value(u"La base n'a pas pu être ouverte pour le calcul des pointages reçus : "_s +
                             error.text);
            return;
        }
        opened.set_value({});
        Clock::time_point notBefore = Clock::now();
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !due.isEmpty(); });
            if (!stopping) {
                const Clock::time_point at =
                    std::max(notBefore, std::min(lastAdd + Pause, firstAdd + AtLeastEvery));
                if (Clock::now() < at) {
                    wake.wait_until(lock, at, [this] { return stopping; });
                    continue;
                }
            }
            if (due.isEmpty())
                break;
            Due taken = std::move(due);
            due = {};
            lock.unlock();
            QString message;
            const bool done = compute(connection.ref(), taken, &message);
            lock.lock();
            if (done)
                continue;
            say(message);
            if (stopping)
                break;
            taken.add({}, due.marks);
            for (auto it = due.days.cbegin(); it != due.days.cend(); ++it)
                taken.add({{it.key(), it->first, it->second}}, {});
            due = std::move(taken);
            firstAdd = Clock::now();
            notBefore = firstAdd + Retry;
        }
    }
};

PushComputation::PushComputation() : m(std::make_unique<Impl>())
{
    m->log = &log;
}

PushComputation::~PushComputation()
{
    stop();
}

bool PushComputation::start(const QString& sourceConnection, Dialect dialect, QString* error)
{
    if (m->running)
        return true;
    m->stopping = false;
    std::promise<QString> opened;
    std::future<QString> result = opened.get_future();
    m->thread = std::thread([this, sourceConnection, dialect, p = std::move(opened)]() mutable {
        m->work(sourceConnection, dialect, std::move(p));
    });
    const QString failure = result.get();
    if (!failure.isEmpty()) {
        m->thread.join();
        if (error)
            *error = failure;
        return false;
    }
    m->running = true;
    return true;
}

void PushComputation::add(const QList<StaffDays>& days, const QList<int>& marks)
{
    if (days.isEmpty() && marks.isEmpty())
        return;
    {
        std::lock_guard lock(m->mutex);
        const Clock::time_point now = Clock::now();
        if (m->due.isEmpty())
            m->firstAdd = now;
        m->lastAdd = now;
        m->due.add(days, marks);
    }
    m->wake.notify_one();
}

void PushComputation::stop()
{
    if (!m->running)
        return;
    {
        std::lock_guard lock(m->mutex);
        m->stopping = true;
    }
    m->wake.notify_all();
    m->thread.join();
    m->running = false;
}

} // namespace kova::push
