#pragma once

// What the push receiver answers to each request of a clock, whatever carries the HTTP:
// the registration, the uploads, the command polls and confirmations. It runs on the
// thread that owns its connection, one request at a time.

#include "attendance/ComputeScope.h"
#include "attendance/PunchIntake.h"
#include "devices/push/PushConfig.h"
#include "devices/push/PushStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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

    // Each request is one transaction: an upload's punches, the clock's stamp, its health
    // and the marks of its days are committed together before the clock hears "OK".
    PushAnswer handle(const PushRequest& request);
    // Requests waiting together (clocks uploading at once) share one lock and one commit.
    QList<PushAnswer> handleTogether(const QList<PushRequest>& requests);

    // One line for each upload and command (polls are not said).
    std::function<void(const QString&)> log;
    // The server's wall-clock time in the clocks' zone, zone-less.
    std::function<QDateTime()> now;
    // After each committed upload: the staff-days its new punches touch, and the rows of
    // MOIS_A_RECALCULER that mark them until they are computed.
    std::function<void(const QList<StaffDays>&, const QList<int>&)> stored;

private:
    std::optional<PushAnswer> early(const PushRequest& request);
    PushAnswer registration(const PushRequest& request, const ClockRow& clock);
    PushAnswer upload(const PushRequest& request, const ClockRow& clock);
    struct Upload;
    Upload readUpload(qsizetype index, const PushRequest& request, const ClockRow& clock,
                      PunchWrite& write) const;
    bool finishUploads(const QList<Upload>& uploads, const PunchWrite& write,
                       const QList<PushRequest>& requests, QList<PushAnswer>& answers, QList<StaffDays>* days,
                       QList<int>* marks, QStringList* lines, QString* failure);
    PushAnswer poll(const PushRequest& request, const ClockRow& clock);
    PushAnswer confirmations(const PushRequest& request, const ClockRow& clock);
    PushAnswer unknownClock(const PushRequest& request, const QString& serial);
    PushAnswer accessControl(const PushRequest& request, const QString& serial);
    PushAnswer refuse(const ClockRow& clock, const PushRequest& request, const QString& why);
    bool backfillDue(const ClockRow& clock, const QDateTime& at) const;
    void backfill(const ClockRow& clock, const QDateTime& at);
    HealthChange contactHealth(const PushRequest& request, const ClockRow& clock) const;
    void say(const QString& line) const;

    DbRef m_db;
    PushConfig m_config;
    PushStore m_store;
    // Why a request could not be answered: its transaction is rolled back.
    std::optional<QString> m_refusal;
};

// The serial number of a request: SN, or any case of it.
QString serialOf(const QHash<QString, QString>& query);

} // namespace kova::push
