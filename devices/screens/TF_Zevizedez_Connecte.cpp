#include "devices/screens/TF_Zevizedez_Connecte.h"

#include "data/TData1.h"
#include "devices/DeviceSettings.h"
#include "devices/PushRegister.h"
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
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// A header whose two-word captions ("Heure pointeuse", "Dernière lecture") go on two
// lines, so that a caption longer than its column's values does not widen it.
class WrappingHeader : public QHeaderView
{
public:
    WrappingHeader(const QFont& font, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), m_font(font) {}

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        const QSize single = QHeaderView::sectionSizeFromContents(logicalIndex);
        const QString caption =
            model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        const qsizetype space = caption.indexOf(u' ');
        const QFontMetrics metrics(m_font);
        if (space < 0)
            return QSize(single.width(), single.height() + metrics.lineSpacing());
        const int padding = single.width() - metrics.horizontalAdvance(caption);
        const int lines = std::max(metrics.horizontalAdvance(caption.left(space)),
                                   metrics.horizontalAdvance(caption.mid(space + 1)));
        return QSize(padding + lines + 2, single.height() + metrics.lineSpacing());
    }

private:
    QFont m_font;
};

} // namespace

TF_Zevizedez_Connecte::TF_Zevizedez_Connecte(TData1& data1, QWidget* parent) : QDialog(parent), m_data(data1)
{
    setObjectName(u"F_Zevizedez_Connecté"_s);
    setWindowTitle(u"F_Zevizedez_Connecté"_s);
    setModal(true);
    // The grid's columns follow their contents; the dialog then takes their width.
    setMinimumSize(800, 320);
    resize(1200, 460);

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
    m_grid->setHorizontalHeader(new WrappingHeader(styles.Head_Blue.font, m_grid));
    applyGridStyle(m_grid, styles);
    m_grid->horizontalHeader()->setDefaultAlignment(
        Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap));
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setModel(m_model);
    m_grid->setItemDelegateForColumn(DeviceStatusModel::Etat, new CheckDelegate(m_grid));
    // The health beside the state, where it is seen first; the last contact beside the
    // last read; the long reason last, taking what is left (its whole text in its tip).
    QHeaderView* header = m_grid->horizontalHeader();
    header->moveSection(header->visualIndex(DeviceStatusModel::Health), DeviceStatusModel::Etat + 1);
    header->moveSection(header->visualIndex(DeviceStatusModel::LastContact),
                        header->visualIndex(DeviceStatusModel::LastRead) + 1);
    header->moveSection(header->visualIndex(DeviceStatusModel::Reason), DeviceStatusModel::ColumnCount - 1);
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(40);
    m_grid->setTextElideMode(Qt::ElideRight);
    m_grid->setWordWrap(false);

    auto* bar = new QWidget(this);
    bar->setObjectName(u"Panel_Heure"_s);
    applyPanelStyle(bar, styles);
    bar->setStyleSheet(panelCss);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(10, 8, 10, 8);
    barLayout->setSpacing(10);
    m_scope = new QLabel(bar);
    m_scope->setObjectName(u"Portee"_s);
    // A long list of clocks wraps rather than widening the window.
    m_scope->setWordWrap(true);
    m_scope->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_scope->setMinimumWidth(200);
    barLayout->addWidget(m_scope, 1);
    m_addPush = new QPushButton(u"Ajouter au registre"_s, bar);
    m_addPush->setObjectName(u"B_Ajouter_Push"_s);
    m_addPush->setAutoDefault(false);
    m_addPush->setVisible(false);
    barLayout->addWidget(m_addPush);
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
    connect(m_addPush, &QPushButton::clicked, this, &TF_Zevizedez_Connecte::B_Ajouter_PushClick);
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
    m_model->setRows(reports ? statusRows(*reports) : QList<DeviceStatus>{});
    fitColumns();
    m_workstation->setText(
        u"Heure du poste : %1"_s.arg(workstationTime().toString(u"dd/MM/yyyy HH:mm:ss"_s)));
    updateCount();
    m_busy = false;
    updateScope();
    // The new texts laid out now, not at the next pass of the event loop.
    layout()->activate();
    if (!ran)
        m_data.prompt().error(error);
    else if (!reports)
        m_data.prompt().error(u"Le registre des pointeuses ne peut pas être lu."_s, dbError.detail());
    emit rebuilt();
    return ran && reports;
}

QList<DeviceStatus> TF_Zevizedez_Connecte::statusRows(const QList<ClockReport>& reports)
{
    // The health table is small: one row per clock, read on the window's connection.
    DbError healthError;
    const QList<ClockHealthRow> health =
        ClockHealth(m_data.db()).readAll(&healthError).value_or(QList<ClockHealthRow>{});
    const QDateTime now = workstationTime();
    auto healthOf = [&health](const QString& number) -> std::optional<ClockHealthRow> {
        for (const ClockHealthRow& h : health)
            if (h.key == number)
                return h;
        return std::nullopt;
    };
    QList<DeviceStatus> rows;
    for (const ClockReport& report : reports) {
        const std::optional<ClockHealthRow> h = healthOf(report.row.number);
        if (isPushProtocole(report.row.protocole)) {
            rows << DeviceStatus::fromPush(report, h, now);
            continue;
        }
        DeviceStatus row = DeviceStatus::fromReport(report);
        if (h)
            row.setHealth(*h, now);
        rows << row;
    }
    // Push clocks heard without being served, after the register's.
    for (const ClockHealthRow& h : health)
        if (isPushHealth(h) && (h.state == PushStateUnknown || h.state == PushStateUnsupported))
            rows << DeviceStatus::fromUnregistered(h, now);
    return rows;
}

