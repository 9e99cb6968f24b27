#include "app/users/TF_Utilisateur.h"

#include "app/users/RightsModel.h"
#include "app/users/TF_Ajouter_Modifier_UTILISATEUR.h"
#include "app/users/UsersSql.h"
#include "data/TData1.h"
#include "platform/Prompt.h"
#include "ui/GridStyles.h"
#include "ui/list/CheckDelegate.h"
#include "ui/list/GridFooter.h"
#include "ui/list/GridLook.h"
#include "ui/list/ListScreen.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

TF_Utilisateur::TF_Utilisateur(TData1& data1, QWidget* parent) : QDialog(parent), m_data(data1)
{
    setObjectName(u"F_Utilisateur"_s);
    setWindowTitle(u"Utilisateurs"_s);
    resize(720, 680);
    const GridStyles& styles = GridStyles::shared();

    m_users = new ListScreen(m_data, usersListDefinition(), this);
    m_users->setTitle(u"UTILISATEURS"_s);
    Prompt& prompt = m_data.prompt();
    m_users->setEditor([&prompt](QWidget* p) { return new TF_Ajouter_Modifier_UTILISATEUR(prompt, p); });

    auto* panel = new QWidget(this);
    panel->setObjectName(u"Panel_UTILISATEUR_TACHE"_s);
    applyPanelStyle(panel, styles);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(10, 6, 10, 6);
    auto* title = new QLabel(u"DROITS"_s, panel);
    title->setStyleSheet(u"font-size: 17px; font-weight: bold; color: #1B2F5E; padding-right: 18px;"_s);
    panelLayout->addWidget(title);
    m_addTasks = new QPushButton(listIcon(ListIcon::Tasks), u" Ajouter les Taches"_s, panel);
    m_addTasks->setObjectName(u"B_Ajouter_Taches"_s);
    m_addTasks->setIconSize(QSize(22, 22));
    m_addTasks->setStyleSheet(u"QPushButton { font-size: 14px; padding: 4px 12px; }"_s);
    panelLayout->addWidget(m_addTasks);
    panelLayout->addStretch(1);

    m_rights = new RightsModel(m_data.C1(), m_data.dialect(), this);
    m_rightsGrid = new QTableView(this);
    m_rightsGrid->setObjectName(u"G_UTILISATEUR_TACHE"_s);
    applyGridStyle(m_rightsGrid, styles);
    m_rightsGrid->setModel(m_rights);
    m_rightsGrid->setItemDelegateForColumn(RightsModel::Select, new CheckDelegate(m_rightsGrid));
    m_rightsGrid->setColumnWidth(RightsModel::Select, 90);
    m_rightsFooter = new GridFooter(m_rightsGrid, styles.Footer_Blue, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_users, 2);
    layout->addSpacing(8);
    layout->addWidget(panel);
    layout->addWidget(m_rightsGrid, 3);
    layout->addWidget(m_rightsFooter);
    enterMovesFocus(this);

    connect(m_users, &ListScreen::currentChanged, this, &TF_Utilisateur::UTILISATEURAfterScroll);
    connect(m_addTasks, &QPushButton::clicked, this, &TF_Utilisateur::B_Ajouter_TachesClick);
    connect(m_rightsGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex& previous) {
                if (!previous.isValid())
                    return;
                DbError error;
                if (!m_rights->submitRow(previous.row(), &error))
                    m_data.prompt().error(error.text, error.detail());
            });
    connect(m_rights, &QAbstractItemModel::modelReset, this, &TF_Utilisateur::updateRightsFooter);
}

void TF_Utilisateur::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    m_users->reload();
    m_users->grid()->setFocus();
}

bool TF_Utilisateur::submitRights()
{
    DbError error;
    if (m_rights->submitAll(&error))
        return true;
    m_data.prompt().error(error.text, error.detail());
    return false;
}

void TF_Utilisateur::UTILISATEURAfterScroll(const QSqlRecord& row)
{
    submitRights();
    DbError error;
    if (!m_rights->load(row.value(u"UTILISATEUR"_s).toString(), &error))
        m_data.prompt().error(error.text, error.detail());
    if (m_rights->rowCount() > 0)
        m_rightsGrid->setCurrentIndex(m_rights->index(0, RightsModel::Select));
}

void TF_Utilisateur::B_Ajouter_TachesClick()
{
    if (!m_users->hasCurrent() || !submitRights())
        return;
    DbError error;
    if (m_rights->addMissingRights(&error) < 0)
        m_data.prompt().error(error.text, error.detail());
}

void TF_Utilisateur::done(int result)
{
    submitRights();
    QDialog::done(result);
}

void TF_Utilisateur::updateRightsFooter()
{
    m_rightsFooter->setText(RightsModel::Tache, QString::number(m_rights->rowCount()), Qt::AlignLeft);
}

} // namespace kova
