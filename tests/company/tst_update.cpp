#include "company/update/UpdateChecker.h"
#include "company/update/UpdateInstaller.h"
#include "company/update/VersionList.h"
#include "data/JobProgress.h"
#include "data/ProgramFolder.h"
#include "data/Settings.h"
#include "platform/PosixPlatform.h"
#include "platform/RecordingPlatform.h"
#include "tests/company/UpdateFixture.h"

#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// Versions, the four sources, verified downloads and the replacement, against an HTTPS
// server on 127.0.0.1 whose certificates the test makes.
class TestUpdate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void versionsCompareNumberByNumber_data();
    void versionsCompareNumberByNumber();
    void applicableVersionInTheSourcesOrder_data();
    void applicableVersionInTheSourcesOrder();
    void siteEntryOfTheProgram_data();
    void siteEntryOfTheProgram();
    void gathersTheFourSources();
    void installsTheNewestCopy_data();
    void installsTheNewestCopy();
    void refusedCopiesChangeNothing_data();
    void refusedCopiesChangeNothing();
    void networkFailuresChangeNothing_data();
    void networkFailuresChangeNothing();
    void checkRepeatsOnItsOwnThread();
    void serverShareOnThisPlatform_data();
    void serverShareOnThisPlatform();
    void restartHandsTheSingleInstanceOver();

private:
    QString program() const { return m_folder->path() + u"KOVA_ZEVIZEDEZ.exe"_s; }
    QString local() const { return m_folder->updatesFolder() + u"/KOVA_ZEVIZEDEZ.exe"_s; }
    QString serverCopy(const QString& server) const
    {
        return m_root->filePath(u"shares/%1/KOVA_ZEVIZEDEZ/Updates/KOVA_ZEVIZEDEZ.exe"_s.arg(server));
    }
    bool putSigned(const QString& path, const QString& version)
    {
        return QDir().mkpath(QFileInfo(path).absolutePath()) &&
               writeSignedProgram(path, version, m_keys.secretKey);
    }
    // The web copy of `version`, signed by the maker, on `server`.
    void publish(UpdateTestServer& server, const QString& version)
    {
        const QByteArray content = programBytes(version, 300 * 1024, 'w');
        server.setFile(u"/LOGICIEL/Version.txt"_s, versionList(u"KOVA_ZEVIZEDEZ.exe"_s, version));
        server.setFile(u"/LOGICIEL/KOVA_ZEVIZEDEZ.exe"_s, content);
        server.setFile(u"/LOGICIEL/KOVA_ZEVIZEDEZ.exe.sig"_s, signatureOf(content, m_keys.secretKey));
    }
    std::optional<UpdateServer> serverAt(const QString& address, int timeoutMs = 3000)
    {
        Settings s;
        s.updateServer = address;
        s.updateCaFile = m_certificates->authorityFile();
        QString error;
        auto server = UpdateServer::fromSettings(s, &error);
        if (server)
            server->timeoutMs = timeoutMs;
        return server;
    }
    QString publicKey() const { return QString::fromLatin1(m_keys.publicKey.toBase64()); }

    std::unique_ptr<TestCertificates> m_certificates;
    SigningKeys m_keys;
    SigningKeys m_otherKeys;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<ProgramFolder> m_folder;
    RecordingPlatform m_platform;
};

void TestUpdate::initTestCase()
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

void TestUpdate::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_root->path()).mkpath(u"KOVA_ZEVIZEDEZ/Updates"_s));
    m_folder = std::make_unique<ProgramFolder>(m_root->filePath(u"KOVA_ZEVIZEDEZ"_s));
    m_platform = RecordingPlatform();
    m_platform.readRealFiles = true;
    m_platform.shareRoot = m_root->filePath(u"shares"_s);
    m_platform.programFolderPath = m_folder->path();
}

