#include "tests/company/UpdateFixture.h"
#include "tests/support/BatchRun.h"

#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// kova-batch update against an HTTPS server on 127.0.0.1: the versions, the exit codes,
// an installation and a refusal.
class TestUpdateBatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void checkThenInstallThenUpToDate();
    void cutDownloadIsAnUnverifiedServer();
    void refusedDownloadLeavesTheProgram();
    void unverifiedServerIsAFailure_data();
    void unverifiedServerIsAFailure();
    void usage_data();
    void usage();

private:
    BatchRun batch(const QStringList& arguments);
    QString program() const { return m_folder + u"/KOVA_ZEVIZEDEZ"_s; }
    void publish(const QString& version, const QByteArray& secretKey);
    void writeSettings(const QString& address);

    std::unique_ptr<TestCertificates> m_certificates;
    SigningKeys m_keys;
    SigningKeys m_otherKeys;
    std::unique_ptr<UpdateTestServer> m_web;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_settings;
};

void TestUpdateBatch::initTestCase()
{
    m_certificates = std::make_unique<TestCertificates>();
    QVERIFY2(m_certificates->isValid(), qPrintable(m_certificates->error()));
    QString error;
    auto keys = generateSigningKeys(&error);
    auto other = generateSigningKeys(&error);
    QVERIFY2(keys && other, qPrintable(error));
    m_keys = *keys;
    m_otherKeys = *other;
}

