#include "staff/StaffDevicePanel.h"

#include "data/TData1.h"
#include "devices/DeviceSettings.h"
#include "platform/Prompt.h"
#include "staff/StaffArt.h"
#include "ui/list/ListScreen.h"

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
    if (const auto options = timeClockOptions(data1.settings(), &m_settingsError))
        m_options = *options;
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(u"QWidget#EFFECTIF__POINTEUS { background: #EEF2FB; border-bottom: 1px solid #C9D4EE; }"
                  " QToolButton { font-size: 13px; padding: 3px 9px; color: #1B2F5E; }"
                  " QToolButton:hover { background: #DCE6FF; border-radius: 4px; }"
                  " QToolButton:disabled { color: #8E9AB5; }"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 3, 10, 3);
    layout->setSpacing(4);

    auto* synchronise =
        addButton(u"B_Synchronizer"_s, u"Synchronizer"_s, u"Synchronizer"_s, int(StaffIcon::Synchronise));
    auto* send = addButton(u"B_Transferé_Effectif_au_Pointeus"_s, u"Transferé Effectif au Pointeus"_s,
                           u"Transferé Effectif au Pointeus"_s, int(StaffIcon::SendToDevices));
    auto* load = addButton(u"B_Chargé_depuis_Pointeus"_s, u"Chargé depuis Pointeus"_s,
                           u"Chargé depuis Pointeus"_s, int(StaffIcon::LoadFromDevices));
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

QToolButton* StaffDevicePanel::addButton(const QString& name, const QString& caption, const QString& hint,
                                         int icon)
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
    runOverDevices(
        u"Chargement des matricules"_s, u"matricule(s) ajouté(s)"_s,
        [](U_ZkTeco& devices, const QString& number) { return devices.LoadStaffFromDevice(number); });
}

void StaffDevicePanel::B_Transferé_Effectif_au_PointeusClick()
{
    if (m_running || !m_staff->hasCurrent() || !confirmTwice(u"Confirmez le Transfert ?  "_s))
        return;
    runOverDevices(
        u"Transfert de l'effectif"_s, u"matricule(s) écrit(s)"_s,
        [](U_ZkTeco& devices, const QString& number) { return devices.WriteStaffToDevice(number); });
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
        u"Suppression du matricule %1"_s.arg(matricule), {},
        [matricule](U_ZkTeco& devices, const QString& number) {
            return devices.DeleteStaffFromDevice(matricule, number);
        },
        {device}, true);
}

void StaffDevicePanel::B_SynchronizerClick()
{
    if (m_running || !confirmTwice(u"Confirmez la Synchronizer ?  "_s))
        return;
    runOverDevices(
        u"Synchronisation"_s, u"matricule(s) écrit(s)"_s,
        [](U_ZkTeco& devices, const QString& number) { return devices.SynchroniseDevice(number); });
}

namespace {

// One line of the summary for one device.
QString outcomeLine(const DeviceResult& result, const QString& countLabel)
{
    const QString head = u"Pointeuse %1 : "_s.arg(result.number);
    if (!result.skipped.isEmpty())
        return head + u"ignorée (%1)"_s.arg(result.skipped);
    if (!result.connected)
        return head +
               u"ne répond pas — %1"_s.arg(result.error.isEmpty() ? u"raison inconnue"_s : result.error);
    if (!result.error.isEmpty())
        return head + u"interrompue après %1 %2 — %3"_s.arg(result.added).arg(countLabel, result.error);
    return head + (countLabel.isEmpty() ? u"fait"_s : u"%1 %2"_s.arg(result.added).arg(countLabel));
}

} // namespace

void StaffDevicePanel::runOverDevices(const QString& title, const QString& countLabel, const Work& work,
                                      const QStringList& only, bool onlyGiven)
{
    if (!m_settingsError.isEmpty()) {
        m_data.prompt().error(u"Les pointeuses ne peuvent pas être lues."_s, m_settingsError);
        return;
    }
    setRunning(true);
    const TimeClockOptions options = m_options;
    QList<DeviceResult> results;
    QStringList untouched; // left when the user cancelled
    DbError error;
    QString jobError;
    const bool ran = m_data.runJob(
        title,
        [&](const DbRef& db, JobProgress& progress) {
            U_ZkTeco devices(db, options);
            QStringList numbers = devices.deviceNumbers(&error);
            if (onlyGiven) {
                numbers.removeIf([&](const QString& n) { return !only.contains(n); });
                numbers = numbers.mid(0, 1);
            }
            int done = 0;
            // Each device on its own: one that fails does not stop the others.
            for (const QString& number : std::as_const(numbers)) {
                if (progress.cancelRequested()) {
                    untouched = numbers.mid(done);
                    break;
                }
                progress.setStep(
                    u"%1 : pointeuse %2 (%3 sur %4)"_s.arg(title, number).arg(done + 1).arg(numbers.size()),
                    numbers.size());
                progress.setCount(done, numbers.size());
                results << work(devices, number);
                ++done;
            }
        },
        &jobError);
    m_staff->reload();
    setRunning(false);

    QStringList lines;
    bool problems = !ran || error.isSet();
    if (!ran)
        lines << jobError;
    if (error.isSet())
        lines << u"Registre des pointeuses illisible : %1"_s.arg(error.text);
    for (const DeviceResult& result : std::as_const(results)) {
        const QString release = result.release.isEmpty() ? QString() : u" ; "_s + result.release;
        lines << outcomeLine(result, countLabel) + release;
        for (const QString& issue : result.issues)
            lines << u"    "_s + issue;
        for (const DeviceResult::Shortened& name : result.shortened)
            lines << u"    Nom raccourci (matricule %1) : %2 → %3"_s.arg(name.matricule, name.name,
                                                                         name.onDevice);
        problems = problems || !result.connected || !result.error.isEmpty() || !result.skipped.isEmpty() ||
                   !result.issues.isEmpty();
    }
    if (!untouched.isEmpty()) {
        problems = true;
        lines << u"Annulé : pointeuse(s) %1 non traitée(s)."_s.arg(untouched.join(u", "_s));
    }
    if (ran && results.isEmpty() && untouched.isEmpty() && !error.isSet())
        lines << (onlyGiven ? u"La pointeuse de ce matricule n'est pas dans le registre."_s
                            : u"Aucune pointeuse n'est enregistrée."_s);
    m_data.prompt().summary(problems ? u"%1 : terminé avec des problèmes."_s.arg(title)
                                     : u"%1 : terminé."_s.arg(title),
                            lines, problems ? Prompt::Kind::Warning : Prompt::Kind::Information);
    emit finished();
}

void StaffDevicePanel::setRunning(bool running)
{
    m_running = running;
    for (QToolButton* button : std::as_const(m_buttons))
        button->setEnabled(!running);
}

} // namespace kova
