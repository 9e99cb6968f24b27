#pragma once

#include "admin/SqlServerExecutor.h"

#include <QString>
#include <QStringList>

namespace kova {

class Platform;
class Prompt;
struct Settings;

// Prepares the SQL Server instance of this machine for the program, step by step: the
// administration connection as "sa", the "sa" password of the settings, the program's
// login, the removal of the other SQL Server logins and the disabling of the Windows
// login (each only after a confirmation naming the logins), the firewall opened for the
// named ports only (never turned off), TCP/IP enabled, and the system locale. Passwords
// travel as parameters and appear in no message. Every step adds its outcome to the
// report; a step whose connection is missing says so.
class SqlServerConfiguration
{
public:
    SqlServerConfiguration(Platform& platform, Prompt& prompt, const Settings& settings,
                           SqlServerExecutor& executor);
    ~SqlServerConfiguration();

    // The Windows login of the current user (%USERDOMAIN%\%USERNAME%); empty off Windows.
    QString windowsLogin;
    // Where the system's tools live (%SystemRoot%).
    QString systemRoot;

    // "Config MSSQL": the steps in order; only a refused connection or an unreadable locale
    // stops the chain. The report is shown at the end.
    void configMssql(const QString& saPassword);

    // The steps, as the hidden panel's buttons run them; false stops the chain.
    bool connection(const QString& saPassword); // "password error" when refused
    bool saPassword();
    bool creeTukLogin();
    bool deleteAllLogin();
    bool disableWindowsLogin();
    bool openPorts();
    bool enableTcpIp();
    bool firewallOff();
    bool systemLocale();

    void close();
    QStringList report() const { return m_report; }

    // The ports opened in the firewall, as "<protocol> <port>".
    static QStringList portRules();

private:
    bool needsConnection(const QString& step);
    bool skippedOffWindows(const QString& step);
    void note(const QString& step, const QString& outcome);
    QString tool(const QString& relative) const;

    Platform& m_platform;
    Prompt& m_prompt;
    const Settings& m_settings;
    SqlServerExecutor& m_executor;
    bool m_open = false;
    QStringList m_report;
};

} // namespace kova
