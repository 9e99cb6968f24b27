#include "staff/TF_EFFECTIF.h"

#include "data/TData1.h"
#include "platform/Prompt.h"
#include "staff/StaffArt.h"
#include "staff/StaffDevicePanel.h"
#include "staff/StaffSheetActions.h"
#include "staff/StaffSql.h"
#include "staff/TF_Ajouter_Modifier_EFFECTIF.h"
#include "staff/TF_CONGE.h"
#include "staff/TF_Regroupement.h"
#include "ui/list/GridLook.h"
#include "ui/list/ListModel.h"
#include "ui/list/ListScreen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// BLOQUE shown as a check box: checked for 1.
class BlockedDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        cell.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        QStyleOptionButton box;
        const int side = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
        box.rect = QRect(option.rect.center() - QPoint(side / 2, side / 2), QSize(side, side));
        box.state = QStyle::State_Enabled |
                    (index.data(Qt::EditRole).toInt() == 1 ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    }
};

} // namespace

TF_EFFECTIF::TF_EFFECTIF(TData1& data1, QWidget* parent) : QWidget(parent), m_data(data1)
{
    setObjectName(u"F_EFFECTIF"_s);
    setWindowTitle(u"EFFECTIF"_s);

    ListDefinition definition = staff::staffListDefinition();
    // A new employee: the first registered device, the standard schedule type, active.
    definition.initNewRow = [this](QSqlRecord& row) {
        m_data.openPOINTEUS();
        row.setValue(u"N_POINTEUS"_s, m_data.POINTEUS().isEmpty()
                                          ? QVariant(QMetaType(QMetaType::QString))
                                          : m_data.POINTEUS().record(0).value(u"N_POINTEUS"_s));
        m_data.POINTEUS().close();
        row.setValue(u"TYPE_TIMING1"_s, staff::DefaultScheduleType);
        row.setValue(u"BLOQUE"_s, 0);
    };
    m_staff = new ListScreen(data1, definition, this);
    m_staff->setTitle(u"EFFECTIF"_s);
    m_staff->setEditor([this](QWidget* p) { return new TF_Ajouter_Modifier_EFFECTIF(m_data, p); });

    // The screen's own commands between "Supprimé" and the find box.
    QHBoxLayout* bar = m_staff->panelLayout();
    const int at = bar->indexOf(m_staff->deleteButton()) + 1;
    auto* import = barButton(u"B_Import_Excel"_s, u"Import Excel"_s, int(staff::StaffIcon::ImportExcel));
    auto* leave = barButton(u"B_EFFECTIF_CONGE"_s, u"Congé"_s, int(staff::StaffIcon::Leave));
    auto* group = barButton(u"B_Regroupement"_s, u"Regroupement"_s, int(staff::StaffIcon::Group));
    auto* excel = barButton(u"B_Excel"_s, u"Transfert vers Excel"_s, int(staff::StaffIcon::ExportExcel));
    bar->insertWidget(at, import);
    bar->insertWidget(at + 1, leave);
    bar->insertWidget(at + 2, group);
    bar->insertWidget(at + 3, excel);
    m_staff->showFindBox(u"RECH_EFFECTIF"_s, u" Recherche"_s);
    m_staff->findBox()->setToolTip(u"Recherche"_s);
    connect(import, &QToolButton::clicked, this, [this] {
        if (importExcel)
            importExcel();
    });
    connect(excel, &QToolButton::clicked, this, [this] {
        if (exportExcel)
            exportExcel();
    });
    connect(leave, &QToolButton::clicked, this, &TF_EFFECTIF::B_EFFECTIF_CONGEClick);
    connect(group, &QToolButton::clicked, this, &TF_EFFECTIF::B_RegroupementClick);

    QTableView* grid = m_staff->grid();
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setItemDelegateForColumn(7, new BlockedDelegate(grid));
    // Fixed row heights: a long list scrolls without measuring its rows.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    // The device panel sits under the top bar.
    m_devices = new StaffDevicePanel(data1, m_staff, m_staff);
    m_devices->showDeviceStatus = [this] {
        if (showDeviceStatus)
            showDeviceStatus();
    };
    m_devices->setVisible(m_data.EFFECTIF_POINTEUS());
    if (auto* column = qobject_cast<QVBoxLayout*>(m_staff->layout()))
        column->insertWidget(1, m_devices);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"ProgressBar1"_s);
    m_progress->setMaximumHeight(6);
    m_progress->setTextVisible(false);
    m_progress->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_staff, 1);
    layout->addWidget(m_progress);
    enterMovesFocus(this);
}

QToolButton* TF_EFFECTIF::barButton(const QString& name, const QString& caption, int icon)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(caption);
    button->setIcon(staff::staffIcon(static_cast<staff::StaffIcon>(icon)));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void TF_EFFECTIF::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    m_staff->reload();
    m_staff->grid()->setFocus();
}

void TF_EFFECTIF::B_EFFECTIF_CONGEClick()
{
    if (!m_staff->hasCurrent())
        return;
    const QString matricule = m_staff->currentRecord().value(u"MATRICULE"_s).toString();
    // Created for this showing and destroyed when it closes.
    auto leave = std::make_unique<TF_CONGE>(m_data, matricule, this);
    leave->exec();
}

void TF_EFFECTIF::B_RegroupementClick()
{
    Prompt& prompt = m_data.prompt();
    if (!prompt.confirm(u"Confirmez le Rourroupement ?"_s))
        return;
    QTableView* grid = m_staff->grid();
    const QModelIndexList selected = grid->selectionModel()->selectedRows();
    if (selected.size() <= 1) {
        prompt.message(u"Nombre Effectif <=1"_s);
        return;
    }
    QStringList staffNumbers;
    for (const QModelIndex& index : selected) {
        const QModelIndex source = m_staff->proxy()->mapToSource(index);
        staffNumbers << m_staff->model()->record(source.row()).value(u"MATRICULE"_s).toString();
    }
    auto dialog = std::make_unique<TF_Regroupement>(m_data, this);
    if (dialog->exec() != QDialog::Accepted)
        return;
    const QString type = dialog->chosenType();
    dialog.reset();

    // In the order of the selection; a refused save stops here and what was saved stays.
    QSqlQuery update(m_data.C1());
    const QString sql = staff::SetStaffTypeSql.forDialect(m_data.dialect());
    for (const QString& matricule : std::as_const(staffNumbers)) {
        DbError error;
        if (!execSql(update, sql, {type, matricule}, &error, "B_RegroupementClick")) {
            m_staff->reload();
            prompt.error(error.text, error.detail());
            return;
        }
    }
    m_staff->reload();
    grid->clearSelection();
    if (m_staff->proxy()->rowCount() > 0)
        grid->setCurrentIndex(m_staff->proxy()->index(0, 0));
}

QWidget* createStaffScreen(TData1& data1, QWidget* parent)
{
    auto* screen = new TF_EFFECTIF(data1, parent);
    wireStaffSheets(*screen, data1);
    return screen;
}

} // namespace kova
