// The commands of the attendance screen.

#include "AttendanceGrid.h"
#include "AttendanceScreen.h"
#include "LoadingIndicator.h"
#include "Prompt.h"
#include "TData1.h"
#include "TF_Ajouter_Modifier_Pointage.h"
#include "U_ZkTeco.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

QList<QPointer<QToolButton>> guarded(const QList<QToolButton*>& buttons)
{
    QList<QPointer<QToolButton>> list;
    for (QToolButton* b : buttons)
        list << b;
    return list;
}

// Marks the screen busy and its commands disabled for the life of one long action.
class BusyScope
{
public:
    BusyScope(bool& busy, const QList<QToolButton*>& commands) : m_busy(busy), m_commands(guarded(commands))
    {
        m_busy = true;
        for (QToolButton* c : commands)
                c->setEnabled(false);
    }
    ~BusyScope()
    {
        m_busy = false;
        for (QToolButton* c : m_commands)
            if (c)
                c->setEnabled(true);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_busy;
    QList<QPointer<QToolButton>> m_commands;
};

} // namespace

void AttendanceScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    m_pages->setCurrentIndex(0);
    m_downloadPanel->setVisible(m_data.POINTAGE_POINTEUS());
    openMonthly();
}

void AttendanceScreen::runLong(const std::function<void()>& action)
{
    if (m_busy || m_computation.isRunning())
        return;
    BusyScope scope(m_busy, m_commands);
    action();
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
}

Progress AttendanceScreen::progress()
{
    QPointer<QProgressBar> bar(m_progress);
    return [bar](int done, int total) {
        if (bar) {
            bar->setRange(0, qMax(total, 1));
            bar->setValue(qBound(0, done, qMax(total, 1)));
        }
        // The window repaints and the bar moves while the work goes on.
        QCoreApplication::processEvents();
    };
}

void AttendanceScreen::showError(const DbError& error)
{
    m_data.prompt().error(error.text, error.detail());
}

bool AttendanceScreen::openPunchList()
{
    PunchStore store(m_db);
    DbError error;
    const auto rows = store.punchList(&error);
    QDate minDate;
    QDate maxDate;
    if (!rows || !store.minMaxDates(&minDate, &maxDate, &error)) {
        closePunchList();
        showError(error);
        return false;
    }
    m_punchModel->setRows(*rows);
    m_minDate->setText(dateText(minDate));
    m_maxDate->setText(dateText(maxDate));
    return true;
}

void AttendanceScreen::closePunchList()
{
    m_punchModel->clear();
    m_minDate->clear();
    m_maxDate->clear();
}

bool AttendanceScreen::openDailyView()
{
    DbError error;
    const auto rows = DailyView(m_db).read(&error);
    if (!rows) {
        closeDailyView();
        showError(error);
        return false;
    }
    m_dailyModel->setRows(*rows);
    return true;
}

void AttendanceScreen::closeDailyView()
{
    m_dailyModel->clear();
    m_dayPunchModel->clear();
    m_scheduleModel->clear();
}

bool AttendanceScreen::openMonthly()
{
    DbError error;
    const auto rows = MonthlyResult(m_db).read(&error);
    if (!rows) {
        m_monthlyModel->clear();
        showError(error);
        return false;
    }
    m_monthlyModel->setRows(*rows);
    return true;
}

void AttendanceScreen::showDailyDetails(int row)
{
    if (row < 0 || row >= m_dailyModel->rowCount()) {
        m_dayPunchModel->clear();
        m_scheduleModel->clear();
        return;
    }
    const DailyRow& daily = m_dailyModel->row(row);
    DbError error;
    const auto punches = PunchStore(m_db).punchesOf(daily.matricule, daily.debut.date(), daily.fin.date(), &error);
    m_dayPunchModel->setRows(punches ? *punches : QList<PunchRow>());
    const auto windows = readScheduleWindows(m_db, daily.nomTiming, &error);
    m_scheduleModel->setRows(windows ? QList<ScheduleWindows>{*windows} : QList<ScheduleWindows>());
}