void TestUpdateBatch::init()
{
    m_web = std::make_unique<UpdateTestServer>(m_certificates->server);
    QVERIFY(m_web->start());
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->filePath(u"KOVA_ZEVIZEDEZ"_s);
    QVERIFY(QDir().mkpath(m_folder + u"/Updates"_s));
    QVERIFY(writeFile(program(), programBytes(u"1.0.0.5"_s)));
    QVERIFY(QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    m_settings = m_dir->filePath(u"kova.conf"_s);
    writeSettings(m_web->address());
}

void TestUpdateBatch::writeSettings(const QString& address)
{
    QFile templ(qEnvironmentVariable("KOVA_SOURCE_DIR") + u"/config/kova.conf.template"_s);
    QVERIFY(templ.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(templ.readAll());
    text.replace(u"@RANDOM11@"_s, u"Abc12345678"_s).replace(u"@RANDOM@"_s, u"s3cret"_s);
    text.replace(u"server = https://127.0.0.1/"_s, u"server = "_s + address);
    text.replace(u"public_key =\n"_s,
                 u"public_key = %1\n"_s.arg(QString::fromLatin1(m_keys.publicKey.toBase64())));
    text.replace(u"ca_file =\n"_s, u"ca_file = %1\n"_s.arg(m_certificates->authorityFile()));
    QVERIFY(writeFile(m_settings, text.toUtf8()));
}

BatchRun TestUpdateBatch::batch(const QStringList& arguments)
{
    return runKovaBatch(QStringList{u"update"_s} + arguments +
                            QStringList{u"--folder"_s, m_folder, u"--settings"_s, m_settings},
                        60000);
}

void TestUpdateBatch::publish(const QString& version, const QByteArray& secretKey)
{
    const QByteArray content = programBytes(version, 300 * 1024, 'w');
    m_web->setFile(u"/LOGICIEL/Version.txt"_s, versionList(u"KOVA_ZEVIZEDEZ"_s, version));
    m_web->setFile(u"/LOGICIEL/KOVA_ZEVIZEDEZ"_s, content);
    m_web->setFile(u"/LOGICIEL/KOVA_ZEVIZEDEZ.sig"_s, signatureOf(content, secretKey));
}

void TestUpdateBatch::checkThenInstallThenUpToDate()
{
    publish(u"1.0.0.10"_s, m_keys.secretKey);
    QVERIFY(writeFile(program(), programBytes(u"1.0.0.9"_s)));
    const QByteArray before = sha256(program());

    BatchRun check = batch({u"--check"_s});
    QCOMPARE(check.code, 5);
    const QString lines =
        u"Version Application : 1.0.0.9\nVersion Updates : (aucune)\n"
        "Version Server : (aucune)\nVersion Site : 1.0.0.10\nVersion Site Date : 20/01/2027\n"
        "Version Applicable : 1.0.0.10\nMise à jour : 1.0.0.10 applicable\n"_s;
    QVERIFY2(check.out.contains(lines), qPrintable(check.out));
    QCOMPARE(sha256(program()), before);

    BatchRun install = batch({u"--install"_s});
    QVERIFY2(install.code == 0, qPrintable(install.out + install.err));
    QVERIFY2(
        install.out.contains(u"Version 1.0.0.10 installée depuis %1/Updates/KOVA_ZEVIZEDEZ"_s.arg(m_folder)),
        qPrintable(install.out));
    QVERIFY(install.out.contains(u"Téléchargement de la version 1.0.0.10\n"_s));
    QCOMPARE(readFile(program()), readFile(m_folder + u"/Updates/KOVA_ZEVIZEDEZ"_s));
    QVERIFY(QFileInfo(program()).isExecutable());
    QCOMPARE(sha256(program() + u".bak"_s), before);

    BatchRun after = batch({u"--check"_s});
    QCOMPARE(after.code, 0);
    QVERIFY2(after.out.contains(u"Version Application : 1.0.0.10\n"_s), qPrintable(after.out));
    QVERIFY(after.out.contains(u"Mise à jour : aucune, le programme est à jour\n"_s));
    QVERIFY2(QFileInfo::exists(program() + u".bak"_s), "kept for the program's next start");
}

// The version list came from a verified server, then the download got no answer: the
// server could not be verified for it either.
void TestUpdateBatch::cutDownloadIsAnUnverifiedServer()
{
    publish(u"1.0.0.10"_s, m_keys.secretKey);
    m_web->dropFile(u"/LOGICIEL/KOVA_ZEVIZEDEZ"_s);
    QVERIFY(writeFile(program(), programBytes(u"1.0.0.9"_s)));
    const QByteArray before = sha256(program());
    BatchRun install = batch({u"--install"_s});
    QCOMPARE(install.code, 7);
    QVERIFY2(install.err.contains(u"kova-batch: Mise à jour 1.0.0.10 refusée : serveur de mises à jour"_s),
             qPrintable(install.err));
    QCOMPARE(sha256(program()), before);
}

void TestUpdateBatch::refusedDownloadLeavesTheProgram()
{
    publish(u"1.0.0.6"_s, m_otherKeys.secretKey);
    const QByteArray before = sha256(program());
    BatchRun install = batch({u"--install"_s});
    QCOMPARE(install.code, 1);
    QVERIFY2(
        install.err.contains(u"kova-batch: Mise à jour 1.0.0.6 refusée : le fichier téléchargé est refusé et "
                             "supprimé : la signature ne correspond pas"_s),
        qPrintable(install.err));
    QCOMPARE(sha256(program()), before);
    QVERIFY(!QFileInfo::exists(program() + u".bak"_s));
    QVERIFY(QDir(m_folder + u"/Updates"_s).isEmpty());
}

void TestUpdateBatch::unverifiedServerIsAFailure_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("newerCopyInUpdates");
    QTest::addColumn<bool>("install");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("outcome"); // the "Mise à jour :" line
    QTest::addColumn<QString>("reason");  // on the error output
    const QString unknown = u"Mise à jour : inconnue, la version du site n'a pas pu être lue"_s;
    const QString fromFolders =
        u"Mise à jour : 1.0.0.7 applicable depuis les dossiers Updates ; la version du site n'a pas pu être lue"_s;
    QTest::newRow("certificate for another host")
        << u"other-host"_s << false << false << 7 << unknown << u"nom d'hôte différent"_s;
    QTest::newRow("self-signed certificate")
        << u"self-signed"_s << false << false << 7 << unknown << u"autorité non reconnue"_s;
    QTest::newRow("certificate from an unknown authority")
        << u"untrusted"_s << false << false << 7 << unknown << u"autorité non reconnue"_s;
    QTest::newRow("plain http") << u"http"_s << false << false << 7 << unknown << u"https:// est exigée"_s;
    QTest::newRow("nothing listening")
        << u"closed"_s << false << false << 7 << unknown << u"injoignable : connexion refusée"_s;
    QTest::newRow("--install: nothing to install, still a failure")
        << u"other-host"_s << false << true << 7 << unknown << u"nom d'hôte différent"_s;
    QTest::newRow("newer copy in Updates: both facts")
        << u"self-signed"_s << true << false << 7 << fromFolders << u"autorité non reconnue"_s;
    QTest::newRow("--install installs the copy in Updates, still a failure")
        << u"closed"_s << true << true << 7 << fromFolders << u"injoignable"_s;
    QTest::newRow("verified server, up to date")
        << u"verified"_s << false << false << 0 << u"Mise à jour : aucune, le programme est à jour"_s
        << QString();
}

void TestUpdateBatch::unverifiedServerIsAFailure()
{
    QFETCH(QString, server);
    QFETCH(bool, newerCopyInUpdates);
    QFETCH(bool, install);
    QFETCH(int, code);
    QFETCH(QString, outcome);
    QFETCH(QString, reason);
    std::unique_ptr<UpdateTestServer> other;
    if (server == u"other-host")
        other = std::make_unique<UpdateTestServer>(m_certificates->otherHost);
    else if (server == u"self-signed")
        other = std::make_unique<UpdateTestServer>(m_certificates->selfSigned);
    else if (server == u"untrusted")
        other = std::make_unique<UpdateTestServer>(m_certificates->untrusted);
    UpdateTestServer& web = other ? *other : *m_web;
    QVERIFY(!other || other->start());
    // Every server holds a list that would say "up to date".
    web.setFile(u"/LOGICIEL/Version.txt"_s, versionList(u"KOVA_ZEVIZEDEZ"_s, u"1.0.0.5"_s));
    QString address = web.address();
    if (server == u"http")
        address.replace(u"https:"_s, u"http:"_s);
    else if (server == u"closed")
        address = u"https://127.0.0.1:%1/"_s.arg(closedPort());
    writeSettings(address);
    const QString copy = m_folder + u"/Updates/KOVA_ZEVIZEDEZ"_s;
    if (newerCopyInUpdates)
        QVERIFY(writeSignedProgram(copy, u"1.0.0.7"_s, m_keys.secretKey));
    const QByteArray before = sha256(program());

    const BatchRun run = batch({install ? u"--install"_s : u"--check"_s});
    QVERIFY2(run.code == code, qPrintable(u"%1\n%2%3"_s.arg(run.code).arg(run.out, run.err)));
    QVERIFY2(run.out.contains(outcome + u'\n'), qPrintable(run.out));
    QVERIFY2(!run.out.contains(u"est à jour"_s) || code == 0, qPrintable(run.out));
    if (reason.isEmpty()) {
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    } else {
        QVERIFY2(run.err.contains(u"kova-batch: le serveur de mises à jour n'a pas pu être vérifié : "_s),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    }
    if (install && newerCopyInUpdates) {
        QVERIFY2(run.out.contains(u"Version 1.0.0.7 installée depuis %1"_s.arg(copy)), qPrintable(run.out));
        QCOMPARE(readFile(program()), readFile(copy));
    } else {
        QCOMPARE(sha256(program()), before);
    }
}

void TestUpdateBatch::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("neither") << QStringList{} << u"indiquez --check ou --install"_s;
    QTest::newRow("both") << QStringList{u"--check"_s, u"--install"_s} << u"indiquez --check ou --install"_s;
    QTest::newRow("unknown option") << QStringList{u"--check"_s, u"--now"_s} << u"option inconnue : --now"_s;
}

void TestUpdateBatch::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const BatchRun run = batch(arguments);
    QCOMPARE(run.code, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestUpdateBatch)
#include "tst_update_batch.moc"