void TF_Zevizedez_Connecte::fitColumns()
{
    // The health columns show once a collector or the push receiver wrote one of them.
    for (int c : {DeviceStatusModel::Capacity, DeviceStatusModel::LastRead, DeviceStatusModel::Failures,
                  DeviceStatusModel::Added, DeviceStatusModel::Health, DeviceStatusModel::LastContact}) {
        bool empty = true;
        for (int r = 0; r < m_model->rowCount() && empty; ++r) {
            const QString shown = m_model->index(r, c).data().toString();
            // No failure anywhere is no news either.
            empty = shown.isEmpty() || (c == DeviceStatusModel::Failures && shown == u"0");
        }
        m_grid->setColumnHidden(c, empty);
    }
    m_grid->resizeColumnsToContents();
    int wanted = fittingWidth();
    if (const QScreen* screen = this->screen())
        wanted = std::min(wanted, screen->availableGeometry().width() - 40);
    if (wanted > width())
        resize(wanted, height());
}

int TF_Zevizedez_Connecte::fittingWidth() const
{
    // Every column as wide as its contents and caption; the reason takes what is left, at
    // least enough for a short one (its whole text is in its tip).
    const QHeaderView* header = m_grid->horizontalHeader();
    int others = 0;
    for (int c = 0; c < DeviceStatusModel::ColumnCount; ++c)
        if (c != DeviceStatusModel::Reason && !header->isSectionHidden(c))
            others += header->sectionSize(c);
    const QAbstractItemView* view = m_grid; // where the size hint is public
    const int reason = std::clamp(view->sizeHintForColumn(DeviceStatusModel::Reason), 220, 360);
    const int frame = (m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0) +
                      2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width();
    return std::max(minimumWidth(), others + reason + frame);
}

void TF_Zevizedez_Connecte::B_Ajouter_PushClick()
{
    const std::optional<DeviceStatus> target = unregisteredTarget();
    if (!target || m_busy)
        return;
    UnknownPushClock clock;
    clock.serial = target->serial;
    clock.model = target->modele;
    clock.address = target->ip;
    DbError error;
    const std::optional<QString> number = registerPushClock(m_data.db(), clock, &error);
    if (!number) {
        m_data.prompt().error(
            u"La pointeuse push %1 n'a pas pu être ajoutée au registre."_s.arg(clock.serial), error.detail());
        return;
    }
    rebuild();
}

std::optional<DeviceStatus> TF_Zevizedez_Connecte::unregisteredTarget() const
{
    const QModelIndexList selected = m_grid->selectionModel()->selectedRows();
    for (const QModelIndex& index : selected)
        if (m_model->rows().at(index.row()).unregistered &&
            m_model->rows().at(index.row()).health->state == PushStateUnknown)
            return m_model->rows().at(index.row());
    if (!selected.isEmpty())
        return std::nullopt;
    for (const DeviceStatus& row : m_model->rows())
        if (row.unregistered && row.health->state == PushStateUnknown)
            return row;
    return std::nullopt;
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
            if (!m_model->rows().at(row).push)
                numbers << m_model->rows().at(row).number;
        return numbers;
    }
    // Push clocks take the server's time at each answer: only pulled clocks are set.
    for (const DeviceStatus& row : m_model->rows())
        if (row.etat && !row.push)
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
    const qsizetype registered = std::count_if(m_model->rows().cbegin(), m_model->rows().cend(),
                                               [](const DeviceStatus& r) { return !r.unregistered; });
    m_count->setText(u"%1 connectée(s) sur %2"_s.arg(online).arg(registered));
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
    else if (std::any_of(m_model->rows().cbegin(), m_model->rows().cend(),
                         [](const DeviceStatus& r) { return r.push && r.etat; }))
        m_scope->setText(u"Aucune pointeuse interrogée ne répond ; les pointeuses push prennent l'heure "
                         "du serveur à chaque réponse"_s);
    else
        m_scope->setText(u"Aucune pointeuse ne répond"_s);
    m_setTime->setEnabled(!targets.isEmpty());
    const std::optional<DeviceStatus> unregistered = unregisteredTarget();
    m_addPush->setVisible(std::any_of(m_model->rows().cbegin(), m_model->rows().cend(),
                                      [](const DeviceStatus& r) { return r.unregistered; }));
    m_addPush->setEnabled(unregistered.has_value() && !m_busy);
    m_addPush->setToolTip(unregistered
                              ? u"Ajouter la pointeuse push %1 au registre"_s.arg(unregistered->serial)
                              : u"Sélectionnez une pointeuse push inconnue"_s);
    m_setTime->setToolTip(selection ? u"Met les pointeuses sélectionnées à l'heure du poste"_s
                                    : u"Met toutes les pointeuses qui répondent à l'heure du poste"_s);
}

} // namespace kova
