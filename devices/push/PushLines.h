#pragma once

// The text a push clock sends (its attendance lines, its command confirmations, its
// counters) and the options block it is answered with. Pure functions, fuzzed.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kova::push {

// One attendance record of an upload: the person's number on the clock and the clock's
// zone-less wall-clock time (Qt::UTC spec).
struct PushRecord
{
    QString pin;
    QDateTime moment;
    int status = -1; // the state key, -1 when absent
    int verify = -1;
};

struct RejectedLine
{
    QString text;   // the raw line, decoded with replacement characters
    QString reason; // French
};

struct AttLogLines
{
    QList<PushRecord> records;
    QList<RejectedLine> rejected;
};

// The longest person number kept (POINTAGE.MATRICULE's width).
constexpr int PinWidth = 20;

// Reads an ATTLOG body in every form clocks use: TAB-separated fields (PIN, time,
// status, verify, ...), the same after an "ATTLOG" word and a device number, and
// key=value pairs. Lines end with LF or CRLF; an empty line is skipped; a line without a
// valid PIN and time is rejected with its reason and the others are kept.
AttLogLines parseAttLog(const QByteArray& body);

// "YYYY-MM-DD HH:MM:SS" as a zone-less moment; invalid for any other text or an
// impossible date.
QDateTime parsePushTime(QStringView text);

// One line of a devicecmd body: "ID=<id>&Return=<code>&CMD=<echo>".
struct Confirmation
{
    QString id;
    int code = 0;
    QString echo;
};
QList<Confirmation> parseConfirmations(const QByteArray& body);

// What a clock says about itself: the records it holds and its model, from the INFO
// parameter of a poll ("<firmware>,<users>,<fingerprints>,<records>,<IP>,...") or from
// key=value lines (table=options, an INFO confirmation).
struct ClockCounters
{
    std::optional<int> records;
    QString model;
    QString firmware;
};
ClockCounters countersFromInfo(const QString& info);
ClockCounters countersFromPairs(const QByteArray& body);

// The clock's offset as the TimeZone option says it: whole hours, or minutes when the
// offset is not a whole hour.
QString timeZoneOption(int offsetSeconds);

// The answer to a registration: "GET OPTION FROM: <serial>" and the options, LF-separated.
struct OptionsReply
{
    QString serial;
    QString attLogStamp; // empty: "None"
    QString operLogStamp;
    int offsetSeconds = 0;
    int delaySeconds = 10;
    int errorDelaySeconds = 30;
    int transIntervalMinutes = 1;
};
QByteArray optionsText(const OptionsReply& reply);

// A command line of a getrequest answer: "C:<id>:<command>".
QByteArray commandLine(const QString& id, const QString& command);

} // namespace kova::push
