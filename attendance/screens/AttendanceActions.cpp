// The commands of the attendance screen.

#include "attendance/DayAnomalies.h"
#include "attendance/DownloadRange.h"
#include "attendance/PunchDownload.h"
#include "attendance/PunchHistory.h"
#include "attendance/screens/AnomaliesPage.h"
#include "attendance/screens/AttendanceGrid.h"
#include "attendance/screens/AttendanceScreen.h"
#include "attendance/screens/DayExplanationPanel.h"
#include "attendance/screens/TF_Ajouter_Modifier_Pointage.h"
#include "data/TData1.h"
#include "platform/Prompt.h"
#include "ui/DateField.h"
#include "ui/SheetImportFlow.h"

#include <QLineEdit>
#include <QSysInfo>
#include <QTabWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace kova {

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

bool AttendanceScreen::runJob(const QString& title, const JobWork& work)
{
    if (m_busy)
        return false;
    m_busy = true;
    QString error;
    const bool ran = m_data.runJob(title, work, &error);
    m_busy = false;
    if (!ran)
        m_data.prompt().error(u"« %1 » n'a pas pu être lancé."_s.arg(title), error);
    return ran;
}

WorkHolder AttendanceScreen::holder() const
{
    return {m_data.UTILISATEUR().value(u"UTILISATEUR"_s).toString(), QSysInfo::machineHostName()};
}

void AttendanceScreen::showError(const QString& what, const DbError& error)
{
    m_data.prompt().error(what + u"\n"_s + error.text, error.detail());
}

void AttendanceScreen::showError(const DbError& error)
{
    showError(u"Erreur de la base de données :"_s, error);
}

void AttendanceScreen::reopenAll()
{
    openDailyView();
    openPunchList();
    openMonthly();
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

bool AttendanceScreen::openAnomalies()
{
    DbError error;
    const auto rows = readAnomalies(m_db, {}, &error);
    if (!rows) {
        m_anomalies->clear();
        showError(u"Les anomalies n'ont pas pu être lues."_s, error);
        return false;
    }
    m_anomalies->setRows(*rows);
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
        closeExplanation();
        return;
    }
    const DailyRow& daily = m_dailyModel->row(row);
    DbError error;
    const auto punches =
        PunchStore(m_db).punchesOf(daily.matricule, daily.debut.date(), daily.fin.date(), &error);
    m_dayPunchModel->setRows(punches ? *punches : QList<PunchRow>());
    const auto windows = readScheduleWindows(m_db, daily.nomTiming, &error);
    m_scheduleModel->setRows(windows ? QList<ScheduleWindows>{*windows} : QList<ScheduleWindows>());
    // An open explanation follows the current row.
    if (!m_explanation->isHidden())
        explainDailyRow(row);
}

void AttendanceScreen::B_Ouvrir_POINTAGE_ALLClick()
{
    openPunchList();
}

void AttendanceScreen::B_Ajoutter_PointageClick()
{
    addPunchByHand({}, {});
}

void AttendanceScreen::addPunchByHand(const QString& staff, const QDateTime& at)
{
    if (m_busy)
        return;
    {
        TF_Ajouter_Modifier_Pointage dialog(this);
        if (!staff.isEmpty())
            dialog.prefill(staff, at);
        dialog.save = [this](const QString& matricule, const QDateTime& temps, const QString& motif) {
            return savePunch(matricule, temps, motif);
        };
        dialog.exec();
    }
    openPunchList();
}

bool AttendanceScreen::savePunch(const QString& matricule, const QDateTime& temps, const QString& motif)
{
    Prompt& prompt = m_data.prompt();
    if (matricule.isEmpty()) {
        prompt.message(u"Saisissez le MATRICULE du pointage : rien n'a été ajouté."_s, Prompt::Kind::Warning);
        return false;
    }
    if (const QString problem = PunchHistory::reasonProblem(motif); !problem.isEmpty()) {
        prompt.message(problem + u" Rien n'a été ajouté."_s, Prompt::Kind::Warning);
        return false;
    }
    PunchStore store(m_db);
    DbError error;
    const std::optional<bool> exists = store.hasPunch(matricule, temps, &error);
    if (exists && *exists) {
        prompt.message(u"Ce pointage existe déjà : MATRICULE %1, le %2 à %3. Rien n'a été ajouté."_s.arg(
                           matricule, dateText(temps.date()), temps.time().toString(u"HH:mm:ss"_s)),
                       Prompt::Kind::Warning);
        return false;
    }
    if (!exists || !PunchHistory(m_db).addTypedPunch(matricule, temps, holder(), motif, &error)) {
        showError(u"Le pointage n'a pas été ajouté."_s, error);
        return false;
    }
    return true;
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
    const std::optional<QString> reason = askDeleteReason();
    if (!reason)
        return;
    DbError error;
    bool deleted = false;
    if (!PunchHistory(m_db).deleteTypedPunch(punch.matricule, punch.temps, holder(), *reason, &deleted,
                                             &error))
        showError(u"Le pointage n'a pas été supprimé."_s, error);
    openPunchList();
}

