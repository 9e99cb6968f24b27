#include "DeviceScan.h"

#include "Prompt.h"
#include "TData1.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSqlQuery>

#include <arpa/inet.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace kova {

namespace {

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

bool pingAddress(const QString& address, int waitMs)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &target.sin_addr) != 1)
        return false;
    // An unprivileged ICMP socket where the system allows it, a raw one otherwise.
    bool raw = false;
    Socket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    Socket rawSocket(socket.fd() < 0 ? ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP) : -1);
    const int fd = socket.fd() >= 0 ? socket.fd() : rawSocket.fd();
    raw = socket.fd() < 0;
    if (fd < 0)
        return false;

    unsigned char packet[16] = {ICMP_ECHO, 0, 0, 0, 0x4B, 0x56, 0, 1, 'K', 'O', 'V', 'A', 'P', 'I', 'N', 'G'};
    const quint16 sum = checksum(packet, sizeof packet);
    packet[2] = quint8(sum >> 8);
    packet[3] = quint8(sum & 0xFF);
    if (::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&target), sizeof target) < 0)
        return false;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            return false;
        unsigned char reply[1500];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t n = ::recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (n <= 0)
            return false;
        size_t offset = 0;
        if (raw) {
            if (size_t(n) < sizeof(iphdr))
                continue;
            offset = size_t(reinterpret_cast<const iphdr*>(reply)->ihl) * 4;
        }
        if (size_t(n) < offset + 8 || from.sin_addr.s_addr != target.sin_addr.s_addr)
            continue;
        if (reply[offset] == ICMP_ECHOREPLY)
            return true;
    }
}

bool ProbeAddress(const QString& address, int port, int waitMs, TimeClockOptions options)
{
    const bool answered = pingAddress(address, waitMs);
    QCoreApplication::processEvents();
    if (!answered)
        return false;
    TimeClockDevice device(std::move(options));
    if (!device.openDevice(address, port))
        return false;
    device.closeDevice();
    return true;
}

DeviceScan::DeviceScan(TData1& data) : m_data(data) {}

int DeviceScan::ScanAddressRange(const QString& ip1, const QString& ip2)
{
    Prompt& prompt = m_data.prompt();
    int added = 0;
    auto finish = [&](const QString& message) {
        if (!message.isEmpty())
            prompt.message(message);
        prompt.message(QStringLiteral("Terminer."));
        return added;
    };

    QSqlQuery numbers(m_data.C1());
    DbError error;
    if (!execSql(numbers, QStringLiteral("SELECT N_POINTEUS FROM POINTEUS ORDER BY N_POINTEUS"), {}, &error,
                 "ScanAddressRange"))
        return finish(error.text);
    QString lastNumber;
    while (numbers.next())
        lastNumber = numbers.value(0).toString();
    numbers.finish();
    bool ok = true;
    int counter = lastNumber.isEmpty() ? 0 : lastNumber.trimmed().toInt(&ok);
    if (!ok)
        return finish(QStringLiteral("'%1' n'est pas un numéro de pointeuse valide.").arg(lastNumber));

    const QStringList from = ip1.trimmed().split(u'.');
    const QStringList to = ip2.trimmed().split(u'.');
    if (from.size() != 4 || to.size() != 4)
        return finish(QStringLiteral("IP invalide"));
    if (from.mid(0, 3) != to.mid(0, 3))
        return finish(QStringLiteral("La plage doit être sur le même sous-réseau (ex: 192.168.1.x)"));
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
        return finish(QStringLiteral("Valeur d'IP incorrecte"));

    for (int host = firstHost; host <= lastHost; ++host) {
        const QString address = prefix + QString::number(host);
        probing(address);
        QCoreApplication::processEvents();
        if (!probe(address))
            continue;
        ++counter;
        QSqlQuery insert(m_data.C1());
        if (execSql(insert,
                    QStringLiteral("INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, MODELE, PROTOCOLE)"
                                   " VALUES (?, ?, 4370, 'ZkTeco', 'ZkTeco')"),
                    {QStringLiteral("%1").arg(counter, 2, 10, QLatin1Char('0')), address}, nullptr, "ScanAddressRange"))
            ++added;
        QCoreApplication::processEvents();
    }
    m_data.openPOINTEUS();
    return finish({});
}

} // namespace kova
