#pragma once

#include "app/ArchiveBanner.h"
#include "app/TF_Confirmer.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

#include <functional>

namespace kova {

class ClockHealthIndicator;
class JobRunner;
class Ribbon;
class TData1;

// The main window: the command ribbon governed by the user's rights, the page control
// in which screens open as tabs, and the status bar.
class TF_PRINCIPAL : public QMainWindow
{
    Q_OBJECT
public:
    explicit TF_PRINCIPAL(TData1& data1, QWidget* parent = nullptr);

    // Screens and windows of other parts, plugged in by the program (and by tests).
    std::function<bool()> changeUser;                // true when another user logged in
    std::function<void(const QString&)> openCommand; // a command without a screen of its own here
    std::function<TF_Confirmer::Answer()> askExit;   // the exit confirmation
    // The day's board shown on "ACCUEIL" to a user holding ACCUEIL_TABLEAU (made once).
    std::function<QWidget*(QWidget* parent)> createHomeBoard;

    // Opens `create()` as a tab titled `caption`, or brings the existing tab forward.
    QWidget* Form_To_cxpagecontrol(const QString& caption, const std::function<QWidget*()>& create);
    // Applies the current user's rights to the commands and sets the caption.
    void Tache_Open();
    void Createshort();
    void Partager_DossierClick();
    void setConnectionFields(const QString& server, const QString& database);
    // The host of long work: while a job runs, no tab closes, the user does not change,
    // and quitting waits for the job or cancels it first.
    void setJobRunner(JobRunner* runner);

    Ribbon* ribbon() const { return m_ribbon; }
    QTabWidget* pages() const { return m_pages; }
    // "ACCUEIL": the splash picture, or the board when the user may see it.
    QStackedWidget* home() const { return m_home; }
    QWidget* homeBoard() const { return m_homeBoard; }
    ArchiveBanner* archiveBanner() const { return m_archiveBanner; }
    ClockHealthIndicator* clockHealth() const { return m_clockHealth; }
    // Archive mode: the banner names the open archive, backup and restore stay disabled
    // and the screens of the previous database are closed.
    void enterArchiveMode(const QString& text);
    void leaveArchiveMode();
    bool isArchiveMode() const;
    bool edit_observation_P = false;

public slots:
    void B_QuitterClick();
    void B_Changer_UtulisateurClick();
    void B_Sauvgarger_BaseClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRibbon();
    void buildStatusBar();
    void closeScreenTabs();
    void showHome();
    // The button's backup asks for a name; the one before leaving is forced.
    void backup(bool forced);
    // True (after telling the user) when a job runs.
    bool refuseWhileJobRuns();

    TData1& m_data;
    Ribbon* m_ribbon = nullptr;
    ArchiveBanner* m_archiveBanner = nullptr;
    QTabWidget* m_pages = nullptr;
    QStackedWidget* m_home = nullptr;
    QWidget* m_homeSplash = nullptr;
    QWidget* m_homeBoard = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_database = nullptr;
    QLineEdit* m_user = nullptr;
    QLabel* m_version = nullptr;
    ClockHealthIndicator* m_clockHealth = nullptr;
    int m_shown = 0; // demarage1
    bool m_f11Down = false;
    JobRunner* m_jobs = nullptr;
    bool m_closeAfterJob = false;
    bool m_quitNow = false; // "Quitter": leave without the exit question
};

} // namespace kova
