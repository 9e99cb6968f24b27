#include "app/TF_PRINCIPAL.h"

#include "admin/DatabaseBackup.h"
#include "app/Ribbon.h"
#include "data/TData1.h"
#include "devices/screens/ClockHealthIndicator.h"
#include "platform/Platform.h"
#include "platform/Prompt.h"
#include "ui/LoadingIndicator.h"
#include "ui/jobs/JobRunner.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QString LocalServer = u"127.0.0.1"_s;

// The first tab's background.
class HomePage : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient ground(rect().topLeft(), rect().bottomRight());
        ground.setColorAt(0, QColor(0xF7, 0xF9, 0xFF));
        ground.setColorAt(1, QColor(0xB9, 0xCE, 0xFF));
        p.fillRect(rect(), ground);
        p.setPen(QColor(0x1F, 0x3C, 0x78, 60));
        for (int i = 0; i < 9; ++i)
            p.drawEllipse(QPointF(width() * 0.78, height() * 0.62), 60.0 + i * 38, 60.0 + i * 38);
        QFont title(u"Arial"_s);
        title.setPixelSize(qMax(28, height() / 10));
        title.setBold(true);
        p.setFont(title);
        p.setPen(QColor(0x1F, 0x3C, 0x78));
        p.drawText(rect().adjusted(48, 0, 0, -height() / 6), Qt::AlignLeft | Qt::AlignVCenter,
                   u"KOVA ZEVIZEDEZ"_s);
        QFont sub(u"Arial"_s);
        sub.setPixelSize(qMax(14, height() / 28));
        p.setFont(sub);
        p.setPen(QColor(0x3E, 0x55, 0x80));
        p.drawText(rect().adjusted(52, height() / 8, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   u"Gestion du temps de présence et des pointages"_s);
    }
};

QIcon icon(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which);
}

} // namespace

TF_PRINCIPAL::TF_PRINCIPAL(TData1& data1, QWidget* parent) : QMainWindow(parent), m_data(data1)
{
    setObjectName(u"F_PRINCIPAL"_s);
    setWindowTitle(u"KOVA ZEVIZEDEZ"_s);
    resize(1280, 700); // fits a 1366 x 768 screen when not maximised

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_ribbon = new Ribbon(central);
    buildRibbon();
    layout->addWidget(m_ribbon);

    m_archiveBanner = new ArchiveBanner(central);
    m_archiveBanner->hide();
    layout->addWidget(m_archiveBanner);

    m_pages = new QTabWidget(central);
    m_pages->setObjectName(u"cxPageControl2"_s);
    m_pages->setTabsClosable(true);
    m_pages->setUsesScrollButtons(true);
    m_pages->setStyleSheet(u"QTabBar::tab { height: 33px; width: 180px; }"_s);
    m_home = new QStackedWidget(m_pages);
    m_home->setObjectName(u"ACCUEIL"_s);
    m_homeSplash = new HomePage(m_home);
    m_homeSplash->setObjectName(u"ACCUEIL_SPLASH"_s);
    m_home->addWidget(m_homeSplash);
    m_pages->addTab(m_home, u"  ACCUEIL  "_s);
    m_pages->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    m_pages->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
    connect(m_pages, &QTabWidget::tabCloseRequested, this, [this](int index) {
        if (index <= 0 || refuseWhileJobRuns())
            return;
        QWidget* screen = m_pages->widget(index);
        m_pages->removeTab(index);
        delete screen;
    });
    layout->addWidget(m_pages, 1);
    setCentralWidget(central);
    buildStatusBar();

    qApp->installEventFilter(this);
    Createshort();
}

