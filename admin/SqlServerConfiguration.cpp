/*
 * Sets up the local SQL Server through a chain of steps that configMssql runs in order and that
 * can also be run singly. The connection step opens the executor as "sa" and sets m_open, which
 * the login steps test before sending statements; the port, protocol and locale steps work through
 * the Platform and skip themselves off Windows. Most failures and refusals only add a line to
 * m_report and return true, so that later steps still run; a refused connection or a locale that
 * cannot be set returns false. The collected lines are shown as one summary after the connection
 * is closed.
 */
#include "SqlServerConfiguration.h"

#include "Platform.h"
#include "Prompt.h"
#include "SystemLocale.h"
#include "Settings.h"
#include "SqlServerStatements.h"

#include <QProcessEnvironment>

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

// Gives for example "KOVA TCP 1433". openPorts deletes and adds by this name, so changing its form
// would leave the rules of earlier runs in place beside the new ones.
QString ruleName(const PortRule& rule)
{
    return QStringLiteral("KOVA %1 %2").arg(QLatin1StringView(rule.protocol)).arg(rule.port);
}

} // namespace

SqlServerConfiguration::SqlServerConfiguration(Platform& platform, Prompt& prompt, const Settings& settings,
                                               SqlServerExecutor& executor)
    : m_platform(platform), m_prompt(prompt), m_settings(settings), m_executor(executor)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables must exist, otherwise windowsLogin stays empty and disableWindowsLogin skips
    // itself. With USERDOMAIN=PC1 and USERNAME=ali the login is PC1\ali.
    if (env.contains(QStringLiteral("USERDOMAIN")) && env.contains(QStringLiteral("USERNAME")))
        windowsLogin =
            env.value(QStringLiteral("USERDOMAIN")) + u'\\' + env.value(QStringLiteral("USERNAME"));
    systemRoot = env.value(QStringLiteral("SystemRoot"), QStringLiteral("C:\\Windows"));
}

// Covers steps run singly, where no configMssql closes the connection at the end; after an earlier
// close() this does nothing.
SqlServerConfiguration::~SqlServerConfiguration()
{
    close();
}

// Built from the same table as openPorts, so the text shown by firewallOff follows a change of the
// table: "TCP 1433", "UDP 1434", "TCP 3050".
QStringList SqlServerConfiguration::portRules()
{
    QStringList rules;
    for (const PortRule& rule : Rules)
        rules << QStringLiteral("%1 %2").arg(QLatin1StringView(rule.protocol)).arg(rule.port);
    return rules;
}

void SqlServerConfiguration::note(const QString& step, const QString& outcome)
{
    m_report << step + QStringLiteral(" : ") + outcome;
}

QString SqlServerConfiguration::tool(const QString& relative) const
{
    return systemRoot + u'\\' + relative;
}

// Guards the steps that send SQL. When it returns false the line is already in the report, and the
// caller returns true so that the chain is not broken.
bool SqlServerConfiguration::needsConnection(const QString& step)
{
    if (!m_open)
        note(step, QStringLiteral("non fait, pas de connexion au serveur (étape « connection »)"));
    return m_open;
}

