#include "devices/screens/TF_POINTEUS.h"

#include "data/TData1.h"
#include "devices/DeviceScan.h"
#include "devices/DeviceSettings.h"
#include "devices/screens/PointeusList.h"
#include "devices/screens/TF_Ajouter_Modifier_POINTEUS.h"
#include "devices/screens/TF_Zevizedez_Connecte.h"
#include "platform/Prompt.h"
#include "ui/GridStyles.h"
#include "ui/list/GridLook.h"
#include "ui/list/ListScreen.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

QToolButton* imageButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                         const QIcon& icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLineEdit* addressField(QWidget* parent, const QString& name, const QString& text)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setMaxLength(15);
    edit->setFixedWidth(150);
    return edit;
}

} // namespace

TF_POINTEUS::TF_POINTEUS(TData1& data1, QWidget* parent) : QDialog(parent), m_data(data1)
{
    setObjectName(u"F_POINTEUS"_s);
    setWindowTitle(u"F_POINTEUS"_s);
    setModal(true);
    resize(900, 560);

    m_devices = new ListScreen(data1, pointeusListDefinition(), this);
    m_devices->setTitle(u"Pointeuses"_s);
    m_devices->setEditor([](QWidget* p) { return new TF_Ajouter_Modifier_POINTEUS(p); });
    m_devices->addButton()->setToolTip(u"Ajouter"_s);
    m_devices->modifyButton()->setToolTip(u"Modifier"_s);
    m_devices->deleteButton()->setToolTip(u"Supprimé"_s);
    m_status = imageButton(this, u"B_Zevizedez_Connecté"_s, u"Connexion"_s, u"Synchronizer"_s,
                           deviceIcon(DeviceIcon::Status));
    m_devices->panelLayout()->addWidget(m_status);

    // The scan bar: the range to search and the address being tried.
    auto* bar = new QWidget(this);
    bar->setObjectName(u"Panel_Scan"_s);
    applyPanelStyle(bar, GridStyles::shared());
    bar->setStyleSheet(
        u"QLabel { font-size: 14px; color: #1B2F5E; }"
        " QLabel#IP4 { color: #3A64C8; font-weight: bold; }"
        " QLineEdit { font-size: 14px; padding: 3px 6px; border: 1px solid #9FB3E0; border-radius: 3px;"
        " background: white; }"
        " QToolButton { font-size: 14px; padding: 4px 10px; color: #1B2F5E; }"
        " QToolButton:hover { background: #DCE6FF; border-radius: 4px; }"
        " QToolButton:disabled { color: #8A96B4; }"_s);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(10, 8, 10, 8);
    barLayout->setSpacing(8);
    auto* range = new QLabel(u"Recherche sur le réseau"_s, bar);
    range->setStyleSheet(u"font-weight: bold;"_s);
    barLayout->addWidget(range);
    barLayout->addSpacing(10);
    auto* from = new QLabel(u"Debut"_s, bar);
    m_ip1 = addressField(bar, u"IP1"_s, u"192.168.1.1"_s);
    from->setBuddy(m_ip1);
    barLayout->addWidget(from);
    barLayout->addWidget(m_ip1);
    auto* to = new QLabel(u"Fin"_s, bar);
    m_ip2 = addressField(bar, u"IP2"_s, u"192.168.1.254"_s);
    to->setBuddy(m_ip2);
    barLayout->addWidget(to);
    barLayout->addWidget(m_ip2);
    m_scan = imageButton(bar, u"B_Scan"_s, u"Scanner"_s, u"Ajouter"_s, deviceIcon(DeviceIcon::Scan));
    barLayout->addWidget(m_scan);
    m_ip4 = new QLabel(bar);
    m_ip4->setObjectName(u"IP4"_s);
    m_ip4->setMinimumWidth(130);
    barLayout->addWidget(m_ip4);
    barLayout->addStretch(1);

    // A push clock heard without being registered is offered on a bar of its own.
    m_pushBar = new QWidget(this);
    m_pushBar->setObjectName(u"Panel_Push"_s);
    m_pushBar->setStyleSheet(bar->styleSheet() + u" QWidget#Panel_Push { background: #FFF4D6; }"_s);
    m_pushBar->setAttribute(Qt::WA_StyledBackground);
    auto* pushLayout = new QHBoxLayout(m_pushBar);
    pushLayout->setContentsMargins(10, 6, 10, 6);
    m_pushText = new QLabel(m_pushBar);
    m_pushText->setObjectName(u"L_Push"_s);
    m_pushText->setWordWrap(true);
    pushLayout->addWidget(m_pushText, 1);
    m_addPush = imageButton(m_pushBar, u"B_Ajouter_Push"_s, u"Ajouter au registre"_s, QString(),
                            deviceIcon(DeviceIcon::Status));
    pushLayout->addWidget(m_addPush);
    m_pushBar->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_devices, 1);
    layout->addWidget(m_pushBar);
    layout->addWidget(bar);

    connect(m_scan, &QToolButton::clicked, this, &TF_POINTEUS::B_ScanClick);
    connect(m_status, &QToolButton::clicked, this, &TF_POINTEUS::B_Zevizedez_ConnecteClick);
    connect(m_addPush, &QToolButton::clicked, this, &TF_POINTEUS::B_Ajouter_PushClick);
    enterMovesFocus(this);
}

