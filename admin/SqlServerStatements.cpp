#include "admin/SqlServerStatements.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

constexpr qsizetype IdentifierMax = 128; // sysname
const QString LogSuffix = u"_log"_s;

QString refused(const QString& why)
{
    return u"Nom de base refusé : "_s + why;
}

bool hasControl(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || c.category() == QChar::Other_Format ||
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

bool isReservedDeviceName(const QString& name)
{
    QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    if (stem == u"CON" || stem == u"PRN" || stem == u"AUX" || stem == u"NUL")
        return true;
    return stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT")) && stem[3] >= u'1' &&
           stem[3] <= u'9';
}

QString alter(const QString& name, const QString& rest)
{
    return u"ALTER DATABASE %1 %2"_s.arg(quoteIdentifier(name), rest);
}

} // namespace

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(u']', u"]]"_s);
    return u'[' + quoted + u']';
}

QString quoteString(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', u"''"_s);
    return u"N'"_s + quoted + u'\'';
}

QString databaseIdentifierProblem(const QString& name)
{
    if (name.trimmed().isEmpty())
        return refused(u"le nom est vide."_s);
    if (name != name.trimmed())
        return refused(u"« %1 » commence ou finit par un blanc."_s.arg(name));
    if (hasControl(name))
        return refused(u"il contient un caractère de contrôle."_s);
    if (name.size() > IdentifierMax)
        return refused(u"il dépasse %1 caractères."_s.arg(IdentifierMax));
    return {};
}

QString databaseNameProblem(const QString& name)
{
    const QString identifier = databaseIdentifierProblem(name);
    if (!identifier.isEmpty())
        return identifier;
    for (const QChar c : {u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|'}) {
        if (name.contains(c))
            return refused(
                u"« %1 » contient le caractère %2, interdit dans un nom de fichier."_s.arg(name, c));
    }
    if (name.endsWith(u'.'))
        return refused(u"« %1 » finit par un point."_s.arg(name));
    if (isReservedDeviceName(name))
        return refused(u"« %1 » est un nom réservé par Windows."_s.arg(name));
    if (name.size() + LogSuffix.size() > IdentifierMax)
        return refused(u"il dépasse %1 caractères."_s.arg(IdentifierMax - LogSuffix.size()));
    return {};
}

QString databaseFolderProblem(const QString& folder, const QString& name)
{
    if (folder.trimmed().isEmpty())
        return u"Dossier de la base refusé : il est vide."_s;
    if (hasControl(folder))
        return u"Dossier de la base refusé : il contient un caractère de contrôle."_s;
    if (!folder.endsWith(u'\\') && !folder.endsWith(u'/'))
        return u"Dossier de la base refusé : « %1 » ne finit pas par un séparateur."_s.arg(folder);
    if (folder.size() + name.size() + u"_log.ldf"_s.size() > 260)
        return u"Dossier de la base refusé : le chemin des fichiers dépasse 260 caractères."_s;
    return {};
}

QString collationProblem(const QString& collation)
{
    static const QRegularExpression word(u"^[A-Za-z0-9_]{1,128}$"_s);
    return word.match(collation).hasMatch() ? QString() : u"Collation refusée : « %1 »."_s.arg(collation);
}

int compatibilityLevel(const QString& productVersion)
{
    const QString major = productVersion.left(2);
    for (const char* known : {"11", "12", "13", "14", "15", "16"}) {
        if (major == QLatin1StringView(known))
            return major.toInt() * 10;
    }
    return 100;
}

QStringList splitBatches(const QString& script)
{
    QStringList batches;
    QString current;
    auto flush = [&] {
        bool meaningful = false;
        for (const QString& line : current.split(u'\n')) {
            const QString t = line.trimmed();
            if (!t.isEmpty() && !t.startsWith(u"--"_s)) {
                meaningful = true;
                break;
            }
        }
        if (meaningful)
            batches << current.trimmed();
        current.clear();
    };
    QString text = script;
    text.remove(u'\r');
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().compare(u"GO", Qt::CaseInsensitive) == 0)
            flush();
        else
            current += line + u'\n';
    }
    flush();
    return batches;
}

