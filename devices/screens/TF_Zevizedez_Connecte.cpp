#include "TF_Zevizedez_Connecte.h"

#include "CheckDelegate.h"
#include "GridLook.h"
#include "LoadingIndicator.h"
#include "TData1.h"
#include "U_ZkTeco.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

// The in-memory status table.
class DeviceStatusModel : public QAbstractTableModel
{
public:
    enum Column { Number, Ip, Port, Modele, Protocole, Etat, ColumnCount };

    DeviceStatusModel(const GridStyle& unreachable, QObject* parent)
        : QAbstractTableModel(parent), m_unreachable(unreachable)
    {}

    const QList<DeviceStatus>& rows() const { return m_rows; }

    void clear()
    {
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }

    void append(const DeviceStatus& row)
    {
        const int at = static_cast<int>(m_rows.size());
        beginInsertRows({}, at, at);
        m_rows.append(row);
        endInsertRows();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const DeviceStatus& row = m_rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            switch (index.column()) {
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
            default:
                return role == Qt::EditRole ? QVariant(row.etat) : QVariant();
            }
        case Qt::CheckStateRole:
            return index.column() == Etat ? QVariant(row.etat ? Qt::Checked : Qt::Unchecked) : QVariant();
        case Qt::BackgroundRole:
            return row.etat ? QVariant() : QVariant(m_unreachable.background);
        case Qt::FontRole:
            return row.etat ? QVariant() : QVariant(m_unreachable.font);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter | (index.column() == Port ? Qt::AlignRight : Qt::AlignLeft));
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const QStringList captions{u"N°"_s, u"IP"_s, u"PORT"_s, u"MODELE"_s, u"PROTOCOLE"_s, u"Etat"_s};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
            return {};
        return captions.at(section);
    }

private:
    GridStyle m_unreachable;
    QList<DeviceStatus> m_rows;
};

TF_Zevizedez_Connecte::TF_Zevizedez_Connecte(TData1& data1, QWidget* parent) : QDialog(parent), m_data(data1)
{
    setObjectName(u"F_Zevizedez_Connecté"_s);
    setWindowTitle(u"F_Zevizedez_Connecté"_s);
    setModal(true);
    resize(820, 420);
    m_options.timeoutMs = 1500;
    m_options.transferTimeoutMs = 1500;

    const GridStyles& styles = data1.styles();
    auto* panel = new QWidget(this);
    applyPanelStyle(panel, styles);
    panel->setStyleSheet(u"QLabel { font-size: 14px; color: #1B2F5E; }"
                         " QLabel#Title { font-size: 17px; font-weight: bold; }"_s);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(10, 8, 10, 8);
    auto* title = new QLabel(u"Etat des pointeuses"_s, panel);
    title->setObjectName(u"Title"_s);
    panelLayout->addWidget(title);
    panelLayout->addStretch(1);
    m_count = new QLabel(panel);
    m_count->setObjectName(u"Count"_s);
    panelLayout->addWidget(m_count);

    m_model = new DeviceStatusModel(styles.Style_Etat_Non_Valider_0, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(u"G_POINTEUS"_s);
    applyGridStyle(m_grid, styles);
    m_grid->setModel(m_model);
    m_grid->setItemDelegateForColumn(DeviceStatusModel::Etat, new CheckDelegate(m_grid));
    const int widths[] = {80, 160, 80, 170, 170};
    for (int c = 0; c < DeviceStatusModel::Etat; ++c)
        m_grid->setColumnWidth(c, widths[c]);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(m_grid, 1);
    updateCount();
}

TF_Zevizedez_Connecte::~TF_Zevizedez_Connecte() = default;

const QList<DeviceStatus>& TF_Zevizedez_Connecte::rows() const
{
    return m_model->rows();
}

void TF_Zevizedez_Connecte::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // After the window is drawn, so that it is seen filling in.
    QTimer::singleShot(0, this, &TF_Zevizedez_Connecte::rebuild);
}

void TF_Zevizedez_Connecte::rebuild()
{
    if (m_building)
        return;
    m_building = true;
    m_model->clear();
    updateCount();
    DataSet& devices = m_data.POINTEUS();
    if (!devices.isOpen())
        m_data.openPOINTEUS();
    devices.first();
    // The register as it stands now; each check moves the shared query to its device.
    QList<QSqlRecord> registered;
    for (int r = 0; r < devices.rowCount(); ++r)
        registered << devices.record(r);

    QPointer<TF_Zevizedez_Connecte> self(this);
    U_ZkTeco zk(m_data, m_options);
    zk.busy = [](bool on) { ShowLoading(on); };
    for (const QSqlRecord& record : registered) {
        QCoreApplication::processEvents();
        if (!self)
            return;
        if (!isVisible())
            break; // closed while the devices were asked
        DeviceStatus row;
        row.number = record.value(u"N_POINTEUS"_s).toString();
        row.ip = record.value(u"IP"_s).toString();
        row.port = record.value(u"PORT"_s);
        row.protocole = record.value(u"PROTOCOLE"_s).toString();
        row.modele = record.value(u"MODELE"_s).toString();
        row.etat = zk.DeviceOnline(row.number).connected;
        m_model->append(row);
        updateCount();
    }
    devices.close();
    m_building = false;
    emit rebuilt();
}

void TF_Zevizedez_Connecte::updateCount()
{
    int online = 0;
    for (const DeviceStatus& row : m_model->rows())
        online += row.etat ? 1 : 0;
    m_count->setText(u"%1 connectée(s) sur %2"_s.arg(online).arg(m_model->rowCount()));
}

} // namespace kova
