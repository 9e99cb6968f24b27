#include "data/connect/SsrpBrowser.h"
#include "data/connect/TF_Liste_Serveur.h"

#include <QNetworkDatagram>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {

QByteArray svrResp(const QByteArray& data)
{
    QByteArray datagram(1, 0x05);
    datagram.append(char(data.size() & 0xFF));
    datagram.append(char((data.size() >> 8) & 0xFF));
    return datagram + data;
}

const QByteArray TwoInstances =
    "ServerName;SRV-COMPTA;InstanceName;MSSQLSERVER;IsClustered;No;Version;15.0.2000.5;"
    "tcp;1433;;ServerName;SRV-COMPTA;InstanceName;PAIE;IsClustered;No;"
    "Version;16.0.1000.6;tcp;49712;np;\\\\SRV-COMPTA\\pipe\\MSSQL$PAIE\\sql\\query;;";

// A SQL Server Browser on a loopback address, answering on its own thread: the browser
// under test waits without an event loop.
class Responder : public QThread
{
public:
    explicit Responder(const QString& address) : m_address(address)
    {
        m_socket.bind(QHostAddress(m_address), 0);
        m_port = m_socket.localPort();
        m_socket.moveToThread(this);
    }
    ~Responder() override { wait(); }

    quint16 port() const { return m_port; }
    QList<QByteArray> answers;
    QByteArray received;

protected:
    void run() override
    {
        if (!m_socket.waitForReadyRead(10000))
            return;
        const QNetworkDatagram request = m_socket.receiveDatagram();
        received = request.data();
        for (const QByteArray& answer : std::as_const(answers))
            m_socket.writeDatagram(answer, request.senderAddress(), request.senderPort());
    }

private:
    QString m_address;
    QUdpSocket m_socket;
    quint16 m_port = 0;
};

} // namespace

// The SQL Server Browser client: requests, answers and the server list, on loopback only.
class TestSsrp : public QObject
{
    Q_OBJECT
private slots:
    void parsesAnswers_data();
    void parsesAnswers();
    void asksBroadcastOrOneMachine();
    void listsTheMachineThatAnswered();
    void silenceGivesAnEmptyList();
    void readsTheAddressResolutionTable();
    void serverListShowsTheAnnouncedServer();
};

void TestSsrp::parsesAnswers_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("instances"); // "server/instance/version/port"
    QTest::newRow("two instances") << svrResp(TwoInstances)
                                   << QStringList{u"SRV-COMPTA/MSSQLSERVER/15.0.2000.5/1433"_s,
                                                  u"SRV-COMPTA/PAIE/16.0.1000.6/49712"_s};
    QTest::newRow("no tcp") << svrResp("ServerName;X;InstanceName;Y;IsClustered;No;Version;11.0;;")
                            << QStringList{u"X/Y/11.0/"_s};
    QTest::newRow("not a response") << QByteArray("\x04\x05\x00ServerName;X;;", 16) << QStringList();
    QTest::newRow("size beyond the data") << QByteArray("\x05\xFF\x00ServerName;X;;", 16) << QStringList();
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("no server name") << svrResp("InstanceName;Y;;") << QStringList();
}

void TestSsrp::parsesAnswers()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, instances);
    QStringList got;
    for (const SsrpInstance& i : SsrpBrowser::parseResponse(datagram))
        got << u"%1/%2/%3/%4"_s.arg(i.serverName, i.instanceName, i.version, i.tcpPort);
    QCOMPARE(got, instances);
}

void TestSsrp::asksBroadcastOrOneMachine()
{
    QCOMPARE(SsrpBrowser::requestFor(QHostAddress(QHostAddress::Broadcast)), QByteArray(1, 0x02));
    QCOMPARE(SsrpBrowser::requestFor(QHostAddress(u"127.0.0.1"_s)), QByteArray(1, 0x03));
    QCOMPARE(SsrpBrowser::Options{}.port, quint16(1434));
}

