#include "devices/screens/TF_Zevizedez_Connecte.h"

#include "data/TData1.h"
#include "devices/DeviceSettings.h"
#include "devices/screens/PointeusList.h"
#include "platform/Prompt.h"
#include "ui/GridStyles.h"
#include "ui/list/CheckDelegate.h"
#include "ui/list/GridLook.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

TF_Zevizedez_Connecte::TF_Zevizedez_Connecte(TData1& data1, QWidget* parent) : QDialog(parent), m_data(data1)
{
    setObjectName(u"F_Zevizedez_Connecté"_s);
    setWindowTitle(u"F_Zevizedez_Connecté"_s);
    setModal(true);
    resize(1360, 460);

    const GridStyles& styles = GridStyles::shared();
    const QString panelCss =
        u"QLabel { font-size: 14px; color: #1B2F5E; }"
        " QLabel#Title { font-size: 17px; font-weight: bold; }"
        " QLabel#Portee { color: #4A5A80; }"
        " QPushButton { font-size: 14px; padding: 5px 14px; color: #1B2F5E; background: white;"
        " border: 1px solid #9FB3E0; border-radius: 4px; }"
        " QPushButton:hover { background: #DCE6FF; }"
        " QPushButton:disabled { color: #8A96B4; background: #EEF1F8; }"_s;
    auto* panel = new QWidget(this);
    applyPanelStyle(panel, styles);
    panel->setStyleSheet(panelCss);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(10, 8, 10, 8);
    auto* title = new QLabel(u"Etat des pointeuses"_s, panel);
    title->setObjectName(u"Title"_s);
    panelLayout->addWidget(title);
    panelLayout->addStretch(1);
    m_count = new QLabel(panel);
    m_count->setObjectName(u"Count"_s);
    panelLayout->addWidget(m_count);
    panelLayout->addSpacing(24);
    m_workstation = new QLabel(panel);
    m_workstation->setObjectName(u"Heure_Poste"_s);
    panelLayout->addWidget(m_workstation);

    m_model = new DeviceStatusModel(styles.Style_Etat_Non_Valider_0, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(u"G_POINTEUS"_s);
    applyGridStyle(m_grid, styles);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setModel(m_model);
    m_grid->setItemDelegateForColumn(DeviceStatusModel::Etat, new CheckDelegate(m_grid));
    const int widths[] = {55, 125, 70, 150, 130, 60, 185, 120, 135, 120};
    for (int c = 0; c < DeviceStatusModel::Reason; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    const int healthWidths[] = {85, 150, 70, 75, 115};
    for (int c = DeviceStatusModel::Capacity; c <= DeviceStatusModel::Health; ++c)
        m_grid->setColumnWidth(c, healthWidths[c - DeviceStatusModel::Capacity]);
    // The health beside the state, where it is seen first; the long reason last.
    QHeaderView* header = m_grid->horizontalHeader();
    header->moveSection(header->visualIndex(DeviceStatusModel::Health), DeviceStatusModel::Etat + 1);
    header->moveSection(header->visualIndex(DeviceStatusModel::Reason), DeviceStatusModel::ColumnCount - 1);

    auto* bar = new QWidget(this);
    bar->setObjectName(u"Panel_Heure"_s);
    applyPanelStyle(bar, styles);
    bar->setStyleSheet(panelCss);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(10, 8, 10, 8);
    barLayout->setSpacing(10);
    m_scope = new QLabel(bar);
    m_scope->setObjectName(u"Portee"_s);
    barLayout->addWidget(m_scope);
    barLayout->addStretch(1);
    m_setTime = new QPushButton(deviceIcon(DeviceIcon::Clock), u"Mettre à l'heure"_s, bar);
    m_setTime->setObjectName(u"B_Mettre_a_l_heure"_s);
    m_setTime->setIconSize(QSize(20, 20));
    m_setTime->setAutoDefault(false);
    barLayout->addWidget(m_setTime);
    auto* refresh = new QPushButton(deviceIcon(DeviceIcon::Status), u"Actualiser"_s, bar);
    refresh->setObjectName(u"B_Actualiser"_s);
    refresh->setIconSize(QSize(20, 20));
    refresh->setAutoDefault(false);
    barLayout->addWidget(refresh);
    auto* close = new QPushButton(u"Fermer"_s, bar);
    close->setObjectName(u"B_Fermer"_s);
    close->setAutoDefault(false);
    barLayout->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(m_grid, 1);
    layout->addWidget(bar);

    connect(m_setTime, &QPushButton::clicked, this, &TF_Zevizedez_Connecte::B_Mettre_a_l_heureClick);
    connect(refresh, &QPushButton::clicked, this, &TF_Zevizedez_Connecte::rebuild);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TF_Zevizedez_Connecte::updateScope);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TF_Zevizedez_Connecte::updateScope);
    updateCount();
    updateScope();
}

TF_Zevizedez_Connecte::~TF_Zevizedez_Connecte() = default;

void TF_Zevizedez_Connecte::setTimeouts(int timeoutMs, int operationTimeoutMs)
{
    m_timeoutMs = timeoutMs;
    m_operationTimeoutMs = operationTimeoutMs;
}

const QList<DeviceStatus>& TF_Zevizedez_Connecte::rows() const
{
    return m_model->rows();
}

void TF_Zevizedez_Connecte::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once the window is drawn, so that the job's progress shows above it.
    QTimer::singleShot(0, this, &TF_Zevizedez_Connecte::rebuild);
}

std::optional<TimeClockOptions> TF_Zevizedez_Connecte::deviceOptions()
{
    QString error;
    std::optional<TimeClockOptions> options = timeClockOptions(m_data.settings(), &error);
    if (!options) {
        m_data.prompt().error(error);
        return std::nullopt;
    }
    options->timeoutMs = m_timeoutMs;
    options->transferTimeoutMs = m_timeoutMs;
    options->operationTimeoutMs = m_operationTimeoutMs;
    return options;
}

