#include "company/update/TF_Telecharger_Mise_a_Jour.h"

#include "company/update/ServerUpdates.h"
#include "company/update/UpdateNotification.h"
#include "data/TData1.h"
#include "platform/Platform.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QString Black = u"#000000"_s;
const QString Green = u"#008a2e"_s;
const QString Red = u"#d01010"_s;

struct VersionField
{
    const char* name;
    const char* caption;
    QString UpdateVersions::*member;
};

// The version fields, coloured against Apply_Version.
const VersionField VersionFields[] = {
    {"Application_Version", "Version Application :", &UpdateVersions::application},
    {"Updates_Version", "Version Updates :", &UpdateVersions::updates},
    {"Server_Version", "Version Server :", &UpdateVersions::server},
    {"Site_Version", "Version Site :", &UpdateVersions::site},
    {"Apply_Version", "Version Applicable :", &UpdateVersions::apply},
};

} // namespace

TF_Telecharger_Mise_a_Jour::TF_Telecharger_Mise_a_Jour(TData1& data1, QWidget* parent)
    : TF_Telecharger_Mise_a_Jour(data1, Options{}, parent)
{}

TF_Telecharger_Mise_a_Jour::TF_Telecharger_Mise_a_Jour(TData1& data1, Options options, QWidget* parent)
    : QDialog(parent), m_data(data1), m_options(std::move(options))
{
    qRegisterMetaType<kova::InstallOutcome>();
    if (m_options.restartArguments.isEmpty())
        m_options.restartArguments = QCoreApplication::arguments().mid(1);
    if (!m_options.quit)
        m_options.quit = [] { QCoreApplication::exit(0); };

    setObjectName(u"F_Telecharger_Mise_a_Jour"_s);
    setWindowTitle(u"Télécharger Mise a Jour"_s);
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ArrowDown));
    setFixedWidth(500);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    addField(form, u"Logiciel"_s, u"Logiciel :"_s);
    for (const VersionField& f : VersionFields) {
        if (f.member == &UpdateVersions::apply)
            addField(form, u"Site_Date"_s, u"Version Site Date :"_s);
        addField(form, QString::fromLatin1(f.name), QString::fromUtf8(f.caption));
    }
    layout->addLayout(form);

    m_siteStatus = new QLabel(this);
    m_siteStatus->setObjectName(u"Etat_Site"_s);
    m_siteStatus->setWordWrap(true);
    m_siteStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_siteStatus->hide();
    layout->addSpacing(6);
    layout->addWidget(m_siteStatus);
    m_status = new QLabel(this);
    m_status->setObjectName(u"Etat"_s);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_status->setMinimumHeight(fontMetrics().lineSpacing() * 3);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);
    layout->addStretch();
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(u"ProgressBar"_s);
    m_progressBar->setRange(0, 1000);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(18);
    layout->addWidget(m_progressBar);

    UpdatePlaces places = UpdatePlaces::make(m_data.platform(), m_data.folder(), m_data.Server_kova());
    // A server's share that is no folder here is read through its mirror.
    const bool throughShare =
        useServerShare(m_data.settings(), m_data.Server_kova(), m_data.folder().updatesFolder(), &places);
    m_fields.value(u"Logiciel"_s)->setText(places.programName);
    QString problem;
    std::optional<UpdateServer> server = UpdateServer::fromSettings(m_data.settings(), &problem);
    if (server)
        server->timeoutMs = m_options.timeoutMs;
    m_gathering = std::make_unique<VersionGathering>(m_data.platform(), places, server, problem);
    if (throughShare)
        m_gathering->beforeGather =
            serverShareRefresh(m_data.platform(), m_data.settings(), m_data.Server_kova(), places);
    m_installer = std::make_unique<UpdateInstaller>(*m_gathering, server, problem,
                                                    m_data.settings().updatePublicKey, m_options.maxBytes);

    m_notification = new UpdateNotification(m_data.settings().updateProductTitle, this);
    connect(m_notification, &UpdateNotification::downloadRequested, this,
            &TF_Telecharger_Mise_a_Jour::B_TelechargerClick);

    m_progressTimer.setInterval(100);
    connect(&m_progressTimer, &QTimer::timeout, this, &TF_Telecharger_Mise_a_Jour::showProgress);

    // The first pass may start an update at once; the later ones announce it.
    const VersionGathering* gathering = m_gathering.get();
    m_checker =
        new UpdateChecker([gathering] { return gathering->gather(true); }, m_options.checkIntervalMs, this);
    connect(m_checker, &UpdateChecker::gathered, this, &TF_Telecharger_Mise_a_Jour::onGathered);
    m_checker->start();
}