void TF_PRINCIPAL::buildRibbon()
{
    Ribbon* r = m_ribbon;
    r->addRibbonTab(u"Fichier"_s);
    r->addGroup(u"Quiter_Changer"_s);
    QToolButton* quit = r->addCommand(u"B_Quitter"_s, u"Quitter"_s, icon(QStyle::SP_DialogCloseButton), true);
    QToolButton* change = r->addCommand(u"B_Changer_Utulisateur"_s, u"Changer Utilisateur"_s,
                                        icon(QStyle::SP_BrowserReload), true);
    r->addGroup(u"Utilisateur"_s);
    r->addCommand(u"B_Utilisateur"_s, u"Utilisateur"_s, icon(QStyle::SP_DirHomeIcon), false);
    r->addGroup(u"Societe"_s);
    r->addCommand(u"B_IDENTITE"_s, u"Société"_s, icon(QStyle::SP_FileDialogInfoView), false);

    r->addRibbonTab(u"Organisation"_s);
    r->addGroup(u"Paramètres"_s);
    r->addCommand(u"B_TIMING"_s, u"Timing"_s, icon(QStyle::SP_FileDialogDetailedView), true);
    r->addCommand(u"B_TYPE_TIMING"_s, u"Type Timing"_s, icon(QStyle::SP_FileDialogListView), true);
    r->addCommand(u"B_JOURS_FERIES"_s, u"Jours Féries"_s, icon(QStyle::SP_DialogYesButton), true);
    r->addCommand(u"B_GRID_Chargement_Excel"_s, u"Configuration Excel"_s,
                  icon(QStyle::SP_FileDialogContentsView), true);
    r->addCommand(u"B_POINTEUS"_s, u"POINTEUS"_s, QIcon(u":/icons/pointeus.png"_s), true);

    r->addRibbonTab(u"Operation"_s);
    r->addGroup(u"Personnel et pointages"_s);
    r->addCommand(u"B_Effectif"_s, u"Effectif"_s, icon(QStyle::SP_DirIcon), false);
    r->addCommand(u"B_Pointage"_s, u"Pointage"_s, QIcon(u":/icons/pointage.png"_s), false);

    r->addRibbonTab(u"Archive"_s);
    r->addGroup(u"Sauv & Resto"_s);
    QToolButton* save =
        r->addCommand(u"B_Sauvgarger_Base"_s, u"Sauvegarde"_s, icon(QStyle::SP_DialogSaveButton), false);
    r->addCommand(u"B_Restore_base"_s, u"Restauration"_s, icon(QStyle::SP_DialogOpenButton), false);
    r->addCommand(u"B_Restore_base_Principal"_s, u"Restore base Principal"_s,
                  icon(QStyle::SP_DialogOpenButton), false, false);
    r->addCommand(u"B_Repare_Base"_s, u"Repare Base"_s, icon(QStyle::SP_DialogResetButton), false, false);

    r->addRibbonTab(u"A Propos "_s);
    r->addGroup(u"A Propos"_s);
    r->addCommand(u"B_Telecharger_Mise_a_Jour"_s, u"Mise a Jour"_s, icon(QStyle::SP_ArrowDown), true);
    r->addCommand(u"B_a_propos"_s, u"A Propos"_s, icon(QStyle::SP_MessageBoxInformation), true);

    r->addRibbonTab(u"Administrateur"_s);
    r->setTabVisible(r->count() - 1, false);

    // Placed in no group: reachable only through its object name.
    auto* tasks = new QToolButton(this);
    tasks->setObjectName(u"Taches"_s);
    tasks->setText(u"Taches"_s);
    tasks->hide();
    connect(tasks, &QToolButton::clicked, this, [this] {
        if (openCommand)
            openCommand(u"Taches"_s);
    });

    connect(quit, &QToolButton::clicked, this, &TF_PRINCIPAL::B_QuitterClick);
    connect(change, &QToolButton::clicked, this, &TF_PRINCIPAL::B_Changer_UtulisateurClick);
    connect(save, &QToolButton::clicked, this, &TF_PRINCIPAL::B_Sauvgarger_BaseClick);
    for (const Ribbon::Command& c : r->commands()) {
        const QString name = c.button->objectName();
        if (c.button == quit || c.button == change || c.button == save)
            continue;
        connect(c.button, &QToolButton::clicked, this, [this, name] {
            if (openCommand)
                openCommand(name);
        });
    }
}