void TestUpdate::versionsCompareNumberByNumber_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("1.0.0.9 < 1.0.0.10") << u"1.0.0.9"_s << u"1.0.0.10"_s << -1;
    QTest::newRow("1.0.0.10 > 1.0.0.9") << u"1.0.0.10"_s << u"1.0.0.9"_s << 1;
    QTest::newRow("2.0.0.0 > 1.9.9.9") << u"2.0.0.0"_s << u"1.9.9.9"_s << 1;
    QTest::newRow("1.10.0.0 > 1.9.0.0") << u"1.10.0.0"_s << u"1.9.0.0"_s << 1;
    QTest::newRow("equal") << u"1.0.0.5"_s << u"1.0.0.5"_s << 0;
    QTest::newRow("missing parts count as 0") << u"1.2"_s << u"1.2.0.0"_s << 0;
    QTest::newRow("empty below any") << QString() << u"0.0.0.0"_s << -1;
    QTest::newRow("any above empty") << u"0.0.0.1"_s << QString() << 1;
    QTest::newRow("empty equals empty") << QString() << QString() << 0;
    QTest::newRow("malformed counts as empty") << u"1.0.0.x"_s << u"0.0.0.1"_s << -1;
    QTest::newRow("signed part is malformed") << u"1.0.+1.0"_s << QString() << 0;
}

void TestUpdate::versionsCompareNumberByNumber()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(compareVersions(a, b), expected);
}

void TestUpdate::applicableVersionInTheSourcesOrder_data()
{
    QTest::addColumn<QStringList>("sources"); // application, updates, server, site
    QTest::addColumn<QString>("apply");
    QTest::addColumn<bool>("shouldUpdate");
    QTest::newRow("server copy newest")
        << QStringList{u"1.0.0.5"_s, {}, u"1.0.0.7"_s, u"1.0.0.6"_s} << u"1.0.0.7"_s << true;
    QTest::newRow("web newest") << QStringList{u"1.0.0.5"_s, {}, u"1.0.0.7"_s, u"1.0.0.8"_s} << u"1.0.0.8"_s
                                << true;
    QTest::newRow("all at the running version")
        << QStringList{u"1.0.0.5"_s, u"1.0.0.5"_s, u"1.0.0.5"_s, u"1.0.0.5"_s} << u"1.0.0.5"_s << false;
    QTest::newRow("1.0.0.10 on the web is newer than 1.0.0.9")
        << QStringList{u"1.0.0.9"_s, {}, {}, u"1.0.0.10"_s} << u"1.0.0.10"_s << true;
    QTest::newRow("older copies elsewhere")
        << QStringList{u"1.0.0.10"_s, u"1.0.0.9"_s, u"1.0.0.2"_s, u"1.0.0.9"_s} << u"1.0.0.10"_s << false;
    QTest::newRow("nothing readable") << QStringList{{}, {}, {}, {}} << QString() << false;
    QTest::newRow("program unreadable, copy present")
        << QStringList{{}, u"1.0.0.1"_s, {}, {}} << u"1.0.0.1"_s << true;
}

void TestUpdate::applicableVersionInTheSourcesOrder()
{
    QFETCH(QStringList, sources);
    QFETCH(QString, apply);
    QFETCH(bool, shouldUpdate);
    UpdateVersions v;
    v.application = sources[0];
    v.updates = sources[1];
    v.server = sources[2];
    v.site = sources[3];
    v.apply = newestVersion(sources);
    QCOMPARE(v.apply, apply);
    QCOMPARE(v.shouldUpdate(), shouldUpdate);
}

void TestUpdate::siteEntryOfTheProgram_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("version"); // empty: no entry
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("problem");
    QTest::newRow("entry after another program's")
        << versionList(u"KOVA_ZEVIZEDEZ.exe"_s, u"1.0.0.8"_s) << u"1.0.0.8"_s << u"20/01/2027"_s << QString();
    QTest::newRow("the first of two entries")
        << QByteArray("KOVA_ZEVIZEDEZ.exe 02/02/2027 1.0.0.9 x; KOVA_ZEVIZEDEZ.exe 01/01/2027 1.0.0.3 x;")
        << u"1.0.0.9"_s << u"02/02/2027"_s << QString();
    QTest::newRow("a name that only ends like it")
        << QByteArray("OLD_KOVA_ZEVIZEDEZ.exe 01/01/2027 9.0.0.0 x;") << QString() << QString()
        << u"ne contient pas KOVA_ZEVIZEDEZ.exe"_s;
    QTest::newRow("no entry") << QByteArray("KOVA_POINTEUSE.exe 01/01/2027 3.0.0.1 x;") << QString()
                              << QString() << u"ne contient pas KOVA_ZEVIZEDEZ.exe"_s;
    QTest::newRow("fewer than three fields")
        << QByteArray("KOVA_ZEVIZEDEZ.exe 01/01/2027;") << QString() << QString() << u"incomplète"_s;
    QTest::newRow("not a version") << QByteArray("KOVA_ZEVIZEDEZ.exe 01/01/2027 latest x;") << QString()
                                   << QString() << u"illisible"_s;
}