void TestSsrp::listsTheMachineThatAnswered()
{
    Responder responder(u"127.0.0.1"_s);
    QVERIFY(responder.port() != 0);
    responder.answers = {QByteArray("garbage"), svrResp(TwoInstances)};
    responder.start();
    SsrpBrowser browser({QHostAddress(u"127.0.0.1"_s), responder.port(), 3000});
    QStringList asked;
    browser.hardwareAddress = [&](const QString& ip) {
        asked << ip;
        return u"0A:1B:2C:3D:4E:5F"_s;
    };
    browser.domain = u"WORKGROUP"_s;
    const QList<NetworkServer> servers = browser.sqlServers();
    responder.wait();
    QCOMPARE(responder.received, QByteArray(1, 0x03));
    QCOMPARE(servers.size(), 1); // two instances, one machine
    QCOMPARE(servers[0].serveur, u"MSSQL"_s);
    QCOMPARE(servers[0].ordinateur, u"SRV-COMPTA"_s);
    QCOMPARE(servers[0].ip, u"127.0.0.1"_s);
    QCOMPARE(servers[0].mac, u"0A:1B:2C:3D:4E:5F"_s);
    QCOMPARE(servers[0].domain, u"WORKGROUP"_s);
    QCOMPARE(asked, QStringList{u"127.0.0.1"_s});
}

void TestSsrp::silenceGivesAnEmptyList()
{
    Responder responder(u"127.0.0.1"_s);
    responder.start();
    QElapsedTimer clock;
    clock.start();
    SsrpBrowser browser({QHostAddress(u"127.0.0.1"_s), responder.port(), 300});
    QVERIFY(browser.sqlServers().isEmpty());
    QVERIFY(clock.elapsed() < 3000);
    responder.wait();
    QCOMPARE(responder.received, QByteArray(1, 0x03));
}

void TestSsrp::readsTheAddressResolutionTable()
{
    QTemporaryFile table;
    QVERIFY(table.open());
    table.write("IP address       HW type     Flags       HW address            Mask     Device\n"
                "192.0.2.7        0x1         0x2         0a:1b:2c:3d:4e:5f     *        eth0\n"
                "192.0.2.8        0x1         0x0         00:00:00:00:00:00     *        eth0\n");
    table.close();
    QCOMPARE(SsrpBrowser::arpTableAddress(u"192.0.2.7"_s, table.fileName()), u"0A:1B:2C:3D:4E:5F"_s);
    QCOMPARE(SsrpBrowser::arpTableAddress(u"192.0.2.8"_s, table.fileName()), QString());
    QCOMPARE(SsrpBrowser::arpTableAddress(u"192.0.2.9"_s, table.fileName()), QString());
}

void TestSsrp::serverListShowsTheAnnouncedServer()
{
    Responder responder(u"127.0.0.1"_s);
    responder.answers = {
        svrResp("ServerName;SRV-PAIE;InstanceName;MSSQLSERVER;IsClustered;No;Version;16.0.1000.6;"
                "tcp;1433;;")};
    responder.start();
    SsrpBrowser browser({QHostAddress(u"127.0.0.1"_s), responder.port(), 3000});
    browser.domain = u"WORKGROUP"_s;
    TF_Liste_Serveur list(browser);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto* grid = list.findChild<QTableWidget*>(u"G_Serveur"_s);
    QCOMPARE(grid->rowCount(), 1);
    QStringList row;
    for (int c = 0; c < grid->columnCount(); ++c)
        row << grid->item(0, c)->text();
    QCOMPARE(row, (QStringList{u"MSSQL"_s, u"SRV-PAIE"_s, u"127.0.0.1"_s, QString(), u"WORKGROUP"_s}));
    const QString dir = QDir::tempPath() + u"/kova-screens"_s;
    QDir().mkpath(dir);
    QVERIFY(list.grab().save(dir + u"/F_Liste_Serveur.png"_s));
    QTest::mouseClick(list.findChild<QPushButton*>(u"Oui"_s), Qt::LeftButton);
    QCOMPARE(list.selectedIp(), u"127.0.0.1"_s);
}

QTEST_MAIN(TestSsrp)
#include "tst_ssrp.moc"