void TF_PRINCIPAL::buildStatusBar()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(u"Panel2"_s);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 2, 6, 2);
    auto field = [&](const QString& name, const QString& caption, int width) {
        auto* label = new QLabel(caption, panel);
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setMinimumWidth(width);
        edit->setStyleSheet(u"background: #ecefff; border: 1px solid #b9ceff;"_s);
        row->addWidget(label);
        row->addWidget(edit);
        return edit;
    };
    m_server = field(u"Serveur"_s, u"Serveur :"_s, 110);
    m_database = field(u"Database"_s, u"Database :"_s, 320);
    m_user = field(u"Utilisateur"_s, u"Utilisateur :"_s, 120);
    row->addStretch();
    auto* share = new QPushButton(u"Partager"_s, panel);
    share->setObjectName(u"Partager_Dossier"_s);
    share->hide();
    connect(share, &QPushButton::clicked, this, &TF_PRINCIPAL::Partager_DossierClick);
    row->addWidget(share);
    m_clockHealth = new ClockHealthIndicator(m_data, panel);
    row->addWidget(m_clockHealth);
    row->addWidget(new QLabel(u" Version :  "_s, panel));
    m_version = new QLabel(panel);
    m_version->setObjectName(u"version"_s);
    row->addWidget(m_version);
    statusBar()->addWidget(panel, 1);
    statusBar()->setSizeGripEnabled(false);
}

void TF_PRINCIPAL::setConnectionFields(const QString& server, const QString& database)
{
    m_server->setText(server);
    m_database->setText(database);
}

QWidget* TF_PRINCIPAL::Form_To_cxpagecontrol(const QString& caption, const std::function<QWidget*()>& create)
{
    LoadingGuard loading;
    m_pages->setVisible(true);
    for (int i = 0; i < m_pages->count(); ++i) {
        if (m_pages->tabText(i) == caption) {
            m_pages->setCurrentIndex(i);
            focusNextChild();
            auto* frame = qobject_cast<QScrollArea*>(m_pages->widget(i));
            return frame ? frame->widget() : m_pages->widget(i);
        }
    }
    QWidget* screen = create();
    screen->setWindowFlags(Qt::Widget);
    // A screen that needs more room than the window has scrolls inside its tab instead
    // of widening the window past a 1366 x 768 screen.
    auto* frame = new QScrollArea(m_pages);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setWidgetResizable(true);
    frame->setWidget(screen);
    // Tabs stay sorted by caption; the first one stays first.
    int at = 1;
    while (at < m_pages->count() && m_pages->tabText(at).compare(caption) < 0)
        ++at;
    m_pages->insertTab(at, frame, caption);
    m_pages->setCurrentIndex(at);
    screen->show();
    return screen;
}

