#include "admin/SqlServerConfiguration.h"
#include "admin/SqlServerStatements.h"
#include "platform/PosixPlatform.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/RecordingSqlServer.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TsqlCheck.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

const QString LocaleKey = u"\\SYSTEM\\CurrentControlSet\\Control\\Nls\\Locale"_s;

Settings configSettings()
{
    Settings settings = machineSettings();
    settings.sqlServerUser = u"tuk"_s;
    settings.sqlServerPassword = u"Tuk'pa;ss]"_s;
    settings.sqlServerAdminPassword = u"Sa'Adm]in;1"_s;
    return settings;
}

} // namespace

// The SQL Server configuration: statements recorded with their parameters, machine steps
// recorded by the platform; the unsafe steps in their safe form.
class TestSqlServerConfig : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void wrongPasswordStopsEverything();
    void wholeChainOnWindows();
    void refusedConfirmationsDropAndDisableNothing();
    void nothingToRemoveAsksNothing();
    void localeAlreadyArabicAsksNothing();
    void unreadableLocaleStopsTheChain();
    void refusedLocaleWriteStopsTheChain();
    void stepsWithoutConnectionSaySo();
    void machineStepsAreSkippedOffWindows();

private:
    void answerLogins(const QStringList& others, const QVariantList& windows);
    // Everything the run left where a person or a log could read it.
    QString everythingSeen() const;

    Settings m_settings;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    RecordingSqlServer m_server;
    std::unique_ptr<SqlServerConfiguration> m_config;
};

void TestSqlServerConfig::init()
{
    m_settings = configSettings();
    m_platform = RecordingPlatform();
    m_platform.writeRegistry(RegistryRoot::LocalMachine, LocaleKey, {}, u"0000040C"_s);
    m_platform.log.clear();
    m_prompt = ScriptedPrompt();
    m_server.connections.clear();
    m_server.statements.clear();
    m_server.passwords.clear();
    m_server.openError.clear();
    answerLogins({}, {});
    m_config = std::make_unique<SqlServerConfiguration>(m_platform, m_prompt, m_settings, m_server);
    m_config->windowsLogin = u"POSTE-1\\ali"_s;
    m_config->systemRoot = u"C:\\Windows"_s;
}

void TestSqlServerConfig::answerLogins(const QStringList& others, const QVariantList& windows)
{
    m_server.answer = [others, windows](const QString& sql, const QVariantList&, SqlRows* rows, QString*) {
        if (sql == mssql::otherSqlLogins()) {
            for (const QString& login : others)
                rows->append(QVariantList{login});
        }
        if (sql == mssql::findWindowsLogin() && !windows.isEmpty())
            rows->append(windows);
        return true;
    };
}

QString TestSqlServerConfig::everythingSeen() const
{
    return (m_prompt.shown + m_platform.log + m_config->report() + m_server.texts() + m_server.connections)
        .join(u'\n');
}

void TestSqlServerConfig::wrongPasswordStopsEverything()
{
    m_server.openError = u"Login failed for user 'sa'."_s;
    m_config->configMssql(u"mauvais"_s);
    QCOMPARE(m_prompt.shown, QStringList{u"error: password error"_s});
    QCOMPARE(m_server.connections, QStringList{u"open ./master as sa"_s});
    QVERIFY(m_server.statements.isEmpty());
    QVERIFY(m_platform.log.isEmpty());
}

void TestSqlServerConfig::wholeChainOnWindows()
{
    answerLogins({u"ancien"_s, u"x]y;--"_s}, {u"POSTE-1\\ali"_s, 0});
    m_prompt.confirmAnswers = {true, true, false};
    m_config->configMssql(u"typé"_s);

    QCOMPARE(m_server.connections, (QStringList{u"open ./master as sa"_s, u"close"_s}));
    QCOMPARE(m_server.passwords, QStringList{u"typé"_s});
    QCOMPARE(m_server.texts(),
             (QStringList{mssql::setSaPassword(), mssql::createProgramLogin(), mssql::otherSqlLogins(),
                          u"DROP LOGIN [ancien]"_s, u"DROP LOGIN [x]]y;--]"_s, mssql::findWindowsLogin(),
                          u"ALTER LOGIN [POSTE-1\\ali] DISABLE"_s}));
    QCOMPARE(m_server.statements.at(0).values, QVariantList{m_settings.sqlServerAdminPassword});
    QCOMPARE(m_server.statements.at(1).values, (QVariantList{u"tuk"_s, m_settings.sqlServerPassword}));
    QCOMPARE(m_server.statements.at(2).values, QVariantList{u"tuk"_s});
    QCOMPARE(m_server.statements.at(5).values, QVariantList{u"POSTE-1\\ali"_s});

    // Each weakening step was confirmed with the logins named.
    QCOMPARE(m_prompt.shown.size(), 4);
    QVERIFY(m_prompt.shown.at(0).startsWith(
        u"confirm: Supprimer ces logins SQL Server du serveur ?\n\n  ancien\n  x]y;--"_s));
    QVERIFY(m_prompt.shown.at(1).startsWith(u"confirm: Désactiver le login Windows « POSTE-1\\ali »"_s));
    QCOMPARE(m_prompt.shown.at(2),
             u"confirm: Le système va redémarrer pour appliquer les changements. Continuer ?"_s);
    QVERIFY(m_prompt.shown.at(3).startsWith(u"summary: Configuration de SQL Server\n"_s));

    // Named ports in the firewall, for domain and private networks; never turned off.
    const QString netsh = u"run C:\\Windows\\System32\\netsh.exe advfirewall firewall "_s;
    QStringList expected;
    for (const auto& [protocol, port] : {std::pair{u"TCP"_s, 1433}, {u"UDP"_s, 1434}, {u"TCP"_s, 3050}}) {
        expected << netsh + u"delete rule name=KOVA %1 %2"_s.arg(protocol).arg(port)
                 << netsh + u"add rule name=KOVA %1 %2 dir=in action=allow protocol=%1 localport=%2 "
                            "profile=domain,private"_s.arg(protocol)
                                .arg(port);
    }
    expected << u"run C:\\Windows\\System32\\wbem\\WMIC.exe /NAMESPACE:\\\\root\\Microsoft\\SqlServer\\"
                "ComputerManagement11 PATH ServerNetworkProtocol WHERE ProtocolName='Tcp' CALL SetEnable"_s
             << u"regwrite HKLM\\SYSTEM\\CurrentControlSet\\Control\\Nls\\Locale\\=00001401"_s;
    QCOMPARE(m_platform.log, expected);
    QVERIFY(!m_platform.log.join(u'\n').contains(u"state off"_s, Qt::CaseInsensitive));
    QVERIFY(!m_platform.log.join(u'\n').contains(u"allprofiles"_s, Qt::CaseInsensitive));

    const QStringList report = m_config->report();
    QCOMPARE(report.size(), 9);
    QVERIFY(report.at(3).contains(u"supprimé(s) : ancien, x]y;--"_s));
    QVERIFY(report.at(7).startsWith(u"desactiver pare-feu : non fait : le pare-feu reste actif"_s));

    // The passwords travel as parameters only.
    const QString seen = everythingSeen();
    for (const QString& secret : {m_settings.sqlServerAdminPassword, m_settings.sqlServerPassword, u"typé"_s})
        QVERIFY2(!seen.contains(secret), qPrintable(secret));
    QString output;
    QVERIFY2(checkSqlServerTexts(m_server.namedTexts(u"config"_s), &output), qPrintable(output));
}

