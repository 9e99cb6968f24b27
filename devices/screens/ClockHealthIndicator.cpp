/*
 * Sums up the clocks' health rows in one coloured label and raises their alerts. The timer and the
 * closing of the status dialog both lead to refresh(), which reads the rows, works out the worst
 * level and the number in trouble, paints the label and then hands the same rows to showAlerts().
 * An accepted drift alert goes on to setClockTime(), which runs as a job and reports its outcome
 * in a prompt.
 */
#include "devices/screens/ClockHealthIndicator.h"

#include "data/TData1.h"
#include "devices/DeviceSettings.h"
#include "devices/U_ZkTeco.h"
#include "devices/screens/DeviceStatusModel.h"
#include "devices/screens/TF_Zevizedez_Connecte.h"
#include "platform/Prompt.h"

using namespace Qt::StringLiterals;

namespace kova {

namespace {

constexpr int RefreshMs = 60 * 1000;

} // namespace

ClockHealthIndicator::ClockHealthIndicator(TData1& data1, QWidget* parent)
    : QToolButton(parent), m_data(data1)
{
    setObjectName(u"Etat_Pointeuses"_s);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setToolTip(u"État des pointeuses : cliquez pour le détail"_s);
    setText(u"Pointeuses : pas de collecte"_s);
    // The click handler looks this up at each click, so a function assigned later replaces the
    // dialog. The refresh afterwards shows what changed without waiting for the timer.
    openStatus = [this] {
        TF_Zevizedez_Connecte status(m_data, window());
        status.exec();
        refresh();
    };
    connect(this, &QToolButton::clicked, this, [this] {
        if (openStatus)
            openStatus();
    });
    m_timer.setInterval(RefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &ClockHealthIndicator::refresh);
    // The first tick comes one full interval later; until then the initial text stays unless the
    // owner calls refresh().
    m_timer.start();
}

void ClockHealthIndicator::refresh()
{
    if (!m_data.isConnected())
        return;
    ClockHealth health(m_data.db());
    DbError error;
    const std::optional<QList<ClockHealthRow>> rows = health.readAll(&error);
    // On a failed read the colour is removed, so that an old green is not taken for the present
    // state. m_level and m_troubled keep their last values.
    if (!rows) {
        setText(u"Pointeuses : état illisible"_s);
        setToolTip(error.text);
        setStyleSheet({});
        return;
    }
    m_level = HealthLevel::Good;
    m_troubled = 0;
    const QDateTime now = workstationTime();
    for (const ClockHealthRow& row : *rows) {
        const HealthLevel level = healthLevel(row, now);
        // Taking the maximum gives the worst level only while HealthLevel is ordered from Good up
        // to Trouble.
        m_level = std::max(m_level, level);
        if (level != HealthLevel::Good)
            ++m_troubled;
    }
    if (rows->isEmpty())
        setText(u"Pointeuses : pas de collecte"_s);
    else if (m_troubled == 0)
        setText(u"Pointeuses : %1 en bon état"_s.arg(rows->size()));
    else
        setText(u"Pointeuses : %1 en difficulté sur %2"_s.arg(m_troubled).arg(rows->size()));
    // With no rows the level is still Good, so grey is chosen here to keep "no collection" from
    // looking like good health.
    const QColor colour = rows->isEmpty() ? QColor(0xE0, 0xE0, 0xE0) : healthColor(m_level);
    setStyleSheet(
        u"QToolButton { background: %1; border: 1px solid %2; border-radius: 3px; padding: 1px 8px; }"_s.arg(
            colour.name(), colour.darker(130).name()));
    showAlerts(health, *rows);
}

// `current` is a copy of the row whose alert list follows what is cleared and claimed here, while
// `row` keeps what was read.
void ClockHealthIndicator::showAlerts(ClockHealth& health, const QList<ClockHealthRow>& rows)
{
    const QDateTime now = workstationTime();
    for (const ClockHealthRow& row : rows) {
        ClockHealthRow current = row;
        const QList<ClockAlert> conditions = alertConditions(row, now);
        if (isPushHealth(row)) {
            // No round clears a push clock's alerts: those whose condition ended go here.
            QStringList kept;
            // Keeps the stored alerts whose condition still holds: with A and B stored and only B
            // and C true now, B is kept, A can be raised again later, and C is left for the claim
            // below.
            for (ClockAlert alert : conditions)
                if (row.alerts.contains(alertName(alert)))
                    kept << alertName(alert);
            DbError error;
            if (kept != row.alerts && health.keepAlerts(row, kept, &error))
                current.alerts = kept;
        }
        for (ClockAlert alert : conditions) {
            if (current.alerts.contains(alertName(alert)))
                continue;
            // The claim comes before the prompt, which may stay open for long. A failed claim is
            // silent as well, and a later refresh tries again if the condition still holds.
            DbError error;
            // Another workstation may have shown it since the read: then this one says nothing.
            if (!health.claimAlert(current, alert, &error))
                continue;
            current.alerts << alertName(alert);
            const QString text = alertMessage(row, alert);
            if (alert == ClockAlert::Drift) {
                if (m_data.prompt().confirm(text + u"\nMettre à l'heure de ce poste ?"_s))
                    setClockTime(row.number);
            } else {
                m_data.prompt().message(text, Prompt::Kind::Warning);
            }
        }
    }
}

void ClockHealthIndicator::setClockTime(const QString& number)
{
    QString error;
    std::optional<TimeClockOptions> options = timeClockOptions(m_data.settings(), &error);
    if (!options) {
        m_data.prompt().error(error);
        return;
    }
    DeviceResult result;
    // The job works on the connection it is handed, not on m_data.db(). `result` is filled by
    // reference and read right after, so runJob() must return only once the job has ended.
    if (!m_data.runJob(
            u"Mettre à l'heure"_s,
            [&](const DbRef& db, JobProgress&) { result = U_ZkTeco(db, *options).SetClockTime(number); },
            &error)) {
        m_data.prompt().error(error);
        return;
    }
    // The job may run to its end while the clock was not reached or refused, so the result is
    // checked apart from runJob()'s own failure.
    if (!result.connected || !result.error.isEmpty())
        m_data.prompt().error(u"La pointeuse %1 n'a pas été mise à l'heure."_s.arg(number),
                              result.error.isEmpty() ? result.skipped : result.error);
    else
        m_data.prompt().message(u"La pointeuse %1 est à l'heure de ce poste."_s.arg(number));
}

} // namespace kova
