#pragma once

// What a simulated time clock holds (its users and its attendance log) and the two
// text files it is loaded from and written back to.
//
// Users file, one user a line, fields separated by ";" (the name is the rest of the
// line and may itself hold ";"); blank lines and lines starting with "#" are skipped:
//     uid;user id;privilege;password;card;group;name
//     1;1001;0;;0;1;Ana Perez
//
// Log file, one punch a line:
//     user id;YYYY-MM-DD HH:MM:SS[;verify mode[;in/out state[;work code]]]
//     1001;2024-03-15 08:30:45;1;0;0
// Dates are kept as written, so an impossible one (2025-02-30) reaches the client as a
// real device would send it.

#include "devices/ZkRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace kova::zksim {

struct LogEntry
{
    QString userId;
    zk::PackedDateTime time;
    quint8 verifyMode = 1;
    quint8 state = 0;
    quint32 workCode = 0;
};

bool loadUsers(const QString& path, QList<zk::UserRecord>* users, QString* error);
bool saveUsers(const QString& path, const QList<zk::UserRecord>& users, QString* error);
bool loadLog(const QString& path, QList<LogEntry>* log, QString* error);
bool saveLog(const QString& path, const QList<LogEntry>& log, QString* error);

// `count` punches of the given users (or of user ids 1001-1050 when there is none), a
// few minutes apart from `start` on.
QList<LogEntry> generateLog(qsizetype count, const QList<zk::UserRecord>& users, const QDateTime& start);

} // namespace kova::zksim
