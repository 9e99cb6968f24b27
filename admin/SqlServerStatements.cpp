#include "SqlServerStatements.h"

#include <QRegularExpression>

namespace kova {

namespace {

constexpr qsizetype IdentifierMax = 128; // sysname
const QString LogSuffix = QStringLiteral("_log");

QString refused(const QString& why)
{
    return QStringLiteral("Nom de base refusé : ") + why;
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
    return QStringLiteral("ALTER DATABASE %1 %2").arg(quoteIdentifier(name), rest);
}

} // namespace

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(u']', QStringLiteral("]]"));
    return u'[' + quoted + u']';
}

QString quoteString(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("N'") + quoted + u'\'';
}

QString databaseIdentifierProblem(const QString& name)
{
    if (name.trimmed().isEmpty())
        return refused(QStringLiteral("le nom est vide."));
    if (name != name.trimmed())
        return refused(QStringLiteral("« %1 » commence ou finit par un blanc.").arg(name));
    if (hasControl(name))
        return refused(QStringLiteral("il contient un caractère de contrôle."));
    if (name.size() > IdentifierMax)
        return refused(QStringLiteral("il dépasse %1 caractères.").arg(IdentifierMax));
    return {};
}

QString databaseNameProblem(const QString& name)
{
    const QString identifier = databaseIdentifierProblem(name);
    if (!identifier.isEmpty())
        return identifier;
    for (const QChar c : {u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|'}) {
        if (name.contains(c))
            return refused(QStringLiteral("« %1 » contient le caractère %2, interdit dans un nom de fichier.")
                               .arg(name, c));
    }
    if (name.endsWith(u'.'))
        return refused(QStringLiteral("« %1 » finit par un point.").arg(name));
    if (isReservedDeviceName(name))
        return refused(QStringLiteral("« %1 » est un nom réservé par Windows.").arg(name));
    if (name.size() + LogSuffix.size() > IdentifierMax)
        return refused(QStringLiteral("il dépasse %1 caractères.").arg(IdentifierMax - LogSuffix.size()));
    return {};
}

QString databaseFolderProblem(const QString& folder, const QString& name)
{
    if (folder.trimmed().isEmpty())
        return QStringLiteral("Dossier de la base refusé : il est vide.");
    if (hasControl(folder))
        return QStringLiteral("Dossier de la base refusé : il contient un caractère de contrôle.");
    if (!folder.endsWith(u'\\') && !folder.endsWith(u'/'))
        return QStringLiteral("Dossier de la base refusé : « %1 » ne finit pas par un séparateur.")
            .arg(folder);
    if (folder.size() + name.size() + QStringLiteral("_log.ldf").size() > 260)
        return QStringLiteral("Dossier de la base refusé : le chemin des fichiers dépasse 260 caractères.");
    return {};
}

QString collationProblem(const QString& collation)
{
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_]{1,128}$"));
    return word.match(collation).hasMatch() ? QString()
                                            : QStringLiteral("Collation refusée : « %1 ».").arg(collation);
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
            if (!t.isEmpty() && !t.startsWith(QStringLiteral("--"))) {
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
    return QStringLiteral(
               "CREATE DATABASE %1 ON PRIMARY (NAME = %2, FILENAME = %3, SIZE = 100MB, FILEGROWTH = 10MB) "
               "LOG ON (NAME = %4, FILENAME = %5, SIZE = 20MB, FILEGROWTH = 10%)")
        .arg(quoteIdentifier(name), quoteString(name), quoteString(folder + name + QStringLiteral(".mdf")),
             quoteString(name + LogSuffix), quoteString(folder + name + QStringLiteral("_log.ldf")));
}

QStringList databaseOptions(const QString& name, const QString& collation, int level)
{
    return {alter(name, QStringLiteral("COLLATE ") + collation),
            alter(name, QStringLiteral("SET COMPATIBILITY_LEVEL = %1").arg(level)),
            alter(name, QStringLiteral("SET RECOVERY SIMPLE")),
            alter(name, QStringLiteral("SET MULTI_USER")),
            alter(name, QStringLiteral("SET AUTO_CLOSE OFF")),
            alter(name, QStringLiteral("SET PAGE_VERIFY CHECKSUM")),
            alter(name, QStringLiteral("SET READ_WRITE"))};
}

QStringList attachDatabase(const QString& name, const QString& dataFile)
{
    return {QStringLiteral("CREATE DATABASE %1 ON (FILENAME = %2) FOR ATTACH_REBUILD_LOG")
                .arg(quoteIdentifier(name), quoteString(dataFile)),
            alter(name, QStringLiteral("SET NEW_BROKER WITH ROLLBACK IMMEDIATE"))};
}

QStringList repairAndShrink(const QString& name)
{
    const QString log = quoteString(name + LogSuffix);
    return {alter(name, QStringLiteral("SET SINGLE_USER WITH ROLLBACK IMMEDIATE")),
            alter(name, QStringLiteral("SET EMERGENCY")),
            QStringLiteral("DBCC CHECKDB (%1)").arg(quoteIdentifier(name)),
            QStringLiteral("DBCC CHECKDB (%1, REPAIR_ALLOW_DATA_LOSS)").arg(quoteIdentifier(name)),
            alter(name, QStringLiteral("SET MULTI_USER")),
            alter(name, QStringLiteral("SET RECOVERY SIMPLE")),
            QStringLiteral("USE %1").arg(quoteIdentifier(name)),
            QStringLiteral("DBCC SHRINKFILE (%1, 1)").arg(log),
            QStringLiteral("CHECKPOINT"),
            QStringLiteral("DBCC SHRINKFILE (%1, 1)").arg(quoteString(name)),
            QStringLiteral("DBCC SHRINKFILE (%1, 1)").arg(log),
            QStringLiteral("USE [master]")};
}

QString restoreCall(const QString& procedure)
{
    return QStringLiteral("EXEC dbo.%1 @Base = ?, @From_File = ?").arg(procedure);
}

QString setSaPassword()
{
    return QStringLiteral("DECLARE @password nvarchar(128) = ?;\n"
                          "DECLARE @sql nvarchar(max) = N'ALTER LOGIN [sa] WITH PASSWORD = ' "
                          "+ QUOTENAME(@password, '''');\n"
                          "EXEC (@sql);");
}

QString createProgramLogin()
{
    return QStringLiteral(
        "DECLARE @login sysname = ?, @password nvarchar(128) = ?;\n"
        "IF NOT EXISTS (SELECT 1 FROM sys.server_principals WHERE name = @login)\n"
        "BEGIN\n"
        "  DECLARE @sql nvarchar(max) = N'CREATE LOGIN ' + QUOTENAME(@login) + N' WITH PASSWORD = '\n"
        "    + QUOTENAME(@password, '''') + N', CHECK_POLICY = OFF, CHECK_EXPIRATION = OFF';\n"
        "  EXEC (@sql);\n"
        "  SET @sql = N'ALTER SERVER ROLE [sysadmin] ADD MEMBER ' + QUOTENAME(@login);\n"
        "  EXEC (@sql);\n"
        "END");
}

QString otherSqlLogins()
{
    return QStringLiteral("SELECT name FROM sys.server_principals WHERE type = 'S' AND name <> N'sa' "
                          "AND name <> ? AND name NOT LIKE N'%##%' ORDER BY name");
}

QString dropLogin(const QString& login)
{
    return QStringLiteral("DROP LOGIN ") + quoteIdentifier(login);
}

QString findWindowsLogin()
{
    return QStringLiteral(
        "SELECT name, is_disabled FROM sys.server_principals WHERE name = ? AND type IN ('U', 'G')");
}

QString disableLogin(const QString& login)
{
    return QStringLiteral("ALTER LOGIN %1 DISABLE").arg(quoteIdentifier(login));
}

} // namespace mssql

} // namespace kova
