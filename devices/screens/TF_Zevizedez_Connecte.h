#pragma once

#include "devices/TimeClockDevice.h"
#include "devices/screens/DeviceStatusModel.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTableView;

namespace kova {

class TData1;

// F_Zevizedez_Connecté: which registered clocks answer, their time and its drift from
// this workstation, what they hold and, when they do not answer, why. Push clocks show
// what the receiver last heard (their last request, the records they reported), and the
// serial numbers it heard without finding them in the register, which one click adds. The register is
// read afresh and every clock asked in one job each time the dialog is shown;
// "Mettre à l'heure" sets the selected clocks (all that answered when none is selected)
// to the workstation's time, then asks them again.
class TF_Zevizedez_Connecte : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Zevizedez_Connecte(TData1& data1, QWidget* parent = nullptr);
    ~TF_Zevizedez_Connecte() override;

    // Waits for each clock: short, so that a dead address does not keep the user long.
    // The communication key and the code page always come from the settings.
    void setTimeouts(int timeoutMs, int operationTimeoutMs);

    QTableView* grid() const { return m_grid; }
    const QList<DeviceStatus>& rows() const;
    bool isBuilding() const { return m_busy; }
    // What "Mettre à l'heure" would set now.
    QStringList clocksToSet() const;
    // The width at which every column shows whole, the reason's at least in part.
    int fittingWidth() const;

public slots:
    // Reads the register and asks every clock in turn.
    void rebuild();
    void B_Mettre_a_l_heureClick();
    // Adds the selected push clock the receiver heard without finding it in the register
    // (the first one when none is selected), then asks every clock again.
    void B_Ajouter_PushClick();

signals:
    void rebuilt();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::optional<TimeClockOptions> deviceOptions();
    // Runs `work` then the check of every clock as one job, and shows what it found.
    bool runCheck(const QString& title, const std::function<void(U_ZkTeco&, JobProgress&)>& before);
    void updateCount();
    void updateScope();
    QList<DeviceStatus> statusRows(const QList<ClockReport>& reports);
    void fitColumns();
    std::optional<DeviceStatus> unregisteredTarget() const;

    TData1& m_data;
    int m_timeoutMs = 1500;
    int m_operationTimeoutMs = 10000;
    DeviceStatusModel* m_model;
    QTableView* m_grid;
    QLabel* m_count;
    QLabel* m_workstation;
    QLabel* m_scope;
    QPushButton* m_setTime;
    QPushButton* m_addPush;
    bool m_busy = false;
};

} // namespace kova
