#include "devices/U_ZkTeco.h"

#include "devices/PushCommandQueue.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const char* const RegisterSql = "SELECT N_POINTEUS, IP, PORT, PROTOCOLE, MODELE FROM POINTEUS";

DeviceRow deviceRow(const QSqlQuery& q)
{
    return {q.value(0).toString(), q.value(1).toString(), q.value(2), q.value(3).toString(),
            q.value(4).toString()};
}

} // namespace

U_ZkTeco::U_ZkTeco(DbRef db, TimeClockOptions options) : m_db(std::move(db)), m_options(std::move(options)) {}

QString U_ZkTeco::zkRefusal(const QString& protocole)
{
    const QString family = protocole.trimmed();
    if (isPushProtocole(family))
        return u"pointeuse push, ses pointages arrivent d'eux-mêmes"_s;
    if (family.toUpper().left(2) == u"ZK")
        return {};
    return family.isEmpty() ? u"PROTOCOLE vide"_s : u"protocole %1 non ZK"_s.arg(family);
}

QString DeviceResult::failureReason() const
{
    using Kind = DeviceError::Kind;
    if (errorKind == Kind::None)
        return u"journal non lu"_s;
    if (!connected) {
        switch (errorKind) {
        case Kind::Refused:
        case Kind::Closed:
            return u"connexion refusée"_s;
        case Kind::Timeout:
            return u"pas de réponse à temps"_s;
        case Kind::Unauthorized:
            return u"clé de communication refusée"_s;
        case Kind::Malformed:
            return u"réponse malformée"_s;
        case Kind::Rejected:
            return u"session refusée par la pointeuse"_s;
        case Kind::InvalidArgument:
            return u"adresse ou port invalide"_s;
        default:
            return u"erreur réseau"_s;
        }
    }
    switch (errorKind) {
    case Kind::Closed:
        return u"connexion coupée pendant le transfert"_s;
    case Kind::Timeout:
        return u"pas de réponse à temps pendant le transfert"_s;
    case Kind::Malformed:
        return u"réponse malformée"_s;
    case Kind::Rejected:
        return u"lecture du journal refusée par la pointeuse"_s;
    case Kind::Unauthorized:
        return u"clé de communication refusée"_s;
    default:
        return u"erreur réseau pendant le transfert"_s;
    }
}

QString deviceUserName(const QString& nom, const QString& prenom)
{
    QStringList parts;
    if (!nom.trimmed().isEmpty())
        parts << nom.trimmed();
    if (!prenom.trimmed().isEmpty())
        parts << prenom.trimmed();
    return parts.join(u' ');
}

std::optional<QList<DeviceRow>> U_ZkTeco::deviceRows(DbError* error)
{
    QSqlQuery q(m_db.db);
    q.setForwardOnly(true);
    if (!execSql(q, QString::fromLatin1(RegisterSql), {}, error, "U_ZkTeco::deviceRows"))
        return std::nullopt;
    QList<DeviceRow> rows;
    while (q.next())
        rows << deviceRow(q);
    return rows;
}

QStringList U_ZkTeco::deviceNumbers(DbError* error)
{
    QStringList numbers;
    const auto rows = deviceRows(error);
    if (rows)
        for (const DeviceRow& row : *rows)
            numbers << row.number;
    return numbers;
}

DeviceResult U_ZkTeco::frame(const QString& number,
                             const std::function<void(TimeClockDevice&, DeviceResult&)>& work)
{
    DeviceResult result;
    result.number = number;
    QSqlQuery q(m_db.db);
    q.setForwardOnly(true);
    DbError dbError;
    if (!execSql(q, QString::fromLatin1(RegisterSql) + u" WHERE N_POINTEUS = ?"_s, {number}, &dbError,
                 "U_ZkTeco::frame")) {
        result.error = dbError.text;
        return result;
    }
    if (!q.next()) {
        result.skipped = u"pointeuse inconnue"_s;
        return result;
    }
    const DeviceRow row = deviceRow(q);
    q.finish();
    return frameRow(row, work);
}

DeviceResult U_ZkTeco::frameRow(const DeviceRow& row,
                                const std::function<void(TimeClockDevice&, DeviceResult&)>& work)
{
    DeviceResult result;
    result.number = row.number;
    const QString protocole = row.protocole;
    const QString ip = row.ip.trimmed();
    bool portOk = false;
    const int port = row.port.toInt(&portOk);
    result.skipped = zkRefusal(protocole);
    if (!result.skipped.isEmpty())
        return result;
    if (ip.isEmpty() || !portOk || row.port.isNull()) {
        result.skipped = ip.isEmpty() ? u"IP vide"_s : u"PORT vide"_s;
        return result;
    }
    TimeClockDevice device(m_options);
    if (!device.openDevice(ip, port)) {
        result.error = device.lastError().message;
        result.errorKind = device.lastError().kind;
        return result;
    }
    result.connected = true;
    work(device, result);
    device.closeDevice();
    result.release = device.release().note();
    return result;
}

