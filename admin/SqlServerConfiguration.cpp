#include "admin/SqlServerConfiguration.h"

#include "admin/SqlServerStatements.h"
#include "data/Settings.h"
#include "platform/Platform.h"
#include "platform/Prompt.h"
#include "platform/SystemLocale.h"

#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// Checked before a password is sent, so that a longer one is reported as a settings problem and
// not as a server error.
constexpr qsizetype PasswordMax = 128; // what the server's QUOTENAME takes

// One inbound firewall opening. `protocol` and `port` go into both the netsh arguments and the
// rule's name, while `what` serves only the report.
struct PortRule
{
    const char* protocol;
    int port;
    const char* what;
};

// SQL Server, its Browser service (which answers on UDP), and Firebird.
const PortRule Rules[] = {
    {"TCP", 1433, "SQL Server"}, {"UDP", 1434, "SQL Server Browser"}, {"TCP", 3050, "Firebird"}};

QString ruleName(const PortRule& rule)
{
    return u"KOVA %1 %2"_s.arg(QLatin1StringView(rule.protocol)).arg(rule.port);
}

} // namespace

SqlServerConfiguration::SqlServerConfiguration(Platform& platform, Prompt& prompt, const Settings& settings,
                                               SqlServerExecutor& executor)
    : m_platform(platform), m_prompt(prompt), m_settings(settings), m_executor(executor)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(u"USERDOMAIN"_s) && env.contains(u"USERNAME"_s))
        windowsLogin = env.value(u"USERDOMAIN"_s) + u'\\' + env.value(u"USERNAME"_s);
    systemRoot = env.value(u"SystemRoot"_s, u"C:\\Windows"_s);
}

// Covers steps run singly, where no configMssql closes the connection at the end; after an earlier
// close() this does nothing.
SqlServerConfiguration::~SqlServerConfiguration()
{
    close();
}

QStringList SqlServerConfiguration::portRules()
{
    QStringList rules;
    for (const PortRule& rule : Rules)
        rules << u"%1 %2"_s.arg(QLatin1StringView(rule.protocol)).arg(rule.port);
    return rules;
}

void SqlServerConfiguration::note(const QString& step, const QString& outcome)
{
    m_report << step + u" : "_s + outcome;
}

QString SqlServerConfiguration::tool(const QString& relative) const
{
    return systemRoot + u'\\' + relative;
}

bool SqlServerConfiguration::needsConnection(const QString& step)
{
    if (!m_open)
        note(step, u"non fait, pas de connexion au serveur (étape « connection »)"_s);
    return m_open;
}

bool SqlServerConfiguration::skippedOffWindows(const QString& step)
{
    if (m_platform.needsWindowsPrerequisites())
        return false;
    note(step, u"ignoré : étape propre à Windows"_s);
    return true;
}

// m_open keeps a second call from reaching the executor, so this can be called at any point,
// including before a first connection.
void SqlServerConfiguration::close()
{
    if (m_open)
        m_executor.close();
    m_open = false;
}

void SqlServerConfiguration::configMssql(const QString& saPasswordTyped)
{
    m_report.clear();
    const bool done = connection(saPasswordTyped) && saPassword() && creeTukLogin() && deleteAllLogin() &&
                      disableWindowsLogin() && openPorts() && enableTcpIp() && firewallOff() &&
                      systemLocale();
    close();
    if (done || m_report.size() > 1)
        m_prompt.summary(u"Configuration de SQL Server"_s, m_report,
                         done ? Prompt::Kind::Information : Prompt::Kind::Warning);
}

bool SqlServerConfiguration::connection(const QString& saPasswordTyped)
{
    close();
    QString error;
    m_open = m_executor.open({u"."_s, u"master"_s, u"sa"_s, saPasswordTyped}, &error);
    if (!m_open) {
        m_prompt.error(u"password error"_s, error);
        return false;
    }
    note(u"connection"_s, u"ouverte (sa)"_s);
    return true;
}

