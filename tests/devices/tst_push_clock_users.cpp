// The USER lines of a push clock's operation log, as the receiver keeps them.
#include "devices/PushClockUsers.h"

#include <QtTest>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {

// The privilege is optional: a missing one prints as "-", so it cannot be confused with a
// privilege of 0.
QStringList lines(const QList<PushClockUser>& users)
{
    QStringList out;
    for (const PushClockUser& u : users)
        out << u"%1|%2|%3|%4"_s.arg(u.pin, u.name, u.privilege ? QString::number(*u.privilege) : u"-"_s,
                                    u.card);
    return out;
}

} // namespace

class TestPushClockUsers : public QObject
{
    Q_OBJECT
private slots:
    void readsTheUserLines_data();
    void readsTheUserLines();
};

void TestPushClockUsers::readsTheUserLines_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("users");
    // The password and group on the line are not among the fields compared.
    QTest::newRow("one user")
        << QByteArray("USER PIN=1452\tName=Ana Perez\tPri=14\tPasswd=4321\tCard=[15CD5B07]\tGrp=1\n")
        << QStringList{u"1452|Ana Perez|14|[15CD5B07]"_s};
    // The PIN is kept as text, so 0007 keeps its zeros. The OPLOG and FP lines give no user
    // although the FP line has a PIN too.
    QTest::newRow("among other records, CRLF")
        << QByteArray("OPLOG 4\t14\t2025-03-10 10:22:34\t0\t0\t0\t0\r\nUSER PIN=0007\tName=Zoé\tPri=0\r\n"
                      "FP PIN=0007\tFID=6\tSize=4\tValid=1\tTMP=AAAA\r\n")
        << QStringList{u"0007|Zoé|0|"_s};
    QTest::newRow("Privilege key, any case")
        << QByteArray("USER pin=9\tname=B\tPrivilege=6\n") << QStringList{u"9|B|6|"_s};
    // The second PIN has 21 digits and its line is dropped whole, not shortened as a long name is.
    QTest::newRow("no PIN, PIN too long")
        << QByteArray("USER Name=sans numéro\nUSER PIN=123456789012345678901\n") << QStringList{};
    // Each invalid byte becomes one replacement character. A privilege that is not a number counts
    // as missing, and the user is still kept.
    QTest::newRow("bad bytes kept as replacements")
        << QByteArray("USER PIN=5\tName=A\xff\xfe B\tPri=x\n") << QStringList{u"5|A\uFFFD\uFFFD B|-|"_s};
    // Of the 200 letters, 150 remain.
    QTest::newRow("a long name cut to the column")
        << QByteArray("USER PIN=6\tName=") + QByteArray(200, 'N') + '\n'
        << QStringList{u"6|"_s + QString(150, u'N') + u"|-|"_s};
    QTest::newRow("empty body") << QByteArray() << QStringList{};
}

void TestPushClockUsers::readsTheUserLines()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, users);
    QCOMPARE(lines(parseUserLines(body)), users);
}

QTEST_GUILESS_MAIN(TestPushClockUsers)
#include "tst_push_clock_users.moc"