void AttendanceScreen::B_Ouvrir_POINTAGE_ALLClick()
{
    LoadingGuard loading;
    openPunchList();
}

void AttendanceScreen::B_Ajoutter_PointageClick()
{
    if (m_busy)
        return;
    {
        TF_Ajouter_Modifier_Pointage dialog(this);
        if (dialog.exec() == QDialog::Accepted) {
            // A refused punch (empty, already there, a database error) is dropped silently.
            DbError ignored;
            PunchStore(m_db).addPunch(dialog.matricule(), dialog.temps(), &ignored);
        }
    }
    openPunchList();
}

void AttendanceScreen::B_Suppriner_PointageClick()
{
    if (m_busy)
        return;
    const int row = m_punchGrid->currentSourceRow();
    if (m_punchModel->rowCount() == 0 || row < 0)
        return;
    const PunchRow punch = m_punchModel->row(row);
    const QString question = u"Confirmez la Suppression ?  "_s + punch.matricule;
    if (!m_data.prompt().confirm(question) || !m_data.prompt().confirm(question))
        return;
    DbError error;
    if (!PunchStore(m_db).deletePunch(punch.matricule, punch.temps, &error))
        showError(error);
    openPunchList();
}

void AttendanceScreen::B_Ouvrir_RESULTATClick()
{
    if (m_busy)
        return;
    LoadingGuard loading;
    openDailyView();
}

bool AttendanceScreen::computeNow()
{
    LoadingGuard loading;
    QCoreApplication::processEvents();
    closeDailyView();
    closePunchList();
    ComputeCounts counts;
    DbError error;
    const bool done = m_computation.compute(&counts, &error, progress());
    openDailyView();
    openPunchList();
    openMonthly();
    if (!done)
        showError(error);
    return done;
}

void AttendanceScreen::B_ChargerClick()
{
    runLong([this] { computeNow(); });
}

void AttendanceScreen::B_RESULT1Click()
{
    runLong([this] {
        DbError error;
        if (!m_computation.rebuildMonthly(nullptr, &error, progress()))
            showError(error);
        openMonthly();
    });
}

void AttendanceScreen::B_Charge_depui_PointeusClick()
{
    runLong([this] {
        Prompt& prompt = m_data.prompt();
        PunchStore store(m_db);
        DbError error;
        const bool wipe = prompt.confirm(u"Supprimer les Pointages Précedent ?  "_s);
        if ((wipe && !store.deleteAll(&error)) || !store.deletePlaceholders(&error)) {
            showError(error);
            return;
        }
        closePunchList();
        QCoreApplication::processEvents();

        U_ZkTeco devices(m_data, deviceOptions);
        devices.busy = [](bool) { QCoreApplication::processEvents(); };
        const QStringList numbers = devices.deviceNumbers(&error);
        if (error.isSet()) {
            showError(error);
            return;
        }
        const Progress step = progress();
        QStringList issues;
        int done = 0;
        step(0, int(numbers.size()));
        for (const QString& number : numbers) {
            const DeviceResult result = devices.DownloadPunches(number, m_d1->date(), m_d2->date());
            step(++done, int(numbers.size()));
            // A device that cannot be used is passed over; one that fails ends the download.
            if (!result.error.isEmpty()) {
                m_data.POINTEUS().close();
                prompt.error(u"Pointeuse %1 : %2"_s.arg(number, result.error), result.error);
                openPunchList();
                return;
            }
            for (const QString& issue : result.issues)
                issues << u"Pointeuse %1 : %2"_s.arg(number, issue);
        }
        m_data.POINTEUS().close();
        if (!issues.isEmpty())
            prompt.message(issues.join(u'\n'), Prompt::Kind::Warning);

        {
            LoadingGuard loading;
            openPunchList();
            int added = 0;
            if (!m_computation.refillPlaceholders(&added, &error, step)) {
                showError(error);
                return;
            }
        }
        computeNow();
    });
}

} // namespace kova
