#pragma once

// What the push receiver answers to each request of a clock, whatever carries the HTTP:
// the registration, the uploads, the command polls and confirmations. It runs on the
// thread that owns its connection, one request at a time.

#include "attendance/ComputeScope.h"
#include "devices/push/PushConfig.h"
#include "devices/push/PushStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>

namespace kova::push {

struct PushRequest
{
    QString method; // "GET", "POST"
    QString path;   // "/iclock/cdata"
    QHash<QString, QString> query;
    QByteArray body;
    QString address; // the clock's address as the socket sees it
};

struct PushAnswer
{
    int status = 200;
    QByteArray body = "OK";
};

class PushReceiver
{
public:
    PushReceiver(DbRef db, PushConfig config);

    PushAnswer handle(const PushRequest& request);

    // After the stored uploads: the placeholders filled again and the touched staff-days
    // computed. Does nothing when nothing was stored since; what a lock held elsewhere
    // refuses stays due. False with `message` (French) when a step failed.
    bool computeDue(QString* message);
    bool hasComputeDue() const { return !m_due.isEmpty(); }

    // One line for each upload and command (polls are not said).
    std::function<void(const QString&)> log;
    // The server's wall-clock time in the clocks' zone, zone-less.
    std::function<QDateTime()> now;

private:
    PushAnswer registration(const PushRequest& request, const ClockRow& clock);
    PushAnswer upload(const PushRequest& request, const ClockRow& clock);
    PushAnswer attLog(const PushRequest& request, const ClockRow& clock);
    PushAnswer poll(const PushRequest& request, const ClockRow& clock);
    PushAnswer confirmations(const PushRequest& request, const ClockRow& clock);
    PushAnswer unknownClock(const PushRequest& request, const QString& serial);
    PushAnswer accessControl(const PushRequest& request, const QString& serial);
    void maybeBackfill(const ClockRow& clock, const QDateTime& at);
    HealthChange contactHealth(const PushRequest& request, const ClockRow& clock) const;
    void say(const QString& line) const;
    void addDue(const QString& matricule, const QDate& day);

    DbRef m_db;
    PushConfig m_config;
    PushStore m_store;
    QHash<QString, std::pair<QDate, QDate>> m_due; // staff number -> first and last day touched
};

// The serial number of a request: SN, or any case of it.
QString serialOf(const QHash<QString, QString>& query);

} // namespace kova::push
