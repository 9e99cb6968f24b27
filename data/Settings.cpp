#include "data/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

using Values = QHash<QString, QString>; // "section.key" -> value

Values parse(const QByteArray& content)
{
    Values values;
    QString section;
    for (const QByteArray& raw : content.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        values.insert(section + u'.' + line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return values;
}

} // namespace

QString Settings::defaultPath()
{
    const QString fromEnv = qEnvironmentVariable("KOVA_SETTINGS");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/kova/kova.conf"_s;
}

std::optional<Settings> Settings::load(const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = u"Fichier de paramètres %1 : %2"_s.arg(path, why);
        return std::nullopt;
    };
    QFile file(path);
    if (!QFileInfo::exists(path))
        return fail(u"introuvable. Lancez la commande d'installation, qui le crée depuis son modèle."_s);
    if (!file.open(QIODevice::ReadOnly))
        return fail(u"illisible (%1)."_s.arg(file.errorString()));
    const Values values = parse(file.readAll());

    QStringList missing;
    auto required = [&](const char* key) {
        const QString name = QString::fromLatin1(key);
        const QString value = values.value(name);
        if (value.isEmpty())
            missing << name;
        return value;
    };
    auto optional = [&](const char* key) { return values.value(QString::fromLatin1(key)); };

    Settings s;
    s.filePath = path;
    s.firebirdUser = required("firebird.user");
    s.firebirdPassword = required("firebird.password");
    s.firebirdRole = optional("firebird.role");
    s.sqlServerUser = required("sqlserver.user");
    s.sqlServerPassword = required("sqlserver.password");
    s.sqlServerAdminPassword = required("sqlserver.admin_password");
    s.storePassword = required("store.password");
    s.archivePassword = required("archive.password");
    for (const QString& p : optional("sharing.principals").split(u',', Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            s.sharingPrincipals << p.trimmed();
    s.sharingAccount = optional("sharing.account");
    if (s.sharingAccount.isEmpty())
        s.sharingAccount = u"kova"_s;
    s.sharingPassword = optional("sharing.password");
    s.remoteHost = required("remote.host");
    const QString port = required("remote.port");
    s.remoteDatabase = required("remote.database");
    s.remoteUser = required("remote.user");
    s.remotePassword = required("remote.password");
    s.updateServer = required("updates.server");
    s.updatePublicKey = optional("updates.public_key");
    s.updateCaFile = optional("updates.ca_file");
    s.updateProductTitle = optional("updates.product_title");
    if (s.updateProductTitle.isEmpty())
        s.updateProductTitle = u"KOVA ZEVIZEDEZ"_s;
    s.makerName = required("maker.name");
    s.makerWebsite = optional("maker.website");
    s.makerEmail = optional("maker.email");
    s.makerPhone = optional("maker.phone");
    s.makerClosingLine = optional("maker.closing_line");
    s.deviceCommKey = optional("devices.comm_key");
    s.deviceEncoding = optional("devices.encoding");
    s.pushEnabled = optional("push.enabled");
    s.pushPort = optional("push.port");
    s.pushAcceptFrom = optional("push.accept_from");
    s.pushBackfillAfter = optional("push.backfill_after");
    s.pushTimeZone = optional("push.time_zone");

    if (!missing.isEmpty())
        return fail(u"incomplet, il manque : %1."_s.arg(missing.join(u", "_s)));
    bool ok = false;
    if (const QString timeout = optional("database.statement_timeout"); !timeout.isEmpty()) {
        s.statementTimeoutSeconds = timeout.toInt(&ok);
        if (!ok || s.statementTimeoutSeconds <= 0)
            return fail(u"database.statement_timeout n'est pas un nombre de secondes."_s);
    }
    if (const QString interval = optional("collector.interval"); !interval.isEmpty()) {
        s.collectorIntervalMinutes = interval.toInt(&ok);
        if (!ok || s.collectorIntervalMinutes <= 0)
            return fail(u"collector.interval n'est pas un nombre de minutes."_s);
    }
    if (const QString days = optional("collector.clear_after_days"); !days.isEmpty()) {
        s.collectorClearAfterDays = days.toInt(&ok);
        if (!ok || s.collectorClearAfterDays < 0)
            return fail(u"collector.clear_after_days n'est pas un nombre de jours."_s);
    }
    s.collectorLogFile = optional("collector.log_file");
    s.remotePort = port.toInt(&ok);
    if (!ok || s.remotePort <= 0 || s.remotePort > 65535)
        return fail(u"remote.port n'est pas un numéro de port."_s);
    return s;
}

} // namespace kova
