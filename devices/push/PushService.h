#pragma once

// The push receiver as a service: an HTTP server (cpp-httplib) on its own threads, one
// thread with its own database connection that answers the requests in turn (each a
// transaction committed before the clock hears "OK"), and one more that computes, after
// the uploads, the staff-days they stored (PushComputation). Every request is bounded (its
// size, its lines, its reading time) and so is each address's pace, so that one clock
// that misbehaves never keeps the others waiting.

#include "devices/push/PushConfig.h"

#include <QString>

#include <functional>
#include <memory>

namespace kova::push {

class PushService
{
public:
    PushService();
    ~PushService();
    PushService(const PushService&) = delete;
    PushService& operator=(const PushService&) = delete;

    // Opens the receiver's connection, then listens; false with a French reason when
    // either fails. Port 0 takes a free port (port() says which).
    bool start(const PushConfig& config, QString* error);
    void stop();
    bool isRunning() const;
    int port() const;

    // Called from the receiver's threads, one line at a time.
    std::function<void(const QString&)> log;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace kova::push
