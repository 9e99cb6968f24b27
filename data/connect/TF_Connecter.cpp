#include "data/connect/TF_Connecter.h"

#include "data/ConnectionStore.h"
#include "data/Passwords.h"
#include "data/TData1.h"
#include "data/connect/ConnectPorts.h"
#include "data/connect/ConnecterWidgets.h"
#include "data/connect/TF_Liste_Serveur.h"
#include "platform/Platform.h"
#include "platform/Prompt.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QString KindSqlServer = u"MSSQL"_s;

QString kindDescription(const QString& kind)
{
    if (kind == u"FB")
        return u"Firebird 3 : fichier de base sur le serveur."_s;
    if (kind == KindSqlServer)
        return u"Microsoft SQL Server : base du serveur."_s;
    return u"Type de base inconnu."_s;
}

art::Picture kindPicture(const QString& kind)
{
    if (kind == u"FB")
        return art::Picture::Firebird;
    if (kind == KindSqlServer)
        return art::Picture::SqlServer;
    return art::Picture::Database;
}

} // namespace

TF_Connecter::TF_Connecter(TData1& dataModule, ConnectionStore& store, QWidget* parent)
    : QDialog(parent), m_data(dataModule), m_store(store), m_browser(&m_noBrowser),
      m_programFile(QCoreApplication::applicationFilePath())
{
    buildUi();
    wireUi();
    openStore();
    refreshProgramLabels();
    bindSiteCard(false);
    updateBusy();
}

TF_Connecter::~TF_Connecter()
{
    m_scanner.reset();
}

void TF_Connecter::setProgramFile(const QString& path)
{
    m_programFile = path;
    refreshProgramLabels();
}

QString TF_Connecter::currentBase() const
{
    return m_S->currentText();
}

void TF_Connecter::openStore()
{
    LanSettings lan;
    if (m_store.lan(&lan, nullptr)) {
        m_IP2->setText(lan.lan);
        m_data.setMac_Desktop(lan.macDesktop);
    }
    const QString caption = u"Connections Vers "_s + lan.name1;
    setWindowTitle(caption);
    m_titleBar->setCaption(caption);

    const QStringList kinds = m_store.kinds();
    m_kinds->setRowCount(static_cast<int>(kinds.size()));
    for (int row = 0; row < kinds.size(); ++row) {
        auto* item = new QTableWidgetItem(art::icon(kindPicture(kinds[row]), 24), kinds[row]);
        item->setToolTip(kindDescription(kinds[row]));
        m_kinds->setItem(row, 0, item);
    }
    const int current = std::max(0, static_cast<int>(kinds.indexOf(KindSqlServer)));
    if (!kinds.isEmpty())
        m_kinds->setCurrentCell(current, 0);
}

void TF_Connecter::selectFirstKind()
{
    if (m_kinds->rowCount() > 0)
        m_kinds->setCurrentCell(0, 0);
}

void TF_Connecter::refreshProgramLabels()
{
    QString name = QFileInfo(m_programFile).fileName();
    const QString suffix = m_data.platform().executableSuffix();
    if (!suffix.isEmpty() && name.endsWith(suffix, Qt::CaseInsensitive))
        name.chop(suffix.size());
    name.replace(u'_', u' ');
    m_programName->setText(name.toUpper());
    QString description;
    QString version;
    m_data.ReadVerInfo(m_programFile, description, version);
    m_version->setText(u"Version: "_s + version);
}

void TF_Connecter::setKind(const QString& kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    m_kindHint->setText(kindDescription(kind));
    m_pcOn = m_lanOn = m_netOn = false;
    for (PlaceButton* place : {m_connectionPC, m_connectionLan, m_connectionNet})
        showPlace(place, false);
    bindSiteCard(false);
    fillBases();
    if (isVisible())
        restartScanner();
    updateBusy();
}

void TF_Connecter::fillBases(int preferredRow)
{
    m_S->clear();
    const QStringList bases = m_store.databases(m_kind);
    for (const QString& base : bases) {
        m_S->addItem(base);
        m_S->setItemData(m_S->count() - 1, base, Qt::ToolTipRole);
    }
    if (m_S->count() > 0)
        m_S->setCurrentIndex(std::clamp(preferredRow, 0, m_S->count() - 1));
}