TF_Telecharger_Mise_a_Jour::~TF_Telecharger_Mise_a_Jour()
{
    m_checker->stop();
    if (m_updateThread) {
        m_progress->requestCancel();
        m_updateThread->wait();
    }
}

QLineEdit* TF_Telecharger_Mise_a_Jour::addField(QFormLayout* form, const QString& name,
                                                const QString& caption)
{
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(Qt::AlignCenter);
    QFont bold = field->font();
    bold.setBold(true);
    field->setFont(bold);
    field->setStyleSheet(u"QLineEdit { color: %1; background: #f4f6fb; }"_s.arg(Black));
    auto* label = new QLabel(caption, this);
    label->setBuddy(field);
    form->addRow(label, field);
    m_fields.insert(name, field);
    return field;
}

void TF_Telecharger_Mise_a_Jour::showVersions(const UpdateVersions& v)
{
    const QString before = m_versions.application;
    const bool firstShown = m_firstPass;
    m_versions = v;
    for (const VersionField& f : VersionFields) {
        QLineEdit* field = m_fields.value(QString::fromLatin1(f.name));
        const QString& version = v.*f.member;
        field->setText(version);
        QString colour = compareVersions(version, v.apply) >= 0 ? Green : Red;
        if (v.apply.isEmpty())
            colour = Black;
        field->setStyleSheet(u"QLineEdit { color: %1; background: #f4f6fb; }"_s.arg(colour));
    }
    m_fields.value(u"Site_Date"_s)->setText(v.siteDate);
    // An unverified server is a failure: the site may hold a newer version than shown.
    if (v.siteUnverified) {
        m_siteStatus->setText(u"Le serveur de mises à jour n'a pas pu être vérifié : %1. "
                              "La version du site est inconnue."_s.arg(v.siteProblem));
        m_siteStatus->setStyleSheet(u"color: %1; font-weight: bold;"_s.arg(Red));
    } else {
        m_siteStatus->setText(
            v.siteProblem.isEmpty() ? QString() : u"Version Site indisponible : %1."_s.arg(v.siteProblem));
        m_siteStatus->setStyleSheet(u"color: #5a6478;"_s);
    }
    m_siteStatus->setVisible(!v.siteProblem.isEmpty());
    adjustSize();
    if (firstShown || before != v.application)
        emit applicationVersionChanged(v.application);
}

void TF_Telecharger_Mise_a_Jour::onGathered(const UpdateVersions& versions)
{
    if (m_updating)
        return;
    const bool first = m_firstPass;
    showVersions(versions);
    m_firstPass = false;
    emit versionsShown();
    if (!versions.shouldUpdate() || m_refused.contains(versions.apply))
        return;
    if (first)
        startUpdate();
    else
        m_notification->popup(versions.apply);
}

void TF_Telecharger_Mise_a_Jour::checkNow()
{
    m_checker->checkNow();
}

void TF_Telecharger_Mise_a_Jour::B_TelechargerClick()
{
    if (m_updating)
        return;
    if (m_data.prompt().confirm(u"Voulez-vous mettre à jour et redémarrer le logiciel ?"_s))
        startUpdate();
}

