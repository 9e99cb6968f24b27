#include "TF_PRINCIPAL.h"

#include "DatabaseBackup.h"
#include "JobRunner.h"
#include "LoadingIndicator.h"
#include "Platform.h"
#include "Prompt.h"
#include "Ribbon.h"
#include "TData1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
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
#include <QVBoxLayout>

namespace kova {

namespace {

const QString LocalServer = QStringLiteral("127.0.0.1");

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
        QFont title(QStringLiteral("Arial"));
        title.setPixelSize(qMax(28, height() / 10));
        title.setBold(true);
        p.setFont(title);
        p.setPen(QColor(0x1F, 0x3C, 0x78));
        p.drawText(rect().adjusted(48, 0, 0, -height() / 6), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("KOVA ZEVIZEDEZ"));
        QFont sub(QStringLiteral("Arial"));
        sub.setPixelSize(qMax(14, height() / 28));
        p.setFont(sub);
        p.setPen(QColor(0x3E, 0x55, 0x80));
        p.drawText(rect().adjusted(52, height() / 8, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Gestion du temps de présence et des pointages"));
    }
};

QIcon icon(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which);
}

} // namespace

TF_PRINCIPAL::TF_PRINCIPAL(TData1& data1, QWidget* parent) : QMainWindow(parent), m_data(data1)
{
    setObjectName(QStringLiteral("F_PRINCIPAL"));
    setWindowTitle(QStringLiteral("KOVA ZEVIZEDEZ"));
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
    m_pages->setObjectName(QStringLiteral("cxPageControl2"));
    m_pages->setTabsClosable(true);
    m_pages->setUsesScrollButtons(true);
    m_pages->setStyleSheet(QStringLiteral("QTabBar::tab { height: 33px; width: 180px; }"));
    m_pages->addTab(new HomePage(m_pages), QStringLiteral("  ACCUEIL  "));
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
    r->addRibbonTab(QStringLiteral("Fichier"));
    r->addGroup(QStringLiteral("Quiter_Changer"));
    QToolButton* quit = r->addCommand(QStringLiteral("B_Quitter"), QStringLiteral("Quitter"),
                                      icon(QStyle::SP_DialogCloseButton), true);
    QToolButton* change = r->addCommand(QStringLiteral("B_Changer_Utulisateur"), QStringLiteral("Changer Utilisateur"),
                                        icon(QStyle::SP_BrowserReload), true);
    r->addGroup(QStringLiteral("Utilisateur"));
    r->addCommand(QStringLiteral("B_Utilisateur"), QStringLiteral("Utilisateur"), icon(QStyle::SP_DirHomeIcon), false);
    r->addGroup(QStringLiteral("Societe"));
    r->addCommand(QStringLiteral("B_IDENTITE"), QStringLiteral("Société"), icon(QStyle::SP_FileDialogInfoView), false);

    r->addRibbonTab(QStringLiteral("Organisation"));
    r->addGroup(QStringLiteral("Paramètres"));
    r->addCommand(QStringLiteral("B_TIMING"), QStringLiteral("Timing"), icon(QStyle::SP_FileDialogDetailedView), true);
    r->addCommand(QStringLiteral("B_TYPE_TIMING"), QStringLiteral("Type Timing"), icon(QStyle::SP_FileDialogListView),
                  true);
    r->addCommand(QStringLiteral("B_JOURS_FERIES"), QStringLiteral("Jours Féries"), icon(QStyle::SP_DialogYesButton),
                  true);
    r->addCommand(QStringLiteral("B_GRID_Chargement_Excel"), QStringLiteral("Configuration Excel"),
                  icon(QStyle::SP_FileDialogContentsView), true);
    r->addCommand(QStringLiteral("B_POINTEUS"), QStringLiteral("POINTEUS"), QIcon(QStringLiteral(":/icons/pointeus.png")),
                  true);

    r->addRibbonTab(QStringLiteral("Operation"));
    r->addGroup(QStringLiteral("Personnel et pointages"));
    r->addCommand(QStringLiteral("B_Effectif"), QStringLiteral("Effectif"), icon(QStyle::SP_DirIcon), false);
    r->addCommand(QStringLiteral("B_Pointage"), QStringLiteral("Pointage"), QIcon(QStringLiteral(":/icons/pointage.png")),
                  false);

    r->addRibbonTab(QStringLiteral("Archive"));
    r->addGroup(QStringLiteral("Sauv & Resto"));
    QToolButton* save = r->addCommand(QStringLiteral("B_Sauvgarger_Base"), QStringLiteral("Sauvegarde"),
                                      icon(QStyle::SP_DialogSaveButton), false);
    r->addCommand(QStringLiteral("B_Restore_base"), QStringLiteral("Restauration"), icon(QStyle::SP_DialogOpenButton),
                  false);
    r->addCommand(QStringLiteral("B_Restore_base_Principal"), QStringLiteral("Restore base Principal"),
                  icon(QStyle::SP_DialogOpenButton), false, false);
    r->addCommand(QStringLiteral("B_Repare_Base"), QStringLiteral("Repare Base"), icon(QStyle::SP_DialogResetButton),
                  false, false);

    r->addRibbonTab(QStringLiteral("A Propos "));
    r->addGroup(QStringLiteral("A Propos"));
    r->addCommand(QStringLiteral("B_Telecharger_Mise_a_Jour"), QStringLiteral("Mise a Jour"),
                  icon(QStyle::SP_ArrowDown), true);
    r->addCommand(QStringLiteral("B_a_propos"), QStringLiteral("A Propos"), icon(QStyle::SP_MessageBoxInformation),
                  true);

    r->addRibbonTab(QStringLiteral("Administrateur"));
    r->setTabVisible(r->count() - 1, false);

    // Placed in no group: reachable only through its object name.
    auto* tasks = new QToolButton(this);
    tasks->setObjectName(QStringLiteral("Taches"));
    tasks->setText(QStringLiteral("Taches"));
    tasks->hide();
    connect(tasks, &QToolButton::clicked, this, [this] {
        if (openCommand)
            openCommand(QStringLiteral("Taches"));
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
    panel->setObjectName(QStringLiteral("Panel2"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 2, 6, 2);
    auto field = [&](const QString& name, const QString& caption, int width) {
        auto* label = new QLabel(caption, panel);
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setMinimumWidth(width);
        edit->setStyleSheet(QStringLiteral("background: #ecefff; border: 1px solid #b9ceff;"));
        row->addWidget(label);
        row->addWidget(edit);
        return edit;
    };
    m_server = field(QStringLiteral("Serveur"), QStringLiteral("Serveur :"), 110);
    m_database = field(QStringLiteral("Database"), QStringLiteral("Database :"), 320);
    m_user = field(QStringLiteral("Utilisateur"), QStringLiteral("Utilisateur :"), 120);
    row->addStretch();
    auto* share = new QPushButton(QStringLiteral("Partager"), panel);
    share->setObjectName(QStringLiteral("Partager_Dossier"));
    share->hide();
    connect(share, &QPushButton::clicked, this, &TF_PRINCIPAL::Partager_DossierClick);
    row->addWidget(share);
    row->addWidget(new QLabel(QStringLiteral(" Version :  "), panel));
    m_version = new QLabel(panel);
    m_version->setObjectName(QStringLiteral("version"));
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
    const QString user = users.value(QStringLiteral("UTILISATEUR")).toString();
    setWindowTitle(m_data.databaseName() + QStringLiteral("  ") + m_data.Server_kova() + QStringLiteral("  ") + user);
    m_user->setText(user);

    DataSet& rights = m_data.UTILISATEUR_TACHE();
    QSet<QString> named;
    for (int i = 0; i < rights.rowCount(); ++i)
        named.insert(rights.record(i).value(QStringLiteral("TACHE")).toString());
    // Back to the designed state first, so nothing of a previous user's rights stays.
    for (const Ribbon::Command& c : m_ribbon->commands()) {
        if (named.contains(c.button->objectName()) || c.button->isEnabled() != c.designedEnabled)
            c.button->setEnabled(c.designedEnabled);
    }
    m_data.setEFFECTIF_POINTEUS(false);
    m_data.setPOINTAGE_POINTEUS(false);
    m_data.setEFFECTIF_REMPLACER(false);
    for (int i = 0; i < rights.rowCount(); ++i) {
        const QString task = rights.record(i).value(QStringLiteral("TACHE")).toString();
        const bool granted = rights.record(i).value(QStringLiteral("VALIDE")).toInt() == 1;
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
    }
    if (m_data.Server_kova() != LocalServer)
        m_ribbon->command(QStringLiteral("B_Repare_Base"))->setEnabled(false);
    if (isArchiveMode()) {
        m_ribbon->command(QStringLiteral("B_Sauvgarger_Base"))->setEnabled(false);
        m_ribbon->command(QStringLiteral("B_Restore_base"))->setEnabled(false);
    }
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
        QStringLiteral("« %1 » est en cours : attendez sa fin ou annulez-le.").arg(m_jobs->currentTitle()),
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
        backup.Sauvgarger_Base_MSSQL(m_data.IDENTITE().value(QStringLiteral("ARCHIVE_DIRECTORY")).toString()
                                     + m_data.databaseName() + u'\\');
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
    QString script = QStringLiteral("@echo off\r\nfor %%I in (.) do set DOSSIER=%%~nxI\r\n");
    for (const QString& principal : principals) {
        QString quoted = principal;
        quoted.remove(u'"');
        script += QStringLiteral("net share \"%DOSSIER%\"=\"%cd%\" /GRANT:\"%1\",FULL\r\n"
                                 "icacls \"%cd%\" /grant \"%1\":(OI)(CI)F /T\r\n")
                      .arg(quoted);
    }
    script += QStringLiteral("del /f \"%cd%\\Auto_Partage.bat\"\r\n");
    const QString path = m_data.folder().path() + QStringLiteral("Auto_Partage.bat");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(script.toLocal8Bit());
    file.close();
    m_data.platform().startDetached(QStringLiteral("cmd.exe"), {QStringLiteral("/C"), path});
}

void TF_PRINCIPAL::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    QString desc, version;
    m_data.ReadVerInfo(QCoreApplication::applicationFilePath(), desc, version);
    m_version->setText(version + QStringLiteral(" De ") + desc + QStringLiteral("  "));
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
        if (!m_data.prompt().confirm(QStringLiteral("« %1 » est en cours.\nAttendre sa fin avant de quitter ?\n"
                                                    "(Non : l'annuler, puis quitter)")
                                         .arg(m_jobs->currentTitle())))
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
    if (key->key() == Qt::Key_F12 && m_f11Down
        && (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) == (Qt::ControlModifier | Qt::ShiftModifier)) {
        const int admin = m_ribbon->count() - 1;
        m_ribbon->setTabVisible(admin, !m_ribbon->isTabVisible(admin));
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !edit_observation_P
        && !qobject_cast<QAbstractButton*>(widget)) {
        focusNextChild();
        return true;
    }
    return false;
}

} // namespace kova