void TF_Connecter::restartScanner()
{
    m_scanner.reset();
    LanSettings lan;
    m_store.lan(&lan, nullptr);
    const Settings& settings = m_data.settings();
    const RemoteServiceLogin service{settings.remoteHost, settings.remotePort, settings.remoteDatabase,
                                     settings.remoteUser, settings.remotePassword};
    // A fresh slot per scanner: a look-up of a stopped probe cannot land in the new one.
    m_siteSlot = std::make_shared<RemoteSiteSlot>();
    m_scanner = std::make_unique<TConnectionMotileThreading>(
        m_IP2->text().trimmed(), remoteHostLookup(service, {lan.name1, lan.user1, lan.password1}, m_siteSlot),
        [this](bool on) { Exec_Net_Func(on); }, [this](bool on) { Exec_Lan_Func(on); },
        [this](bool on) { Exec_PC_Func(on); }, portForKind(m_kind), m_site ? m_site->ip : QString());
}

void TF_Connecter::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (!m_centred) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        m_centred = true;
    }
    refreshProgramLabels();
    fillBases(m_S->currentIndex());
    restartScanner();
}

void TF_Connecter::done(int result)
{
    m_scanner.reset();
    QDialog::done(result);
}

void TF_Connecter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF3, 0xF5, 0xFA));
    p.setPen(QColor(0xB7, 0xC2, 0xD3));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- probe reports (interface thread)

void TF_Connecter::Exec_PC_Func(bool reachable)
{
    m_pcOn = reachable;
    showPlace(m_connectionPC, reachable);
    updateBusy();
}

void TF_Connecter::Exec_Lan_Func(bool reachable)
{
    m_lanOn = reachable;
    showPlace(m_connectionLan, reachable);
    updateBusy();
}

void TF_Connecter::Exec_Net_Func(bool reachable)
{
    // The probe's look-up has finished before it reports, so its row is complete.
    if (reachable && m_siteSlot) {
        if (std::optional<RemoteSite> found = m_siteSlot->get())
            m_site = found;
    }
    m_netOn = reachable;
    showPlace(m_connectionNet, reachable);
    bindSiteCard(reachable && m_site.has_value());
    updateBusy();
}

void TF_Connecter::showPlace(PlaceButton* place, bool reachable)
{
    place->setEnabled(reachable);
}

void TF_Connecter::bindSiteCard(bool bound)
{
    const QString none = u"—"_s;
    m_siteName->setText(bound ? m_site->name : none);
    m_siteLogiciel->setText(bound ? m_site->logiciel : none);
    m_siteEntree->setText(
        bound && m_site->tempEntree.isValid() ? m_site->tempEntree.toString(u"dd/MM/yyyy HH:mm"_s) : none);
    m_bConnect->setEnabled(bound);
}

void TF_Connecter::updateBusy()
{
    const bool busy = !(m_pcOn && m_lanOn && m_netOn);
    m_activity->setVisible(busy);
    m_activityText->setVisible(busy);
}

// ---- connecting and login

void TF_Connecter::Connection_PCClick()
{
    m_data.setServer_kova(QString::fromUtf16(TConnectionMotileThreading::PcHost));
    openConnection(m_data.Server_kova(), m_kind == KindSqlServer);
}

void TF_Connecter::Connection_LanClick()
{
    LanSettings lan;
    m_store.lan(&lan, nullptr);
    m_data.setServer_kova(lan.lan);
    openConnection(lan.lan, m_kind == KindSqlServer);
}

void TF_Connecter::Connection_NetClick()
{
    // Sites reached over the internet are SQL Server sites, whatever the kind chosen.
    m_data.setServer_kova(m_site ? m_site->ip : QString());
    openConnection(m_data.Server_kova(), true);
}

void TF_Connecter::B_ConnectClick()
{
    Connection_NetClick();
}

