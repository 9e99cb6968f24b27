#pragma once

#include "Sql.h"
#include "TimeClockDevice.h"

#include <QDate>
#include <QStringList>

#include <functional>

namespace kova {

class TData1;

// What one device routine did: whether the device answered, how many rows it added or
// wrote, why it was skipped, the error that ended it, and row-level problems to read
// afterwards.
struct DeviceResult
{
    QString number;
    bool connected = false;
    int added = 0;
    QString skipped;      // not tried: unknown number, ZK test failed, incomplete row
    QString error;        // the device or the database ended the routine
    QStringList issues;   // records or rows left out
};

// The device routines. Each finds its device in the register (POINTEUS), applies the
// ZK test, opens its own connection, works and closes it.
class U_ZkTeco
{
public:
    U_ZkTeco(TData1& data, TimeClockOptions options = {});

    std::function<void(bool)> busy = [](bool) {};

    static bool passesZkTest(const QString& protocole);

    DeviceResult DeviceOnline(const QString& number);
    // Adds the punches of the log dated from `first` to `last` (whole days, both included)
    // that the punch table does not hold yet.
    DeviceResult DownloadPunches(const QString& number, QDate first, QDate last);
    // Adds the device's users that the staff register lacks.
    DeviceResult LoadStaffFromDevice(const QString& number);
    // Writes every staff row to the device with the register's name.
    DeviceResult WriteStaffToDevice(const QString& number);
    DeviceResult DeleteStaffFromDevice(const QString& matricule, const QString& number);
    DeviceResult SynchroniseDevice(const QString& number);

    // The registered device numbers, in the register's order.
    QStringList deviceNumbers(DbError* error = nullptr);

private:
    DeviceResult frame(const QString& number, const std::function<void(TimeClockDevice&, DeviceResult&)>& work);

    TData1& m_data;
    TimeClockOptions m_options;
};

// Name sent to a device: NOM and PRENOM trimmed, joined by one space (a missing part is left out).
QString deviceUserName(const QString& nom, const QString& prenom);

} // namespace kova