void TestSqlServerConfig::refusedConfirmationsDropAndDisableNothing()
{
    answerLogins({u"ancien"_s}, {u"POSTE-1\\ali"_s, 0});
    m_prompt.confirmAnswers = {false, false, false};
    m_config->configMssql(u"typé"_s);
    for (const QString& text : m_server.texts()) {
        QVERIFY2(!text.startsWith(u"DROP LOGIN"_s), qPrintable(text));
        QVERIFY2(!text.startsWith(u"ALTER LOGIN [POSTE"_s), qPrintable(text));
    }
    QVERIFY(m_config->report().at(3).contains(u"non fait (refusé) : ancien"_s));
    QVERIFY(m_config->report().at(4).contains(u"non fait (refusé) : POSTE-1\\ali"_s));
}

void TestSqlServerConfig::nothingToRemoveAsksNothing()
{
    answerLogins({}, {u"POSTE-1\\ali"_s, 1});
    m_platform.writeRegistry(RegistryRoot::LocalMachine, LocaleKey, {}, u"00001401"_s);
    m_config->configMssql(u"typé"_s);
    QCOMPARE(m_prompt.shown.size(), 1);
    QVERIFY(m_prompt.shown.first().startsWith(u"summary: "_s));
    QVERIFY(m_config->report().at(3).endsWith(u"aucun autre login SQL Server"_s));
    QVERIFY(m_config->report().at(4).endsWith(u"est déjà désactivé"_s));
}

void TestSqlServerConfig::localeAlreadyArabicAsksNothing()
{
    m_platform.writeRegistry(RegistryRoot::LocalMachine, LocaleKey, {}, u"00001401"_s);
    m_platform.log.clear();
    QVERIFY(m_config->systemLocale());
    QVERIFY(m_prompt.shown.isEmpty());
    QVERIFY(m_platform.log.isEmpty());
}

void TestSqlServerConfig::refusedLocaleWriteStopsTheChain()
{
    m_platform.registryWritable = false;
    QVERIFY(!m_config->systemLocale());
    QCOMPARE(m_prompt.shown,
             QStringList{u"error: Les paramètres régionaux du système n'ont pas pu être modifiés."_s});
    QVERIFY(!m_platform.log.contains(u"restart"_s));
    QVERIFY(m_config->report().constLast().endsWith(u"écriture refusée"_s));
}

void TestSqlServerConfig::unreadableLocaleStopsTheChain()
{
    RecordingPlatform bare;
    SqlServerConfiguration config(bare, m_prompt, m_settings, m_server);
    QVERIFY(!config.systemLocale());
    QCOMPARE(m_prompt.shown, QStringList{u"error: Impossible d’accéder à la clé de registre."_s});
}

void TestSqlServerConfig::stepsWithoutConnectionSaySo()
{
    QVERIFY(m_config->deleteAllLogin());
    QVERIFY(m_config->saPassword());
    QVERIFY(m_server.statements.isEmpty());
    QCOMPARE(m_config->report().size(), 2);
    QVERIFY(m_config->report().first().contains(u"pas de connexion au serveur"_s));
}

void TestSqlServerConfig::machineStepsAreSkippedOffWindows()
{
    QTemporaryDir dir;
    PosixPlatform::Options options;
    options.registryFile = dir.filePath(u"registry.ini"_s);
    PosixPlatform posix(options);
    SqlServerConfiguration config(posix, m_prompt, m_settings, m_server);
    config.configMssql(u"typé"_s);
    const QStringList report = config.report();
    for (int step : {5, 6, 8})
        QVERIFY2(report.at(step).endsWith(u"ignoré : étape propre à Windows"_s), qPrintable(report.at(step)));
    QVERIFY(!QFileInfo::exists(options.registryFile));
}

QTEST_GUILESS_MAIN(TestSqlServerConfig)
#include "tst_sqlserver_config.moc"
