#include "data/connect/TF_Liste_Serveur.h"

#include "data/connect/ConnecterArt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

TF_Liste_Serveur::TF_Liste_Serveur(ServerBrowser& browser, QWidget* parent)
    : QDialog(parent), m_browser(browser), m_grid(new QTableWidget(0, ColumnCount, this)),
      m_empty(new QLabel(u"Aucun serveur SQL Server n'a répondu sur le réseau."_s, this))
{
    setObjectName(u"F_Liste_Serveur"_s);
    setWindowTitle(u"Liste des Serveurs En Réseau"_s);
    setWindowIcon(art::icon(art::Picture::Lan, 32));
    resize(620, 340);

    m_grid->setObjectName(u"G_Serveur"_s);
    m_grid->setHorizontalHeaderLabels({u"SERVEUR"_s, u"ORDINATEUR"_s, u"IP"_s, u"MAC"_s, u"DOMAIN"_s});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->horizontalHeader()->setStyleSheet(
        u"QHeaderView::section { background: #B9CEFF; color: #17324D; font-weight: bold; border: none;"
        u" padding: 6px; }"_s);
    m_grid->verticalHeader()->hide();
    m_grid->setAlternatingRowColors(true);
    m_grid->setStyleSheet(u"QTableWidget { alternate-background-color: #ECEFFF; }"_s);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setColumnWidth(SERVEUR, 80);
    m_grid->setColumnWidth(ORDINATEUR, 150);
    m_grid->setColumnWidth(IP, 120);
    m_grid->setColumnWidth(MAC, 140);

    auto* oui = new QPushButton(u"Oui"_s, this);
    oui->setObjectName(u"Oui"_s);
    oui->setDefault(true);
    auto* anuller = new QPushButton(u"Anuller"_s, this);
    anuller->setObjectName(u"Anuller"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(oui);
    buttons->addWidget(anuller);

    auto* intro = new QLabel(u"Choisissez le serveur de la base de données :"_s, this);
    intro->setStyleSheet(u"color: #17324D; font-weight: 600;"_s);
    m_empty->setObjectName(u"L_Vide"_s);
    m_empty->setStyleSheet(u"color: #8A96A6;"_s);
    m_empty->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(intro);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_empty);
    layout->addLayout(buttons);

    connect(oui, &QPushButton::clicked, this, &TF_Liste_Serveur::OuiClick);
    connect(anuller, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row) { choose(row); });
}

void TF_Liste_Serveur::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_enumerated && !event->spontaneous()) {
        m_enumerated = true;
        enumerate();
    }
}

void TF_Liste_Serveur::enumerate()
{
    const QList<NetworkServer> servers = m_browser.sqlServers();
    m_grid->setRowCount(static_cast<int>(servers.size()));
    for (int row = 0; row < servers.size(); ++row) {
        const NetworkServer& s = servers[row];
        const QStringList cells{s.serveur, s.ordinateur, s.ip, s.mac, s.domain};
        for (int column = 0; column < ColumnCount; ++column)
            m_grid->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    if (!servers.isEmpty())
        m_grid->selectRow(0);
    m_empty->setVisible(servers.isEmpty());
}

void TF_Liste_Serveur::OuiClick()
{
    choose(m_grid->currentRow());
}

void TF_Liste_Serveur::choose(int row)
{
    const QTableWidgetItem* ip = row >= 0 ? m_grid->item(row, IP) : nullptr;
    if (!ip)
        return;
    m_selectedIp = ip->text();
    accept();
}

} // namespace kova
