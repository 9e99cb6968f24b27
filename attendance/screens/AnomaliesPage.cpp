#include "attendance/screens/AnomaliesPage.h"

#include "attendance/DayAnomalies.h"
#include "attendance/screens/AttendanceGrid.h"
#include "ui/list/GridFooter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QString AllKinds = u"(toutes)"_s;

} // namespace

QList<GridColumn<DailyRow>> anomalyColumns()
{
    using C = GridColumn<DailyRow>;
    return {
        C{u"MATRICULE"_s, u"MATRICULE"_s, [](const DailyRow& r) { return r.matricule; }},
        C{u"NOM_PRENOM"_s, u"NOM & PRENOM"_s, [](const DailyRow& r) { return r.nomPrenom; }},
        C{u"JOUR"_s, u"JOUR"_s, [](const DailyRow& r) { return dateText(r.jour); },
          [](const DailyRow& r) { return QVariant(r.jour); }},
        C{u"NOM_TIMING"_s, u"TIMING"_s, [](const DailyRow& r) { return r.nomTiming; }},
        C{u"ANOMALIE"_s, u"ANOMALIE"_s, [](const DailyRow& r) { return r.anomalie; }},
        C{u"POINTAGES"_s, u"POINTAGES"_s, [](const DailyRow& r) { return punchesText(r); }},
    };
}

AnomaliesPage::AnomaliesPage(const GridStyles& styles, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"TabSheet_ANOMALIES"_s);
    m_model = new DailyModel(anomalyColumns(), this);
    m_model->setStyle([&styles](const DailyRow& r, int) { return dailyRowStyle(r, styles); });
    m_grid = new AttendanceGrid(u"G_ANOMALIES"_s, m_model, styles, true, true, this);
    m_grid->setUnopenedText(AttendanceGrid::openHint());
    for (const auto& [column, width] : {std::pair(0, 110), std::pair(1, 220), std::pair(2, 110),
                                        std::pair(3, 120), std::pair(4, 260), std::pair(5, 320)})
        m_grid->view()->setColumnWidth(column, width);
    m_grid->summarise = [](GridFooter& footer, const QList<int>& rows) {
        footer.setText(0, QString::number(rows.size()), Qt::AlignLeft);
    };

    auto* openButton = new QToolButton(this);
    openButton->setObjectName(u"B_Ouvrir_ANOMALIES"_s);
    openButton->setText(u"Ouvrir"_s);
    openButton->setToolTip(u"Ouvrir"_s);
    m_month = new QComboBox(this);
    m_month->setObjectName(u"CB_MOIS_ANOMALIES"_s);
    m_month->setMinimumWidth(110);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(u"CB_ANOMALIE"_s);
    m_kind->addItem(AllKinds);
    for (AnomalyKind kind : anomalyKinds())
        m_kind->addItem(anomalyName(kind));
    m_kind->setMinimumWidth(260);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(6, 6, 6, 6);
    top->setSpacing(6);
    top->addWidget(openButton);
    top->addSpacing(16);
    top->addWidget(new QLabel(u"MOIS"_s, this));
    top->addWidget(m_month);
    top->addSpacing(16);
    top->addWidget(new QLabel(u"ANOMALIE"_s, this));
    top->addWidget(m_kind);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);

    connect(openButton, &QToolButton::clicked, this, [this] {
        if (open)
            open();
    });
    connect(m_month, &QComboBox::currentIndexChanged, this, &AnomaliesPage::showSelection);
    connect(m_kind, &QComboBox::currentIndexChanged, this, &AnomaliesPage::showSelection);
    connect(m_grid->view(), &QTableView::doubleClicked, this, [this] {
        const int row = m_grid->currentSourceRow();
        if (row >= 0 && addPunch)
            addPunch(m_model->row(row).matricule, m_model->row(row).missingAt);
    });
}

void AnomaliesPage::setRows(QList<DailyRow> rows)
{
    m_rows = std::move(rows);
    QStringList months;
    for (const DailyRow& r : std::as_const(m_rows))
        if (!months.contains(r.mois))
            months << r.mois;
    months.sort();
    const QString wanted =
        months.contains(m_month->currentText()) ? m_month->currentText() : months.value(months.size() - 1);
    {
        const QSignalBlocker block(m_month);
        m_month->clear();
        m_month->addItems(months);
        m_month->setCurrentText(wanted);
    }
    showSelection();
}

void AnomaliesPage::clear()
{
    m_rows.clear();
    const QSignalBlocker block(m_month);
    m_month->clear();
    m_model->clear();
}

void AnomaliesPage::showSelection()
{
    const QString kind = m_kind->currentText();
    QList<DailyRow> shown;
    for (const DailyRow& r : std::as_const(m_rows))
        if (r.mois == m_month->currentText() && (kind == AllKinds || r.anomalie == kind))
            shown << r;
    m_model->setRows(std::move(shown));
}

} // namespace kova