namespace mssql {

QString createDatabase(const QString& name, const QString& folder)
{
    return u"CREATE DATABASE %1 ON PRIMARY (NAME = %2, FILENAME = %3, SIZE = 100MB, FILEGROWTH = 10MB) "
           "LOG ON (NAME = %4, FILENAME = %5, SIZE = 20MB, FILEGROWTH = 10%)"_s.arg(
               quoteIdentifier(name), quoteString(name), quoteString(folder + name + u".mdf"_s),
               quoteString(name + LogSuffix), quoteString(folder + name + u"_log.ldf"_s));
}

QStringList databaseOptions(const QString& name, const QString& collation, int level)
{
    return {alter(name, u"COLLATE "_s + collation), alter(name, u"SET COMPATIBILITY_LEVEL = %1"_s.arg(level)),
            alter(name, u"SET RECOVERY SIMPLE"_s),  alter(name, u"SET MULTI_USER"_s),
            alter(name, u"SET AUTO_CLOSE OFF"_s),   alter(name, u"SET PAGE_VERIFY CHECKSUM"_s),
            alter(name, u"SET READ_WRITE"_s)};
}

QStringList attachDatabase(const QString& name, const QString& dataFile)
{
    return {u"CREATE DATABASE %1 ON (FILENAME = %2) FOR ATTACH_REBUILD_LOG"_s.arg(quoteIdentifier(name),
                                                                                  quoteString(dataFile)),
            alter(name, u"SET NEW_BROKER WITH ROLLBACK IMMEDIATE"_s)};
}

QStringList repairAndShrink(const QString& name)
{
    const QString log = quoteString(name + LogSuffix);
    return {alter(name, u"SET SINGLE_USER WITH ROLLBACK IMMEDIATE"_s),
            alter(name, u"SET EMERGENCY"_s),
            u"DBCC CHECKDB (%1)"_s.arg(quoteIdentifier(name)),
            u"DBCC CHECKDB (%1, REPAIR_ALLOW_DATA_LOSS)"_s.arg(quoteIdentifier(name)),
            alter(name, u"SET MULTI_USER"_s),
            alter(name, u"SET RECOVERY SIMPLE"_s),
            u"USE %1"_s.arg(quoteIdentifier(name)),
            u"DBCC SHRINKFILE (%1, 1)"_s.arg(log),
            u"CHECKPOINT"_s,
            u"DBCC SHRINKFILE (%1, 1)"_s.arg(quoteString(name)),
            u"DBCC SHRINKFILE (%1, 1)"_s.arg(log),
            u"USE [master]"_s};
}

QString restoreCall(const QString& procedure)
{
    return u"EXEC dbo.%1 @Base = ?, @From_File = ?"_s.arg(procedure);
}

QString setSaPassword()
{
    return u"DECLARE @password nvarchar(128) = ?;\n"
           "DECLARE @sql nvarchar(max) = N'ALTER LOGIN [sa] WITH PASSWORD = ' "
           "+ QUOTENAME(@password, '''');\n"
           "EXEC (@sql);"_s;
}

QString createProgramLogin()
{
    return u"DECLARE @login sysname = ?, @password nvarchar(128) = ?;\n"
           "IF NOT EXISTS (SELECT 1 FROM sys.server_principals WHERE name = @login)\n"
           "BEGIN\n"
           "  DECLARE @sql nvarchar(max) = N'CREATE LOGIN ' + QUOTENAME(@login) + N' WITH PASSWORD = '\n"
           "    + QUOTENAME(@password, '''') + N', CHECK_POLICY = OFF, CHECK_EXPIRATION = OFF';\n"
           "  EXEC (@sql);\n"
           "  SET @sql = N'ALTER SERVER ROLE [sysadmin] ADD MEMBER ' + QUOTENAME(@login);\n"
           "  EXEC (@sql);\n"
           "END"_s;
}

QString otherSqlLogins()
{
    return u"SELECT name FROM sys.server_principals WHERE type = 'S' AND name <> N'sa' "
           "AND name <> ? AND name NOT LIKE N'%##%' ORDER BY name"_s;
}

QString dropLogin(const QString& login)
{
    return u"DROP LOGIN "_s + quoteIdentifier(login);
}

QString findWindowsLogin()
{
    return u"SELECT name, is_disabled FROM sys.server_principals WHERE name = ? AND type IN ('U', 'G')"_s;
}

QString disableLogin(const QString& login)
{
    return u"ALTER LOGIN %1 DISABLE"_s.arg(quoteIdentifier(login));
}

} // namespace mssql

} // namespace kova