bool SqlServerConfiguration::saPassword()
{
    const QString step = u"sa password"_s;
    if (!needsConnection(step))
        return true;
    const QString password = m_settings.sqlServerAdminPassword;
    if (password.isEmpty() || password.size() > PasswordMax) {
        note(step,
             u"non fait, le mot de passe des réglages est vide ou dépasse %1 caractères"_s.arg(PasswordMax));
        return true;
    }
    QString error;
    note(step, m_executor.exec(mssql::setSaPassword(), {password}, nullptr, &error)
                   ? u"mot de passe de « sa » mis à celui des réglages"_s
                   : u"échec : "_s + error);
    return true;
}

bool SqlServerConfiguration::creeTukLogin()
{
    const QString step = u"cree tuk login"_s;
    if (!needsConnection(step))
        return true;
    const QString login = m_settings.sqlServerUser;
    const QString password = m_settings.sqlServerPassword;
    if (!databaseIdentifierProblem(login).isEmpty() || password.isEmpty() || password.size() > PasswordMax) {
        note(step, u"non fait, login ou mot de passe des réglages invalide"_s);
        return true;
    }
    QString error;
    note(step, m_executor.exec(mssql::createProgramLogin(), {login, password}, nullptr, &error)
                   ? u"login « %1 » présent, membre de sysadmin s'il vient d'être créé"_s.arg(login)
                   : u"échec : "_s + error);
    return true;
}

bool SqlServerConfiguration::deleteAllLogin()
{
    const QString step = u"delete all login"_s;
    if (!needsConnection(step))
        return true;
    SqlRows rows;
    QString error;
    if (!m_executor.exec(mssql::otherSqlLogins(), {m_settings.sqlServerUser}, &rows, &error)) {
        note(step, u"échec : "_s + error);
        return true;
    }
    QStringList logins;
    for (const QVariantList& row : std::as_const(rows))
        logins << row.value(0).toString();
    if (logins.isEmpty()) {
        note(step, u"aucun autre login SQL Server"_s);
        return true;
    }
    const QString question =
        u"Supprimer ces logins SQL Server du serveur ?\n\n  %1\n\n"
        "Les applications qui s'en servent ne pourront plus se connecter. "
        "« sa » et « %2 » restent."_s.arg(logins.join(u"\n  "_s), m_settings.sqlServerUser);
    if (!m_prompt.confirm(question)) {
        note(step, u"non fait (refusé) : %1"_s.arg(logins.join(u", "_s)));
        return true;
    }
    QStringList dropped;
    QStringList failed;
    for (const QString& login : std::as_const(logins)) {
        if (m_executor.exec(mssql::dropLogin(login), {}, nullptr, &error))
            dropped << login;
        else
            failed << u"%1 (%2)"_s.arg(login, error);
    }
    note(step, u"supprimé(s) : %1"_s.arg(dropped.isEmpty() ? u"aucun"_s : dropped.join(u", "_s)) +
                   (failed.isEmpty() ? QString() : u" ; échec : "_s + failed.join(u", "_s)));
    return true;
}

bool SqlServerConfiguration::disableWindowsLogin()
{
    const QString step = u"DISABLE Windows login"_s;
    if (!needsConnection(step))
        return true;
    if (windowsLogin.isEmpty()) {
        note(step, u"ignoré : pas de login Windows sur ce système"_s);
        return true;
    }
    SqlRows rows;
    QString error;
    if (!m_executor.exec(mssql::findWindowsLogin(), {windowsLogin}, &rows, &error)) {
        note(step, u"échec : "_s + error);
        return true;
    }
    if (rows.isEmpty()) {
        note(step, u"« %1 » n'est pas un login du serveur"_s.arg(windowsLogin));
        return true;
    }
    if (rows.first().value(1).toBool()) {
        note(step, u"« %1 » est déjà désactivé"_s.arg(windowsLogin));
        return true;
    }
    const QString question = u"Désactiver le login Windows « %1 » sur le serveur ?\n\n"
                             "Ce compte Windows ne pourra plus se connecter à SQL Server ; "
                             "l'administration passera par « sa »."_s.arg(windowsLogin);
    if (!m_prompt.confirm(question)) {
        note(step, u"non fait (refusé) : %1"_s.arg(windowsLogin));
        return true;
    }
    note(step, m_executor.exec(mssql::disableLogin(windowsLogin), {}, nullptr, &error)
                   ? u"« %1 » désactivé"_s.arg(windowsLogin)
                   : u"échec : "_s + error);
    return true;
}

