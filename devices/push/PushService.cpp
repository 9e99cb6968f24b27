#include "devices/push/PushService.h"

#include "data/WorkerConnection.h"
#include "devices/push/PushComputation.h"
#include "devices/push/PushReceiver.h"

#include <QDateTime>
#include <QLocale>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace kova::push {

namespace {

// Requests waiting for the receiver's thread beyond this are refused at once.
constexpr size_t MaxQueued = 200;
// Requests answered together at most.
constexpr size_t TakenTogether = 32;
// What a request waits for its answer; the clock gives up at about 10 s.
constexpr auto AnswerWait = std::chrono::seconds(8);

// Each address's requests: `burst` at once, then `refill` a second.
class RateLimit
{
public:
    RateLimit(int burst, double refill) : m_burst(burst), m_refill(refill) {}
    bool allow(const std::string& address)
    {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(m_mutex);
        if (m_buckets.size() > 10000)
            m_buckets.clear();
        auto [it, fresh] = m_buckets.try_emplace(address, Bucket{double(m_burst), now});
        Bucket& bucket = it->second;
        if (!fresh) {
            const double seconds = std::chrono::duration<double>(now - bucket.at).count();
            bucket.tokens = std::min(double(m_burst), bucket.tokens + seconds * m_refill);
            bucket.at = now;
        }
        if (bucket.tokens < 1)
            return false;
        bucket.tokens -= 1;
        return true;
    }

private:
    struct Bucket
    {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };
    int m_burst;
    double m_refill;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
};

std::string httpDate()
{
    return QLocale::c()
        .toString(QDateTime::currentDateTimeUtc(), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s)
        .toStdString();
}

void answer(httplib::Response& res, int status, const QByteArray& body)
{
    res.status = status;
    res.set_header("Date", httpDate());
    res.set_header("Connection", "close");
    res.set_content(body.toStdString(), "text/plain");
}

} // namespace

struct PushService::Impl
{
    struct Task
    {
        PushRequest request;
        std::promise<PushAnswer> answer;
    };

    PushConfig config;
    std::function<void(const QString&)>* log = nullptr;
    std::mutex logMutex;

    httplib::Server server;
    std::thread listener;
    int port = 0;
    std::unique_ptr<RateLimit> rate;

    PushComputation computation;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    bool stopping = false;
    bool running = false;

    void say(const QString& line)
    {
        std::lock_guard lock(logMutex);
        if (log && *log)
            (*log)(line);
    }

    // The receiver's thread: its connection, then the requests in turn. What they store
    // is computed on the computation's own thread.
    void work(std::promise<QString> opened)
    {
        WorkerConnection connection(config.sourceConnection, config.dialect);
        DbError error;
        if (!connection.open(&error)) {
            opened.set_value(u"La base n'a pas pu être ouverte pour le récepteur push : "_s + error.text);
            return;
        }
        PushReceiver receiver(connection.ref(), config);
        receiver.log = [this](const QString& line) { say(line); };
        receiver.stored = [this](const QList<StaffDays>& days, const QList<int>& marks) {
            computation.add(days, marks);
        };
        opened.set_value({});
        for (;;) {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !tasks.empty(); });
            if (stopping)
                break;
            // Whatever waits is answered together: one lock and one commit for clocks
            // uploading at once.
            std::vector<Task> taken;
            while (!tasks.empty() && taken.size() < TakenTogether) {
                taken.push_back(std::move(tasks.front()));
                tasks.pop_front();
            }
            lock.unlock();
            QList<PushRequest> requests;
            for (const Task& task : taken)
                requests.append(task.request);
            const QList<PushAnswer> answers = receiver.handleTogether(requests);
            for (size_t i = 0; i < taken.size(); ++i)
                taken[i].answer.set_value(answers[qsizetype(i)]);
        }
        // Requests still queued are refused; the clocks send them again.
        std::lock_guard lock(mutex);
        for (Task& task : tasks)
            task.answer.set_value({503, "ERROR: stopping"});
        tasks.clear();
    }

    PushAnswer submit(PushRequest request)
    {
        std::future<PushAnswer> future;
        {
            std::lock_guard lock(mutex);
            if (stopping || tasks.size() >= MaxQueued)
                return {503, "ERROR: busy"};
            tasks.push_back({std::move(request), {}});
            future = tasks.back().answer.get_future();
        }
        wake.notify_one();
        if (future.wait_for(AnswerWait) != std::future_status::ready)
            return {503, "ERROR: busy"};
        return future.get();
    }

    PushRequest requestOf(const httplib::Request& req)
    {
        PushRequest request;
        request.method = QString::fromStdString(req.method);
        request.path = QString::fromUtf8(req.path.data(), qsizetype(req.path.size()));
        for (const auto& [key, value] : req.params) {
            const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
            if (!request.query.contains(name))
                request.query.insert(name, QString::fromUtf8(value.data(), qsizetype(value.size())));
        }
        request.address = QString::fromStdString(req.remote_addr);
        return request;
    }

    void routes()
    {
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            if (rate->allow(req.remote_addr))
                return httplib::Server::HandlerResponse::Unhandled;
            answer(res, 429, "ERROR: too many requests");
            return httplib::Server::HandlerResponse::Handled;
        });
        server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            const PushAnswer a = submit(requestOf(req));
            answer(res, a.status, a.body);
        });
        server.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
            std::string body;
            int lines = 0;
            bool tooLarge = req.has_header("Content-Length") &&
                            req.get_header_value<uint64_t>("Content-Length") > uint64_t(config.maxBodyBytes);
            const bool read = !tooLarge && reader([&](const char* data, size_t length) {
                if (body.size() + length > size_t(config.maxBodyBytes)) {
                    tooLarge = true;
                    return false;
                }
                lines += int(std::count(data, data + length, '\n'));
                if (lines > config.maxLines) {
                    tooLarge = true;
                    return false;
                }
                body.append(data, length);
                return true;
            });
            if (tooLarge) {
                say(u"Requête push trop grande refusée (%1 %2)"_s.arg(
                    QString::fromStdString(req.remote_addr), QString::fromStdString(req.path).left(80)));
                answer(res, 413, "ERROR: request too large");
                return;
            }
            if (!read) {
                answer(res, 400, "ERROR: body");
                return;
            }
            PushRequest request = requestOf(req);
            request.body = QByteArray(body.data(), qsizetype(body.size()));
            const PushAnswer a = submit(std::move(request));
            answer(res, a.status, a.body);
        });
    }
};

