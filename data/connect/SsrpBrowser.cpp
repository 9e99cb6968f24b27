#include "data/connect/SsrpBrowser.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

constexpr char ClntBcastEx = 0x02;
constexpr char ClntUcastEx = 0x03;
constexpr char SvrResp = 0x05;

} // namespace

SsrpBrowser::SsrpBrowser() : SsrpBrowser(Options{}) {}

SsrpBrowser::SsrpBrowser(const Options& options) : m_options(options)
{
    hardwareAddress = [](const QString& ip) { return arpTableAddress(ip); };
    domain = QHostInfo::localDomainName();
}

QByteArray SsrpBrowser::requestFor(const QHostAddress& address)
{
    return QByteArray(1, address == QHostAddress(QHostAddress::Broadcast) ? ClntBcastEx : ClntUcastEx);
}

QList<SsrpInstance> SsrpBrowser::parseResponse(const QByteArray& datagram)
{
    if (datagram.size() < 3 || datagram.at(0) != SvrResp)
        return {};
    const int size = quint8(datagram.at(1)) | (quint8(datagram.at(2)) << 8);
    if (size == 0 || datagram.size() - 3 < size)
        return {};
    // The records are "key;value;..." pairs, each record ending with ";;".
    const QString text = QString::fromLocal8Bit(datagram.mid(3, size));
    QList<SsrpInstance> instances;
    for (const QString& record : text.split(u";;"_s, Qt::SkipEmptyParts)) {
        const QStringList parts = record.split(u';');
        SsrpInstance instance;
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
            const QString key = parts[i].trimmed();
            const QString value = parts[i + 1].trimmed();
            if (key.compare(u"ServerName", Qt::CaseInsensitive) == 0)
                instance.serverName = value;
            else if (key.compare(u"InstanceName", Qt::CaseInsensitive) == 0)
                instance.instanceName = value;
            else if (key.compare(u"Version", Qt::CaseInsensitive) == 0)
                instance.version = value;
            else if (key.compare(u"tcp", Qt::CaseInsensitive) == 0)
                instance.tcpPort = value;
        }
        if (!instance.serverName.isEmpty())
            instances << instance;
    }
    return instances;
}

QString SsrpBrowser::arpTableAddress(const QString& ip, const QString& table)
{
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // "IP address  HW type  Flags  HW address  Mask  Device", one line per neighbour.
    while (!file.atEnd()) {
        const QStringList fields = QString::fromLatin1(file.readLine()).split(u' ', Qt::SkipEmptyParts);
        if (fields.size() >= 4 && fields[0] == ip && fields[3] != u"00:00:00:00:00:00")
            return fields[3].toUpper();
    }
    return {};
}

QList<NetworkServer> SsrpBrowser::sqlServers()
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        return {};
    const QByteArray request = requestFor(m_options.address);
    if (socket.writeDatagram(request, m_options.address, m_options.port) != request.size())
        return {};
    QList<NetworkServer> servers;
    const bool unicast = request.at(0) == ClntUcastEx;
    QDeadlineTimer deadline(m_options.waitMs);
    while (!deadline.hasExpired() && socket.waitForReadyRead(int(deadline.remainingTime()))) {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram();
            bool ok = false;
            const QHostAddress sender(datagram.senderAddress().toIPv4Address(&ok));
            if (!ok)
                continue;
            for (const SsrpInstance& instance : parseResponse(datagram.data())) {
                const QString ip = sender.toString();
                const bool known = std::any_of(servers.begin(), servers.end(), [&](const NetworkServer& s) {
                    return s.ip == ip && s.ordinateur.compare(instance.serverName, Qt::CaseInsensitive) == 0;
                });
                if (!known)
                    servers << NetworkServer{u"MSSQL"_s, instance.serverName, ip,
                                             hardwareAddress ? hardwareAddress(ip) : QString(), domain};
            }
        }
        // One machine asked: its answer is all there is.
        if (unicast && !servers.isEmpty())
            break;
    }
    return servers;
}

} // namespace kova
