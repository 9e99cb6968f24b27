#include "devices/DeviceScan.h"

#include "devices/U_ZkTeco.h"

#include <QHash>
#include <QSqlQuery>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// Wait for a TCP probe's answer: a clock on the local network accepts in a few
// milliseconds; a dead address never answers, and the scan walks up to 254 of them.
constexpr int kConnectProbeMs = 200;
constexpr int kClockPort = 4370;

quint16 checksum(const unsigned char* data, size_t size)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (size % 2)
        sum += quint32(data[size - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

class Socket
{
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

PingResult pingAddress(const QString& address, int waitMs)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &target.sin_addr) != 1)
        return PingResult::NoReply;
    // An unprivileged ICMP socket where the system allows it, a raw one otherwise.
    Socket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    Socket rawSocket(socket.fd() < 0 ? ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP) : -1);
    const int fd = socket.fd() >= 0 ? socket.fd() : rawSocket.fd();
    const bool raw = socket.fd() < 0;
    if (fd < 0)
        return PingResult::NotPermitted;

    unsigned char packet[16] = {ICMP_ECHO, 0, 0, 0, 0x4B, 0x56, 0, 1, 'K', 'O', 'V', 'A', 'P', 'I', 'N', 'G'};
    const quint16 sum = checksum(packet, sizeof packet);
    packet[2] = quint8(sum >> 8);
    packet[3] = quint8(sum & 0xFF);
    if (::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&target), sizeof target) < 0)
        return PingResult::NoReply;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() < 0)
            return PingResult::NoReply;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            return PingResult::NoReply;
        unsigned char reply[1500];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t n =
            ::recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (n <= 0)
            return PingResult::NoReply;
        size_t offset = 0;
        if (raw) {
            if (size_t(n) < sizeof(iphdr))
                continue;
            offset = size_t(reinterpret_cast<const iphdr*>(reply)->ihl) * 4;
        }
        if (size_t(n) < offset + 8 || from.sin_addr.s_addr != target.sin_addr.s_addr)
            continue;
        if (reply[offset] == ICMP_ECHOREPLY)
            return PingResult::Reply;
    }
}

bool connectProbe(const QString& address, int port, int waitMs)
{
    QTcpSocket socket;
    socket.connectToHost(address, quint16(port));
    const bool connected = socket.waitForConnected(waitMs);
    socket.abort();
    return connected;
}

QString probeMethodText(ProbeMethod method)
{
    return method == ProbeMethod::Icmp
               ? u"ping ICMP"_s
               : u"connexion TCP (le système refuse le ping ICMP à cet utilisateur)"_s;
}

ProbeResult ProbeAddress(const QString& address, int port, int waitMs, TimeClockOptions options)
{
    ProbeResult result;
    switch (pingAddress(address, waitMs)) {
    case PingResult::Reply:
        break;
    case PingResult::NoReply:
        return result;
    case PingResult::NotPermitted:
        result.method = ProbeMethod::Tcp;
        if (!connectProbe(address, port, kConnectProbeMs))
            return result;
        break;
    }
    TimeClockDevice device(std::move(options));
    if (!device.openDevice(address, port)) {
        // A refused connection is an ordinary "nobody there"; anything else is worth telling.
        if (device.lastError().kind != DeviceError::Kind::Refused || result.method == ProbeMethod::Tcp)
            result.detail = device.lastError().message;
        return result;
    }
    device.closeDevice();
    result.found = true;
    return result;
}

QString ScanOutcome::text() const
{
    switch (kind) {
    case Kind::Registered:
        return u"%1 : pointeuse ajoutée sous le numéro %2"_s.arg(address, number);
    case Kind::AlreadyRegistered:
        return u"%1 : déjà enregistrée (n° %2), ignorée"_s.arg(address, number);
    case Kind::NotSaved:
        return u"%1 : pointeuse trouvée mais non enregistrée sous le numéro %2 : %3"_s.arg(address, number,
                                                                                           detail);
    case Kind::NoAnswer:
        break;
    }
    return detail.isEmpty() ? u"%1 : pas de réponse"_s.arg(address)
                            : u"%1 : pas de pointeuse utilisable : %2"_s.arg(address, detail);
}

int ScanResult::count(ScanOutcome::Kind kind) const
{
    return int(std::count_if(addresses.cbegin(), addresses.cend(),
                             [kind](const ScanOutcome& o) { return o.kind == kind; }));
}

