#pragma once

#include "company/update/UpdateChecker.h"
#include "company/update/UpdateInstaller.h"
#include "data/JobProgress.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>

class QFormLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QThread;

namespace kova {

class TData1;
class UpdateNotification;

// The update window, created hidden at the end of the start-up and kept until the
// program ends. It shows the four versions, checks them on its own thread every ten
// minutes, announces a newer one with a notification, and runs the replacement on a
// worker thread while it stays shown modally with its progress bar. The update flag
// (isUpdating()) keeps a second update from starting and the window from closing.
class TF_Telecharger_Mise_a_Jour : public QDialog
{
    Q_OBJECT
public:
    struct Options
    {
        int checkIntervalMs = 600000;
        int timeoutMs = 5000; // of the update server
        qint64 maxBytes = UpdateInstaller::DefaultMaxBytes;
        QStringList restartArguments; // default: the program's own
        // Ends the process once the new program is started; default: leave the event loop with 0.
        std::function<void()> quit;
    };

    explicit TF_Telecharger_Mise_a_Jour(TData1& data1, QWidget* parent = nullptr);
    TF_Telecharger_Mise_a_Jour(TData1& data1, Options options, QWidget* parent = nullptr);
    ~TF_Telecharger_Mise_a_Jour() override;

    bool isUpdating() const { return m_updating; }
    const UpdateVersions& versions() const { return m_versions; }
    UpdateNotification* notification() const { return m_notification; }
    const UpdatePlaces& places() const { return m_gathering->places(); }

    // Starting an update: nothing while one runs or while another long work runs;
    // otherwise the versions are gathered again on the update thread and, when a newer
    // one applies, it is installed and the program restarted. False when not started.
    bool startUpdate();
    // A pass of the periodic check now (the window's "Mise a Jour" showing asks one).
    void checkNow();

signals:
    // The "Version Application :" field changed.
    void applicationVersionChanged(const QString& version);
    // A pass of the check has been shown.
    void versionsShown();
    // An update ended without replacing the program (its reason is in the window).
    void updateEnded(const kova::InstallOutcome& outcome);

public slots:
    void B_TelechargerClick(); // the notification's button

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    QLineEdit* addField(QFormLayout* form, const QString& name, const QString& caption);
    void showVersions(const UpdateVersions& versions);
    void onGathered(const UpdateVersions& versions);
    void showProgress();
    void finishUpdate();
    void setStatus(const QString& text, bool failure);

    TData1& m_data;
    Options m_options;
    std::unique_ptr<VersionGathering> m_gathering;
    std::unique_ptr<UpdateInstaller> m_installer;
    UpdateChecker* m_checker = nullptr;
    UpdateNotification* m_notification = nullptr;
    UpdateVersions m_versions;
    bool m_firstPass = true;
    bool m_updating = false; // the update flag
    QSet<QString> m_refused; // versions whose installation was refused: not announced again

    QHash<QString, QLineEdit*> m_fields;
    QLabel* m_status = nullptr;
    QLabel* m_siteStatus = nullptr;
    QProgressBar* m_progressBar = nullptr;
    std::unique_ptr<JobProgress> m_progress;
    std::unique_ptr<QThread> m_updateThread;
    InstallOutcome m_outcome;
    QTimer m_progressTimer;
};

} // namespace kova

Q_DECLARE_METATYPE(kova::InstallOutcome)
