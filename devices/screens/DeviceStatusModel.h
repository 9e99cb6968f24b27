#pragma once

#include "devices/ClockCheck.h"
#include "devices/ClockHealth.h"
#include "ui/GridStyles.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace kova {

// "bonne", "à surveiller", "en difficulté", and their colours (green, orange, red).
QString healthText(HealthLevel level);
QColor healthColor(HealthLevel level);

// One line of the status table.
struct DeviceStatus
{
    QString number;
    QString ip;
    QVariant port;
    QString protocole;
    QString modele;
    bool etat = false; // the clock answered
    QString reason;    // why not, or what went wrong once it did
    QDateTime clockTime;
    std::optional<qint64> drift; // seconds ahead of the workstation
    std::optional<quint32> users;
    std::optional<quint32> records;
    // What the collection rounds or the push receiver keep about the clock
    // (POINTEUS_SANTE), when they do, and its level when the table was read.
    std::optional<ClockHealthRow> health;
    HealthLevel level = HealthLevel::Good;
    bool push = false;         // the clock calls the server: its last request is its contact
    bool unregistered = false; // a push clock heard whose serial number the register lacks
    QString serial;

    static DeviceStatus fromReport(const ClockReport& report);
    void setHealth(const ClockHealthRow& row, const QDateTime& now);
    // A registered push clock as the receiver last heard it (`health`), at `now`.
    static DeviceStatus fromPush(const ClockReport& report, const std::optional<ClockHealthRow>& health,
                                 const QDateTime& now);
    // A serial number the receiver heard and does not serve: unknown or not supported.
    static DeviceStatus fromUnregistered(const ClockHealthRow& health, const QDateTime& now);
};

// The in-memory status table of F_Zevizedez_Connecté. Rows of clocks that did not
// answer are drawn with Style_Etat_Non_Valider_0.
class DeviceStatusModel : public QAbstractTableModel
{
public:
    enum Column
    {
        Number,
        Ip,
        Port,
        Modele,
        Protocole,
        Etat,
        ClockTime,
        Drift,
        Users,
        Records,
        Reason,
        Capacity,
        LastRead,
        Failures,
        Added,
        Health,
        LastContact,
        ColumnCount
    };

    DeviceStatusModel(const GridStyle& unreachable, QObject* parent);

    const QList<DeviceStatus>& rows() const { return m_rows; }
    void setRows(QList<DeviceStatus> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVariant display(const DeviceStatus& row, int column, int role) const;

    GridStyle m_unreachable;
    QList<DeviceStatus> m_rows;
};

} // namespace kova