PushService::PushService() : m(std::make_unique<Impl>())
{
    m->log = &log;
}

PushService::~PushService()
{
    stop();
}

bool PushService::start(const PushConfig& config, QString* error)
{
    if (m->running)
        return true;
    m->config = config;
    m->rate = std::make_unique<RateLimit>(config.burst, config.refillPerSecond);
    m->stopping = false;
    m->computation.log = [this](const QString& line) { m->say(line); };
    if (!m->computation.start(config.sourceConnection, config.dialect, error))
        return false;
    std::promise<QString> opened;
    std::future<QString> openedResult = opened.get_future();
    m->worker = std::thread([this, p = std::move(opened)]() mutable { m->work(std::move(p)); });
    const QString failure = openedResult.get();
    if (!failure.isEmpty()) {
        m->worker.join();
        m->computation.stop();
        if (error)
            *error = failure;
        return false;
    }

    m->server.new_task_queue = [threads = config.threads] {
        return new httplib::ThreadPool(size_t(threads));
    };
    m->server.set_payload_max_length(size_t(config.maxBodyBytes));
    m->server.set_read_timeout(config.readTimeoutSeconds, 0);
    m->server.set_write_timeout(config.readTimeoutSeconds, 0);
    m->server.set_keep_alive_max_count(1);
    m->routes();
    const std::string host = (config.address.isEmpty() ? u"0.0.0.0"_s : config.address).toStdString();
    m->port = config.port == 0 ? m->server.bind_to_any_port(host) : config.port;
    const bool bound = config.port == 0 ? m->port > 0 : m->server.bind_to_port(host, config.port);
    if (!bound) {
        {
            std::lock_guard lock(m->mutex);
            m->stopping = true;
        }
        m->wake.notify_all();
        m->worker.join();
        m->computation.stop();
        if (error)
            *error = u"Le récepteur push n'a pas pu écouter sur %1:%2 (adresse ou port pris, ou refusé)."_s
                         .arg(QString::fromStdString(host))
                         .arg(config.port);
        return false;
    }
    m->listener = std::thread([this] { m->server.listen_after_bind(); });
    m->running = true;
    m->say(u"Récepteur push à l'écoute sur %1:%2"_s.arg(QString::fromStdString(host)).arg(m->port));
    return true;
}

void PushService::stop()
{
    if (!m->running)
        return;
    m->server.stop();
    if (m->listener.joinable())
        m->listener.join();
    {
        std::lock_guard lock(m->mutex);
        m->stopping = true;
    }
    m->wake.notify_all();
    if (m->worker.joinable())
        m->worker.join();
    // What was stored is computed before the service ends.
    m->computation.stop();
    m->running = false;
}

bool PushService::isRunning() const
{
    return m->running;
}

int PushService::port() const
{
    return m->port;
}

} // namespace kova::push