void TestUpdate::siteEntryOfTheProgram()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, version);
    QFETCH(QString, date);
    QFETCH(QString, problem);
    QString error;
    const auto entry = findSiteEntry(list, u"KOVA_ZEVIZEDEZ.exe"_s, &error);
    QCOMPARE(entry.has_value(), !version.isEmpty());
    if (entry) {
        QCOMPARE(entry->version, version);
        QCOMPARE(entry->date, date);
    } else {
        QVERIFY2(error.contains(problem), qPrintable(error));
    }
}

void TestUpdate::gathersTheFourSources()
{
    UpdateTestServer web(m_certificates->server);
    QVERIFY(web.start());
    publish(web, u"1.0.0.6"_s);
    QVERIFY(putSigned(program(), u"1.0.0.5"_s));
    QVERIFY(putSigned(local(), u"1.0.0.4"_s));
    QVERIFY(putSigned(serverCopy(u"srv1"_s), u"1.0.0.7"_s));
    QVERIFY(writeFile(program() + u".bak"_s, programBytes(u"1.0.0.3"_s)));

    const UpdatePlaces places = UpdatePlaces::make(m_platform, *m_folder, u"srv1"_s);
    QVERIFY(m_platform.log.contains(u"share srv1 KOVA_ZEVIZEDEZ"_s));
    QCOMPARE(places.serverCopy, serverCopy(u"srv1"_s));
    QVERIFY(places.serverIsOtherMachine);
    const VersionGathering gathering(m_platform, places, serverAt(web.address()));
    const UpdateVersions v = gathering.gather(true);
    QCOMPARE(v.application, u"1.0.0.5"_s);
    QCOMPARE(v.updates, u"1.0.0.4"_s);
    QCOMPARE(v.server, u"1.0.0.7"_s);
    QCOMPARE(v.site, u"1.0.0.6"_s);
    QCOMPARE(v.siteDate, u"20/01/2027"_s);
    QCOMPARE(v.apply, u"1.0.0.7"_s);
    QVERIFY(v.siteProblem.isEmpty());
    QVERIFY(v.shouldUpdate());
    QVERIFY2(!QFileInfo::exists(program() + u".bak"_s), "the previous program is deleted once this one runs");
    QCOMPARE(web.requests(), QStringList{u"GET /LOGICIEL/Version.txt"_s});

    m_platform.internetConnected = false;
    const UpdateVersions offline = gathering.gather(false);
    QVERIFY(offline.site.isEmpty());
    QVERIFY(offline.siteProblem.contains(u"internet"_s));
    QCOMPARE(web.requests().size(), 1);
}

void TestUpdate::installsTheNewestCopy_data()
{
    QTest::addColumn<QString>("server");     // Server_kova
    QTest::addColumn<QStringList>("copies"); // updates, server, site
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("from");     // local, server, site
    QTest::addColumn<QString>("copiedTo"); // local, server or none
    QTest::newRow("server copy, also left in the local folder")
        << u"srv1"_s << QStringList{{}, u"1.0.0.7"_s, u"1.0.0.6"_s} << u"1.0.0.7"_s << u"server"_s
        << u"local"_s;
    QTest::newRow("web copy, downloaded and left on the server")
        << u"srv1"_s << QStringList{{}, u"1.0.0.7"_s, u"1.0.0.8"_s} << u"1.0.0.8"_s << u"site"_s
        << u"server"_s;
    QTest::newRow("local copy on this machine: no share written")
        << u"127.0.0.1"_s << QStringList{u"1.0.0.6"_s, {}, {}} << u"1.0.0.6"_s << u"local"_s << u"none"_s;
    QTest::newRow("local copy newer than the server's: left on it")
        << u"srv1"_s << QStringList{u"1.0.0.9"_s, u"1.0.0.7"_s, {}} << u"1.0.0.9"_s << u"local"_s
        << u"server"_s;
    QTest::newRow("1.0.0.10 on the web replaces 1.0.0.9")
        << u"localhost"_s << QStringList{{}, {}, u"1.0.0.10"_s} << u"1.0.0.10"_s << u"site"_s << u"none"_s;
}