// True means that the step must not run; its line has then been written. Callers return true,
// because a step that does not apply is no failure.
bool SqlServerConfiguration::skippedOffWindows(const QString& step)
{
    if (m_platform.needsWindowsPrerequisites())
        return false;
    note(step, QStringLiteral("ignoré : étape propre à Windows"));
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

// The report is cleared only here. Steps run singly keep adding to the lines already there, and
// report() returns them all.
void SqlServerConfiguration::configMssql(const QString& saPasswordTyped)
{
    m_report.clear();
    // The && chain stops at the first false. The connection comes first because the four steps
    // after it need it; replacing the "sa" password next does not disturb them, since they go on
    // using the session already open.
    const bool done = connection(saPasswordTyped) && saPassword() && creeTukLogin() && deleteAllLogin() &&
                      disableWindowsLogin() && openPorts() && enableTcpIp() && firewallOff() &&
                      systemLocale();
    close();
    // A refused connection has shown its own error and left the report empty, so no summary
    // follows. A locale failure comes after many lines and gives a Warning. Information means that
    // the chain reached its end; single failures are to be read in the lines.
    if (done || m_report.size() > 1)
        m_prompt.summary(QStringLiteral("Configuration de SQL Server"), m_report,
                         done ? Prompt::Kind::Information : Prompt::Kind::Warning);
}

bool SqlServerConfiguration::connection(const QString& saPasswordTyped)
{
    // Drops a connection left by an earlier run, so that m_open afterwards speaks only of this
    // attempt.
    close();
    QString error;
    m_open = m_executor.open(
        {QStringLiteral("."), QStringLiteral("master"), QStringLiteral("sa"), saPasswordTyped}, &error);
    if (!m_open) {
        m_prompt.error(QStringLiteral("password error"), error);
        return false;
    }
    note(QStringLiteral("connection"), QStringLiteral("ouverte (sa)"));
    return true;
}

bool SqlServerConfiguration::saPassword()
{
    const QString step = QStringLiteral("sa password");
    if (!needsConnection(step))
        return true;
    const QString password = m_settings.sqlServerAdminPassword;
    // An empty setting must not become the password of "sa", so the step leaves the server's
    // current one untouched.
    if (password.isEmpty() || password.size() > PasswordMax) {
        note(step, QStringLiteral("non fait, le mot de passe des réglages est vide ou dépasse %1 caractères")
                       .arg(PasswordMax));
        return true;
    }
    QString error;
    // The password is bound as a value, never put into the SQL text or the report; only the
    // server's error text is added on failure.
    note(step, m_executor.exec(mssql::setSaPassword(), {password}, nullptr, &error)
                   ? QStringLiteral("mot de passe de « sa » mis à celui des réglages")
                   : QStringLiteral("échec : ") + error);
    return true;
}

bool SqlServerConfiguration::creeTukLogin()
{
    const QString step = QStringLiteral("cree tuk login");
    if (!needsConnection(step))
        return true;
    const QString login = m_settings.sqlServerUser;
    const QString password = m_settings.sqlServerPassword;
    // databaseIdentifierProblem returns a reason, so an empty result means that the name is
    // accepted. The reason is not repeated in the report, which gives one common line for login
    // and password.
    if (!databaseIdentifierProblem(login).isEmpty() || password.isEmpty() || password.size() > PasswordMax) {
        note(step, QStringLiteral("non fait, login ou mot de passe des réglages invalide"));
        return true;
    }
    QString error;
    note(step,
         m_executor.exec(mssql::createProgramLogin(), {login, password}, nullptr, &error)
             ? QStringLiteral("login « %1 » présent, membre de sysadmin s'il vient d'être créé").arg(login)
             : QStringLiteral("échec : ") + error);
    return true;
}

// Works in three stages: list the logins other than the program's own, have the user confirm the
// list, then drop them one by one. Nothing is dropped when the list fails, is empty or is refused.
bool SqlServerConfiguration::deleteAllLogin()
{
    const QString step = QStringLiteral("delete all login");
    if (!needsConnection(step))
        return true;
    SqlRows rows;
    QString error;
    if (!m_executor.exec(mssql::otherSqlLogins(), {m_settings.sqlServerUser}, &rows, &error)) {
        note(step, QStringLiteral("échec : ") + error);
        return true;
    }
    QStringList logins;
    // The login name is read from the first column of each row.
    for (const QVariantList& row : std::as_const(rows))
        logins << row.value(0).toString();
    if (logins.isEmpty()) {
        note(step, QStringLiteral("aucun autre login SQL Server"));
        return true;
    }
    const QString question =
        QStringLiteral("Supprimer ces logins SQL Server du serveur ?\n\n  %1\n\n"
                       "Les applications qui s'en servent ne pourront plus se connecter. "
                       "« sa » et « %2 » restent.")
            .arg(logins.join(QStringLiteral("\n  ")), m_settings.sqlServerUser);
    // The question names each login found, and the loop below drops exactly this list, so nothing
    // is removed that the user has not seen.
    if (!m_prompt.confirm(question)) {
        note(step, QStringLiteral("non fait (refusé) : %1").arg(logins.join(QStringLiteral(", "))));
        return true;
    }
    QStringList dropped;
    QStringList failed;
    // One failure does not stop the others. With A dropped and B refused by the server, the report
    // reads "supprimé(s) : A ; échec : B (reason)".
    for (const QString& login : std::as_const(logins)) {
        if (m_executor.exec(mssql::dropLogin(login), {}, nullptr, &error))
            dropped << login;
        else
            failed << QStringLiteral("%1 (%2)").arg(login, error);
    }
    note(step,
         QStringLiteral("supprimé(s) : %1")
                 .arg(dropped.isEmpty() ? QStringLiteral("aucun") : dropped.join(QStringLiteral(", "))) +
             (failed.isEmpty() ? QString()
                               : QStringLiteral(" ; échec : ") + failed.join(QStringLiteral(", "))));
    return true;
}

bool SqlServerConfiguration::disableWindowsLogin()
{
    const QString step = QStringLiteral("DISABLE Windows login");
    if (!needsConnection(step))
        return true;
    if (windowsLogin.isEmpty()) {
        note(step, QStringLiteral("ignoré : pas de login Windows sur ce système"));
        return true;
    }
    SqlRows rows;
    QString error;
    // The login is looked up first, so that the user is asked only about a login that exists on
    // the server and is still enabled.
    if (!m_executor.exec(mssql::findWindowsLogin(), {windowsLogin}, &rows, &error)) {
        note(step, QStringLiteral("échec : ") + error);
        return true;
    }
    if (rows.isEmpty()) {
        note(step, QStringLiteral("« %1 » n'est pas un login du serveur").arg(windowsLogin));
        return true;
    }
    // The second column tells whether the login is already disabled; a repeated run then ends here
    // without a question.
    if (rows.first().value(1).toBool()) {
        note(step, QStringLiteral("« %1 » est déjà désactivé").arg(windowsLogin));
        return true;
    }
    const QString question = QStringLiteral("Désactiver le login Windows « %1 » sur le serveur ?\n\n"
                                            "Ce compte Windows ne pourra plus se connecter à SQL Server ; "
                                            "l'administration passera par « sa ».")
                                 .arg(windowsLogin);
    if (!m_prompt.confirm(question)) {
        note(step, QStringLiteral("non fait (refusé) : %1").arg(windowsLogin));
        return true;
    }
    note(step, m_executor.exec(mssql::disableLogin(windowsLogin), {}, nullptr, &error)
                   ? QStringLiteral("« %1 » désactivé").arg(windowsLogin)
                   : QStringLiteral("échec : ") + error);
    return true;
}

// Opens the ports one by one and gathers successes and failures in two lists, so that one refused
// rule does not keep the others from being added.
bool SqlServerConfiguration::openPorts()
{
    const QString step = QStringLiteral("CREE 1433-1434-3050");
    if (skippedOffWindows(step))
        return true;
    const QString netsh = tool(QStringLiteral("System32\\netsh.exe"));
    QStringList opened;
    QStringList failed;
    for (const PortRule& rule : Rules) {
        const QString name = QStringLiteral("name=") + ruleName(rule);
        // The rule of that name is replaced, so that a second run leaves one rule.
        m_platform.runAndWait(netsh, {QStringLiteral("advfirewall"), QStringLiteral("firewall"),
                                      QStringLiteral("delete"), QStringLiteral("rule"), name});
        // The result of the delete above is not looked at, because on a first run there is no rule
        // to delete; only the add decides. The profile list leaves out public networks.
        const ProcessResult added = m_platform.runAndWait(
            netsh, {QStringLiteral("advfirewall"), QStringLiteral("firewall"), QStringLiteral("add"),
                    QStringLiteral("rule"), name, QStringLiteral("dir=in"), QStringLiteral("action=allow"),
                    QStringLiteral("protocol=%1").arg(QLatin1StringView(rule.protocol)),
                    QStringLiteral("localport=%1").arg(rule.port), QStringLiteral("profile=domain,private")});
        const QString port = QStringLiteral("%1 %2 (%3)")
                                 .arg(QLatin1StringView(rule.protocol))
                                 .arg(rule.port)
                                 .arg(QLatin1StringView(rule.what));
        // An exit code means something only if the process started; otherwise the Platform's error
        // text is reported instead.
        if (added.succeeded())
            opened << port;
        else
            failed << port + (added.started ? QStringLiteral(" code %1").arg(added.exitCode)
                                            : u' ' + added.error);
    }
    note(step, QStringLiteral("ouverts pour les réseaux de domaine et privés : %1")
                       .arg(opened.join(QStringLiteral(", "))) +
                   (failed.isEmpty() ? QString()
                                     : QStringLiteral(" ; échec : ") + failed.join(QStringLiteral(", "))));
    return true;
}

// Calls SetEnable on the Tcp entry through WMIC. The service is not restarted here, and the report
// tells the user that the change counts only after a restart.
bool SqlServerConfiguration::enableTcpIp()
{
    const QString step = QStringLiteral("activer tcp ip");
    if (skippedOffWindows(step))
        return true;
    const ProcessResult run = m_platform.runAndWait(
        tool(QStringLiteral("System32\\wbem\\WMIC.exe")),
        {QStringLiteral("/NAMESPACE:\\\\root\\Microsoft\\SqlServer\\ComputerManagement11"),
         QStringLiteral("PATH"), QStringLiteral("ServerNetworkProtocol"), QStringLiteral("WHERE"),
         QStringLiteral("ProtocolName='Tcp'"), QStringLiteral("CALL"), QStringLiteral("SetEnable")});
    note(step, run.succeeded()
                   ? QStringLiteral("protocole TCP activé (pris en compte au redémarrage du service)")
                   : QStringLiteral("échec : ") +
                         (run.started ? QStringLiteral("code %1").arg(run.exitCode) : run.error));
    return true;
}

// Changes nothing on the system and needs no connection; the step exists to state in the report
// that the firewall stays on.
bool SqlServerConfiguration::firewallOff()
{
    note(QStringLiteral("desactiver pare-feu"),
         QStringLiteral("non fait : le pare-feu reste actif, seuls les ports %1 sont ouverts")
             .arg(portRules().join(QStringLiteral(", "))));
    return true;
}

bool SqlServerConfiguration::systemLocale()
{
    const QString step = QStringLiteral("Arab Algérie");
    if (skippedOffWindows(step))
        return true;
    // The three failures show an error at once and return false. AlreadySet returns before the
    // restart question, so only a real change asks for one.
    switch (setArabicAlgeriaLocale(m_platform)) {
    case SystemLocaleOutcome::KeyMissing:
        m_prompt.error(QStringLiteral("Impossible d’accéder à la clé de registre."));
        note(step, QStringLiteral("clé de registre inaccessible"));
        return false;
    case SystemLocaleOutcome::ValueMissing:
        m_prompt.error(QStringLiteral("Valeur \"Default\" introuvable."));
        note(step, QStringLiteral("valeur introuvable"));
        return false;
    case SystemLocaleOutcome::WriteRefused:
        m_prompt.error(QStringLiteral("Les paramètres régionaux du système n'ont pas pu être modifiés."));
        note(step, QStringLiteral("écriture refusée"));
        return false;
    case SystemLocaleOutcome::AlreadySet:
        note(step, QStringLiteral("déjà en place"));
        return true;
    case SystemLocaleOutcome::Changed:
        break;
    }
    note(step, QStringLiteral("paramètres régionaux du système mis à Arabe (Algérie)"));
    // Refusing the restart still counts as success: the new locale has been written and waits for
    // the next start.
    if (m_prompt.confirm(
            QStringLiteral("Le système va redémarrer pour appliquer les changements. Continuer ?")))
        m_platform.restartSystem();
    return true;
}

} // namespace kova