void TF_Connecter::openConnection(const QString& server, bool sqlServer)
{
    const QString base = currentBase();
    const bool opened =
        sqlServer ? m_data.Params_Connection_MSSQL(server, base) : m_data.Params_Connection_FB(server, base);
    if (!opened) {
        // The data module has ended the process; a test platform only records that.
        reject();
        return;
    }
    m_login->setEnabled(true);
    m_CH->setEnabled(true);
    m_PASS->setEnabled(true);
    m_showPass->setEnabled(true);
    m_CH->clear();
    DataSet& users = m_data.UTILISATEUR();
    for (int row = 0; row < users.rowCount(); ++row)
        m_CH->addItem(users.record(row).value(u"UTILISATEUR"_s).toString());
    m_CH->setCurrentIndex(m_CH->findText(users.value(u"UTILISATEUR"_s).toString()));
    m_CH->setFocus();
}

void TF_Connecter::selectUser(const QString& user)
{
    if (m_data.isConnected() && !user.isEmpty())
        m_data.UTILISATEUR().locate(u"UTILISATEUR"_s, user);
}

void TF_Connecter::LoginClick()
{
    if (!m_data.isConnected())
        return;
    const QString user = m_CH->currentText();
    selectUser(user);
    if (user.isEmpty() || !checkUserPassword(m_data, user, m_PASS->text()) ||
        (afterLogin && !afterLogin(user))) {
        m_PASS->clear();
        m_PASS->setFocus();
        return;
    }
    accept();
}

void TF_Connecter::FermerClick()
{
    m_data.Killer_PID();
    reject(); // reached only where ending the process is simulated
}

void TF_Connecter::QuitterClick()
{
    FermerClick();
}

// ---- the local network address and the store's list

void TF_Connecter::IP2Enter()
{
    LanSettings lan;
    m_store.lan(&lan, nullptr);
    lan.lan = m_IP2->text().trimmed();
    m_store.setLan(lan, nullptr);
    if (m_scanner)
        m_scanner->UpdateLan(lan.lan, portForKind(m_kind));
    // The picture followed the old address; the new probe enables it again.
    m_lanOn = false;
    showPlace(m_connectionLan, false);
    updateBusy();
    m_kinds->setFocus();
}

void TF_Connecter::PCClick()
{
    TF_Liste_Serveur list(*m_browser, this);
    if (list.exec() != QDialog::Accepted || list.selectedIp().isEmpty())
        return;
    m_IP2->setText(list.selectedIp());
    IP2Enter();
}

void TF_Connecter::DELETEClick()
{
    const QString base = currentBase();
    if (base.isEmpty())
        return;
    const QString question = u"Confirmez la Suppression ?"_s;
    if (!m_data.prompt().confirm(question) || !m_data.prompt().confirm(question))
        return;
    const int row = m_S->currentIndex();
    m_store.removeDatabase(m_kind, base, nullptr);
    fillBases(row);
}

void TF_Connecter::CREEClick()
{
    if (!createDatabase)
        return;
    const std::optional<QString> name = createDatabase(this);
    if (!name || name->isEmpty())
        return;
    QString error;
    if (!m_store.addDatabase(m_kind, *name, &error)) {
        m_data.prompt().error(u"La base %1 n'a pas été ajoutée à la liste : %2"_s.arg(*name, error));
        return;
    }
    fillBases();
    m_S->setCurrentIndex(std::max(0, m_S->findText(*name)));
}

void TF_Connecter::REPAREClick()
{
    if (repairDatabase && !currentBase().isEmpty())
        repairDatabase(currentBase());
}

void TF_Connecter::CONFIG_SQLClick()
{
    if (configureSqlServer)
        configureSqlServer(this);
}

// ---- keys

bool TF_Connecter::handleKey(QObject* watched, QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_F1:
        if (!key->isAutoRepeat()) {
            const bool show = m_delete->isHidden();
            for (QPushButton* b : {m_cree, m_delete, m_repare})
                b->setVisible(show);
        }
        return true;
    case Qt::Key_F11:
        if (!key->isAutoRepeat())
            m_configSql->setVisible(m_configSql->isHidden());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (watched == m_IP2)
            IP2Enter();
        else if (watched == m_CH || watched == m_PASS)
            LoginClick();
        else
            focusNextChild();
        return true;
    case Qt::Key_Escape:
        return true; // left only through "Fermer" or the exit picture
    default:
        return false;
    }
}

bool TF_Connecter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && handleKey(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TF_Connecter::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(this, event))
        QDialog::keyPressEvent(event);
}

} // namespace kova
