#include "devices/push/PushLines.h"

#include <QDate>
#include <QTime>

using namespace Qt::StringLiterals;

namespace kova::push {

namespace {

QList<QByteArray> lines(const QByteArray& body)
{
    QList<QByteArray> out;
    for (QByteArray line : body.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            out.append(line);
    }
    return out;
}

bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// "dddd-dd-dd dd:dd:dd", whatever the values.
bool shapedLikeTime(QStringView text)
{
    if (text.size() != 19)
        return false;
    for (int i = 0; i < 19; ++i) {
        const QChar c = text[i];
        const bool separator = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        if (!separator && (c < u'0' || c > u'9'))
            return false;
    }
    return text[4] == u'-' && text[7] == u'-' && text[10] == u' ' && text[13] == u':' && text[16] == u':';
}

int numberOr(QStringView text, int otherwise)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : otherwise;
}

// A record from its PIN and time texts, or the reason it is refused.
std::optional<QString> fill(PushRecord& record, const QString& pin, const QString& time)
{
    record.pin = pin.trimmed();
    if (record.pin.isEmpty())
        return u"matricule manquant"_s;
    if (record.pin.size() > PinWidth)
        return u"matricule de plus de %1 caractères"_s.arg(PinWidth);
    if (!shapedLikeTime(time.trimmed()))
        return u"heure manquante ou mal formée"_s;
    record.moment = parsePushTime(time.trimmed());
    if (!record.moment.isValid())
        return u"date ou heure impossible"_s;
    return std::nullopt;
}

std::optional<QString> readPairs(const QStringList& fields, PushRecord& record)
{
    QString pin;
    QString time;
    for (const QString& field : fields) {
        const qsizetype eq = field.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = field.left(eq).trimmed().toLower();
        const QString value = field.mid(eq + 1);
        if (key == u"pin")
            pin = value;
        else if (key == u"datetime" || key == u"time")
            time = value;
        else if (key == u"status" || key == u"inoutstatus")
            record.status = numberOr(value, -1);
        else if (key == u"verify" || key == u"verified" || key == u"verifytype")
            record.verify = numberOr(value, -1);
    }
    return fill(record, pin, time);
}

std::optional<QString> readPositional(QStringList fields, PushRecord& record)
{
    if (!fields.isEmpty() && fields.first().trimmed().compare(u"ATTLOG"_s, Qt::CaseInsensitive) == 0)
        fields.removeFirst();
    qsizetype at = -1;
    for (qsizetype i = 0; i < fields.size() && at < 0; ++i)
        if (shapedLikeTime(fields[i].trimmed()))
            at = i;
    if (at < 0)
        return fields.size() < 2 ? u"champs manquants"_s : u"heure manquante ou mal formée"_s;
    if (at == 0)
        return u"matricule manquant"_s;
    record.status = at + 1 < fields.size() ? numberOr(fields[at + 1], -1) : -1;
    record.verify = at + 2 < fields.size() ? numberOr(fields[at + 2], -1) : -1;
    return fill(record, fields[at - 1], fields[at]);
}

bool isPairForm(const QStringList& fields)
{
    const qsizetype eq = fields.first().indexOf(u'=');
    return eq > 0 && !isDigits(QStringView(fields.first()).left(eq));
}

} // namespace

