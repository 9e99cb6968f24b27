#include "StaffDevicePanel.h"

#include "ListScreen.h"
#include "Prompt.h"
#include "StaffArt.h"
#include "TData1.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QSqlRecord>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace kova {

using staff::StaffIcon;

StaffDevicePanel::StaffDevicePanel(TData1& data1, ListScreen* staff, QWidget* parent)
    : QWidget(parent), m_data(data1), m_staff(staff)
{
    setObjectName(u"EFFECTIF__POINTEUS"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(u"QWidget#EFFECTIF__POINTEUS { background: #EEF2FB; border-bottom: 1px solid #C9D4EE; }"
                  " QToolButton { font-size: 13px; padding: 3px 9px; color: #1B2F5E; }"
                  " QToolButton:hover { background: #DCE6FF; border-radius: 4px; }"
                  " QToolButton:disabled { color: #8E9AB5; }"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 3, 10, 3);
    layout->setSpacing(4);

    auto* synchronise = addButton(u"B_Synchronizer"_s, u"Synchronizer"_s, u"Synchronizer"_s,
                                  int(StaffIcon::Synchronise));
    auto* send = addButton(u"B_Transferé_Effectif_au_Pointeus"_s, u"Transferé Effectif au Pointeus"_s,
                           u"Transferé Effectif au Pointeus"_s, int(StaffIcon::SendToDevices));
    auto* load = addButton(u"B_Chargé_depuis_Pointeus"_s, u"Chargé depuis Pointeus"_s, u"Chargé depuis Pointeus"_s,
                           int(StaffIcon::LoadFromDevices));
    auto* remove = addButton(u"B_Supprimé_Un_Matricule_de_Pointeus"_s, u"Supprimé un Matricule de Pointeus"_s,
                             u"Supprimé un Matricule de Pointeus"_s, int(StaffIcon::RemoveFromDevice));
    layout->addStretch(1);
    auto* status = addButton(u"B_Zevizedez_Connecté"_s, u"Pointeus connectés"_s, u"Synchronizer"_s,
                             int(StaffIcon::DeviceStatus));

    connect(synchronise, &QToolButton::clicked, this, &StaffDevicePanel::B_SynchronizerClick);
    connect(send, &QToolButton::clicked, this, &StaffDevicePanel::B_Transferé_Effectif_au_PointeusClick);
    connect(load, &QToolButton::clicked, this, &StaffDevicePanel::B_Chargé_depuis_PointeusClick);
    connect(remove, &QToolButton::clicked, this, &StaffDevicePanel::B_Supprimé_Un_Matricule_de_PointeusClick);
    connect(status, &QToolButton::clicked, this, [this] {
        if (showDeviceStatus && !m_running)
            showDeviceStatus();
    });
}

QToolButton* StaffDevicePanel::addButton(const QString& name, const QString& caption, const QString& hint, int icon)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(staff::staffIcon(static_cast<StaffIcon>(icon)));
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    static_cast<QHBoxLayout*>(layout())->addWidget(button);
    m_buttons << button;
    return button;
}

bool StaffDevicePanel::confirmTwice(const QString& question)
{
    return m_data.prompt().confirm(question) && m_data.prompt().confirm(question);
}

void StaffDevicePanel::B_Chargé_depuis_PointeusClick()
{
    if (m_running || !confirmTwice(u"Confirmez le Chargement ?  "_s))
        return;
    runOverDevices([](U_ZkTeco& devices, const QString& number) { return devices.LoadStaffFromDevice(number); });
}

void StaffDevicePanel::B_Transferé_Effectif_au_PointeusClick()
{
    if (m_running || !m_staff->hasCurrent() || !confirmTwice(u"Confirmez le Transfert ?  "_s))
        return;
    runOverDevices([](U_ZkTeco& devices, const QString& number) { return devices.WriteStaffToDevice(number); });
}

void StaffDevicePanel::B_Supprimé_Un_Matricule_de_PointeusClick()
{
    if (m_running || !m_staff->hasCurrent())
        return;
    const QSqlRecord current = m_staff->currentRecord();
    const QString matricule = current.value(u"MATRICULE"_s).toString();
    if (!confirmTwice(u"Confirmez la Suppression ?  "_s + matricule))
        return;
    // Only the employee's own device, when it is registered; the staff row stays.
    const QString device = current.value(u"N_POINTEUS"_s).toString();
    runOverDevices(
        [matricule](U_ZkTeco& devices, const QString& number) {
            return devices.DeleteStaffFromDevice(matricule, number);
        },
        {device}, true);
}

void StaffDevicePanel::B_SynchronizerClick()
{
    if (m_running || !confirmTwice(u"Confirmez la Synchronizer ?  "_s))
        return;
    runOverDevices([](U_ZkTeco& devices, const QString& number) { return devices.SynchroniseDevice(number); });
}

void StaffDevicePanel::runOverDevices(const Work& work, const QStringList& only, bool onlyGiven)
{
    setRunning(true);
    U_ZkTeco devices(m_data, m_options);
    DbError error;
    QStringList numbers = devices.deviceNumbers(&error);
    QStringList report;
    if (error.isSet()) {
        report << error.text;
        numbers.clear();
    }
    if (onlyGiven) {
        numbers.removeIf([&](const QString& n) { return !only.contains(n); });
        numbers = numbers.mid(0, 1);
    }
    for (const QString& number : std::as_const(numbers)) {
        // Let the window repaint and show its state between two devices.
        QApplication::processEvents();
        const DeviceResult result = work(devices, number);
        for (const QString& issue : result.issues)
            report << u"Pointeus %1 : %2"_s.arg(number, issue);
        if (!result.error.isEmpty()) {
            // The device component failed: the devices already handled keep what they received.
            report << u"Pointeus %1 : %2"_s.arg(number, result.error);
            break;
        }
    }
    m_staff->reload();
    setRunning(false);
    if (!report.isEmpty())
        m_data.prompt().message(report.join(u'\n'), Prompt::Kind::Warning);
    emit finished();
}

void StaffDevicePanel::setRunning(bool running)
{
    m_running = running;
    for (QToolButton* button : std::as_const(m_buttons))
        button->setEnabled(!running);
    if (running)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace kova
