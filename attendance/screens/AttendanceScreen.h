#pragma once

#include "attendance/AttendanceComputation.h"
#include "attendance/screens/AttendanceModels.h"
#include "data/JobHost.h"
#include "data/WorkLock.h"
#include "devices/TimeClockDevice.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QMenu;
class QProgressBar;
class QTabWidget;
class QToolButton;

namespace kova {

class DateField;

class AnomaliesPage;
class AttendanceGrid;
class DayExplanationPanel;
class TData1;

// The attendance screen: the monthly results ("RESULT"), the daily rows ("RESULTAT") and
// the punches ("POINTAGE"), with the computation, the punch editing and the download from
// the time clocks. The database kind decides the statements the core runs; everything
// else is the same for both kinds.
class AttendanceScreen : public QWidget
{
    Q_OBJECT
public:
    AttendanceScreen(TData1& data1, Dialect dialect, QWidget* parent = nullptr);

    Dialect dialect() const { return m_db.dialect; }
    bool isBusy() const { return m_busy; }

    // Hooks of the commands that other parts provide; a command without hook does nothing.
    std::function<void()> importExcel;      // Import
    std::function<void()> exportMonthly;    // B_Excel_RESULT
    std::function<void()> exportDaily;      // B_Excel_POINTAGE_P
    std::function<void()> printPresence;    // B_Imprimer_RESULT
    std::function<void()> printPay;         // B_Imprimer_PAYE
    std::function<void()> printPunchStatus; // B_POINTAGE_P_ETAT_POINTAGE
    // How the download talks to the time clocks.
    TimeClockOptions deviceOptions;

    QTabWidget* pages() const { return m_pages; }
    QProgressBar* progressBar() const { return m_progress; }
    AttendanceGrid* punchGrid() const { return m_punchGrid; }
    AttendanceGrid* dailyGrid() const { return m_dailyGrid; }
    AttendanceGrid* monthlyGrid() const { return m_monthlyGrid; }
    AttendanceGrid* dayPunchGrid() const { return m_dayPunchGrid; }
    AttendanceGrid* scheduleGrid() const { return m_scheduleGrid; }
    AnomaliesPage* anomaliesPage() const { return m_anomalies; }
    DayExplanationPanel* explanationPanel() const { return m_explanation; }
    QMenu* dailyMenu() const { return m_dailyMenu; }
    const PunchModel& punches() const { return *m_punchModel; }
    const DailyModel& dailyRows() const { return *m_dailyModel; }
    const MonthlyModel& monthlyRows() const { return *m_monthlyModel; }

    // The commands.
    void B_Ouvrir_POINTAGE_ALLClick();
    void B_Ajoutter_PointageClick();
    void B_Suppriner_PointageClick();
    void B_Charge_depui_PointeusClick();
    void B_Ouvrir_RESULTATClick();
    void B_ChargerClick();
    void B_RESULT1Click();
    void B_Pourquoi_POINTAGE_PClick();
    // Shows a staff member's daily row of `jour` (and `schedule`, or their first that day)
    // on the daily page with its "Pourquoi ?"; false when the daily view has no such row.
    bool showDay(const QString& matricule, const QDate& jour, const QString& schedule = {});
    void B_Historique_PointageClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildResultPage();
    QWidget* buildDailyPage();
    QWidget* buildPunchPage();
    QToolButton* command(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                         const QIcon& icon);

    // Runs a long action as a job (worker thread, progress window); false when it could
    // not start, the user having been told why.
    bool runJob(const QString& title, const JobWork& work);
    // Who holds the work lock while this screen's job runs.
    WorkHolder holder() const;
    void showError(const QString& what, const DbError& error);
    void showError(const DbError& error);
    void reopenAll();

    // The add dialog, prefilled when a staff number is given.
    void addPunchByHand(const QString& matricule, const QDateTime& at);
    bool openAnomalies();
    // Stores a punch typed by hand with its reason; false, the user told why, when it is refused.
    bool savePunch(const QString& matricule, const QDateTime& temps, const QString& motif);
    // Asks why a punch is deleted until the answer is accepted; nullopt when cancelled.
    std::optional<QString> askDeleteReason();

    bool openPunchList();
    void closePunchList();
    bool openDailyView();
    void closeDailyView();
    bool openMonthly();
    void showDailyDetails(int row);
    // Explains a daily row in the panel; false, the panel closed and the user told why,
    // when its data cannot be read.
    bool explainDailyRow(int row);
    void closeExplanation();

    TData1& m_data;
    AttendanceDb m_db;
    bool m_busy = false;
    QString m_deviceSettingsError; // the device settings cannot be used
    bool m_opened = false;

    PunchModel* m_punchModel;
    DailyModel* m_dailyModel;
    MonthlyModel* m_monthlyModel;
    PunchModel* m_dayPunchModel;
    ScheduleModel* m_scheduleModel;

    QTabWidget* m_pages;
    QProgressBar* m_progress;
    AttendanceGrid* m_punchGrid = nullptr;
    AttendanceGrid* m_dailyGrid = nullptr;
    AttendanceGrid* m_monthlyGrid = nullptr;
    AttendanceGrid* m_dayPunchGrid = nullptr;
    AttendanceGrid* m_scheduleGrid = nullptr;
    DayExplanationPanel* m_explanation = nullptr;
    AnomaliesPage* m_anomalies = nullptr;
    QMenu* m_dailyMenu = nullptr;
    // The punches retained by the explained row, highlighted in the punch list.
    QDateTime m_retainedStart;
    QDateTime m_retainedEnd;
    QWidget* m_downloadPanel = nullptr;
    DateField* m_d1 = nullptr;
    DateField* m_d2 = nullptr;
    QLineEdit* m_minDate = nullptr;
    QLineEdit* m_maxDate = nullptr;
    QList<QToolButton*> m_commands;
};

} // namespace kova
