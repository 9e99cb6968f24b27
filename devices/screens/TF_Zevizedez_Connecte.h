#pragma once

#include "TimeClockDevice.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QTableView;

namespace kova {

class TData1;
class DeviceStatusModel;

// One line of the status table.
struct DeviceStatus
{
    QString number;
    QString ip;
    QVariant port;
    QString protocole;
    QString modele;
    bool etat = false; // the device answered
};

// F_Zevizedez_Connecté: which registered devices answer. The table is rebuilt each time
// the dialog is shown, one device after the other, the window being redrawn between
// them; unreachable devices are drawn with Style_Etat_Non_Valider_0.
class TF_Zevizedez_Connecte : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Zevizedez_Connecte(TData1& data1, QWidget* parent = nullptr);
    ~TF_Zevizedez_Connecte() override;

    // Wait for each device; short, so that a dead address does not hold the window.
    void setDeviceOptions(const TimeClockOptions& options) { m_options = options; }

    QTableView* grid() const { return m_grid; }
    const QList<DeviceStatus>& rows() const;
    bool isBuilding() const { return m_building; }

public slots:
    // Empties the table and asks every registered device in turn.
    void rebuild();

signals:
    void rebuilt();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateCount();

    TData1& m_data;
    TimeClockOptions m_options;
    DeviceStatusModel* m_model;
    QTableView* m_grid;
    QLabel* m_count;
    bool m_building = false;
};

} // namespace kova
