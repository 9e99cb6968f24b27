#include "tests/support/PushClockEmulator.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace kova::test {

namespace {

// Largest number of attendance lines in one upload when a query is answered.
constexpr int BatchLines = 128;

// A status of 0 means the blank line after the headers has not arrived; raw() relies on this to
// keep reading.
HttpReply parseReply(const QByteArray& data)
{
    HttpReply reply;
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return reply;
    const QList<QByteArray> head = data.left(end).split('\n');
    const QList<QByteArray> status = head.value(0).trimmed().split(' ');
    reply.status = status.value(1).toInt();
    // Names are lowercased so that lookups don't depend on the server's spelling. Trimming also
    // drops the '\r' left by splitting on '\n'.
    for (qsizetype i = 1; i < head.size(); ++i) {
        const qsizetype colon = head[i].indexOf(':');
        if (colon > 0)
            reply.headers.insert(head[i].left(colon).trimmed().toLower(), head[i].mid(colon + 1).trimmed());
    }
    reply.body = data.mid(end + 4);
    if (reply.headers.contains("content-length"))
        reply.body = reply.body.left(reply.headers.value("content-length").toInt());
    return reply;
}

// Changes the time spec without converting, so 14:00:00 in the text becomes 14:00:00 UTC.
QDateTime timeOf(const QString& text)
{
    QDateTime moment = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
    moment.setTimeSpec(Qt::UTC);
    return moment;
}

// Skips the three command words, then splits on tabs, so a value may hold spaces: in "DATA UPDATE
// USERINFO PIN=7\tName=Ann B" the key Name gives "Ann B". A missing key gives an empty string.
QString field(const QString& command, const QString& key)
{
    for (const QString& pair : command.section(u' ', 3).split(u'\t')) {
        if (pair.startsWith(key + u'='))
            return pair.mid(key.size() + 1);
    }
    return {};
}

} // namespace

PushClockEmulator::PushClockEmulator(QString serial, quint16 port, QString sourceAddress)
    : m_serial(std::move(serial)), m_port(port), m_source(std::move(sourceAddress))
{}

HttpReply PushClockEmulator::raw(const QByteArray& bytes, int waitMs) const
{
    QTcpSocket socket;
    // Binding comes before connecting, so that the connection leaves from this clock's own
    // address; port 0 lets the system pick the port.
    socket.bind(QHostAddress(m_source), 0);
    socket.connectToHost(QHostAddress(u"127.0.0.1"_s), m_port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(bytes);
    socket.flush();
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    // Reading ends when the announced body is complete, the server closes the connection, or
    // waitMs has passed.
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < waitMs) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(100);
        if (socket.waitForReadyRead(100))
            data += socket.readAll();
        // The whole buffer is parsed again after each read. With Content-Length 10 and 4 body
        // bytes received, the loop goes on.
        const HttpReply partial = parseReply(data);
        if (partial.status != 0 && partial.headers.contains("content-length") &&
            partial.body.size() >= partial.headers.value("content-length").toInt())
            return partial;
    }
    // Bytes may still be buffered after the server has closed. A reply without Content-Length is
    // also returned from here.
    data += socket.readAll();
    return parseReply(data);
}

HttpReply PushClockEmulator::request(const QByteArray& method, const QByteArray& target,
                                     const QByteArray& body, const QList<QByteArray>& headers) const
{
    QByteArray bytes = method + ' ' + target + " HTTP/1.1\r\n";
    bytes += "Host: 127.0.0.1:" + QByteArray::number(m_port) + "\r\n";
    bytes += "User-Agent: iClock Proxy/1.09\r\nConnection: close\r\nAccept: */*\r\n";
    for (const QByteArray& header : headers)
        bytes += header + "\r\n";
    if (method == "POST")
        bytes += "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "\r\n" + body;
    return raw(bytes);
}

HttpReply PushClockEmulator::registration() const
{
    return request("GET", "/iclock/cdata?SN=" + m_serial.toUtf8() + "&options=all&pushver=2.4.1&language=69");
}

// The PIN, the time and five fixed fields, separated by tabs. The line break is added by
// uploadLines().
QByteArray PushClockEmulator::line(const Record& record)
{
    return record.pin.toUtf8() + '\t' + record.moment.toString(u"yyyy-MM-dd HH:mm:ss"_s).toUtf8() +
           "\t0\t1\t0\t0\t0";
}

