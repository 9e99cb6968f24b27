#include "attendance/screens/TF_Ajouter_Modifier_Pointage.h"

#include "attendance/PunchHistory.h"
#include "ui/DateField.h"
#include "ui/list/GridLook.h"

#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

TF_Ajouter_Modifier_Pointage::TF_Ajouter_Modifier_Pointage(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"F_Ajouter_Modifier_Pointage"_s);
    setWindowTitle(u"Ajouter / Modifier Pointage"_s);
    setModal(true);
    setStyleSheet(u"QLabel { font-size: 14px; color: #1B2F5E; }"
                  " QLineEdit, QDateTimeEdit { font-size: 14px; padding: 3px 6px; min-width: 220px; }"
                  " QPushButton { font-size: 14px; padding: 5px 18px; }"_s);

    m_matricule = new QLineEdit(this);
    m_matricule->setObjectName(u"MATRICULE"_s);
    m_temps = new QDateTimeEdit(this);
    m_temps->setObjectName(u"TEMPS"_s);
    m_temps->setDisplayFormat(u"dd/MM/yyyy hh:mm:ss"_s);
    m_temps->setCalendarPopup(true);
    m_temps->setLocale(QLocale(QLocale::French, QLocale::France));
    m_temps->setCalendarWidget(DateField::makeCalendar(m_temps));
    const QDateTime now = QDateTime::currentDateTime();
    m_temps->setDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));

    m_motif = new QLineEdit(this);
    m_motif->setObjectName(u"MOTIF"_s);
    m_motif->setMaxLength(PunchHistory::ReasonLength);
    m_motif->setPlaceholderText(u"obligatoire"_s);
    m_motif->setMinimumWidth(320);

    auto* form = new QFormLayout;
    form->setHorizontalSpacing(14);
    form->setVerticalSpacing(10);
    form->addRow(u"MATRICULE"_s, m_matricule);
    form->addRow(u"TEMPS"_s, m_temps);
    form->addRow(u"MOTIF"_s, m_motif);

    m_ok = new QPushButton(u"OK"_s, this);
    m_ok->setObjectName(u"B_OK"_s);
    m_ok->setAutoDefault(false);
    m_cancel = new QPushButton(u"Annuler"_s, this);
    m_cancel->setObjectName(u"B_Annuler"_s);
    m_cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(14);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (!save || save(matricule(), temps(), motif()))
            accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    enterMovesFocus(this);

    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TF_Ajouter_Modifier_Pointage::prefill(const QString& matricule, const QDateTime& temps)
{
    m_matricule->setText(matricule);
    if (temps.isValid())
        m_temps->setDateTime(QDateTime(temps.date(), temps.time()));
}

QString TF_Ajouter_Modifier_Pointage::matricule() const
{
    return m_matricule->text().trimmed();
}

QString TF_Ajouter_Modifier_Pointage::motif() const
{
    return m_motif->text().trimmed();
}

QDateTime TF_Ajouter_Modifier_Pointage::temps() const
{
    const QDateTime typed = m_temps->dateTime();
    return QDateTime(typed.date(), typed.time(), Qt::UTC);
}

} // namespace kova
