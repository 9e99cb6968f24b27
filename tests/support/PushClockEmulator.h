#pragma once

// A ZK-family clock in push mode, as the tests need one: a plain HTTP/1.1 client on
// QTcpSocket (one request per connection, as the clocks do), written from the protocol's
// description and not from the receiver's code. It holds an attendance log and a user
// list, uploads, polls, runs the commands it gets and confirms them.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

namespace kova::test {

struct HttpReply
{
    int status = 0; // 0: no answer
    QByteArray body;
    QMap<QByteArray, QByteArray> headers; // names in lower case
};

class PushClockEmulator
{
public:
    struct Record
    {
        QString pin;
        QDateTime moment;
    };
    struct Command
    {
        QString id;
        QString text;
    };

    PushClockEmulator(QString serial, quint16 port, QString sourceAddress = QStringLiteral("127.0.0.1"));

    // One request: the request line's target (path and query), the body, extra headers.
    HttpReply request(const QByteArray& method, const QByteArray& target, const QByteArray& body = {},
                      const QList<QByteArray>& headers = {}) const;
    // Bytes written as they are, then the answer (or none within `waitMs`).
    HttpReply raw(const QByteArray& bytes, int waitMs = 10000) const;

    HttpReply registration() const;
    // POST table=ATTLOG with the lines as given, LF-separated and LF-ended.
    HttpReply uploadLines(const QList<QByteArray>& lines,
                          const QString& stamp = QStringLiteral("9999")) const;
    // The standard 7-field line of a record.
    static QByteArray line(const Record& record);
    HttpReply poll(const QString& info = {}) const;
    static QList<Command> commandsOf(const QByteArray& pollBody);
    HttpReply confirm(const QList<std::pair<QString, int>>& results,
                      const QString& echo = QStringLiteral("DATA")) const;

    // The clock's own side: its log, its users (PIN -> name), and one round of commands:
    // a poll, each command run (a query re-uploads its period from the log, a user query
    // its users as USER lines), confirmed.
    QList<Record> log;
    QHash<QString, QString> users;
    QList<Command> runCommands();

private:
    QString m_serial;
    quint16 m_port;
    QString m_source;
};

} // namespace kova::test