void TestUpdate::installsTheNewestCopy()
{
    QFETCH(QString, server);
    QFETCH(QStringList, copies);
    QFETCH(QString, installed);
    QFETCH(QString, from);
    QFETCH(QString, copiedTo);
    const QString running = from == u"site" && installed == u"1.0.0.10" ? u"1.0.0.9"_s : u"1.0.0.5"_s;
    QVERIFY(putSigned(program(), running));
    const QByteArray before = sha256(program());
    UpdateTestServer web(m_certificates->server);
    QVERIFY(web.start());
    if (!copies[2].isEmpty())
        publish(web, copies[2]);
    if (!copies[0].isEmpty())
        QVERIFY(putSigned(local(), copies[0]));
    if (!copies[1].isEmpty())
        QVERIFY(putSigned(serverCopy(server), copies[1]));

    const VersionGathering gathering(m_platform, UpdatePlaces::make(m_platform, *m_folder, server),
                                     serverAt(web.address()));
    const UpdateVersions v = gathering.gather(false);
    QCOMPARE(v.apply, installed);
    const UpdateInstaller installer(gathering, serverAt(web.address()), {}, publicKey());
    JobProgress progress;
    QStringList steps;
    progress.onStep = [&](const QString& step) { steps << step; };
    const InstallOutcome outcome = installer.install(v, progress);
    QVERIFY2(outcome.installed, qPrintable(outcome.error));
    QVERIFY2(outcome.notes.isEmpty(), qPrintable(outcome.notes.join(u'\n')));
    QCOMPARE(gathering.fileVersion(program()), installed);
    QVERIFY(QFileInfo(program()).isExecutable());
    QCOMPARE(sha256(program() + u".bak"_s), before);
    QVERIFY(!QFileInfo::exists(program() + u".new"_s));
    const QString expectedSource = from == u"server" ? serverCopy(server) : local();
    QCOMPARE(outcome.source, expectedSource);
    QCOMPARE(web.requests().contains(u"GET /LOGICIEL/KOVA_ZEVIZEDEZ.exe"_s), from == u"site");
    if (from == u"site") {
        QCOMPARE(gathering.fileVersion(local()), installed); // downloaded into the local folder
        QVERIFY(QFileInfo::exists(local() + u".sig"_s));
        QVERIFY(!QFileInfo::exists(local() + u".part"_s));
    }
    if (copiedTo == u"local") {
        QCOMPARE(gathering.fileVersion(local()), installed);
        QCOMPARE(readFile(local() + u".sig"_s), readFile(serverCopy(server) + u".sig"_s));
    } else if (copiedTo == u"server") {
        QCOMPARE(gathering.fileVersion(serverCopy(server)), installed);
        QCOMPARE(readFile(serverCopy(server) + u".sig"_s), readFile(local() + u".sig"_s));
    } else {
        QVERIFY(!QDir(m_root->filePath(u"shares"_s)).exists());
    }
    QVERIFY(steps.contains(u"Remplacement du programme"_s));

    // The next check finds nothing newer.
    QVERIFY(!gathering.gather(true).shouldUpdate());
    QVERIFY(!QFileInfo::exists(program() + u".bak"_s));
}

void TestUpdate::refusedCopiesChangeNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("localCopyKept");
    QTest::newRow("web: signature of another content")
        << u"web-bad-signature"_s << u"la signature ne correspond pas"_s << false;
    QTest::newRow("web: signed by another key")
        << u"web-other-key"_s << u"la signature ne correspond pas"_s << false;
    QTest::newRow("web: truncated file")
        << u"web-truncated"_s << u"la signature ne correspond pas"_s << false;
    QTest::newRow("web: other version than announced")
        << u"web-other-version"_s << u"porte la version « 1.0.0.2 »"_s << false;
    QTest::newRow("web: beyond the size limit")
        << u"web-oversize"_s << u"dépasse la taille permise"_s << false;
    QTest::newRow("web: no signature file") << u"web-no-signature"_s << u"a répondu 404"_s << false;
    QTest::newRow("local copy without signature")
        << u"local-unsigned"_s << u"signature KOVA_ZEVIZEDEZ.exe.sig est absente"_s << false;
    QTest::newRow("local copy signed by another key")
        << u"local-other-key"_s << u"refusée et supprimée"_s << false;
    QTest::newRow("server copy signed by another key: left on the server")
        << u"server-other-key"_s << u"la copie du serveur"_s << true;
    QTest::newRow("no public key in the settings") << u"no-key"_s << u"aucune clé publique"_s << true;
}