std::optional<QString> AttendanceScreen::askDeleteReason()
{
    Prompt& prompt = m_data.prompt();
    QString reason;
    for (;;) {
        const std::optional<QString> typed =
            prompt.askText(u"Motif de la suppression"_s, u"Pourquoi ce pointage est-il supprimé ?"_s, reason);
        if (!typed)
            return std::nullopt;
        reason = *typed; // asked again with what was typed
        const QString problem = PunchHistory::reasonProblem(reason);
        if (problem.isEmpty())
            return reason.trimmed();
        prompt.message(problem + u" Rien n'a été supprimé."_s, Prompt::Kind::Warning);
    }
}

void AttendanceScreen::B_Ouvrir_RESULTATClick()
{
    if (m_busy)
        return;
    openDailyView();
}

void AttendanceScreen::B_ChargerClick()
{
    if (m_busy)
        return;
    closeDailyView();
    closePunchList();
    bool done = false;
    DbError error;
    const WorkHolder me = holder();
    const bool ran = runJob(u"Calcul des pointages"_s, [&](const DbRef& db, JobProgress& progress) {
        progress.setStep(u"Calcul des lignes journalières et des résultats du mois"_s);
        AttendanceComputation computation(db, {me, &progress, -1});
        ComputeCounts counts;
        done = computation.compute(&counts, &error, progress.counter());
    });
    reopenAll();
    if (ran && !done)
        showError(u"Le calcul n'a pas abouti ; les résultats précédents sont conservés."_s, error);
}

void AttendanceScreen::B_RESULT1Click()
{
    if (m_busy)
        return;
    bool done = false;
    DbError error;
    const WorkHolder me = holder();
    const bool ran = runJob(u"Résultats du mois"_s, [&](const DbRef& db, JobProgress& progress) {
        progress.setStep(u"Calcul des résultats du mois"_s);
        AttendanceComputation computation(db, {me, &progress, -1});
        done = computation.rebuildMonthly(nullptr, &error, progress.counter());
    });
    openMonthly();
    if (ran && !done)
        showError(u"Les résultats du mois n'ont pas été recalculés ; les précédents sont conservés."_s,
                  error);
}

void AttendanceScreen::B_Charge_depui_PointeusClick()
{
    if (m_busy)
        return;
    Prompt& prompt = m_data.prompt();
    if (!m_deviceSettingsError.isEmpty()) {
        prompt.error(u"Les pointeuses ne peuvent pas être lues."_s, m_deviceSettingsError);
        return;
    }
    DownloadRequest request;
    request.first = m_d1->date();
    request.last = m_d2->date();
    request.device = deviceOptions;
    if (request.first > request.last) {
        prompt.message(u"La date « Du » (%1) est après la date « Au » (%2) : rien n'a été chargé."_s.arg(
                           dateText(request.first), dateText(request.last)),
                       Prompt::Kind::Warning);
        return;
    }
    const QString unusual = unusualRangeQuestion({request.first, request.last}, QDate::currentDate());
    if (!unusual.isEmpty() && !prompt.confirm(unusual))
        return;
    const std::optional<bool> replace = replaceChoice(prompt, u"Supprimer les Pointages Précedent ?  "_s)();
    if (!replace) {
        prompt.message(u"Chargement annulé : aucun pointage n'a été supprimé ni chargé."_s,
                       Prompt::Kind::Information);
        return;
    }
    request.replacePrevious = *replace;
    closePunchList();
    closeDailyView();
    DownloadReport report;
    request.holder = holder();
    const bool ran =
        runJob(u"Chargement depuis les pointeuses"_s, [&](const DbRef& db, JobProgress& progress) {
            report = runPunchDownload(db, request, progress);
        });
    reopenAll();
    if (!ran)
        return;
    const Prompt::Kind kind = !report.error.isEmpty() ? Prompt::Kind::Error
                              : report.allDelivered() ? Prompt::Kind::Information
                                                      : Prompt::Kind::Warning;
    const QString heading = !report.error.isEmpty() ? u"Le chargement n'a pas abouti."_s
                            : report.allDelivered()
                                ? u"Chargement terminé."_s
                                : u"Chargement terminé, mais des pointeuses n'ont pas livré leur journal."_s;
    prompt.summary(heading, report.summaryLines(), kind);
}

} // namespace kova
