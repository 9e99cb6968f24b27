#include "data/Pbkdf2.h"

#include <QTest>

#include <openssl/evp.h>

using namespace kova;

class TestPbkdf2 : public QObject
{
    Q_OBJECT
private slots:
    void matchesPublishedVectors_data();
    void matchesPublishedVectors();
    void matchesOpenSsl_data();
    void matchesOpenSsl();
};

void TestPbkdf2::matchesPublishedVectors_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<QByteArray>("key");
    // RFC 6070.
    QTest::newRow("one round") << QByteArray("password") << QByteArray("salt") << 1
                               << QByteArray("0c60c80f961f0e71f3a9b524af6012062fe037a6");
    QTest::newRow("two rounds") << QByteArray("password") << QByteArray("salt") << 2
                                << QByteArray("ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957");
    QTest::newRow("4096 rounds") << QByteArray("password") << QByteArray("salt") << 4096
                                 << QByteArray("4b007901b765489abead49d926f721d065a429c1");
    QTest::newRow("two blocks, the second cut")
        << QByteArray("passwordPASSWORDpassword") << QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt")
        << 4096 << QByteArray("3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
    QTest::newRow("zero bytes inside") << QByteArray("pass\0word", 9) << QByteArray("sa\0lt", 5) << 4096
                                       << QByteArray("56fa6aa75548099dcc37d7f03425e0c3");
}

void TestPbkdf2::matchesPublishedVectors()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, salt);
    QFETCH(int, rounds);
    QFETCH(QByteArray, key);
    QCOMPARE(pbkdf2HmacSha1(password, salt, rounds, int(key.size() / 2)).toHex(), key);
}

void TestPbkdf2::matchesOpenSsl_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<int>("length");
    QTest::newRow("the store's key") << QByteArray("pw-\xc3\xa9") << 64000 << 32;
    QTest::newRow("a password longer than a hash block") << QByteArray(100, 'k') << 1000 << 32;
    QTest::newRow("five blocks") << QByteArray("secret") << 500 << 100;
    QTest::newRow("an empty password") << QByteArray() << 10 << 20;
}

void TestPbkdf2::matchesOpenSsl()
{
    QFETCH(QByteArray, password);
    QFETCH(int, rounds);
    QFETCH(int, length);
    const QByteArray salt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    QByteArray expected(length, Qt::Uninitialized);
    QCOMPARE(PKCS5_PBKDF2_HMAC_SHA1(password.constData(), int(password.size()),
                                    reinterpret_cast<const unsigned char*>(salt.constData()),
                                    int(salt.size()), rounds, length,
                                    reinterpret_cast<unsigned char*>(expected.data())),
             1);
    QCOMPARE(pbkdf2HmacSha1(password, salt, rounds, length).toHex(), expected.toHex());
}

QTEST_GUILESS_MAIN(TestPbkdf2)
#include "tst_pbkdf2.moc"
