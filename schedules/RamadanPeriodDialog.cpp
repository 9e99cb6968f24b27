#include "schedules/RamadanPeriodDialog.h"

#include "data/TData1.h"
#include "platform/Prompt.h"
#include "schedules/RamadanPeriod.h"
#include "schedules/SchedulesSql.h"
#include "ui/DateField.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

RamadanPeriodDialog::RamadanPeriodDialog(TData1& data1, const QString& type, QWidget* parent)
    : QDialog(parent), m_data1(data1), m_type(type)
{
    setObjectName(u"F_PERIODE_RAMADAN"_s);
    setWindowTitle(u"Période Ramadan — %1"_s.arg(type));
    m_year = new QSpinBox(this);
    m_year->setObjectName(u"ANNEE"_s);
    m_year->setRange(1950, 2100);
    m_year->setValue(QDate::currentDate().year());
    m_timing = new QComboBox(this);
    m_timing->setObjectName(u"NOM_TIMING"_s);
    m_timing->addItems(schedules::timingNames(data1.C1(), data1.dialect()));
    m_first = new DateField(this);
    m_first->setObjectName(u"DEBUT"_s);
    m_last = new DateField(this);
    m_last->setObjectName(u"FIN"_s);
    auto* note = new QLabel(u"Dates estimées d'après le calendrier de l'Hégire (Umm al-Qura) : le mois suit "
                            u"l'observation du croissant, corrigez-les d'un jour s'il le faut."_s,
                            this);
    note->setWordWrap(true);

    auto* ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"B_OK"_s);
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(u"Annuler"_s, this);
    cancel->setObjectName(u"Annuler"_s);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &RamadanPeriodDialog::B_OKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_year, &QSpinBox::valueChanged, this, &RamadanPeriodDialog::propose);

    auto* form = new QFormLayout;
    form->addRow(u"Année"_s, m_year);
    form->addRow(u"Horaire du Ramadan"_s, m_timing);
    form->addRow(u"Premier jour"_s, m_first);
    form->addRow(u"Dernier jour"_s, m_last);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttons);
    propose();
}

void RamadanPeriodDialog::propose()
{
    const holidays::DayRange ramadan = holidays::ramadanOf(m_year->value());
    m_first->setValue(ramadan.first);
    m_last->setValue(ramadan.last);
}

void RamadanPeriodDialog::B_OKClick()
{
    const holidays::DayRange period{m_first->value().toDate(), m_last->value().toDate()};
    DbError error;
    const auto lines = holidays::readTypeLines(m_data1.db(), m_type, &error);
    if (!lines) {
        m_data1.prompt().error(u"Les lignes du type n'ont pas pu être lues : %1"_s.arg(error.text),
                               error.detail());
        return;
    }
    const auto plan = holidays::planRamadan(m_type, *lines, m_timing->currentText(), period);
    if (!plan) {
        m_data1.prompt().message(u"Choisissez un horaire et un premier jour avant le dernier."_s);
        return;
    }
    if (!m_data1.prompt().confirm(
            u"Type « %1 »\n%2\n\nAppliquer ces lignes ?"_s.arg(m_type, plan->describe().join(u'\n'))))
        return;
    if (!holidays::applyRamadan(m_data1.db(), *plan, &error)) {
        m_data1.prompt().error(u"Les lignes du Ramadan n'ont pas été enregistrées : %1"_s.arg(error.text),
                               error.detail());
        return;
    }
    accept();
}

} // namespace kova