QDateTime parsePushTime(QStringView text)
{
    if (!shapedLikeTime(text))
        return {};
    const QDate date(text.mid(0, 4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    const QTime time(text.mid(11, 2).toInt(), text.mid(14, 2).toInt(), text.mid(17, 2).toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

AttLogLines parseAttLog(const QByteArray& body)
{
    AttLogLines out;
    for (const QByteArray& raw : lines(body)) {
        const QString line = QString::fromUtf8(raw);
        const QStringList fields = line.split(u'\t');
        PushRecord record;
        const std::optional<QString> refused =
            isPairForm(fields) ? readPairs(fields, record) : readPositional(fields, record);
        if (refused)
            out.rejected.append({line, *refused});
        else
            out.records.append(std::move(record));
    }
    return out;
}

QList<Confirmation> parseConfirmations(const QByteArray& body)
{
    QList<Confirmation> out;
    for (const QByteArray& raw : lines(body)) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.startsWith(u"ID="_s))
            continue;
        Confirmation confirmation;
        bool hasCode = false;
        for (const QString& pair : line.split(u'&')) {
            const qsizetype eq = pair.indexOf(u'=');
            if (eq <= 0)
                continue;
            const QStringView key = QStringView(pair).left(eq);
            const QString value = pair.mid(eq + 1);
            if (key == u"ID")
                confirmation.id = value.trimmed();
            else if (key == u"Return") {
                bool ok = false;
                confirmation.code = value.trimmed().toInt(&ok);
                hasCode = ok;
            } else if (key == u"CMD")
                confirmation.echo = value.trimmed();
        }
        if (!confirmation.id.isEmpty() && hasCode)
            out.append(confirmation);
    }
    return out;
}

ClockCounters countersFromInfo(const QString& info)
{
    ClockCounters counters;
    const QStringList parts = info.split(u',');
    counters.firmware = parts.value(0).trimmed();
    bool ok = false;
    const int records = parts.value(3).trimmed().toInt(&ok);
    if (ok && records >= 0)
        counters.records = records;
    return counters;
}

ClockCounters countersFromPairs(const QByteArray& body)
{
    ClockCounters counters;
    for (const QByteArray& raw : lines(body)) {
        for (const QString& pair : QString::fromUtf8(raw).split(u',')) {
            const qsizetype eq = pair.indexOf(u'=');
            if (eq <= 0)
                continue;
            QString key = pair.left(eq).trimmed();
            if (key.startsWith(u'~'))
                key.remove(0, 1);
            const QString value = pair.mid(eq + 1).trimmed();
            if (key == u"DeviceName")
                counters.model = value;
            else if (key == u"FWVersion")
                counters.firmware = value;
            else if (key == u"AttLogCount" || key == u"TransactionCount") {
                bool ok = false;
                const int records = value.toInt(&ok);
                if (ok && records >= 0)
                    counters.records = records;
            }
        }
    }
    return counters;
}

QString timeZoneOption(int offsetSeconds)
{
    if (offsetSeconds % 3600 == 0)
        return QString::number(offsetSeconds / 3600);
    return QString::number(offsetSeconds / 60);
}

QByteArray optionsText(const OptionsReply& reply)
{
    auto stamp = [](const QString& value) { return value.isEmpty() ? u"None"_s : value; };
    const QStringList lines = {
        u"GET OPTION FROM: "_s + reply.serial,
        u"ATTLOGStamp="_s + stamp(reply.attLogStamp),
        u"OPERLOGStamp="_s + (reply.operLogStamp.isEmpty() ? u"9999"_s : reply.operLogStamp),
        u"ATTPHOTOStamp=None"_s,
        u"ErrorDelay=%1"_s.arg(reply.errorDelaySeconds),
        u"Delay=%1"_s.arg(reply.delaySeconds),
        u"TransTimes=00:00;14:05"_s,
        u"TransInterval=%1"_s.arg(reply.transIntervalMinutes),
        u"TransFlag=TransData AttLog\tOpLog"_s,
        u"TimeZone="_s + timeZoneOption(reply.offsetSeconds),
        u"Realtime=1"_s,
        u"Encrypt=None"_s,
        u"ServerVer=2.4.1"_s,
        u"PushProtVer=2.4.1"_s,
    };
    return (lines.join(u'\n') + u'\n').toUtf8();
}

QByteArray commandLine(const QString& id, const QString& command)
{
    return (u"C:%1:%2\n"_s.arg(id, command)).toUtf8();
}

} // namespace kova::push
