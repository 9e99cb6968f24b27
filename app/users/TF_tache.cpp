#include "app/users/TF_tache.h"

#include "app/users/TF_Ajouter_Modifier_TACHE.h"
#include "app/users/UsersSql.h"
#include "ui/list/GridLook.h"
#include "ui/list/ListScreen.h"

#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

TF_tache::TF_tache(TData1& data1, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"F_tache"_s);
    setWindowTitle(u"Les Taches"_s);
    resize(640, 600);
    m_tasks = new ListScreen(data1, tasksListDefinition(), this);
    m_tasks->setTitle(u"TACHE"_s);
    m_tasks->showFindBox(u"RECH_TACHE"_s, u"Recherche"_s);
    m_tasks->setEditor([](QWidget* p) { return new TF_Ajouter_Modifier_TACHE(p); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tasks);
    enterMovesFocus(this);
}

void TF_tache::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    m_tasks->reload();
    m_tasks->grid()->setFocus();
}

} // namespace kova
