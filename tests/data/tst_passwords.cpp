#include "data/Passwords.h"
#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QSqlQuery>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

class TestPasswords : public QObject
{
    Q_OBJECT
private slots:
    void hashFitsTheColumnAndVerifies_data();
    void hashFitsTheColumnAndVerifies();
    void plainPasswordsLogInOnceThenAreHashed_data();
    void plainPasswordsLogInOnceThenAreHashed();
};

void TestPasswords::hashFitsTheColumnAndVerifies_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("empty") << QString();
    QTest::newRow("ascii") << u"Paie2025!"_s;
    QTest::newRow("accents") << u"été à l'usine ص"_s;
    QTest::newRow("long") << QString(200, u'x');
}

void TestPasswords::hashFitsTheColumnAndVerifies()
{
    QFETCH(QString, password);
    const QString stored = passwords::hash(password);
    QCOMPARE(stored.size(), 50);
    QVERIFY(passwords::isHashed(stored));
    QVERIFY(passwords::verify(stored, password));
    QVERIFY(!passwords::verify(stored, password + u'1'));
    QVERIFY(!passwords::verify(stored, stored));
    QVERIFY(passwords::hash(password) != stored); // salted
    QString damaged = stored;
    damaged[30] = damaged[30] == u'A' ? u'B' : u'A';
    QVERIFY(!passwords::verify(damaged, password));
}

void TestPasswords::plainPasswordsLogInOnceThenAreHashed_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("plain");
    QTest::newRow("admin, empty") << u"admin"_s << QString();
    QTest::newRow("old user") << u"karim"_s << u"Secret1"_s;
}

void TestPasswords::plainPasswordsLogInOnceThenAreHashed()
{
    QFETCH(QString, user);
    QFETCH(QString, plain);
    TestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    RecordingPlatform platform;
    ScriptedPrompt prompt;
    TData1 data(db.settings(), platform, prompt, ProgramFolder(db.folder()));
    QVERIFY(data.connectFirebird(u"127.0.0.1"_s, db.file(), nullptr));
    QSqlQuery q(data.C1());
    if (user != u"admin")
        QVERIFY(
            q.exec(u"INSERT INTO UTILISATEUR (UTILISATEUR, PASS) VALUES ('%1', '%2')"_s.arg(user, plain)));
    auto stored = [&] {
        QSqlQuery s(data.C1());
        s.exec(u"SELECT PASS FROM UTILISATEUR WHERE UTILISATEUR = '%1'"_s.arg(user));
        return s.next() ? s.value(0).toString() : u"<none>"_s;
    };

    QVERIFY(!checkUserPassword(data, user, plain + u"x"_s));
    QCOMPARE(stored(), plain); // a wrong password changes nothing
    QVERIFY(!checkUserPassword(data, user.toUpper(), plain));
    QVERIFY(checkUserPassword(data, user, plain));
    const QString hashed = stored();
    QVERIFY(passwords::isHashed(hashed));
    QVERIFY(checkUserPassword(data, user, plain));
    QCOMPARE(stored(), hashed); // hashed once
    QVERIFY(!checkUserPassword(data, user, hashed));
}

QTEST_GUILESS_MAIN(TestPasswords)
#include "tst_passwords.moc"