void TF_PRINCIPAL::Tache_Open()
{
    DataSet& users = m_data.UTILISATEUR();
    const QString user = users.value(u"UTILISATEUR"_s).toString();
    setWindowTitle(m_data.databaseName() + u"  "_s + m_data.Server_kova() + u"  "_s + user);
    m_user->setText(user);
    m_clockHealth->refresh();

    DataSet& rights = m_data.UTILISATEUR_TACHE();
    QSet<QString> named;
    for (int i = 0; i < rights.rowCount(); ++i)
        named.insert(rights.record(i).value(u"TACHE"_s).toString());
    // Back to the designed state first, so nothing of a previous user's rights stays.
    for (const Ribbon::Command& c : m_ribbon->commands()) {
        if (named.contains(c.button->objectName()) || c.button->isEnabled() != c.designedEnabled)
            c.button->setEnabled(c.designedEnabled);
    }
    m_data.setEFFECTIF_POINTEUS(false);
    m_data.setPOINTAGE_POINTEUS(false);
    m_data.setEFFECTIF_REMPLACER(false);
    m_data.setACCUEIL_TABLEAU(false);
    for (int i = 0; i < rights.rowCount(); ++i) {
        const QString task = rights.record(i).value(u"TACHE"_s).toString();
        const bool granted = rights.record(i).value(u"VALIDE"_s).toInt() == 1;
        for (const Ribbon::Command& c : m_ribbon->commands()) {
            if (c.button->objectName() == task)
                c.button->setEnabled(granted);
        }
        if (task == u"EFFECTIF_POINTEUS")
            m_data.setEFFECTIF_POINTEUS(granted);
        else if (task == u"POINTAGE_POINTEUS")
            m_data.setPOINTAGE_POINTEUS(granted);
        else if (task == u"EFFECTIF_REMPLACER")
            m_data.setEFFECTIF_REMPLACER(granted);
        else if (task == u"ACCUEIL_TABLEAU")
            m_data.setACCUEIL_TABLEAU(granted);
    }
    showHome();
    if (m_data.Server_kova() != LocalServer)
        m_ribbon->command(u"B_Repare_Base"_s)->setEnabled(false);
    if (isArchiveMode()) {
        m_ribbon->command(u"B_Sauvgarger_Base"_s)->setEnabled(false);
        m_ribbon->command(u"B_Restore_base"_s)->setEnabled(false);
    }
}

void TF_PRINCIPAL::showHome()
{
    if (!m_data.ACCUEIL_TABLEAU() || !createHomeBoard) {
        m_home->setCurrentWidget(m_homeSplash);
        return;
    }
    if (!m_homeBoard) {
        m_homeBoard = createHomeBoard(m_home);
        m_home->addWidget(m_homeBoard);
    }
    m_home->setCurrentWidget(m_homeBoard);
}

bool TF_PRINCIPAL::isArchiveMode() const
{
    return !m_archiveBanner->isHidden();
}

void TF_PRINCIPAL::enterArchiveMode(const QString& text)
{
    closeScreenTabs();
    m_archiveBanner->setText(text);
    m_archiveBanner->show();
    Tache_Open();
}

void TF_PRINCIPAL::leaveArchiveMode()
{
    closeScreenTabs();
    m_archiveBanner->setText({});
    m_archiveBanner->hide();
    Tache_Open();
}

void TF_PRINCIPAL::closeScreenTabs()
{
    while (m_pages->count() > 1) {
        QWidget* screen = m_pages->widget(1);
        m_pages->removeTab(1);
        delete screen;
    }
}

void TF_PRINCIPAL::setJobRunner(JobRunner* runner)
{
    m_jobs = runner;
    connect(runner, &JobRunner::finished, this, [this] {
        if (m_closeAfterJob) {
            m_closeAfterJob = false;
            QTimer::singleShot(0, this, &QWidget::close);
        }
    });
}

bool TF_PRINCIPAL::refuseWhileJobRuns()
{
    if (!m_jobs || !m_jobs->isBusy())
        return false;
    m_data.prompt().message(
        u"« %1 » est en cours : attendez sa fin ou annulez-le."_s.arg(m_jobs->currentTitle()),
        Prompt::Kind::Warning);
    return true;
}

void TF_PRINCIPAL::B_Changer_UtulisateurClick()
{
    if (refuseWhileJobRuns())
        return;
    if (!changeUser || !changeUser())
        return;
    Tache_Open();
    closeScreenTabs();
}

void TF_PRINCIPAL::B_QuitterClick()
{
    // Ends the program without the exit question and without backup; a running job is
    // still waited for or cancelled first (closeEvent).
    m_quitNow = true;
    close();
}

void TF_PRINCIPAL::B_Sauvgarger_BaseClick()
{
    backup(false);
}