void TestUpdate::refusedCopiesChangeNothing()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(bool, localCopyKept);
    QVERIFY(putSigned(program(), u"1.0.0.5"_s));
    const QByteArray before = sha256(program());
    UpdateTestServer web(m_certificates->server);
    QVERIFY(web.start());
    qint64 limit = UpdateInstaller::DefaultMaxBytes;
    QString key = publicKey();

    const QByteArray good = programBytes(u"1.0.0.6"_s, 300 * 1024, 'w');
    web.setFile(u"/LOGICIEL/Version.txt"_s, versionList(u"KOVA_ZEVIZEDEZ.exe"_s, u"1.0.0.6"_s));
    web.setFile(u"/LOGICIEL/KOVA_ZEVIZEDEZ.exe"_s, good);
    web.setFile(u"/LOGICIEL/KOVA_ZEVIZEDEZ.exe.sig"_s, signatureOf(good, m_keys.secretKey));
    QString copy = local();
    if (fault == u"web-bad-signature") {
        web.setFile(u"/LOGICIEL/KOVA_ZEVIZEDEZ.exe.sig"_s,
                    signatureOf(programBytes(u"1.0.0.6"_s), m_keys.secretKey));
    } else if (fault == u"web-other-key") {
        web.setFile(u"/LOGICIEL/KOVA_ZEVIZEDEZ.exe.sig"_s, signatureOf(good, m_otherKeys.secretKey));
    } else if (fault == u"web-truncated") {
        web.setFile(u"/LOGICIEL/KOVA_ZEVIZEDEZ.exe"_s, good.left(good.size() - 4096));
    } else if (fault == u"web-other-version") {
        const QByteArray older = programBytes(u"1.0.0.2"_s);
        web.setFile(u"/LOGICIEL/KOVA_ZEVIZEDEZ.exe"_s, older);
        web.setFile(u"/LOGICIEL/KOVA_ZEVIZEDEZ.exe.sig"_s, signatureOf(older, m_keys.secretKey));
    } else if (fault == u"web-oversize") {
        limit = 100 * 1024;
    } else if (fault == u"web-no-signature") {
        web.removeFile(u"/LOGICIEL/KOVA_ZEVIZEDEZ.exe.sig"_s);
    } else if (fault == u"local-unsigned") {
        QVERIFY(writeFile(local(), programBytes(u"1.0.0.9"_s)));
    } else if (fault == u"local-other-key") {
        QVERIFY(writeSignedProgram(local(), u"1.0.0.9"_s, m_otherKeys.secretKey));
    } else if (fault == u"server-other-key") {
        copy = serverCopy(u"srv1"_s);
        QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
        QVERIFY(writeSignedProgram(copy, u"1.0.0.9"_s, m_otherKeys.secretKey));
    } else if (fault == u"no-key") {
        key.clear();
        QVERIFY(putSigned(local(), u"1.0.0.9"_s));
    }
    const VersionGathering gathering(m_platform, UpdatePlaces::make(m_platform, *m_folder, u"srv1"_s),
                                     serverAt(web.address()));
    const UpdateVersions v = gathering.gather(false);
    QVERIFY(v.shouldUpdate());
    JobProgress progress;
    const InstallOutcome outcome =
        UpdateInstaller(gathering, serverAt(web.address()), {}, key, limit).install(v, progress);
    QVERIFY(!outcome.installed);
    QVERIFY2(outcome.error.contains(message), qPrintable(outcome.error));
    QVERIFY2(outcome.error.contains(u"Le programme n'a pas été modifié"_s), qPrintable(outcome.error));
    QCOMPARE(sha256(program()), before);
    QVERIFY(!QFileInfo::exists(program() + u".new"_s));
    QVERIFY(!QFileInfo::exists(program() + u".bak"_s));
    QVERIFY(!QFileInfo::exists(local() + u".part"_s));
    QCOMPARE(QFileInfo::exists(copy), localCopyKept || copy != local());
}

