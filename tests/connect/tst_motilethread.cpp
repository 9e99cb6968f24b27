#include "data/connect/ConnectPorts.h"
#include "data/connect/ConnectionMotileThreading.h"
#include "tests/connect/ConnectTestSupport.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

using Place = TConnectionMotileThreading::Place;

namespace {

// What the status callbacks reported, per place, and on which thread.
struct Reports
{
    QList<bool> pc, lan, net;
    bool offThread = false;

    StatusFunc recorder(QList<bool>& list)
    {
        return [this, &list](bool on) {
            offThread = offThread || QThread::currentThread() != QCoreApplication::instance()->thread();
            list << on;
        };
    }
    QList<bool>& of(Place place) { return place == Place::PC ? pc : place == Place::Lan ? lan : net; }
};

} // namespace

class TestMotileThread : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void portFollowsKind_data();
    void portFollowsKind();
    void listenerTurnsPlaceOnThenOff_data();
    void listenerTurnsPlaceOnThenOff();
    void portZeroNeverEnables();
    void newLanAddressRestartsOnlyTheLanProbe();
    void emptyLanAddressStopsLanProbing();
    void destroyingTheScannerReturnsAtOnce();

private:
    std::unique_ptr<TConnectionMotileThreading> scanner(Reports& r, const QString& lanHost, quint16 port,
                                                        const QString& netHost = {},
                                                        HostLookupFunc lookup = {})
    {
        return std::make_unique<TConnectionMotileThreading>(lanHost, std::move(lookup), r.recorder(r.net),
                                                            r.recorder(r.lan), r.recorder(r.pc), port,
                                                            netHost);
    }
};

void TestMotileThread::cleanup()
{
    QVERIFY2(waitForProbesToEnd(), "a probe thread did not end");
}

void TestMotileThread::portFollowsKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("port");
    QTest::newRow("Firebird") << u"FB"_s << 3050;
    QTest::newRow("SQL Server") << u"MSSQL"_s << 1433;
    QTest::newRow("other kind") << u"ACCESS"_s << 0;
    QTest::newRow("letter case counts") << u"fb"_s << 0;
    QTest::newRow("no kind") << QString() << 0;
}

void TestMotileThread::portFollowsKind()
{
    QFETCH(QString, kind);
    QFETCH(int, port);
    QCOMPARE(int(portForKind(kind)), port);
}

void TestMotileThread::listenerTurnsPlaceOnThenOff_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("address");
    QTest::newRow("this machine") << int(Place::PC) << u"127.0.0.1"_s;
    QTest::newRow("local network") << int(Place::Lan) << u"127.0.0.2"_s;
    QTest::newRow("internet, host from the look-up") << int(Place::Net) << u"127.0.0.3"_s;
}

void TestMotileThread::listenerTurnsPlaceOnThenOff()
{
    QFETCH(int, place);
    QFETCH(QString, address);
    const Place watched = Place(place);
    // The other places probe the same port where nothing listens: this machine's port is
    // seen free, and the LAN address has no listener.
    QStringList addresses{address};
    if (address != u"127.0.0.1")
        addresses << u"127.0.0.1"_s;
    auto listeners = listenersOnCommonPort(addresses);
    QVERIFY(!listeners.empty());
    Listener& listener = *listeners[0];
    if (listeners.size() > 1)
        listeners[1]->close();
    const quint16 port = listener.port();

    // Shared with the probe, which may outlive this function by one round.
    auto lookups = std::make_shared<std::atomic<int>>(0);
    HostLookupFunc lookup = [lookups, watched, address] {
        ++*lookups;
        return watched == Place::Net ? address : QString();
    };
    Reports r;
    QElapsedTimer clock;
    clock.start();
    auto probes = scanner(r, watched == Place::Lan ? address : u"127.0.0.9"_s, port, {}, lookup);
    QTRY_COMPARE_WITH_TIMEOUT(r.of(watched), QList<bool>{true}, 10000);
    qInfo("place on after %lld ms", static_cast<long long>(clock.elapsed()));
    QVERIFY(listener.connections() > 0);

    clock.restart();
    listener.close();
    QTRY_COMPARE_WITH_TIMEOUT(r.of(watched), (QList<bool>{true, false}), 10000);
    qInfo("place off after %lld ms", static_cast<long long>(clock.elapsed()));

    for (Place other : {Place::PC, Place::Lan, Place::Net}) {
        if (other != watched)
            QVERIFY2(r.of(other).isEmpty(), "a place without listener was reported");
    }
    QVERIFY(!r.offThread);
    QVERIFY(lookups->load() >= 1);
    if (watched == Place::Net)
        QCOMPARE(probes->thread(Place::Net)->host(), address);
}