HttpReply PushClockEmulator::uploadLines(const QList<QByteArray>& lines, const QString& stamp) const
{
    QByteArray body;
    for (const QByteArray& l : lines)
        body += l + '\n';
    return request("POST", "/iclock/cdata?SN=" + m_serial.toUtf8() + "&table=ATTLOG&Stamp=" + stamp.toUtf8(),
                   body);
}

HttpReply PushClockEmulator::poll(const QString& info) const
{
    QByteArray target = "/iclock/getrequest?SN=" + m_serial.toUtf8();
    // Encoded because characters such as '&' would otherwise end the parameter.
    if (!info.isEmpty())
        target += "&INFO=" + QUrl::toPercentEncoding(info);
    return request("GET", target);
}

QList<PushClockEmulator::Command> PushClockEmulator::commandsOf(const QByteArray& pollBody)
{
    QList<Command> commands;
    for (const QByteArray& raw : pollBody.split('\n')) {
        const QString l = QString::fromUtf8(raw).trimmed();
        if (!l.startsWith(u"C:"_s))
            continue;
        // Only the first colon after the id separates, so times in the text stay whole: "C:12:DATA
        // QUERY" has it at index 4, giving id "12" and text "DATA QUERY".
        const qsizetype second = l.indexOf(u':', 2);
        commands.append({l.mid(2, second - 2), l.mid(second + 1)});
    }
    return commands;
}

HttpReply PushClockEmulator::confirm(const QList<std::pair<QString, int>>& results, const QString& echo) const
{
    QByteArray body;
    for (const auto& [id, code] : results)
        body += "ID=" + id.toUtf8() + "&Return=" + QByteArray::number(code) + "&CMD=" + echo.toUtf8() + '\n';
    return request("POST", "/iclock/devicecmd?SN=" + m_serial.toUtf8(), body);
}

// Commands run in the order received, and one confirmation covers them all after any uploads. The
// commands are returned so that a test can check what was sent; a poll without commands confirms
// nothing.
QList<PushClockEmulator::Command> PushClockEmulator::runCommands()
{
    const HttpReply polled = poll();
    const QList<Command> commands = commandsOf(polled.body);
    QList<std::pair<QString, int>> results;
    for (const Command& command : commands) {
        // Stays as the result of a command that no branch below recognises.
        int code = -1002;
        if (command.text.startsWith(u"DATA UPDATE USERINFO "_s)) {
            users.insert(field(command.text, u"PIN"_s), field(command.text, u"Name"_s));
            code = 0;
        } else if (command.text.startsWith(u"DATA DELETE USERINFO "_s)) {
            // Removing a PIN that is not held reports -10.
            code = users.remove(field(command.text, u"PIN"_s)) > 0 ? 0 : -10;
        } else if (command.text.startsWith(u"DATA QUERY USERINFO"_s)) {
            // Its users as USER lines of the operation log, then the confirmation.
            const QString pin = field(command.text, u"PIN"_s);
            QByteArray body;
            for (auto it = users.cbegin(); it != users.cend(); ++it)
                if (pin.isEmpty() || it.key() == pin)
                    body += "USER PIN=" + it.key().toUtf8() + "\tName=" + it.value().toUtf8() +
                            "\tPri=0\tPasswd=\tCard=\tGrp=1\tTZ=0000000000000000\tVerify=0\n";
            // Only a query for one PIN can fail with -10; a query for all users on an empty clock
            // reports 0 and uploads nothing.
            code = body.isEmpty() && !pin.isEmpty() ? -10 : 0;
            if (!body.isEmpty())
                request("POST", "/iclock/cdata?SN=" + m_serial.toUtf8() + "&table=OPERLOG&Stamp=9999", body);
        } else if (command.text.startsWith(u"DATA QUERY ATTLOG "_s)) {
            // Both ends of the period are included. A period without records reports -1.
            const QDateTime from = timeOf(field(command.text, u"StartTime"_s));
            const QDateTime to = timeOf(field(command.text, u"EndTime"_s));
            QList<QByteArray> lines;
            for (const Record& record : log)
                if (record.moment >= from && record.moment <= to)
                    lines << line(record);
            code = lines.isEmpty() ? -1 : 0;
            // 300 lines go out as 128, 128 and 44, since mid() stops at the end of the list.
            for (qsizetype at = 0; at < lines.size(); at += BatchLines)
                uploadLines(lines.mid(at, BatchLines));
        }
        results.append({command.id, code});
    }
    if (!results.isEmpty())
        confirm(results);
    return commands;
}

} // namespace kova::test
