#pragma once

#include "data/Sql.h"
#include "devices/Punch.h"
#include "devices/PushCommandQueue.h"
#include "devices/TimeClockDevice.h"

#include <QVariant>

#include <QDate>
#include <QStringList>

#include <functional>

class QDeadlineTimer;

namespace kova {

using namespace Qt::StringLiterals;

// A row of the device register.
struct DeviceRow
{
    QString number; // N_POINTEUS
    QString ip;
    QVariant port;
    QString protocole;
    QString modele;
};

// What one device routine did: whether the device answered, how many rows it added or
// wrote, why it was skipped, the error that ended it, and row-level problems to read
// afterwards.
struct DeviceResult
{
    QString number;
    bool connected = false;
    int added = 0;
    QString skipped; // not tried: unknown number, ZK test failed, incomplete row
    QString error;   // the device did not answer, or the device or the database ended the routine
    DeviceError::Kind errorKind = DeviceError::Kind::None;
    QStringList issues; // records or rows left out
    // Whether the clock was given back after an operation that stopped its keypad (see
    // ClockRelease::note); empty when nothing needs saying.
    QString release;
    // Names written shorter than the register's, to fit the device's record.
    struct Shortened
    {
        QString matricule, name, onDevice;
    };
    QList<Shortened> shortened;

    // Why a clock that was tried did not deliver, in a few French words ("connexion
    // refusée", "pas de réponse à temps"...); `error` keeps the device's own message.
    QString failureReason() const;
};

// What the status check of one clock found: the frame's result and, when the clock
// answered, its time read against this workstation's and what it holds.
struct ClockStatus
{
    DeviceResult result;
    QDateTime clockTime; // zone-less wall-clock time; invalid when not read
    QDateTime readAt;    // this workstation's time when the clock's was read
    std::optional<quint32> users;
    std::optional<quint32> records;

    // Seconds the clock is ahead of the workstation (behind when negative).
    std::optional<qint64> drift() const;
};

// What reading one clock's log gave, before anything is stored: the frame's result
// (answered, or skipped or failed and why), the records received, those rejected
// (impossible date), the replies with a wrong checksum, and the punches of the records
// kept, the employee number exactly as the clock gives it. `delivered` is true when
// the whole log was read.
struct ClockLog
{
    DeviceResult result;
    bool delivered = false;
    int recordsRead = 0;
    int rejected = 0;
    int badFrames = 0;
    QList<Punch> punches;
};

// What a collection round got from one clock: its time and counters, and its whole log
// unless the record count was the one known (`logRead` false, `log.delivered` true).
struct ClockRound
{
    ClockLog log;
    bool logRead = false;
    QDateTime clockTime; // invalid when not read
    QDateTime readAt;
    std::optional<quint32> records;
    std::optional<quint32> capacity;

    std::optional<qint64> drift() const;
};

// This workstation's wall-clock time to the second, zone-less like the clocks' own.
QDateTime workstationTime();

// The device routines. Each finds its device in the register (POINTEUS) through its own
// query, applies the ZK test, opens its own connection, works and closes it. Nothing
// here touches a window, so the routines run on a job's worker thread.
class U_ZkTeco
{
public:
    U_ZkTeco(DbRef db, TimeClockOptions options = {});

    // The ZK test of a register row's PROTOCOLE: why the routines leave the clock out
    // ("PROTOCOLE vide", "protocole Suprema non ZK"), empty when it passes.
    static QString zkRefusal(const QString& protocole);
    static bool passesZkTest(const QString& protocole) { return zkRefusal(protocole).isEmpty(); }
    // The PROTOCOLE (and MODELE) the address scan writes for a clock it finds, and a
    // clock added by hand starts with.
    static QString zkProtocole() { return u"ZkTeco"_s; }

    // How long a routine on a push clock waits for the clock to confirm its commands;
    // those not confirmed by then stay queued for the clock's next poll.
    int pushConfirmSeconds = 30;

    // Adds the device's users that the staff register lacks.
    DeviceResult LoadStaffFromDevice(const QString& number);
    // Writes every staff row to the device with the register's name.
    DeviceResult WriteStaffToDevice(const QString& number);
    DeviceResult DeleteStaffFromDevice(const QString& matricule, const QString& number);
    DeviceResult SynchroniseDevice(const QString& number);
    // The clock's time, users and records held.
    ClockStatus ReadClockStatus(const QString& number);
    // Sets the clock to `wallClock`, or when it is invalid to this workstation's time
    // at the moment the clock is reached.
    DeviceResult SetClockTime(const QString& number, const QDateTime& wallClock = {});

    // The registered device numbers, in the register's order.
    QStringList deviceNumbers(DbError* error = nullptr);
    // The register's rows, in its order.
    std::optional<QList<DeviceRow>> deviceRows(DbError* error = nullptr);

    // Reads the whole log of one registered clock, storing nothing, and keeps the records
    // whose moment `keep` takes. `progress` receives the bytes of the transfer.
    ClockLog ReadClockLog(const DeviceRow& row, const std::function<bool(const QDateTime&)>& keep,
                          const TimeClockDevice::Progress& progress = {});

    // A collection round's visit: time and counters, then the whole log (every record
    // kept) only when the clock holds another count than `knownCount`.
    ClockRound ReadClockRound(const DeviceRow& row, std::optional<quint32> knownCount,
                              const TimeClockDevice::Progress& progress = {});
    // Empties the clock's log while it still holds `expected` records.
    DeviceResult ClearClockLog(const DeviceRow& row, quint32 expected);

private:
    DeviceResult frame(const QString& number,
                       const std::function<void(TimeClockDevice&, DeviceResult&)>& work);
    DeviceResult frameRow(const DeviceRow& row,
                          const std::function<void(TimeClockDevice&, DeviceResult&)>& work);

    // A push clock's routine: the commands queued, then its confirmations awaited.
    // nullopt when `number` is not a push clock.
    std::optional<DeviceResult>
    throughPushQueue(const QString& number, const QString& origin,
                     const std::function<QList<std::pair<QString, QString>>(DeviceResult&)>& commands);
    // A push clock's load: its user list asked for, then the users it sent added.
    std::optional<DeviceResult> loadFromPushClock(const QString& number);
    // The serial number of a push clock (`result.skipped` says why when it has none);
    // nullopt when `number` is not a push clock.
    std::optional<QString> pushSerial(const QString& number, DeviceResult& result);
    // The commands' states once all are confirmed or `deadline` passed.
    std::optional<QList<PushCommandState>> awaitPushCommands(const QString& serial, const QList<int>& ids,
                                                             const QDeadlineTimer& deadline,
                                                             DeviceResult& result);
    QString unconfirmedText(int pending) const;
    // Adds the users (number on the clock, name) that the staff register lacks.
    void addStaffFromDevice(const QString& number, const QList<std::pair<QString, QString>>& users,
                            DeviceResult& result);

    DbRef m_db;
    TimeClockOptions m_options;
};

// Name sent to a device: NOM and PRENOM trimmed, joined by one space (a missing part is left out).
QString deviceUserName(const QString& nom, const QString& prenom);

} // namespace kova