bool TF_Telecharger_Mise_a_Jour::startUpdate()
{
    if (m_updating)
        return false;
    if (m_data.jobs().isBusy()) {
        setStatus(u"Mise à jour remise : un travail est en cours."_s, true);
        return false;
    }
    m_updating = true;
    // No pass meanwhile: it would delete the .bak of the program being replaced.
    m_checker->stop();
    m_notification->hide();
    setStatus(u"Recherche de la version applicable…"_s, false);
    m_progressBar->setRange(0, 0);
    if (isVisible() && !isModal())
        hide();
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();

    m_progress = std::make_unique<JobProgress>();
    m_outcome = {};
    JobProgress* progress = m_progress.get();
    m_updateThread.reset(QThread::create([this, progress] {
        const UpdateVersions fresh = m_gathering->gather(false);
        m_outcome = m_installer->install(fresh, *progress);
        if (m_outcome.version.isEmpty() && m_outcome.error.isEmpty())
            m_outcome.notes << u"Aucune version plus récente que %1."_s.arg(fresh.application);
    }));
    m_updateThread->setObjectName(u"update"_s);
    connect(m_updateThread.get(), &QThread::finished, this, &TF_Telecharger_Mise_a_Jour::finishUpdate,
            Qt::QueuedConnection);
    m_updateThread->start();
    m_progressTimer.start();
    return true;
}

void TF_Telecharger_Mise_a_Jour::showProgress()
{
    if (!m_progress)
        return;
    const JobProgress::Snapshot s = m_progress->snapshot();
    if (s.total > 0) {
        m_progressBar->setRange(0, 1000);
        m_progressBar->setValue(static_cast<int>(qBound(qint64(0), s.done * 1000 / s.total, qint64(1000))));
    } else {
        m_progressBar->setRange(0, 0);
    }
    if (!s.step.isEmpty())
        setStatus(s.step + u"…"_s, false);
}

void TF_Telecharger_Mise_a_Jour::finishUpdate()
{
    m_progressTimer.stop();
    m_updateThread->wait();
    m_updateThread.reset();
    showProgress();
    m_progress.reset();
    const InstallOutcome outcome = m_outcome;
    const QString notes = outcome.notes.join(u'\n');
    if (outcome.installed) {
        m_progressBar->setRange(0, 1000);
        m_progressBar->setValue(1000);
        const UpdatePlaces& p = m_gathering->places();
        if (m_data.platform().restartProgram(p.programFile, m_options.restartArguments,
                                             m_data.folder().path())) {
            setStatus(u"Version %1 installée : redémarrage du logiciel."_s.arg(outcome.version), false);
            m_options.quit();
            return;
        }
        setStatus(u"La version %1 est installée, mais le logiciel n'a pas pu être relancé : "
                  "fermez-le et relancez-le."_s.arg(outcome.version),
                  true);
    } else if (!outcome.error.isEmpty()) {
        m_refused.insert(outcome.version);
        m_progressBar->setRange(0, 1000);
        m_progressBar->setValue(0);
        setStatus(outcome.error + (notes.isEmpty() ? QString() : u'\n' + notes), true);
    } else {
        m_progressBar->setRange(0, 1000);
        m_progressBar->setValue(0);
        setStatus(notes, false);
    }
    m_updating = false;
    m_checker->start();
    emit updateEnded(outcome);
}

void TF_Telecharger_Mise_a_Jour::setStatus(const QString& text, bool failure)
{
    m_status->setText(text);
    m_status->setStyleSheet(failure ? u"color: %1; font-weight: bold;"_s.arg(Red) : u"color: #1f3c78;"_s);
    adjustSize(); // the window grows with a long reason
}

void TF_Telecharger_Mise_a_Jour::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_updating)
        checkNow();
}

void TF_Telecharger_Mise_a_Jour::closeEvent(QCloseEvent* event)
{
    if (m_updating) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
    setWindowModality(Qt::NonModal);
}

void TF_Telecharger_Mise_a_Jour::reject()
{
    if (m_updating)
        return;
    QDialog::reject();
    setWindowModality(Qt::NonModal);
}

} // namespace kova