void TestUpdate::networkFailuresChangeNothing_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("message");
    QTest::newRow("certificate from another authority") << u"untrusted"_s << u"autorité non reconnue"_s;
    QTest::newRow("certificate for another host name") << u"other-host"_s << u"nom d'hôte différent"_s;
    QTest::newRow("server that never answers") << u"silent"_s << u"ne répond pas"_s;
    QTest::newRow("nothing listening") << u"down"_s << u"injoignable"_s;
    QTest::newRow("plain http refused") << u"http"_s << u"https:// est exigée"_s;
    QTest::newRow("version list without the program")
        << u"no-entry"_s << u"la liste des versions du serveur ne contient pas KOVA_ZEVIZEDEZ.exe"_s;
}

void TestUpdate::networkFailuresChangeNothing()
{
    QFETCH(QString, server);
    QFETCH(QString, message);
    QVERIFY(putSigned(program(), u"1.0.0.5"_s));
    const QByteArray before = sha256(program());
    std::unique_ptr<UpdateTestServer> web;
    if (server == u"untrusted")
        web = std::make_unique<UpdateTestServer>(m_certificates->untrusted);
    else if (server == u"other-host")
        web = std::make_unique<UpdateTestServer>(m_certificates->otherHost);
    else if (server == u"silent")
        web = UpdateTestServer::silent();
    else
        web = std::make_unique<UpdateTestServer>(m_certificates->server);
    QVERIFY(web->start());
    publish(*web, u"1.0.0.6"_s);
    QString address = web->address();
    if (server == u"down")
        address = u"https://127.0.0.1:%1/"_s.arg(closedPort());
    else if (server == u"http")
        address.replace(u"https:"_s, u"http:"_s);
    else if (server == u"no-entry")
        web->setFile(u"/LOGICIEL/Version.txt"_s, "KOVA_POINTEUSE.exe 01/01/2027 3.0.0.1 x;");

    Settings settings;
    settings.updateServer = address;
    settings.updateCaFile = m_certificates->authorityFile();
    QString problem;
    auto updateServer = UpdateServer::fromSettings(settings, &problem);
    if (updateServer)
        updateServer->timeoutMs = 700;
    const VersionGathering gathering(m_platform, UpdatePlaces::make(m_platform, *m_folder, u"127.0.0.1"_s),
                                     updateServer, problem);
    QElapsedTimer clock;
    clock.start();
    const UpdateVersions v = gathering.gather(false);
    QVERIFY2(clock.elapsed() < 10000, "the check gives up on its time-out");
    QVERIFY(v.site.isEmpty());
    QVERIFY(v.siteDate.isEmpty());
    QVERIFY2(v.siteProblem.contains(message), qPrintable(v.siteProblem));
    QVERIFY(!v.shouldUpdate());

    JobProgress progress;
    if (server == u"no-entry") {
        const InstallOutcome nothing =
            UpdateInstaller(gathering, updateServer, problem, publicKey()).install(v, progress);
        QVERIFY(!nothing.installed);
        QVERIFY(nothing.error.isEmpty());
        QCOMPARE(sha256(program()), before);
        return;
    }
    // Announced earlier, the download meets the same refusal.
    UpdateVersions announced = v;
    announced.site = u"1.0.0.6"_s;
    announced.apply = u"1.0.0.6"_s;
    const InstallOutcome outcome =
        UpdateInstaller(gathering, updateServer, problem, publicKey()).install(announced, progress);
    QVERIFY(!outcome.installed);
    QVERIFY2(outcome.error.contains(message), qPrintable(outcome.error));
    QCOMPARE(sha256(program()), before);
    QVERIFY(!QFileInfo::exists(local()));
    QVERIFY(!QFileInfo::exists(program() + u".bak"_s));
}

