#include "data/connect/ConnectionMotileThreading.h"
#include "data/connect/RemoteAddressService.h"
#include "tests/connect/ConnectTestSupport.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

using Place = TConnectionMotileThreading::Place;

// The remote address service on the MariaDB server of the test command.
class TestRemoteAddress : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void findsOnlyTheMatchingSite_data();
    void findsOnlyTheMatchingSite();
    void internetPlaceFollowsTheRemoteRow_data();
    void internetPlaceFollowsTheRemoteRow();
    void wrongServiceLoginFindsNothingAndHidesThePassword();
    void programLoginCannotWrite();

private:
    std::unique_ptr<RemoteTable> m_table;
};

void TestRemoteAddress::init()
{
    m_table = std::make_unique<RemoteTable>();
    QVERIFY2(m_table->isValid(), qPrintable(m_table->error()));
}

void TestRemoteAddress::cleanup()
{
    QVERIFY2(waitForProbesToEnd(), "a probe thread did not end");
    m_table.reset();
}

namespace {

// The registered site and what the workstation's store says about it.
void siteRows()
{
    QTest::addColumn<QVariant>("storedIp");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("found");
    const QString ip = u"127.0.0.5"_s;
    QTest::newRow("matching") << QVariant(ip) << u"Usine"_s << u"gerant"_s << u"s3cret!"_s << true;
    QTest::newRow("other site name") << QVariant(ip) << u"Depot"_s << u"gerant"_s << u"s3cret!"_s << false;
    QTest::newRow("other user") << QVariant(ip) << u"Usine"_s << u"comptable"_s << u"s3cret!"_s << false;
    QTest::newRow("other password") << QVariant(ip) << u"Usine"_s << u"gerant"_s << u"secret"_s << false;
    QTest::newRow("password in other case")
        << QVariant(ip) << u"Usine"_s << u"gerant"_s << u"S3CRET!"_s << false;
    QTest::newRow("empty ip") << QVariant(u""_s) << u"Usine"_s << u"gerant"_s << u"s3cret!"_s << false;
    QTest::newRow("no ip") << QVariant(QMetaType(QMetaType::QString)) << u"Usine"_s << u"gerant"_s
                           << u"s3cret!"_s << false;
}

} // namespace

void TestRemoteAddress::findsOnlyTheMatchingSite_data()
{
    siteRows();
}

void TestRemoteAddress::findsOnlyTheMatchingSite()
{
    QFETCH(QVariant, storedIp);
    QFETCH(QString, name);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, found);
    QVERIFY2(m_table->addSite(u"Usine"_s, u"gerant"_s, u"s3cret!"_s, storedIp, u"KOVA ZEVIZEDEZ"_s,
                              QDateTime(QDate(2026, 3, 14), QTime(8, 30), Qt::UTC)),
             qPrintable(m_table->error()));
    // Another site of the same user, to check the name is part of the match.
    QVERIFY(m_table->addSite(u"Bureau"_s, u"gerant"_s, u"s3cret!"_s, u"127.0.0.6"_s));

    QString error;
    const auto site =
        lookUpRemoteSite(m_table->readerLogin(), {m_table->siteName(name), user, password}, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(site.has_value(), found);
    if (found) {
        QCOMPARE(site->name, m_table->siteName(u"Usine"_s));
        QCOMPARE(site->ip, u"127.0.0.5"_s);
        QCOMPARE(site->logiciel, u"KOVA ZEVIZEDEZ"_s);
        QCOMPARE(site->tempEntree.date(), QDate(2026, 3, 14));
        QCOMPARE(site->tempEntree.time(), QTime(8, 30));
    }
}

void TestRemoteAddress::internetPlaceFollowsTheRemoteRow_data()
{
    siteRows();
}

void TestRemoteAddress::internetPlaceFollowsTheRemoteRow()
{
    QFETCH(QVariant, storedIp);
    QFETCH(QString, name);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, found);
    // The site's server: a listener on 127.0.0.5, which only the internet place probes.
    auto listeners = listenersOnCommonPort({u"127.0.0.5"_s});
    QVERIFY(!listeners.empty());
    Listener& server = *listeners[0];
    QVERIFY(m_table->addSite(u"Usine"_s, u"gerant"_s, u"s3cret!"_s, storedIp));

    auto slot = std::make_shared<RemoteSiteSlot>();
    auto lookups = std::make_shared<std::atomic<int>>(0);
    HostLookupFunc lookup =
        [lookups,
         real = remoteHostLookup(m_table->readerLogin(), {m_table->siteName(name), user, password}, slot)] {
            ++*lookups;
            return real();
        };
    QList<bool> net;
    QElapsedTimer clock;
    clock.start();
    TConnectionMotileThreading probes(
        {}, lookup, [&net](bool on) { net << on; }, [](bool) {}, [](bool) {}, server.port(), {});
    if (found) {
        QTRY_COMPARE_WITH_TIMEOUT(net, QList<bool>{true}, 10000);
        qInfo("internet place on after %lld ms", static_cast<long long>(clock.elapsed()));
        QCOMPARE(probes.thread(Place::Net)->host(), u"127.0.0.5"_s);
        QVERIFY(slot->get().has_value());
        QCOMPARE(slot->get()->name, m_table->siteName(u"Usine"_s));
        QCOMPARE(lookups->load(), 1); // a known host is not looked up again
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(lookups->load() >= 3, 10000);
        QCOMPARE(net, QList<bool>{});
        QVERIFY(!slot->get().has_value());
        QCOMPARE(server.connections(), 0);
    }
}

void TestRemoteAddress::wrongServiceLoginFindsNothingAndHidesThePassword()
{
    QVERIFY(m_table->addSite(u"Usine"_s, u"gerant"_s, u"s3cret!"_s, u"127.0.0.5"_s));
    RemoteServiceLogin login = m_table->readerLogin();
    login.password = u"not-the-password-Zq81"_s;
    QString error;
    QVERIFY(!lookUpRemoteSite(login, {m_table->siteName(u"Usine"_s), u"gerant"_s, u"s3cret!"_s}, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!error.contains(login.password));
    QVERIFY(!error.contains(m_table->readerLogin().password));
}

void TestRemoteAddress::programLoginCannotWrite()
{
    const RemoteServiceLogin login = m_table->readerLogin();
    const QString name = u"reader_check"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QMYSQL"_s, name);
        db.setHostName(login.host);
        db.setPort(login.port);
        db.setDatabaseName(login.database);
        db.setUserName(login.user);
        db.setPassword(login.password);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT COUNT(*) FROM ip"_s));
        QVERIFY(!q.exec(u"INSERT INTO ip (name, Bloque) VALUES ('intrus', 0)"_s));
        QVERIFY(!q.exec(u"DELETE FROM ip"_s));
        QVERIFY(!q.exec(u"CREATE TABLE intrus (a INT)"_s));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QTEST_GUILESS_MAIN(TestRemoteAddress)
#include "tst_remoteaddress.moc"
