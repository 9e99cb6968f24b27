#include "devices/screens/DeviceStatusModel.h"

#include "devices/PushCommandQueue.h"

#include <QColor>
#include <QFont>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// A clock further off than this is shown in orange: punches near a shift's edge land
// on the wrong side of it.
constexpr qint64 kNoticeableDrift = 60;

} // namespace

QString healthText(HealthLevel level)
{
    switch (level) {
    case HealthLevel::Good:
        return u"bonne"_s;
    case HealthLevel::Watch:
        return u"à surveiller"_s;
    case HealthLevel::Trouble:
        return u"en difficulté"_s;
    }
    return {};
}

QColor healthColor(HealthLevel level)
{
    switch (level) {
    case HealthLevel::Good:
        return QColor(0xC8, 0xEB, 0xC8);
    case HealthLevel::Watch:
        return QColor(0xFF, 0xD8, 0x99);
    case HealthLevel::Trouble:
        return QColor(0xF4, 0xA6, 0xA6);
    }
    return {};
}

DeviceStatus DeviceStatus::fromReport(const ClockReport& report)
{
    DeviceStatus row;
    row.number = report.row.number;
    row.ip = report.row.ip;
    row.port = report.row.port;
    row.protocole = report.row.protocole;
    row.modele = report.row.modele;
    row.etat = report.answered();
    row.reason = report.reason();
    row.clockTime = report.status.clockTime;
    row.drift = report.status.drift();
    row.users = report.status.users;
    row.records = report.status.records;
    return row;
}

void DeviceStatus::setHealth(const ClockHealthRow& row, const QDateTime& now)
{
    health = row;
    level = healthLevel(row, now);
}

DeviceStatus DeviceStatus::fromPush(const ClockReport& report, const std::optional<ClockHealthRow>& health,
                                    const QDateTime& now)
{
    DeviceStatus row = fromReport(report);
    row.push = true;
    row.reason.clear();
    if (!health) {
        row.etat = false;
        row.reason = u"push : aucune requête reçue"_s;
        row.level = HealthLevel::Trouble;
        return row;
    }
    row.setHealth(*health, now);
    row.serial = health->serial;
    if (!health->address.isEmpty())
        row.ip = health->address;
    if (health->records)
        row.records = quint32(*health->records);
    row.etat = pushHeard(*health, now);
    if (!row.etat)
        row.reason = health->lastContact.isValid() ? u"push : aucune requête depuis le %1"_s.arg(
                                                         health->lastContact.toString(u"dd/MM/yyyy HH:mm"_s))
                                                   : u"push : aucune requête reçue"_s;
    else
        row.reason = health->lastError;
    return row;
}

DeviceStatus DeviceStatus::fromUnregistered(const ClockHealthRow& health, const QDateTime& now)
{
    DeviceStatus row;
    row.push = true;
    row.unregistered = true;
    row.serial = health.serial;
    row.ip = health.address;
    row.modele = health.model;
    row.protocole = PushProtocole;
    if (health.records)
        row.records = quint32(*health.records);
    row.reason = health.state == PushStateUnsupported
                     ? u"%1 (n° de série %2)"_s.arg(health.lastError, health.serial)
                     : u"n° de série %1 : à ajouter au registre"_s.arg(health.serial);
    row.setHealth(health, now);
    return row;
}

DeviceStatusModel::DeviceStatusModel(const GridStyle& unreachable, QObject* parent)
    : QAbstractTableModel(parent), m_unreachable(unreachable)
{}

void DeviceStatusModel::setRows(QList<DeviceStatus> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int DeviceStatusModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DeviceStatusModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DeviceStatusModel::display(const DeviceStatus& row, int column, int role) const
{
    const auto count = [](const std::optional<quint32>& n) { return n ? QVariant(*n) : QVariant(); };
    switch (column) {
    case Number:
        return row.number;
    case Ip:
        return row.ip;
    case Port:
        return row.port.isNull() ? QString() : row.port.toString();
    case Modele:
        return row.modele;
    case Protocole:
        return row.protocole;
    case Etat:
        return role == Qt::EditRole ? QVariant(row.etat) : QVariant();
    case ClockTime:
        return row.clockTime.isValid() ? row.clockTime.toString(u"dd/MM/yyyy HH:mm:ss"_s) : QString();
    case Drift:
        return row.drift ? driftText(*row.drift) : QString();
    case Users:
        return count(row.users);
    case Records:
        return count(row.records);
    case Reason:
        return shortReason(row.reason);
    case Capacity:
        return row.health && row.health->capacity ? QVariant(*row.health->capacity) : QVariant();
    case LastRead:
        return row.health && row.health->lastRead.isValid()
                   ? row.health->lastRead.toString(u"dd/MM/yy HH:mm"_s)
                   : QString();
    case Failures:
        return row.health ? QVariant(row.health->failures) : QVariant();
    case Added:
        return row.health && row.health->added ? QVariant(*row.health->added) : QVariant();
    case Health:
        return row.health ? healthText(row.level) : QString();
    case LastContact:
        return row.health && row.health->lastContact.isValid()
                   ? row.health->lastContact.toString(u"dd/MM/yy HH:mm"_s)
                   : QString();
    default:
        return {};
    }
}

QVariant DeviceStatusModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DeviceStatus& row = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return display(row, column, role);
    case Qt::CheckStateRole:
        return column == Etat ? QVariant(row.etat ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::ToolTipRole:
        if (column == Health && row.health && !row.health->lastError.isEmpty())
            return row.health->lastError;
        return column == Reason && !row.reason.isEmpty() ? QVariant(row.reason) : QVariant();
    case Qt::BackgroundRole:
        if (column == Health && row.health)
            return healthColor(row.level);
        return row.etat ? QVariant() : QVariant(m_unreachable.background);
    case Qt::FontRole:
        return row.etat ? QVariant() : QVariant(m_unreachable.font);
    case Qt::ForegroundRole:
        if (column == Drift && row.drift && qAbs(*row.drift) > kNoticeableDrift)
            return QColor(0xB3, 0x5C, 0x00);
        return {};
    case Qt::TextAlignmentRole: {
        const bool number = column == Port || column == Users || column == Records || column == Drift ||
                            column == Capacity || column == Failures || column == Added;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return {};
    }
}

Qt::ItemFlags DeviceStatusModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant DeviceStatusModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList captions{u"N°"_s,
                                      u"IP"_s,
                                      u"PORT"_s,
                                      u"MODELE"_s,
                                      u"PROTOCOLE"_s,
                                      u"Etat"_s,
                                      u"Heure pointeuse"_s,
                                      u"Écart"_s,
                                      u"Utilisateurs"_s,
                                      u"Pointages"_s,
                                      u"Motif"_s,
                                      u"Capacité"_s,
                                      u"Dernière lecture"_s,
                                      u"Échecs"_s,
                                      u"Ajoutés"_s,
                                      u"Santé"_s,
                                      u"Dernier contact"_s};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return captions.at(section);
}

} // namespace kova
