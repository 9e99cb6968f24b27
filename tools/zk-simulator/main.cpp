// kova-zk-simulator: a ZK-protocol time clock on a loopback address.

#include "tools/zk-simulator/SimulatorData.h"
#include "tools/zk-simulator/ZkSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace kova::zksim;

namespace {

QString description()
{
    return u"Simulates a ZK time clock over TCP on a loopback address.\n"
           "\n"
           "Users file (written back whenever a client writes or deletes a user), one line a user:\n"
           "    uid;user id;privilege;password;card;group;name\n"
           "    1;1001;0;;0;1;Ana Perez\n"
           "Log file, one line a punch (dates are sent as written, even impossible ones):\n"
           "    user id;YYYY-MM-DD HH:MM:SS[;verify mode[;in/out state[;work code]]]\n"
           "    1001;2024-03-15 08:30:45;1;0;0\n"
           "Lines starting with # are comments. A missing file is an empty one.\n"
           "\n"
           "The communication key, when one is required, is read from the file given with\n"
           "--key-file or from the environment variable KOVA_ZK_SIMULATOR_KEY, never from the\n"
           "command line. Once listening, one line \"listening on ADDRESS:PORT\" is printed."_s;
}

int failWith(const QString& message)
{
    QTextStream(stderr) << "kova-zk-simulator: " << message << Qt::endl;
    return 2;
}

std::optional<quint32> parseKey(const QString& text)
{
    bool ok = false;
    const quint32 key = text.trimmed().toUInt(&ok);
    return ok ? std::optional<quint32>(key) : std::nullopt;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"kova-zk-simulator"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    parser.addHelpOption();
    const QCommandLineOption address(u"address"_s, u"Loopback address to listen on (default 127.0.0.1)."_s,
                                     u"ip"_s, u"127.0.0.1"_s);
    const QCommandLineOption port(u"port"_s, u"TCP port (default 4370; 0 picks a free one)."_s, u"n"_s,
                                  u"4370"_s);
    const QCommandLineOption users(u"users"_s, u"Users file."_s, u"file"_s);
    const QCommandLineOption log(u"log"_s, u"Attendance log file."_s, u"file"_s);
    const QCommandLineOption generate(u"generate-log"_s,
                                      u"Append N generated punches to the log file first."_s, u"n"_s);
    const QCommandLineOption keyFile(u"key-file"_s, u"File holding the required communication key."_s,
                                     u"file"_s);
    const QCommandLineOption refuse(u"refuse"_s, u"Accept connections and close them at once."_s);
    const QCommandLineOption dropAfter(u"drop-after"_s,
                                       u"Close the connection after sending N log records."_s, u"n"_s);
    const QCommandLineOption stallAfter(u"stall-after"_s, u"Go silent after sending N log records."_s,
                                        u"n"_s);
    const QCommandLineOption delay(u"delay"_s, u"Wait this long before each packet sent."_s, u"ms"_s);
    const QCommandLineOption malformed(u"malformed"_s,
                                       u"Spoil the first table answer of each session: magic (wrong wrapper "
                                       u"bytes), length (impossible length), "
                                       "chunk (short chunk), table (byte count beyond the data) or size "
                                       "(a table larger than any clock's memory)."_s,
                                       u"kind"_s);
    const QCommandLineOption logFormat(u"log-format"_s, u"Attendance record size: 40 (default), 16 or 8."_s,
                                       u"bytes"_s, u"40"_s);
    const QCommandLineOption userFormat(u"user-format"_s, u"User record size: 72 (default) or 28."_s,
                                        u"bytes"_s, u"72"_s);
    const QCommandLineOption directLimit(u"direct-limit"_s,
                                         u"Tables up to this size are sent in one packet (default 1024)."_s,
                                         u"bytes"_s, u"1024"_s);
    const QCommandLineOption legacy(u"legacy"_s, u"Refuse buffered reads, as older firmware does."_s);
    const QCommandLineOption shortSizes(u"short-free-sizes"_s,
                                        u"Answer the counters request with 4 bytes."_s);
    const QCommandLineOption refuseWrites(u"refuse-writes"_s, u"Answer user writes with an error."_s);
    const QCommandLineOption latin1(u"latin1"_s, u"Names are Latin-1 on the device (default UTF-8)."_s);
    const QCommandLineOption encoding(
        u"encoding"_s, u"Code page of names on the device, e.g. windows-1256 (default UTF-8)."_s, u"name"_s);
    const QCommandLineOption trickle(
        u"trickle"_s, u"Send table data as small packets, one every this many milliseconds."_s, u"ms"_s);
    const QCommandLineOption trickleBytes(u"trickle-bytes"_s,
                                          u"Data bytes in each trickled packet (default 0: empty packets, "
                                          "without end)."_s,
                                          u"n"_s, u"0"_s);
    const QCommandLineOption clockOffset(u"clock-offset"_s,
                                         u"The clock's time ahead of this machine's, in seconds (negative: "
                                         "behind)."_s,
                                         u"seconds"_s);
    const QCommandLineOption reset(u"reset"_s, u"With --drop-after: reset the connection (RST) instead of "
                                               "closing it."_s);
    const QCommandLineOption afterFault(u"after-fault"_s,
                                        u"Connections opened after a fault: answer (default), refuse (close "
                                        "them at once) or ignore (never answer)."_s,
                                        u"mode"_s, u"answer"_s);
    const QCommandLineOption trace(u"trace"_s,
                                   u"Print each request received as \"received CONNECTION COMMAND\"."_s);
    parser.addOptions({reset, afterFault, trace});
    parser.addOptions({address,    port,        users,        log,        generate,     keyFile,
                       refuse,     dropAfter,   stallAfter,   delay,      malformed,    logFormat,
                       userFormat, directLimit, legacy,       shortSizes, refuseWrites, latin1,
                       encoding,   trickle,     trickleBytes, clockOffset});
    parser.process(app);

    SimulatorConfig config;
    bool ok = true;
    const auto number = [&](const QCommandLineOption& option) {
        bool parsed = false;
        const qint64 value = parser.value(option).toLongLong(&parsed);
        if (!parsed || value < 0)
            ok = false;
        return value;
    };
    const QHostAddress host(parser.value(address));
    const qint64 portNumber = number(port);
    config.logRecordSize = int(number(logFormat));
    config.userRecordSize = int(number(userFormat));
    config.directLimit = quint32(std::min<qint64>(number(directLimit), 0xFFFFFFFF));
    if (parser.isSet(dropAfter))
        config.dropAfterRecords = number(dropAfter);
    if (parser.isSet(stallAfter))
        config.stallAfterRecords = number(stallAfter);
    if (parser.isSet(delay))
        config.delayMs = int(std::min<qint64>(number(delay), 600000));
    if (parser.isSet(trickle))
        config.trickleMs = int(std::clamp<qint64>(number(trickle), 1, 600000));
    config.trickleBytes = int(std::min<qint64>(number(trickleBytes), 65536));
    if (parser.isSet(clockOffset)) {
        bool parsed = false;
        config.clockOffsetSecs = parser.value(clockOffset).toLongLong(&parsed);
        ok = ok && parsed;
    }
    const qint64 generated = parser.isSet(generate) ? number(generate) : 0;
    if (!ok || portNumber > 65535)
        return failWith(u"numeric option expected to hold a non-negative number"_s);
    if (config.logRecordSize != 40 && config.logRecordSize != 16 && config.logRecordSize != 8)
        return failWith(u"--log-format must be 40, 16 or 8"_s);
    if (config.userRecordSize != 72 && config.userRecordSize != 28)
        return failWith(u"--user-format must be 72 or 28"_s);
    if (parser.isSet(malformed)) {
        const std::optional<Malformation> kind = malformationFromName(parser.value(malformed));
        if (!kind)
            return failWith(u"--malformed must be magic, length, chunk, table or size"_s);
        config.malformation = *kind;
    }
    const std::optional<AfterFault> later = afterFaultFromName(parser.value(afterFault));
    if (!later)
        return failWith(u"--after-fault must be answer, refuse or ignore"_s);
    config.afterFault = *later;
    config.resetOnDrop = parser.isSet(reset);
    config.refuseConnections = parser.isSet(refuse);
    config.legacyOnly = parser.isSet(legacy);
    config.shortFreeSizes = parser.isSet(shortSizes);
    config.refuseWrites = parser.isSet(refuseWrites);
    if (parser.isSet(latin1))
        config.encoding = QStringConverter::Latin1;
    if (parser.isSet(encoding)) {
        const std::optional<kova::zk::TextEncoding> named =
            kova::zk::TextEncoding::fromName(parser.value(encoding));
        if (!named)
            return failWith(u"unknown encoding %1"_s.arg(parser.value(encoding)));
        config.encoding = *named;
    }
    if (parser.isSet(keyFile)) {
        QFile file(parser.value(keyFile));
        if (!file.open(QIODevice::ReadOnly))
            return failWith(u"%1: %2"_s.arg(file.fileName(), file.errorString()));
        config.commKey = parseKey(QString::fromUtf8(file.readAll()));
        if (!config.commKey)
            return failWith(u"%1 does not hold a numeric key"_s.arg(file.fileName()));
    } else if (qEnvironmentVariableIsSet("KOVA_ZK_SIMULATOR_KEY")) {
        config.commKey = parseKey(qEnvironmentVariable("KOVA_ZK_SIMULATOR_KEY"));
        if (!config.commKey)
            return failWith(u"KOVA_ZK_SIMULATOR_KEY does not hold a numeric key"_s);
    }
    if (host.isNull() || !host.isLoopback())
        return failWith(u"%1 is not a loopback address (127.0.0.0/8 or ::1)"_s.arg(parser.value(address)));

    QList<kova::zk::UserRecord> userList;
    QList<LogEntry> logList;
    QString error;
    if (parser.isSet(users) && !loadUsers(parser.value(users), &userList, &error))
        return failWith(error);
    if (parser.isSet(log) && !loadLog(parser.value(log), &logList, &error))
        return failWith(error);
    if (generated > 0) {
        const QDateTime start(QDate(2024, 1, 1), QTime(7, 0), Qt::UTC);
        logList.append(generateLog(generated, userList, start));
        if (parser.isSet(log) && !saveLog(parser.value(log), logList, &error))
            return failWith(error);
    }

    ZkSimulator simulator(config);
    simulator.setUsers(userList);
    simulator.setLog(logList);
    if (parser.isSet(users))
        simulator.setUsersFile(parser.value(users));
    if (!simulator.listen(host, quint16(portNumber), &error))
        return failWith(error);
    QTextStream out(stdout);
    if (parser.isSet(trace))
        QObject::connect(&simulator, &ZkSimulator::commandReceived, &simulator,
                         [&out](int connection, quint16 command) {
                             out << "received " << commandLine({connection, command}) << Qt::endl;
                         });
    out << "listening on " << simulator.address().toString() << ':' << simulator.port() << " ("
        << userList.size() << " users, " << logList.size() << " log records)" << Qt::endl;
    return app.exec();
}
