#include "schedules/HolidayProposalDialog.h"

#include "data/TData1.h"
#include "platform/Prompt.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

QPushButton* button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumHeight(28);
    return b;
}

} // namespace

HolidayProposalDialog::HolidayProposalDialog(TData1& data1, QWidget* parent) : QDialog(parent), m_data1(data1)
{
    setObjectName(u"F_PROPOSER_FETES"_s);
    setWindowTitle(u"Proposer les fêtes de l'année"_s);
    resize(640, 560);

    m_country = new QComboBox(this);
    m_country->setObjectName(u"PAYS"_s);
    for (const auto country :
         {holidays::Country::Algeria, holidays::Country::Morocco, holidays::Country::Tunisia})
        m_country->addItem(holidays::countryName(country), static_cast<int>(country));
    m_year = new QSpinBox(this);
    m_year->setObjectName(u"ANNEE"_s);
    m_year->setRange(1950, 2100);
    m_year->setValue(QDate::currentDate().year());

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(u"G_PROPOSITION"_s);
    m_grid->setHorizontalHeaderLabels({u"DATE"_s, u"FETE"_s, u"ETAT"_s});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_grid->setColumnWidth(0, 110);
    m_grid->setColumnWidth(2, 100);

    auto* note =
        new QLabel(u"Les fêtes musulmanes sont estimées d'après le calendrier de l'Hégire (Umm al-Qura) ; "
                   u"la date officielle suit l'observation du croissant : confirmez-les ou déplacez-les "
                   u"d'un jour."_s,
                   this);
    note->setWordWrap(true);

    auto* confirm = button(this, u"B_Confirmer"_s, u"Confirmer"_s);
    auto* earlier = button(this, u"B_Jour_Precedent"_s, u"Jour précédent"_s);
    auto* later = button(this, u"B_Jour_Suivant"_s, u"Jour suivant"_s);
    auto* accept = button(this, u"B_Accepter"_s, u"Accepter"_s);
    auto* cancel = button(this, u"B_Annuler"_s, u"Annuler"_s);
    connect(confirm, &QPushButton::clicked, this, &HolidayProposalDialog::B_ConfirmerClick);
    connect(earlier, &QPushButton::clicked, this, &HolidayProposalDialog::B_Jour_PrecedentClick);
    connect(later, &QPushButton::clicked, this, &HolidayProposalDialog::B_Jour_SuivantClick);
    connect(accept, &QPushButton::clicked, this, &HolidayProposalDialog::B_AccepterClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_country, &QComboBox::currentIndexChanged, this, &HolidayProposalDialog::propose);
    connect(m_year, &QSpinBox::valueChanged, this, &HolidayProposalDialog::propose);

    auto* form = new QFormLayout;
    form->addRow(u"Pays"_s, m_country);
    form->addRow(u"Année"_s, m_year);
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(confirm);
    rowButtons->addWidget(earlier);
    rowButtons->addWidget(later);
    rowButtons->addStretch(1);
    auto* closing = new QHBoxLayout;
    closing->addStretch(1);
    closing->addWidget(accept);
    closing->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(m_grid, 1);
    layout->addLayout(rowButtons);
    layout->addLayout(closing);
    propose();
}

QString HolidayProposalDialog::stateOf(int row) const
{
    if (!m_proposal.at(row).estimated)
        return u"fixe"_s;
    return m_confirmed.at(row) ? u"confirmée"_s : u"estimée"_s;
}

void HolidayProposalDialog::propose()
{
    const auto country = static_cast<holidays::Country>(m_country->currentData().toInt());
    m_proposal = holidays::proposeHolidays(country, m_year->value());
    m_confirmed = QList<bool>(m_proposal.size(), false);
    showRows();
}

void HolidayProposalDialog::showRows()
{
    const int current = m_grid->currentRow();
    m_grid->setRowCount(static_cast<int>(m_proposal.size()));
    for (int row = 0; row < m_proposal.size(); ++row) {
        const holidays::ProposedHoliday& h = m_proposal.at(row);
        m_grid->setItem(row, 0, new QTableWidgetItem(h.date.toString(u"dd/MM/yyyy"_s)));
        m_grid->setItem(row, 1, new QTableWidgetItem(h.name));
        auto* state = new QTableWidgetItem(stateOf(row));
        if (stateOf(row) == u"estimée")
            state->setForeground(QColor(0xB0, 0x5A, 0x00));
        m_grid->setItem(row, 2, state);
    }
    if (current >= 0 && current < m_grid->rowCount())
        m_grid->selectRow(current);
}

void HolidayProposalDialog::B_ConfirmerClick()
{
    const int row = m_grid->currentRow();
    if (row < 0 || !m_proposal.at(row).estimated)
        return;
    m_confirmed[row] = true;
    showRows();
}

void HolidayProposalDialog::move(int days)
{
    const int row = m_grid->currentRow();
    if (row < 0 || !m_proposal.at(row).estimated)
        return;
    const QDate day = m_proposal.at(row).date.addDays(days);
    for (const holidays::ProposedHoliday& other : std::as_const(m_proposal)) {
        if (other.date == day) {
            m_data1.prompt().message(
                u"Le %1 porte déjà « %2 »."_s.arg(day.toString(u"dd/MM/yyyy"_s), other.name));
            return;
        }
    }
    if (day.year() != m_year->value())
        return;
    // A move is the user's decision on the official day: the row is confirmed.
    m_proposal[row].date = day;
    m_confirmed[row] = true;
    showRows();
}

void HolidayProposalDialog::B_AccepterClick()
{
    DbError error;
    const auto done = holidays::applyHolidays(m_data1.db(), m_proposal, &error);
    if (!done) {
        m_data1.prompt().error(u"Les jours fériés n'ont pas été enregistrés : %1"_s.arg(error.text),
                               error.detail());
        return;
    }
    QStringList lines{u"Jours fériés ajoutés : %1"_s.arg(done->added)};
    for (const QDate& day : std::as_const(done->kept))
        lines << u"Déjà présent, gardé : %1"_s.arg(day.toString(u"dd/MM/yyyy"_s));
    m_data1.prompt().summary(u"Fêtes de l'année %1"_s.arg(m_year->value()), lines);
    accept();
}

} // namespace kova
