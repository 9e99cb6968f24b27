#pragma once

#include <QString>
#include <QStringList>

namespace kova {

using namespace Qt::StringLiterals;

// The texts that the server-level actions send to SQL Server. A name that must be
// spliced into a statement is quoted as an identifier; a file path, which the server's
// DDL takes only as a literal, is quoted as a string; every other value is a parameter.

// [name], with "]" doubled (the server's QUOTENAME).
QString quoteIdentifier(const QString& name);
// N'text', with "'" doubled.
QString quoteString(const QString& text);

// Why `name` cannot name a database whose files are named after it (an identifier that
// is also a Windows file name, with room for "_log"), as a French sentence; empty when
// it can. Checked before anything is sent.
QString databaseNameProblem(const QString& name);
// The same for a database that has no files of its own (a restored copy).
QString databaseIdentifierProblem(const QString& name);
// Why `folder` cannot hold the files of database `name`; empty when it can.
QString databaseFolderProblem(const QString& folder, const QString& name);
// Collation names are bare words ("Arabic_CI_AS").
QString collationProblem(const QString& collation);

// The compatibility level for the server's product version ("16.0.1000.6" gives 160).
int compatibilityLevel(const QString& productVersion);

// The batches of a script whose batches are separated by lines holding only GO; batches
// holding nothing but blanks and comments are left out.
QStringList splitBatches(const QString& script);

namespace mssql {

inline const QString FindDatabase = u"SELECT name FROM sys.databases WHERE name = ?"_s;
inline const QString ProductVersion = u"SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128))"_s;
inline const QString VersionText = u"SELECT @@VERSION AS 'SQL Server Version';"_s;

// The empty database with its two files in `folder` (which ends with a separator).
QString createDatabase(const QString& name, const QString& folder);
// Collation, compatibility level and options of a new database.
QStringList databaseOptions(const QString& name, const QString& collation, int level);
// Attaches `dataFile` as database `name` with a rebuilt log file.
QStringList attachDatabase(const QString& name, const QString& dataFile);
// Consistency check with repair, simple recovery, and the files shrunk to 1 MB; the
// session ends back in master.
QStringList repairAndShrink(const QString& name);
// The restore procedure of the application database (Restore_base or Restore_base_2016).
QString restoreCall(const QString& procedure);

// Server configuration: passwords travel as parameters and are quoted by the server.
QString setSaPassword();      // ? = password
QString createProgramLogin(); // ? = login, ? = password
QString otherSqlLogins();     // ? = program login; rows: name
QString dropLogin(const QString& login);
QString findWindowsLogin(); // ? = login; rows: name, is_disabled
QString disableLogin(const QString& login);

} // namespace mssql

} // namespace kova
