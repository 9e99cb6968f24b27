#include "attendance/screens/TF_HISTORIQUE.h"

#include "attendance/screens/AttendanceGrid.h"
#include "attendance/screens/AttendanceScreen.h"
#include "data/TData1.h"
#include "platform/Prompt.h"
#include "ui/DateField.h"
#include "ui/GridStyles.h"
#include "ui/list/GridFooter.h"
#include "ui/list/GridLook.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

TF_HISTORIQUE::TF_HISTORIQUE(AttendanceDb db, Prompt& prompt, const GridStyles& styles, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_prompt(prompt)
{
    setObjectName(u"F_HISTORIQUE"_s);
    setWindowTitle(u"Historique"_s);
    setModal(true);
    resize(1660, 600);

    auto* top = new QWidget(this);
    top->setObjectName(u"Panel_HISTORIQUE"_s);
    applyPanelStyle(top, styles);
    top->setStyleSheet(u"QLabel { font-size: 14px; color: #1B2F5E; }"
                       " QLabel#Title { font-size: 17px; font-weight: bold; padding-right: 18px; }"
                       " QDateEdit, QLineEdit { font-size: 14px; padding: 3px 6px; }"
                       " QPushButton { font-size: 14px; padding: 4px 14px; }"_s);
    auto* title = new QLabel(u"Historique des pointages"_s, top);
    title->setObjectName(u"Title"_s);
    m_matricule = new QLineEdit(top);
    m_matricule->setObjectName(u"MATRICULE"_s);
    m_matricule->setPlaceholderText(u"tous"_s);
    m_matricule->setFixedWidth(130);
    m_from = new DateField(top);
    m_from->setObjectName(u"D1"_s);
    m_from->setOptional(true);
    m_to = new DateField(top);
    m_to->setObjectName(u"D2"_s);
    m_to->setOptional(true);
    auto* show = new QPushButton(u"Afficher"_s, top);
    show->setObjectName(u"B_Afficher"_s);
    show->setAutoDefault(false);
    auto* bar = new QHBoxLayout(top);
    bar->setContentsMargins(10, 6, 10, 6);
    bar->setSpacing(6);
    bar->addWidget(title);
    bar->addWidget(new QLabel(u"MATRICULE"_s, top));
    bar->addWidget(m_matricule);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(u"Modifié du"_s, top));
    bar->addWidget(m_from);
    bar->addWidget(new QLabel(u"au"_s, top));
    bar->addWidget(m_to);
    bar->addWidget(show);
    bar->addStretch(1);

    m_model = new PunchHistoryModel(punchHistoryColumns(), this);
    m_grid = new AttendanceGrid(u"G_POINTAGE_HISTORIQUE"_s, m_model, styles, true, true, this);
    m_grid->summarise = [](GridFooter& footer, const QList<int>& rows) {
        footer.setText(0, QString::number(rows.size()), Qt::AlignLeft);
    };
    // Never narrower than the caption in the header's font.
    const int widths[] = {172, 100, 100, 150, 172, 50, 100, 80, 220, 200, 70, 80};
    const QFontMetrics header(styles.Head_Blue.font);
    for (int c = 0; c < int(std::size(widths)); ++c)
        m_grid->view()->setColumnWidth(
            c, qMax(widths[c], header.horizontalAdvance(m_model->columns().at(c).caption) + 20));
    m_grid->view()->horizontalHeader()->setStretchLastSection(true);

    auto* close = new QPushButton(u"Fermer"_s, this);
    close->setObjectName(u"B_Fermer"_s);
    close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 6, 10, 8);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(show, &QPushButton::clicked, this, &TF_HISTORIQUE::B_AfficherClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    B_AfficherClick();
}

bool TF_HISTORIQUE::B_AfficherClick()
{
    const PunchHistoryFilter filter{m_matricule->text().trimmed(), m_from->value().toDate(),
                                    m_to->value().toDate()};
    if (filter.from.isValid() && filter.to.isValid() && filter.from > filter.to) {
        m_prompt.message(u"La date « du » est après la date « au » : aucune ligne ne peut s'y trouver."_s,
                         Prompt::Kind::Warning);
        return false;
    }
    DbError error;
    const auto rows = PunchHistory(m_db).read(filter, &error);
    if (!rows) {
        m_model->clear();
        m_prompt.error(u"L'historique des pointages n'a pas pu être lu.\n"_s + error.text, error.detail());
        return false;
    }
    m_model->setRows(*rows);
    return true;
}

// The attendance screen's command that opens the window.
void AttendanceScreen::B_Historique_PointageClick()
{
    if (m_busy)
        return;
    TF_HISTORIQUE window(m_db, m_data.prompt(), GridStyles::shared(), this);
    window.exec();
}

} // namespace kova