bool SqlServerConfiguration::openPorts()
{
    const QString step = u"CREE 1433-1434-3050"_s;
    if (skippedOffWindows(step))
        return true;
    const QString netsh = tool(u"System32\\netsh.exe"_s);
    QStringList opened;
    QStringList failed;
    for (const PortRule& rule : Rules) {
        const QString name = u"name="_s + ruleName(rule);
        // The rule of that name is replaced, so that a second run leaves one rule.
        m_platform.runAndWait(netsh, {u"advfirewall"_s, u"firewall"_s, u"delete"_s, u"rule"_s, name});
        const ProcessResult added = m_platform.runAndWait(
            netsh, {u"advfirewall"_s, u"firewall"_s, u"add"_s, u"rule"_s, name, u"dir=in"_s,
                    u"action=allow"_s, u"protocol=%1"_s.arg(QLatin1StringView(rule.protocol)),
                    u"localport=%1"_s.arg(rule.port), u"profile=domain,private"_s});
        const QString port = u"%1 %2 (%3)"_s.arg(QLatin1StringView(rule.protocol))
                                 .arg(rule.port)
                                 .arg(QLatin1StringView(rule.what));
        if (added.succeeded())
            opened << port;
        else
            failed << port + (added.started ? u" code %1"_s.arg(added.exitCode) : u' ' + added.error);
    }
    note(step, u"ouverts pour les réseaux de domaine et privés : %1"_s.arg(opened.join(u", "_s)) +
                   (failed.isEmpty() ? QString() : u" ; échec : "_s + failed.join(u", "_s)));
    return true;
}

bool SqlServerConfiguration::enableTcpIp()
{
    const QString step = u"activer tcp ip"_s;
    if (skippedOffWindows(step))
        return true;
    const ProcessResult run = m_platform.runAndWait(
        tool(u"System32\\wbem\\WMIC.exe"_s),
        {u"/NAMESPACE:\\\\root\\Microsoft\\SqlServer\\ComputerManagement11"_s, u"PATH"_s,
         u"ServerNetworkProtocol"_s, u"WHERE"_s, u"ProtocolName='Tcp'"_s, u"CALL"_s, u"SetEnable"_s});
    note(step, run.succeeded() ? u"protocole TCP activé (pris en compte au redémarrage du service)"_s
                               : u"échec : "_s + (run.started ? u"code %1"_s.arg(run.exitCode) : run.error));
    return true;
}

bool SqlServerConfiguration::firewallOff()
{
    note(u"desactiver pare-feu"_s,
         u"non fait : le pare-feu reste actif, seuls les ports %1 sont ouverts"_s.arg(
             portRules().join(u", "_s)));
    return true;
}

bool SqlServerConfiguration::systemLocale()
{
    const QString step = u"Arab Algérie"_s;
    if (skippedOffWindows(step))
        return true;
    switch (setArabicAlgeriaLocale(m_platform)) {
    case SystemLocaleOutcome::KeyMissing:
        m_prompt.error(u"Impossible d’accéder à la clé de registre."_s);
        note(step, u"clé de registre inaccessible"_s);
        return false;
    case SystemLocaleOutcome::ValueMissing:
        m_prompt.error(u"Valeur \"Default\" introuvable."_s);
        note(step, u"valeur introuvable"_s);
        return false;
    case SystemLocaleOutcome::WriteRefused:
        m_prompt.error(u"Les paramètres régionaux du système n'ont pas pu être modifiés."_s);
        note(step, u"écriture refusée"_s);
        return false;
    case SystemLocaleOutcome::AlreadySet:
        note(step, u"déjà en place"_s);
        return true;
    case SystemLocaleOutcome::Changed:
        break;
    }
    note(step, u"paramètres régionaux du système mis à Arabe (Algérie)"_s);
    if (m_prompt.confirm(u"Le système va redémarrer pour appliquer les changements. Continuer ?"_s))
        m_platform.restartSystem();
    return true;
}

} // namespace kova
