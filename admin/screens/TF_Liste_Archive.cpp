#include "admin/screens/TF_Liste_Archive.h"

#include "admin/screens/AdminLook.h"
#include "platform/Prompt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

TF_Liste_Archive::TF_Liste_Archive(Prompt& prompt, const QString& folder, const QString& pattern,
                                   QWidget* parent)
    : QDialog(parent), m_prompt(prompt), m_folder(folder), m_pattern(pattern), m_grid(new QTableView(this)),
      m_footer(new QLabel(this)), m_problem(new QLabel(this))
{
    setObjectName(u"F_Liste_Archive"_s);
    setWindowTitle(u"Listes Archive"_s);
    resize(560, 420);

    auto* title = new QLabel(u"Liste Archives"_s, this);
    title->setObjectName(u"Titre"_s);
    title->setStyleSheet(u"background: #1F3C78; color: white; font: bold 15px; padding: 8px;"_s);
    auto* where = new QLabel(folder, this);
    where->setObjectName(u"Dossier"_s);
    where->setStyleSheet(u"color: #3E5580;"_s);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_grid->setObjectName(u"G_Archives"_s);
    m_grid->setModel(&m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->horizontalHeader()->setSectionsClickable(false);
    m_grid->setColumnWidth(ArchiveListModel::DateHeur, 150);
    m_grid->setStyleSheet(u"QTableView { alternate-background-color: #ECEFFF; }"
                          "QHeaderView::section { background: #B9CEFF; color: #17324D;"
                          " font-weight: bold; border: none; padding: 6px; }"_s);
    m_footer->setObjectName(u"Footer"_s);
    m_footer->setStyleSheet(u"background: #DCE6FF; color: #17324D; font-weight: bold; padding: 4px;"_s);
    m_problem->setObjectName(u"L_Probleme"_s);
    m_problem->setStyleSheet(u"color: #B01E1E;"_s);
    m_problem->setWordWrap(true);
    m_problem->hide();

    auto* ouvrir = new QPushButton(u"Ouvrir"_s, this);
    ouvrir->setObjectName(u"Ouvrir"_s);
    ouvrir->setDefault(true);
    auto* annuler = new QPushButton(u"Annuler"_s, this);
    annuler->setObjectName(u"Annuler"_s);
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
    const bool listed =
        m_lister ? m_lister(&entries, &error) : listArchives(m_folder, m_pattern, &entries, &error);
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
        problems << u"⚠ %1 entrée(s) marquée(s) ne portent pas un nom d'archive "
                    "(nom__aaaa-mm-jj__hh-mm) et ne peuvent pas être ouvertes."_s.arg(unreadable);
    if (outside > 0)
        problems << u"⚠ %1 lien(s) marqué(s) mènent hors du dossier des archives et ne peuvent pas "
                    "être ouverts."_s.arg(outside);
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
                                                QWidget* parent, Lister lister)
{
    TF_Liste_Archive list(prompt, folder, pattern, parent);
    list.setLister(std::move(lister));
    if (list.exec() != QDialog::Accepted || list.chosenName().isEmpty())
        return std::nullopt;
    return list.chosenName();
}

} // namespace kova