void TF_PRINCIPAL::backup(bool forced)
{
    DatabaseBackup backup(m_data);
    if (m_data.dialect() == Dialect::SqlServer)
        backup.Sauvgarger_Base_MSSQL(m_data.IDENTITE().value(u"ARCHIVE_DIRECTORY"_s).toString() +
                                     m_data.databaseName() + u'\\');
    else if (forced)
        backup.Sauvgarger_Base_FB_Force();
    else
        backup.Sauvgarger_Base_FB();
}

void TF_PRINCIPAL::Createshort()
{
    const QString exe = QCoreApplication::applicationFilePath();
    const QString base = QFileInfo(exe).completeBaseName();
    QString name = base;
    name.replace(u'_', u' ');
    m_data.platform().createDesktopShortcut(name, base, exe, QFileInfo(exe).absolutePath());
}

void TF_PRINCIPAL::Partager_DossierClick()
{
    const QStringList principals = m_data.settings().sharingPrincipals;
    if (principals.isEmpty() || !m_data.platform().needsWindowsPrerequisites())
        return; // shared by the system's own file server where there is no "net share"
    QString script = u"@echo off\r\nfor %%I in (.) do set DOSSIER=%%~nxI\r\n"_s;
    for (const QString& principal : principals) {
        QString quoted = principal;
        quoted.remove(u'"');
        script += u"net share \"%DOSSIER%\"=\"%cd%\" /GRANT:\"%1\",FULL\r\n"
                  "icacls \"%cd%\" /grant \"%1\":(OI)(CI)F /T\r\n"_s.arg(quoted);
    }
    script += u"del /f \"%cd%\\Auto_Partage.bat\"\r\n"_s;
    const QString path = m_data.folder().path() + u"Auto_Partage.bat"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(script.toLocal8Bit());
    file.close();
    m_data.platform().startDetached(u"cmd.exe"_s, {u"/C"_s, path});
}

void TF_PRINCIPAL::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    QString desc, version;
    m_data.ReadVerInfo(QCoreApplication::applicationFilePath(), desc, version);
    m_version->setText(version + u" De "_s + desc + u"  "_s);
    edit_observation_P = false;
    if (m_shown++ == 0) {
        m_pages->setCurrentIndex(0);
        Createshort();
        Tache_Open();
    }
}

void TF_PRINCIPAL::closeEvent(QCloseEvent* event)
{
    if (m_jobs && m_jobs->isBusy()) {
        // The window stays until the job has ended; then the usual question comes (none
        // after "Quitter").
        event->ignore();
        m_closeAfterJob = true;
        if (!m_data.prompt().confirm(u"« %1 » est en cours.\nAttendre sa fin avant de quitter ?\n"
                                     "(Non : l'annuler, puis quitter)"_s.arg(m_jobs->currentTitle())))
            m_jobs->requestCancel();
        return;
    }
    if (isArchiveMode() || m_quitNow) {
        event->accept();
        return;
    }
    TF_Confirmer::Answer answer;
    if (askExit) {
        answer = askExit();
    } else {
        TF_Confirmer confirm(this);
        confirm.exec();
        answer = confirm.answer();
    }
    if (answer == TF_Confirmer::ArchiveAndQuit)
        backup(true);
    if (answer == TF_Confirmer::Cancel)
        event->ignore();
    else
        event->accept();
}

bool TF_PRINCIPAL::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F11 && !key->isAutoRepeat())
        m_f11Down = event->type() == QEvent::KeyPress;
    if (event->type() == QEvent::KeyRelease)
        return false;
    // Ctrl+Shift with F11 and F12 held: the administrator tab.
    if (key->key() == Qt::Key_F12 && m_f11Down &&
        (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) ==
            (Qt::ControlModifier | Qt::ShiftModifier)) {
        const int admin = m_ribbon->count() - 1;
        m_ribbon->setTabVisible(admin, !m_ribbon->isTabVisible(admin));
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !edit_observation_P &&
        !qobject_cast<QAbstractButton*>(widget)) {
        focusNextChild();
        return true;
    }
    return false;
}

} // namespace kova