void TestUpdate::checkRepeatsOnItsOwnThread()
{
    QList<Qt::HANDLE> threads;
    QMutex mutex;
    UpdateChecker checker(
        [&] {
            QMutexLocker lock(&mutex);
            threads << QThread::currentThreadId();
            UpdateVersions v;
            v.application = u"1.0.0.%1"_s.arg(threads.size());
            return v;
        },
        40);
    QStringList seen;
    connect(&checker, &UpdateChecker::gathered, this, [&](const UpdateVersions& v) {
        QCOMPARE(QThread::currentThread(), thread());
        seen << v.application;
    });
    checker.start();
    QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= 3, 5000);
    checker.stop();
    QCOMPARE(seen.mid(0, 3), (QStringList{u"1.0.0.1"_s, u"1.0.0.2"_s, u"1.0.0.3"_s}));
    QMutexLocker lock(&mutex);
    QVERIFY(!threads.contains(QThread::currentThreadId()));
}

void TestUpdate::serverShareOnThisPlatform_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("expected"); // relative to the temporary root; empty: none
    QTest::newRow("this machine shares its program folder")
        << u"KOVA_ZEVIZEDEZ"_s << u"127.0.0.1"_s << u"KOVA_ZEVIZEDEZ"_s;
    QTest::newRow("localhost, any case") << u"KOVA_ZEVIZEDEZ"_s << u"LocalHost"_s << u"KOVA_ZEVIZEDEZ"_s;
    QTest::newRow("another machine: its mounted share")
        << u"KOVA_ZEVIZEDEZ"_s << u"srv1"_s << u"mnt/srv1/KOVA_ZEVIZEDEZ"_s;
    QTest::newRow("this machine, folder of another name")
        << u"kova"_s << u"127.0.0.1"_s << u"mnt/127.0.0.1/KOVA_ZEVIZEDEZ"_s;
    QTest::newRow("no server") << u"KOVA_ZEVIZEDEZ"_s << QString() << QString();
    QTest::newRow("a path is no server name") << u"KOVA_ZEVIZEDEZ"_s << u"../etc"_s << QString();
}

void TestUpdate::serverShareOnThisPlatform()
{
    QFETCH(QString, folderName);
    QFETCH(QString, server);
    QFETCH(QString, expected);
    PosixPlatform::Options options;
    options.programFolder = m_root->filePath(folderName);
    options.shareRoot = m_root->filePath(u"mnt"_s);
    options.lockFolder = m_root->filePath(u"locks"_s);
    options.registryFile = m_root->filePath(u"registry.ini"_s);
    PosixPlatform platform(options);
    const QString folder = platform.networkFolder(server, u"KOVA_ZEVIZEDEZ"_s);
    QCOMPARE(folder, expected.isEmpty() ? QString() : m_root->filePath(expected));
    const UpdatePlaces places = UpdatePlaces::make(platform, ProgramFolder(options.programFolder), server);
    QCOMPARE(places.serverCopy, expected.isEmpty() ? QString() : folder + u"/Updates/KOVA_ZEVIZEDEZ"_s);
    QCOMPARE(places.programFile, m_root->filePath(folderName) + u"/KOVA_ZEVIZEDEZ"_s);
}

void TestUpdate::restartHandsTheSingleInstanceOver()
{
    PosixPlatform::Options options;
    options.programFolder = m_folder->path();
    options.lockFolder = m_root->filePath(u"locks"_s);
    options.registryFile = m_root->filePath(u"registry.ini"_s);
    PosixPlatform running(options);
    QVERIFY(running.createNamedMutex(u"KOVA_ZEVIZEDEZ"_s));
    PosixPlatform second(options);
    QVERIFY(!second.createNamedMutex(u"KOVA_ZEVIZEDEZ"_s));

    // The restarted program writes its folder and arguments.
    const QString script = m_folder->path() + u"restarted.sh"_s;
    QVERIFY(writeFile(script, "#!/bin/sh\necho \"$(pwd) $*\" > restarted.txt\n"));
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(!running.restartProgram(m_folder->path() + u"missing"_s, {}, m_folder->path()));
    QVERIFY2(!second.createNamedMutex(u"KOVA_ZEVIZEDEZ"_s), "kept when the program could not start");
    QVERIFY(running.restartProgram(script, {u"-style"_s, u"fusion"_s}, m_folder->path()));
    QVERIFY(second.createNamedMutex(u"KOVA_ZEVIZEDEZ"_s));
    const QString report = m_folder->path() + u"restarted.txt"_s;
    QTRY_VERIFY(QFileInfo(report).size() > 0);
    QCOMPARE(readFile(report), QDir(m_folder->path()).absolutePath().toUtf8() + " -style fusion\n");
}

QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_update.moc"
