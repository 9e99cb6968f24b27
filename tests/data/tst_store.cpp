#include "data/ConnectionStore.h"

#include <QTemporaryDir>

#include <QtTest>
#include <sqlcipher/sqlite3.h>

using namespace kova;
using namespace Qt::StringLiterals;

class TestStore : public QObject
{
    Q_OBJECT
private slots:
    void initialStoreHoldsKindsAndALocalLan();
    void keepsDatabasesPerKind();
    void refusesWhatIsNotOurStore_data();
    void refusesWhatIsNotOurStore();
    void isEncrypted();
    void readsStoresKeyedByTheirPassword();
    void derivesEachKeyOncePerProcess();

private:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(u"Connection.Kova"_s); }
};

void TestStore::initialStoreHoldsKindsAndALocalLan()
{
    QString error;
    QVERIFY2(ConnectionStore::createInitial(path(), u"pw-1"_s, &error), qPrintable(error));
    ConnectionStore store;
    QVERIFY2(store.open(path(), u"pw-1"_s, &error), qPrintable(error));
    QCOMPARE(store.kinds(), (QStringList{u"FB"_s, u"MSSQL"_s}));
    QVERIFY(store.databases(u"FB"_s).isEmpty());
    LanSettings lan;
    QVERIFY(store.lan(&lan, &error));
    QCOMPARE(lan.lan, u"127.0.0.1"_s);
    QVERIFY(lan.name1.isEmpty() && lan.user1.isEmpty() && lan.password1.isEmpty());
}

void TestStore::keepsDatabasesPerKind()
{
    QString error;
    QVERIFY(ConnectionStore::createInitial(path(), u"pw-1"_s, &error));
    ConnectionStore store;
    QVERIFY(store.open(path(), u"pw-1"_s, &error));
    const QString longPath = u"/srv/entreprise/pointage/installation-principale/KOVA_ZEVIZEDEZ.FDB"_s;
    QVERIFY(longPath.size() > 50);
    QVERIFY2(store.addDatabase(u"FB"_s, longPath, &error), qPrintable(error));
    QVERIFY(store.addDatabase(u"FB"_s, u"/a/B.FDB"_s, &error));
    QVERIFY(store.addDatabase(u"MSSQL"_s, u"KOVA"_s, &error));
    QVERIFY(!store.addDatabase(u"FB"_s, u"/a/B.FDB"_s, &error)); // key
    QVERIFY(!store.addDatabase(u"FB"_s, QString(), &error));
    QCOMPARE(store.databases(u"FB"_s), (QStringList{u"/a/B.FDB"_s, longPath}));
    QVERIFY(store.removeDatabase(u"FB"_s, u"/a/B.FDB"_s, &error));
    QVERIFY(store.setLan({u"127.0.0.2"_s, u"SITE"_s, u"u"_s, u"p"_s, u"00:11"_s}, &error));
    store.close();

    QVERIFY(store.open(path(), u"pw-1"_s, &error));
    QCOMPARE(store.databases(u"FB"_s), QStringList{longPath});
    QCOMPARE(store.databases(u"MSSQL"_s), QStringList{u"KOVA"_s});
    LanSettings lan;
    QVERIFY(store.lan(&lan, &error));
    QCOMPARE(lan.lan, u"127.0.0.2"_s);
    QCOMPARE(lan.macDesktop, u"00:11"_s);
}

void TestStore::refusesWhatIsNotOurStore_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("wrong password") << u"password"_s;
    QTest::newRow("damaged") << u"damaged"_s;
    QTest::newRow("text file") << u"text"_s;
    QTest::newRow("foreign database") << u"foreign"_s;
    QTest::newRow("missing") << u"missing"_s;
}

void TestStore::refusesWhatIsNotOurStore()
{
    QFETCH(QString, kind);
    QString error;
    QFile::remove(path());
    if (kind == u"password" || kind == u"damaged") {
        QVERIFY(
            ConnectionStore::createInitial(path(), kind == u"password" ? u"other"_s : u"right"_s, &error));
        if (kind == u"damaged") {
            QFile file(path());
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(0);
            file.write(QByteArray(1024, '\x5a'));
        }
    } else if (kind == u"text") {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BASE_DONNEE;BASE1\nFB;/x.fdb\n");
    } else if (kind == u"foreign") {
        // A database of the right format and password, without our tables.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path()).constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_key(db, "right", 5), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE CLIENTS (ID INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    ConnectionStore store;
    QVERIFY(!store.open(path(), u"right"_s, &error));
    QVERIFY(!store.isOpen());
    QVERIFY2(error.contains(path()), qPrintable(error));
    QVERIFY2(!error.contains(u"right"_s), "the password in a message");
}

void TestStore::isEncrypted()
{
    QString error;
    QVERIFY(ConnectionStore::createInitial(path(), u"pw-1"_s, &error));
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.startsWith("SQLite format 3"));
    QVERIFY(!bytes.contains("BASE_DONNEE"));
    QVERIFY(!bytes.contains("127.0.0.1"));
}

void TestStore::readsStoresKeyedByTheirPassword()
{
    // As earlier versions wrote it: SQLCipher given the password itself.
    QFile::remove(path());
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path()).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_key(db, "pw-é", 5), SQLITE_OK);
    for (const char* sql : {"CREATE TABLE BASE_DONNEE (BASE_DONNEE VARCHAR(10) NOT NULL PRIMARY KEY)",
                            "CREATE TABLE BASE1 (BASE_DONNEE VARCHAR(10), BASE1 VARCHAR(255))",
                            "CREATE TABLE LAN (LAN VARCHAR(15), NAME1 VARCHAR(255), USER1 VARCHAR(255),"
                            " PASSWORD1 VARCHAR(255), Mac_Desktop VARCHAR(20))",
                            "INSERT INTO BASE_DONNEE VALUES ('FB')"})
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ConnectionStore store;
    QString error;
    QVERIFY2(store.open(path(), u"pw-é"_s, &error), qPrintable(error));
    QCOMPARE(store.kinds(), QStringList{u"FB"_s});
    QVERIFY(store.addDatabase(u"FB"_s, u"/a/B.FDB"_s, &error));
    store.close();
    QVERIFY(!store.open(path(), u"pw-e"_s, &error));
}

void TestStore::derivesEachKeyOncePerProcess()
{
    QString error;
    QVERIFY(ConnectionStore::createInitial(path(), u"pw-2"_s, &error));
    const int created = ConnectionStore::keyDerivations();
    for (int i = 0; i < 3; ++i) {
        ConnectionStore store;
        QVERIFY2(store.open(path(), u"pw-2"_s, &error), qPrintable(error));
        QCOMPARE(store.kinds(), (QStringList{u"FB"_s, u"MSSQL"_s}));
    }
    QCOMPARE(ConnectionStore::keyDerivations(), created);
    for (int i = 0; i < 2; ++i) {
        ConnectionStore store;
        QVERIFY(!store.open(path(), u"pw-3"_s, &error));
    }
    QCOMPARE(ConnectionStore::keyDerivations(), created + 1);
    // Another store has another salt, hence its own key.
    const QString other = m_dir.filePath(u"Other.Kova"_s);
    QVERIFY(ConnectionStore::createInitial(other, u"pw-2"_s, &error));
    QCOMPARE(ConnectionStore::keyDerivations(), created + 2);
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