void TestMotileThread::portZeroNeverEnables()
{
    auto listeners = listenersOnCommonPort({u"127.0.0.1"_s, u"127.0.0.2"_s});
    QVERIFY(!listeners.empty());
    Reports r;
    auto probes = scanner(r, u"127.0.0.2"_s, 0, u"127.0.0.2"_s);
    // Each probe has had several rounds.
    QTRY_VERIFY_WITH_TIMEOUT(probes->thread(Place::PC)->rounds() >= 3 &&
                                 probes->thread(Place::Lan)->rounds() >= 3 &&
                                 probes->thread(Place::Net)->rounds() >= 3,
                             10000);
    QVERIFY(r.pc.isEmpty() && r.lan.isEmpty() && r.net.isEmpty());
    for (const auto& listener : listeners)
        QCOMPARE(listener->connections(), 0);
    // A new LAN address with port 0 starts no probe at all.
    probes->UpdateLan(u"127.0.0.2"_s, 0);
    QVERIFY(!probes->thread(Place::Lan));
}

void TestMotileThread::newLanAddressRestartsOnlyTheLanProbe()
{
    auto listeners = listenersOnCommonPort({u"127.0.0.1"_s, u"127.0.0.2"_s, u"127.0.0.4"_s});
    QVERIFY(!listeners.empty());
    const quint16 port = listeners[0]->port();
    Reports r;
    auto probes = scanner(r, u"127.0.0.2"_s, port);
    QTRY_VERIFY_WITH_TIMEOUT(r.pc == QList<bool>{true} && r.lan == QList<bool>{true}, 10000);
    const TMotileThread* pc = probes->thread(Place::PC);
    const TMotileThread* net = probes->thread(Place::Net);
    const TMotileThread* oldLan = probes->thread(Place::Lan);

    QElapsedTimer clock;
    clock.start();
    probes->UpdateLan(u"127.0.0.4"_s, port);
    QVERIFY(probes->thread(Place::Lan) && probes->thread(Place::Lan) != oldLan);
    QCOMPARE(probes->thread(Place::Lan)->host(), u"127.0.0.4"_s);
    QCOMPARE(probes->thread(Place::PC), pc);
    QCOMPARE(probes->thread(Place::Net), net);
    // The new probe starts unreachable and reports the new address as reachable.
    QTRY_COMPARE_WITH_TIMEOUT(r.lan, (QList<bool>{true, true}), 10000);
    qInfo("new LAN address reachable after %lld ms", static_cast<long long>(clock.elapsed()));
    QVERIFY(listeners[2]->connections() > 0);
    QCOMPARE(r.pc, QList<bool>{true});
    // The old probe ends by itself; the other two keep running.
    QTRY_COMPARE_WITH_TIMEOUT(TMotileThread::instances(), 3, 10000);
}

void TestMotileThread::emptyLanAddressStopsLanProbing()
{
    auto listeners = listenersOnCommonPort({u"127.0.0.2"_s});
    QVERIFY(!listeners.empty());
    Listener& lan = *listeners[0];
    Reports r;
    auto probes = scanner(r, u"127.0.0.2"_s, lan.port());
    QTRY_COMPARE_WITH_TIMEOUT(r.lan, QList<bool>{true}, 10000);

    probes->UpdateLan({}, lan.port());
    QVERIFY(!probes->thread(Place::Lan));
    QTRY_COMPARE_WITH_TIMEOUT(TMotileThread::instances(), 2, 10000);
    const int seen = lan.connections();
    // Two full rounds later nobody has dialled the old address again.
    QTest::qWait(2 * (TMotileThread::ConnectTimeoutMs + TMotileThread::PauseMs));
    QCOMPARE(lan.connections(), seen);
    QCOMPARE(r.lan, QList<bool>{true}); // a stopped probe reports nothing
}

void TestMotileThread::destroyingTheScannerReturnsAtOnce()
{
    auto listeners = listenersOnCommonPort({u"127.0.0.1"_s});
    QVERIFY(!listeners.empty());
    // The internet probe sits in a slow look-up when the scanner goes.
    auto inLookup = std::make_shared<std::atomic<bool>>(false);
    HostLookupFunc slowLookup = [inLookup] {
        *inLookup = true;
        QThread::msleep(3000);
        return u"127.0.0.1"_s;
    };
    Reports r;
    auto probes = scanner(r, u"127.0.0.1"_s, listeners[0]->port(), {}, slowLookup);
    QTRY_VERIFY_WITH_TIMEOUT(inLookup->load() && r.pc == QList<bool>{true} && r.lan == QList<bool>{true},
                             10000);

    QElapsedTimer clock;
    clock.start();
    probes.reset();
    const qint64 destroyMs = clock.elapsed();
    qInfo("scanner destroyed in %lld ms while a look-up of 3000 ms ran", static_cast<long long>(destroyMs));
    QVERIFY2(destroyMs < 1000, "destroying the scanner waited for its probes");

    QVERIFY(waitForProbesToEnd());
    qInfo("probes freed themselves after %lld ms", static_cast<long long>(clock.elapsed()));
    QCOMPARE(r.net, QList<bool>{}); // callbacks were dropped before the look-up returned
    QCOMPARE(r.pc, QList<bool>{true});
}

QTEST_GUILESS_MAIN(TestMotileThread)
#include "tst_motilethread.moc"
