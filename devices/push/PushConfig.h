#pragma once

#include "data/Sql.h"

#include <QDate>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace kova {

struct Settings;

// How the push receiver runs: where it listens, the settings of [push], the bounds of a
// request, and where it opens its own database connection.
struct PushConfig
{
    bool enabled = false;          // [push] enabled
    QString address;               // empty: every address of the server
    int port = 8081;               // [push] port
    QDate acceptFrom;              // [push] accept_from; invalid: the first day of the previous month
    int backfillAfterMinutes = 60; // [push] backfill_after
    QTimeZone timeZone;            // [push] time_zone; the clocks' zone, the system's by default
    int delaySeconds = 10;         // between two command polls
    int errorDelaySeconds = 30;

    // Bounds of one request and of one clock's pace.
    qsizetype maxBodyBytes = 256 * 1024;
    int maxLines = 2000;
    int readTimeoutSeconds = 5;
    int burst = 60;             // requests an address may send at once
    double refillPerSecond = 5; // requests an address is given back each second
    int threads = 8;

    // The connection the receiver's own connection is cloned from (WorkerConnection).
    QString sourceConnection;
    Dialect dialect = Dialect::Firebird;

    // The first day stored from a clock's first contact, `today` given.
    QDate acceptFromFor(const QDate& today) const;
};

// The [push] settings; nullopt with a French message naming the setting that cannot be used.
std::optional<PushConfig> pushConfig(const Settings& settings, QString* error);

} // namespace kova