QStringList ScanResult::summary() const
{
    if (!error.isEmpty())
        return {error};
    QStringList lines;
    if (method)
        lines << u"Sonde : %1."_s.arg(probeMethodText(*method));
    for (const ScanOutcome& outcome : addresses)
        if (outcome.kind != ScanOutcome::Kind::NoAnswer || !outcome.detail.isEmpty())
            lines << outcome.text() + u'.';
    if (cancelled)
        lines << u"Recherche interrompue par l'utilisateur après %1."_s.arg(
            lastProbed.isEmpty() ? u"aucune adresse"_s : lastProbed);
    lines << u"%1 pointeuse(s) ajoutée(s), %2 déjà enregistrée(s), %3 adresse(s) sans pointeuse."_s.arg(added)
                 .arg(count(ScanOutcome::Kind::AlreadyRegistered))
                 .arg(count(ScanOutcome::Kind::NoAnswer));
    return lines;
}

DeviceScan::DeviceScan(DbRef db, TimeClockOptions options)
    : m_db(std::move(db)), m_options(std::move(options))
{}

ScanResult DeviceScan::ScanAddressRange(const QString& ip1, const QString& ip2, JobProgress* progress)
{
    ScanResult result;
    const auto stop = [&](const QString& message) {
        result.error = message;
        return result;
    };

    // The register: the last number in text order, and the addresses it holds.
    QSqlQuery numbers(m_db.db);
    numbers.setForwardOnly(true);
    DbError error;
    if (!execSql(numbers, u"SELECT N_POINTEUS, IP FROM POINTEUS ORDER BY N_POINTEUS"_s, {}, &error,
                 "ScanAddressRange"))
        return stop(error.text);
    QString lastNumber;
    QHash<QString, QStringList> registered; // address -> device numbers
    while (numbers.next()) {
        lastNumber = numbers.value(0).toString();
        registered[numbers.value(1).toString().trimmed()] << lastNumber;
    }
    numbers.finish();
    bool ok = true;
    int counter = lastNumber.isEmpty() ? 0 : lastNumber.trimmed().toInt(&ok);
    if (!ok)
        return stop(u"'%1' n'est pas un numéro de pointeuse valide."_s.arg(lastNumber));

    const QStringList from = ip1.trimmed().split(u'.');
    const QStringList to = ip2.trimmed().split(u'.');
    if (from.size() != 4 || to.size() != 4)
        return stop(u"IP invalide"_s);
    if (from.mid(0, 3) != to.mid(0, 3))
        return stop(u"La plage doit être sur le même sous-réseau (ex: 192.168.1.x)"_s);
    const QString prefix = from.mid(0, 3).join(u'.') + u'.';
    bool firstOk = false;
    bool lastOk = false;
    int firstHost = from[3].toInt(&firstOk);
    int lastHost = to[3].toInt(&lastOk);
    if (!firstOk)
        firstHost = -1;
    if (!lastOk)
        lastHost = -1;
    if (firstHost < 1 || lastHost > 254 || lastHost < firstHost)
        return stop(u"Valeur d'IP incorrecte"_s);

    const int total = lastHost - firstHost + 1;
    for (int host = firstHost; host <= lastHost; ++host) {
        if (progress && progress->cancelRequested()) {
            result.cancelled = true;
            break;
        }
        ScanOutcome outcome;
        outcome.address = prefix + QString::number(host);
        result.lastProbed = outcome.address;
        if (progress) {
            progress->setStep(u"Recherche de pointeuses : %1"_s.arg(outcome.address), total);
            progress->setCount(host - firstHost, total);
        }
        const auto known = registered.constFind(outcome.address);
        if (known != registered.cend()) {
            outcome.kind = ScanOutcome::Kind::AlreadyRegistered;
            outcome.number = known->join(u", "_s);
            result.addresses << outcome;
            continue;
        }
        const ProbeResult probed =
            probe ? probe(outcome.address) : ProbeAddress(outcome.address, kClockPort, 10, m_options);
        result.method = probed.method;
        outcome.detail = probed.detail;
        if (probed.found) {
            ++counter;
            outcome.number = u"%1"_s.arg(counter, 2, 10, QLatin1Char('0'));
            QSqlQuery insert(m_db.db);
            DbError refused;
            if (execSql(insert,
                        u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, MODELE, PROTOCOLE)"
                        " VALUES (?, ?, ?, ?, ?)"_s,
                        {outcome.number, outcome.address, kClockPort, U_ZkTeco::zkProtocole(),
                         U_ZkTeco::zkProtocole()},
                        &refused, "ScanAddressRange")) {
                outcome.kind = ScanOutcome::Kind::Registered;
                registered[outcome.address] << outcome.number;
                ++result.added;
            } else {
                outcome.kind = ScanOutcome::Kind::NotSaved;
                outcome.detail = refused.text;
            }
        }
        result.addresses << outcome;
    }
    if (progress && !result.cancelled)
        progress->setCount(total, total);
    return result;
}

} // namespace kova
