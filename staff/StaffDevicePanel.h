#pragma once

#include "devices/TimeClockDevice.h"
#include "devices/U_ZkTeco.h"

#include <QWidget>

#include <functional>

class QToolButton;

namespace kova {

class ListScreen;
class TData1;

// The device panel of the staff screen (EFFECTIF__POINTEUS): loads the time clocks'
// users into the register, writes the register to the clocks, removes one employee
// from the employee's clock, and does both directions device by device. Each command
// asks twice; while one runs over the devices, every command of the panel is disabled.
class StaffDevicePanel : public QWidget
{
    Q_OBJECT
public:
    StaffDevicePanel(TData1& data1, ListScreen* staff, QWidget* parent = nullptr);

    // Opens the device status dialog (B_Zevizedez_Connecté).
    std::function<void()> showDeviceStatus;
    void setDeviceOptions(const TimeClockOptions& options) { m_options = options; }
    bool isRunning() const { return m_running; }

    void B_Chargé_depuis_PointeusClick();
    void B_Transferé_Effectif_au_PointeusClick();
    void B_Supprimé_Un_Matricule_de_PointeusClick();
    void B_SynchronizerClick();

signals:
    // A command finished its run over the devices.
    void finished();

private:
    using Work = std::function<DeviceResult(U_ZkTeco&, const QString& number)>;
    bool confirmTwice(const QString& question);
    // Runs `work` as one job on each registered device, or on `only` when given, then
    // shows each device's outcome with its reason.
    void runOverDevices(const QString& title, const QString& countLabel, const Work& work,
                        const QStringList& only = {}, bool onlyGiven = false);
    void setRunning(bool running);
    QToolButton* addButton(const QString& name, const QString& caption, const QString& hint, int icon);

    TData1& m_data;
    ListScreen* m_staff;
    TimeClockOptions m_options;
    QString m_settingsError; // the device settings cannot be used
    QList<QToolButton*> m_buttons;
    bool m_running = false;
};

} // namespace kova
