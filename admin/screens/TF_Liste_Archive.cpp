#include "TF_Liste_Archive.h"

#include "AdminLook.h"
#include "Prompt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace kova {

TF_Liste_Archive::TF_Liste_Archive(Prompt& prompt, const QString& folder, const QString& pattern,
                                   QWidget* parent)
    : QDialog(parent), m_prompt(prompt), m_folder(folder), m_pattern(pattern), m_grid(new QTableView(this)),
      m_footer(new QLabel(this)), m_problem(new QLabel(this))
{
    setObjectName(QStringLiteral("F_Liste_Archive"));
    setWindowTitle(QStringLiteral("Listes Archive"));
    resize(560, 420);

    auto* title = new QLabel(QStringLiteral("Liste Archives"), this);
    title->setObjectName(QStringLiteral("Titre"));
    title->setStyleSheet(QStringLiteral("background: #1F3C78; color: white; font: bold 15px; padding: 8px;"));
    auto* where = new QLabel(folder, this);
    where->setObjectName(QStringLiteral("Dossier"));
    where->setStyleSheet(QStringLiteral("color: #3E5580;"));
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_grid->setObjectName(QStringLiteral("G_Archives"));
    m_grid->setModel(&m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->horizontalHeader()->setSectionsClickable(false);
    m_grid->setColumnWidth(ArchiveListModel::DateHeur, 150);
    m_grid->setStyleSheet(QStringLiteral("QTableView { alternate-background-color: #ECEFFF; }"
                                         "QHeaderView::section { background: #B9CEFF; color: #17324D;"
                                         " font-weight: bold; border: none; padding: 6px; }"));
    m_footer->setObjectName(QStringLiteral("Footer"));
    m_footer->setStyleSheet(
        QStringLiteral("background: #DCE6FF; color: #17324D; font-weight: bold; padding: 4px;"));
    m_problem->setObjectName(QStringLiteral("L_Probleme"));
    m_problem->setStyleSheet(QStringLiteral("color: #B01E1E;"));
    m_problem->setWordWrap(true);
    m_problem->hide();

    auto* ouvrir = new QPushButton(QStringLiteral("Ouvrir"), this);
    ouvrir->setObjectName(QStringLiteral("Ouvrir"));
    ouvrir->setDefault(true);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), this);
    annuler->setObjectName(QStringLiteral("Annuler"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ouvrir);
    buttons->addWidget(annuler);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(title);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 4, 12, 0);
    body->setSpacing(0);
    body->addWidget(where);
    body->addSpacing(6);
    body->addWidget(m_grid, 1);
    body->addWidget(m_footer);
    body->addSpacing(6);
    body->addWidget(m_problem);
    body->addSpacing(6);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    styleButtons(this);
    connect(ouvrir, &QPushButton::clicked, this, &TF_Liste_Archive::OuvrirClick);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableView::doubleClicked, this, &TF_Liste_Archive::OuvrirClick);
}

void TF_Liste_Archive::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_filled && !event->spontaneous()) {
        m_filled = true;
        fill();
    }
}

void TF_Liste_Archive::fill()
{
    QList<ArchiveEntry> entries;
    QString error;
    const bool listed = listArchives(m_folder, m_pattern, &entries, &error);
    m_model.setEntries(entries);
    m_footer->setText(QString::number(m_model.rowCount()));
    int unreadable = 0;
    int outside = 0;
    for (const ArchiveEntry& entry : entries) {
        outside += entry.outside ? 1 : 0;
        unreadable += entry.canOpen() || entry.outside ? 0 : 1;
    }
    QStringList problems;
    if (!listed)
        problems << error;
    if (unreadable > 0)
        problems << QStringLiteral("⚠ %1 entrée(s) marquée(s) ne portent pas un nom d'archive "
                                   "(nom__aaaa-mm-jj__hh-mm) et ne peuvent pas être ouvertes.")
                        .arg(unreadable);
    if (outside > 0)
        problems << QStringLiteral("⚠ %1 lien(s) marqué(s) mènent hors du dossier des archives et ne peuvent pas "
                                   "être ouverts.")
                        .arg(outside);
    m_problem->setText(problems.join(u'\n'));
    m_problem->setVisible(!problems.isEmpty());
    if (m_model.rowCount() > 0)
        m_grid->selectRow(0);
    m_grid->setFocus();
}

void TF_Liste_Archive::OuvrirClick()
{
    const ArchiveEntry* entry = m_model.entry(m_grid->currentIndex().row());
    if (!entry)
        return;
    if (!entry->canOpen()) {
        m_prompt.message(entry->problem, Prompt::Kind::Warning);
        return;
    }
    m_chosen = entry->Name;
    accept();
}

std::optional<QString> TF_Liste_Archive::choose(Prompt& prompt, const QString& folder, const QString& pattern,
                                                QWidget* parent)
{
    TF_Liste_Archive list(prompt, folder, pattern, parent);
    if (list.exec() != QDialog::Accepted || list.chosenName().isEmpty())
        return std::nullopt;
    return list.chosenName();
}

} // namespace kova
