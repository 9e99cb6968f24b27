#pragma once

// Push clocks the register does not hold yet: the serial numbers the receiver heard
// (health rows "SN:<serial>", state "inconnu"), and their addition in one step.

#include "data/Sql.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kova {

struct UnknownPushClock
{
    QString serial;
    QString model;
    QString address;
    QDateTime lastContact;
};

std::optional<QList<UnknownPushClock>> unknownPushClocks(const DbRef& db, DbError* error);
// Adds `clock` to the register under the next free number, with the push protocol, its
// model and address, and drops its "inconnu" health row: its next request is served.
std::optional<QString> registerPushClock(const DbRef& db, const UnknownPushClock& clock, DbError* error);

// What the receiver last knew of each push clock, registered or not, from its health row.
struct PushClockHealth
{
    QString key; // CLE: the register's number, or "SN:" and the serial
    QString serial;
    QString state;
    QString address;
    QDateTime lastContact;
    std::optional<int> records;
    QString lastError;
};
std::optional<QList<PushClockHealth>> pushClockHealth(const DbRef& db, DbError* error);

QList<std::pair<QString, QString>> pushRegisterSqlServerTexts();

} // namespace kova
