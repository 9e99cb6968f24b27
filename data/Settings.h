#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kova {

// The installation settings: logins, passwords and addresses that are not part of the
// program. One INI-style file ("[section]" and "key = value" lines), created from
// config/kova.conf.template by the set-up command and readable by its owner only.
struct Settings
{
    QString filePath;

    QString firebirdUser;
    QString firebirdPassword;
    QString firebirdRole; // SQL role taken on connecting (the program login's); empty: none
    QString sqlServerUser;
    QString sqlServerPassword;
    QString sqlServerAdminPassword;
    QString storePassword;
    QString archivePassword;
    QStringList sharingPrincipals;
    // [sharing] account and password: the login of the server's shared program folder.
    QString sharingAccount;
    QString sharingPassword;

    QString remoteHost;
    int remotePort = 3306;
    QString remoteDatabase;
    QString remoteUser;
    QString remotePassword;

    QString updateServer;
    QString updatePublicKey;
    QString updateCaFile;       // extra certificate authorities (PEM) trusted for the update server
    QString updateProductTitle; // title of the update notification

    QString makerName;
    QString makerWebsite;
    QString makerEmail;
    QString makerPhone;
    QString makerClosingLine;

    QString deviceCommKey;  // empty: the devices use no communication key
    QString deviceEncoding; // code page of names on the clocks; empty: UTF-8
    // [push] enabled, port, accept_from, backfill_after, time_zone as written; the push
    // receiver reads them (pushConfig).
    QString pushEnabled;
    QString pushPort;
    QString pushAcceptFrom;
    QString pushBackfillAfter;
    QString pushTimeZone;

    // [database] statement_timeout: how long work waits on a database server that does
    // not answer before it aborts the connection (and the connect time-out).
    int statementTimeoutSeconds = 60;

    // [collector] interval (minutes between rounds), clear_after_days (0: never clear a
    // clock) and log_file (empty: the output only, which the journal keeps under systemd).
    int collectorIntervalMinutes = 5;
    int collectorClearAfterDays = 0;
    QString collectorLogFile;

    // $KOVA_SETTINGS, else ~/.config/kova/kova.conf.
    static QString defaultPath();
    // Reads the file; on failure returns nullopt and a French message naming the file.
    static std::optional<Settings> load(const QString& path, QString* error);
};

} // namespace kova
