#pragma once

#include "devices/ClockHealth.h"

#include <QTimer>
#include <QToolButton>

#include <functional>

namespace kova {

class TData1;

// The status bar's clock light: green when every clock the collector reads or the push
// receiver hears is well, orange while one fails or nearly fills or drifts (or a push
// clock is late or not registered), red once one stays silent past the bound, with the
// number of clocks in trouble. It reads POINTEUS_SANTE (one small row
// per clock) every minute and shows each new alert once across the workstations; a
// drift alert offers "Mettre à l'heure". A click opens the status dialog.
class ClockHealthIndicator : public QToolButton
{
    Q_OBJECT
public:
    explicit ClockHealthIndicator(TData1& data1, QWidget* parent = nullptr);

    // Opens the status dialog; by default TF_Zevizedez_Connecte.
    std::function<void()> openStatus;

    HealthLevel level() const { return m_level; }
    int troubled() const { return m_troubled; }

public slots:
    void refresh();

private:
    void showAlerts(ClockHealth& health, const QList<ClockHealthRow>& rows);
    void setClockTime(const QString& number);

    TData1& m_data;
    QTimer m_timer;
    HealthLevel m_level = HealthLevel::Good;
    int m_troubled = 0;
};

} // namespace kova