TF_POINTEUS::~TF_POINTEUS()
{
    m_data.POINTEUS().close();
}

void TF_POINTEUS::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    m_data.openPOINTEUS();
    m_devices->reload();
    m_devices->grid()->setFocus();
    showUnknownPushClocks();
}

void TF_POINTEUS::showUnknownPushClocks()
{
    DbError error;
    m_unknown = unknownPushClocks(m_data.db(), &error).value_or(QList<UnknownPushClock>{});
    m_pushBar->setVisible(!m_unknown.isEmpty());
    layout()->activate();
    if (m_unknown.isEmpty())
        return;
    const UnknownPushClock& first = m_unknown.first();
    QString text = u"Pointeuse push inconnue %1 (%2, %3, vue le %4)"_s.arg(
        first.serial, first.model.isEmpty() ? u"modèle inconnu"_s : first.model,
        first.address.isEmpty() ? u"adresse inconnue"_s : first.address,
        first.lastContact.toString(u"dd/MM/yyyy HH:mm"_s));
    if (m_unknown.size() > 1)
        text += u", et %1 autre(s)"_s.arg(m_unknown.size() - 1);
    m_pushText->setText(text);
    m_addPush->setToolTip(u"Ajouter %1 au registre"_s.arg(first.serial));
}

void TF_POINTEUS::B_Ajouter_PushClick()
{
    if (m_unknown.isEmpty() || m_scanning)
        return;
    DbError error;
    const std::optional<QString> number = registerPushClock(m_data.db(), m_unknown.first(), &error);
    if (!number)
        m_data.prompt().error(
            u"La pointeuse push %1 n'a pas pu être ajoutée au registre."_s.arg(m_unknown.first().serial),
            error.detail());
    m_data.openPOINTEUS();
    m_devices->reload();
    showUnknownPushClocks();
}

void TF_POINTEUS::closeEvent(QCloseEvent* event)
{
    // The scan finishes first: it writes into the register.
    if (m_scanning) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TF_POINTEUS::done(int result)
{
    if (m_scanning)
        return;
    m_data.POINTEUS().close();
    m_opened = false;
    QDialog::done(result);
}

void TF_POINTEUS::B_ScanClick()
{
    if (m_scanning)
        return;
    Prompt& prompt = m_data.prompt();
    QString error;
    const std::optional<TimeClockOptions> options = timeClockOptions(m_data.settings(), &error);
    if (!options) {
        prompt.error(error);
        return;
    }
    m_scanning = true;
    m_scan->setEnabled(false);
    const QString ip1 = m_ip1->text();
    const QString ip2 = m_ip2->text();
    ScanResult result;
    const bool ran = m_data.runJob(
        u"Recherche des pointeuses"_s,
        [&](const DbRef& db, JobProgress& progress) {
            DeviceScan scan(db, *options);
            result = scan.ScanAddressRange(ip1, ip2, &progress);
        },
        &error);
    m_scanning = false;
    m_scan->setEnabled(true);
    if (!ran) {
        prompt.error(error);
        return;
    }
    m_ip4->setText(result.lastProbed);
    if (!result.error.isEmpty())
        prompt.message(result.error);
    else
        prompt.summary(u"Recherche de pointeuses de %1 à %2 :"_s.arg(ip1.trimmed(), ip2.trimmed()),
                       result.summary(),
                       result.cancelled ? Prompt::Kind::Warning : Prompt::Kind::Information);
    prompt.message(u"Terminer."_s);
    m_data.openPOINTEUS();
    m_devices->reload();
}

void TF_POINTEUS::B_Zevizedez_ConnecteClick()
{
    {
        TF_Zevizedez_Connecte status(m_data, this);
        status.exec();
    }
    // The status dialog closes the shared device query when it has read it.
    m_data.openPOINTEUS();
    m_devices->reload();
}

} // namespace kova