DeviceResult U_ZkTeco::LoadStaffFromDevice(const QString& number)
{
    if (std::optional<DeviceResult> pushed = loadFromPushClock(number))
        return *pushed;
    return frame(number, [&](TimeClockDevice& device, DeviceResult& result) {
        if (!device.loadUserList()) {
            result.error = device.lastError().message;
            return;
        }
        QList<std::pair<QString, QString>> users;
        TimeClockDevice::User user;
        while (device.nextUser(&user))
            users.append({user.userId, user.name});
        addStaffFromDevice(number, users, result);
    });
}

void U_ZkTeco::addStaffFromDevice(const QString& number, const QList<std::pair<QString, QString>>& users,
                                  DeviceResult& result)
{
    QSqlDatabase db = m_db.db;
    QSet<QString> known;
    QSqlQuery staff(db);
    staff.setForwardOnly(true);
    DbError error;
    if (!execSql(staff, u"SELECT MATRICULE FROM EFFECTIF"_s, {}, &error, "LoadStaffFromDevice")) {
        result.error = error.text;
        return;
    }
    while (staff.next())
        known.insert(staff.value(0).toString());
    staff.finish();

    Transaction transaction(db);
    QSqlQuery insert(db);
    if (!insert.prepare(u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, DEPARTEMENT, ETABLISSEMENT, "
                        u"N_POINTEUS, TYPE_TIMING1,"
                        " BLOQUE) VALUES (?, ?, '', '', '', ?, 'Matin_Soire', 0)"_s)) {
        result.error = insert.lastError().text();
        return;
    }
    for (const auto& [userId, name] : users) {
        if (known.contains(userId))
            continue;
        insert.bindValue(0, userId);
        insert.bindValue(1, name);
        insert.bindValue(2, number);
        if (!insert.exec()) {
            result.issues << u"Matricule %1 non ajouté : %2"_s.arg(userId, insert.lastError().text());
            continue;
        }
        known.insert(userId);
        ++result.added;
    }
    if (!transaction.commit(&error)) {
        result.error = error.text;
        result.added = 0;
    }
}

DeviceResult U_ZkTeco::WriteStaffToDevice(const QString& number)
{
    if (std::optional<DeviceResult> pushed =
            throughPushQueue(number, u"transfert de l'effectif"_s, [&](DeviceResult& result) {
                QList<std::pair<QString, QString>> commands;
                QSqlQuery staff(m_db.db);
                DbError error;
                if (!execSql(staff, u"SELECT MATRICULE, NOM, PRENOM FROM EFFECTIF ORDER BY MATRICULE"_s, {},
                             &error, "WriteStaffToDevice"))
                    result.error = error.text;
                while (staff.next())
                    commands.append(
                        {pushUserWrite(staff.value(0).toString(),
                                       deviceUserName(staff.value(1).toString(), staff.value(2).toString())),
                         staff.value(0).toString()});
                return commands;
            }))
        return *pushed;
    return frame(number, [&](TimeClockDevice& device, DeviceResult& result) {
        QSqlQuery staff(m_db.db);
        staff.setForwardOnly(true);
        DbError error;
        if (!execSql(staff, u"SELECT MATRICULE, NOM, PRENOM FROM EFFECTIF ORDER BY MATRICULE"_s, {}, &error,
                     "WriteStaffToDevice")) {
            result.error = error.text;
            return;
        }
        while (staff.next()) {
            const QString matricule = staff.value(0).toString();
            const QString name = deviceUserName(staff.value(1).toString(), staff.value(2).toString());
            if (!device.writeUser(matricule, name)) {
                // A refusal of one user is that user's problem; a broken link ends the routine.
                if (device.lastError().kind != DeviceError::Kind::Rejected &&
                    device.lastError().kind != DeviceError::Kind::InvalidArgument) {
                    result.error = device.lastError().message;
                    return;
                }
                result.issues << device.lastError().message;
                continue;
            }
            if (device.writtenName() != name)
                result.shortened.append({matricule, name, device.writtenName()});
            ++result.added;
        }
    });
}

DeviceResult U_ZkTeco::DeleteStaffFromDevice(const QString& matricule, const QString& number)
{
    if (std::optional<DeviceResult> pushed =
            throughPushQueue(number, u"suppression du matricule"_s, [&](DeviceResult&) {
                return QList<std::pair<QString, QString>>{{pushUserDelete(matricule), matricule}};
            }))
        return *pushed;
    return frame(number, [&](TimeClockDevice& device, DeviceResult& result) {
        if (!device.deleteUser(matricule))
            result.error = device.lastError().message;
    });
}

DeviceResult U_ZkTeco::SynchroniseDevice(const QString& number)
{
    DeviceResult loaded = LoadStaffFromDevice(number);
    if (!loaded.connected || !loaded.error.isEmpty())
        return loaded;
    DeviceResult written = WriteStaffToDevice(number);
    written.issues = loaded.issues + written.issues;
    return written;
}

} // namespace kova