bool TF_Zevizedez_Connecte::runCheck(const QString& title,
                                     const std::function<void(U_ZkTeco&, JobProgress&)>& before)
{
    if (m_busy)
        return false;
    const std::optional<TimeClockOptions> options = deviceOptions();
    if (!options)
        return false;
    m_busy = true;
    std::optional<QList<ClockReport>> reports;
    DbError dbError;
    QString error;
    const bool ran = m_data.runJob(
        title,
        [&](const DbRef& db, JobProgress& progress) {
            U_ZkTeco clocks(db, *options);
            if (before)
                before(clocks, progress);
            reports = checkClocks(clocks, &progress, &dbError);
        },
        &error);
    // As before, the shared device query is left closed; the register reopens it.
    m_data.POINTEUS().close();
    QList<DeviceStatus> rows;
    if (reports) {
        // The health table is small: one row per clock, read on the window's connection.
        DbError healthError;
        const std::optional<QList<ClockHealthRow>> health = ClockHealth(m_data.db()).readAll(&healthError);
        for (const ClockReport& report : std::as_const(*reports)) {
            DeviceStatus row = DeviceStatus::fromReport(report);
            for (const ClockHealthRow& h : health.value_or(QList<ClockHealthRow>{}))
                if (h.key == row.number)
                    row.health = h;
            rows << row;
        }
    }
    m_model->setRows(rows);
    // Long models and addresses widen their columns; the reason keeps what is left.
    for (int c = DeviceStatusModel::Number; c <= DeviceStatusModel::Protocole; ++c) {
        const int preset = m_grid->columnWidth(c);
        m_grid->resizeColumnToContents(c);
        m_grid->setColumnWidth(c, std::max(preset, m_grid->columnWidth(c)));
    }
    m_workstation->setText(
        u"Heure du poste : %1"_s.arg(workstationTime().toString(u"dd/MM/yyyy HH:mm:ss"_s)));
    updateCount();
    m_busy = false;
    if (!ran)
        m_data.prompt().error(error);
    else if (!reports)
        m_data.prompt().error(u"Le registre des pointeuses ne peut pas être lu."_s, dbError.detail());
    emit rebuilt();
    return ran && reports;
}

void TF_Zevizedez_Connecte::rebuild()
{
    runCheck(u"Etat des pointeuses"_s, {});
}

QStringList TF_Zevizedez_Connecte::clocksToSet() const
{
    QStringList numbers;
    const QModelIndexList selected = m_grid->selectionModel()->selectedRows();
    if (!selected.isEmpty()) {
        QList<int> rows;
        for (const QModelIndex& index : selected)
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        for (int row : std::as_const(rows))
            numbers << m_model->rows().at(row).number;
        return numbers;
    }
    for (const DeviceStatus& row : m_model->rows())
        if (row.etat)
            numbers << row.number;
    return numbers;
}

void TF_Zevizedez_Connecte::B_Mettre_a_l_heureClick()
{
    const QStringList numbers = clocksToSet();
    if (numbers.isEmpty() || m_busy)
        return;
    QStringList lines;
    bool failed = false;
    const bool checked =
        runCheck(u"Mise à l'heure des pointeuses"_s, [&](U_ZkTeco& clocks, JobProgress& progress) {
            for (qsizetype i = 0; i < numbers.size(); ++i) {
                if (progress.cancelRequested()) {
                    lines << jobCancelledText();
                    failed = true;
                    return;
                }
                progress.setStep(u"Mise à l'heure de la pointeuse %1"_s.arg(numbers.at(i)), numbers.size());
                progress.setCount(i, numbers.size());
                const DeviceResult result = clocks.SetClockTime(numbers.at(i));
                const QString why = !result.skipped.isEmpty() ? result.skipped : result.error;
                failed = failed || !why.isEmpty();
                lines << (why.isEmpty() ? u"Pointeuse %1 : mise à l'heure."_s.arg(result.number)
                                        : u"Pointeuse %1 : non mise à l'heure, %2"_s.arg(result.number, why));
            }
        });
    if (!checked && lines.isEmpty())
        return; // the job could not start: already said
    m_data.prompt().summary(failed ? u"Certaines pointeuses n'ont pas été mises à l'heure."_s
                                   : u"Pointeuses mises à l'heure du poste."_s,
                            lines, failed ? Prompt::Kind::Warning : Prompt::Kind::Information);
}

void TF_Zevizedez_Connecte::updateCount()
{
    const qsizetype online = std::count_if(m_model->rows().cbegin(), m_model->rows().cend(),
                                           [](const DeviceStatus& r) { return r.etat; });
    m_count->setText(u"%1 connectée(s) sur %2"_s.arg(online).arg(m_model->rowCount()));
}

void TF_Zevizedez_Connecte::updateScope()
{
    const bool selection = m_grid->selectionModel()->hasSelection();
    const QStringList targets = clocksToSet();
    if (selection)
        m_scope->setText(u"À mettre à l'heure : la sélection (%1)"_s.arg(targets.join(u", "_s)));
    else if (!targets.isEmpty())
        m_scope->setText(
            u"À mettre à l'heure : toutes celles qui répondent (%1)"_s.arg(targets.join(u", "_s)));
    else
        m_scope->setText(u"Aucune pointeuse ne répond"_s);
    m_setTime->setEnabled(!targets.isEmpty());
    m_setTime->setToolTip(selection ? u"Met les pointeuses sélectionnées à l'heure du poste"_s
                                    : u"Met toutes les pointeuses qui répondent à l'heure du poste"_s);
}

} // namespace kova
