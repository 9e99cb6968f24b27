#pragma once

// The status check of every registered clock, shared by the status dialog and
// kova-batch clocks: one clock after the other, each with its time, what it holds and,
// when it did not answer, why.

#include "data/JobProgress.h"
#include "devices/U_ZkTeco.h"

#include <QList>
#include <QString>

#include <optional>

namespace kova {

struct ClockReport
{
    DeviceRow row;
    ClockStatus status;

    // The clock answered and every question of the check went through.
    bool answered() const { return status.result.connected && status.result.error.isEmpty(); }
    // Not a ZK clock: the routines leave it out; not a failure.
    bool served() const { return U_ZkTeco::passesZkTest(row.protocole); }
    // Why it did not answer, or what went wrong once it did, as the device routines
    // word it ("Pointeuse 127.0.0.2:4370 (connexion) : connexion refusée"); empty when
    // all went well.
    QString reason() const;
};

// Checks every registered clock in the register's order. Reports each one through
// `progress` and stops between clocks when it is cancelled.
std::optional<QList<ClockReport>> checkClocks(U_ZkTeco& clocks, JobProgress* progress, DbError* error);

// The reason without its "Pointeuse address (operation) : " opening, for a grid whose
// row already names the clock.
QString shortReason(const QString& message);
// "à l'heure", "+12 s", "-3 min 05 s", "+2 h 03 min", "-4 j 06 h".
QString driftText(qint64 seconds);

} // namespace kova
