#include "U_ZkTeco.h"

#include "TData1.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace kova {

namespace {

class BusyGuard
{
public:
    explicit BusyGuard(const std::function<void(bool)>& busy) : m_busy(busy) { m_busy(true); }
    ~BusyGuard() { m_busy(false); }

private:
    const std::function<void(bool)>& m_busy;
};

QString punchKey(const QString& matricule, const QDateTime& moment)
{
    return matricule + u'\x1f' + moment.toString(QStringLiteral("yyyyMMddHHmmss"));
}

} // namespace

U_ZkTeco::U_ZkTeco(TData1& data, TimeClockOptions options) : m_data(data), m_options(std::move(options)) {}

bool U_ZkTeco::passesZkTest(const QString& protocole)
{
    return protocole.toUpper().trimmed().left(2) == u"ZK";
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

QStringList U_ZkTeco::deviceNumbers(DbError* error)
{
    QStringList numbers;
    if (!m_data.openPOINTEUS(error))
        return numbers;
    const DataSet& devices = m_data.POINTEUS();
    for (int i = 0; i < devices.rowCount(); ++i)
        numbers << devices.record(i).value(QStringLiteral("N_POINTEUS")).toString();
    return numbers;
}

DeviceResult U_ZkTeco::frame(const QString& number, const std::function<void(TimeClockDevice&, DeviceResult&)>& work)
{
    DeviceResult result;
    result.number = number;
    BusyGuard guard(busy);
    DataSet& devices = m_data.POINTEUS();
    DbError dbError;
    if (!devices.isOpen() && !m_data.openPOINTEUS(&dbError)) {
        result.error = dbError.text;
        return result;
    }
    if (!devices.locate(QStringLiteral("N_POINTEUS"), number)) {
        result.skipped = QStringLiteral("pointeuse inconnue");
        return result;
    }
    const QString protocole = devices.value(QStringLiteral("PROTOCOLE")).toString();
    const QString ip = devices.value(QStringLiteral("IP")).toString().trimmed();
    bool portOk = false;
    const int port = devices.value(QStringLiteral("PORT")).toInt(&portOk);
    if (!passesZkTest(protocole)) {
        result.skipped = protocole.trimmed().isEmpty() ? QStringLiteral("PROTOCOLE vide")
                                                       : QStringLiteral("protocole %1 non ZK").arg(protocole);
        return result;
    }
    if (ip.isEmpty() || !portOk || devices.value(QStringLiteral("PORT")).isNull()) {
        result.skipped = ip.isEmpty() ? QStringLiteral("IP vide") : QStringLiteral("PORT vide");
        return result;
    }
    TimeClockDevice device(m_options);
    if (!device.openDevice(ip, port))
        return result;
    result.connected = true;
    work(device, result);
    device.closeDevice();
    return result;
}

DeviceResult U_ZkTeco::DeviceOnline(const QString& number)
{
    return frame(number, [](TimeClockDevice&, DeviceResult&) {});
}

DeviceResult U_ZkTeco::DownloadPunches(const QString& number, QDate first, QDate last)
{
    return frame(number, [&](TimeClockDevice& device, DeviceResult& result) {
        if (!device.loadLog()) {
            result.error = device.lastError().message;
            return;
        }
        for (const TimeClockDevice::LogIssue& issue : device.logIssues())
            result.issues << issue.message;
        if (first > last)
            return;

        // Only the punches of the range can collide with the records kept.
        QSqlDatabase db = m_data.C1();
        QSet<QString> stored;
        QSqlQuery existing(db);
        existing.setForwardOnly(true);
        DbError error;
        if (!execSql(existing, QStringLiteral("SELECT MATRICULE, TEMPS FROM POINTAGE WHERE TEMPS >= ? AND TEMPS < ?"),
                     {toDbDateTime(first.startOfDay(Qt::UTC)), toDbDateTime(last.addDays(1).startOfDay(Qt::UTC))},
                     &error, "DownloadPunches")) {
            result.error = error.text;
            return;
        }
        while (existing.next())
            stored.insert(punchKey(existing.value(0).toString(), fromDbDateTime(existing.value(1))));
        existing.finish();

        Transaction transaction(db);
        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES (?, ?, '')"))) {
            result.error = insert.lastError().text();
            return;
        }
        TimeClockDevice::LogRecord record;
        while (device.nextLogRecord(&record)) {
            const QDateTime moment = record.time.toDateTime();
            if (moment.date() < first || moment.date() > last)
                continue;
            if (record.userId.size() > 20) {
                result.issues << QStringLiteral("Matricule trop long ignoré : %1").arg(record.userId);
                continue;
            }
            const QString key = punchKey(record.userId, moment);
            if (stored.contains(key))
                continue;
            insert.bindValue(0, record.userId);
            insert.bindValue(1, toDbDateTime(moment));
            if (!insert.exec()) {
                result.issues << QStringLiteral("Pointage %1 %2 non enregistré : %3")
                                     .arg(record.userId, moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                          insert.lastError().text());
                continue;
            }
            stored.insert(key);
            ++result.added;
        }
        if (!transaction.commit(&error)) {
            result.error = error.text;
            result.added = 0;
        }
    });
}

DeviceResult U_ZkTeco::LoadStaffFromDevice(const QString& number)
{
    return frame(number, [&](TimeClockDevice& device, DeviceResult& result) {
        if (!device.loadUserList()) {
            result.error = device.lastError().message;
            return;
        }
        QSqlDatabase db = m_data.C1();
        QSet<QString> known;
        QSqlQuery staff(db);
        staff.setForwardOnly(true);
        DbError error;
        if (!execSql(staff, QStringLiteral("SELECT MATRICULE FROM EFFECTIF"), {}, &error, "LoadStaffFromDevice")) {
            result.error = error.text;
            return;
        }
        while (staff.next())
            known.insert(staff.value(0).toString());
        staff.finish();

        Transaction transaction(db);
        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral(
                "INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, DEPARTEMENT, ETABLISSEMENT, N_POINTEUS, TYPE_TIMING1,"
                " BLOQUE) VALUES (?, ?, '', '', '', ?, 'Matin_Soire', 0)"))) {
            result.error = insert.lastError().text();
            return;
        }
        TimeClockDevice::User user;
        while (device.nextUser(&user)) {
            if (known.contains(user.userId))
                continue;
            insert.bindValue(0, user.userId);
            insert.bindValue(1, user.name);
            insert.bindValue(2, number);
            if (!insert.exec()) {
                result.issues << QStringLiteral("Matricule %1 non ajouté : %2").arg(user.userId, insert.lastError().text());
                continue;
            }
            known.insert(user.userId);
            ++result.added;
        }
        if (!transaction.commit(&error)) {
            result.error = error.text;
            result.added = 0;
        }
    });
}

DeviceResult U_ZkTeco::WriteStaffToDevice(const QString& number)
{
    return frame(number, [&](TimeClockDevice& device, DeviceResult& result) {
        QSqlQuery staff(m_data.C1());
        staff.setForwardOnly(true);
        DbError error;
        if (!execSql(staff, QStringLiteral("SELECT MATRICULE, NOM, PRENOM FROM EFFECTIF ORDER BY MATRICULE"), {}, &error,
                     "WriteStaffToDevice")) {
            result.error = error.text;
            return;
        }
        while (staff.next()) {
            const QString matricule = staff.value(0).toString();
            if (!device.writeUser(matricule, deviceUserName(staff.value(1).toString(), staff.value(2).toString()))) {
                // A refusal of one user is that user's problem; a broken link ends the routine.
                if (device.lastError().kind != DeviceError::Kind::Rejected
                    && device.lastError().kind != DeviceError::Kind::InvalidArgument) {
                    result.error = device.lastError().message;
                    return;
                }
                result.issues << device.lastError().message;
                continue;
            }
            ++result.added;
        }
    });
}

DeviceResult U_ZkTeco::DeleteStaffFromDevice(const QString& matricule, const QString& number)
{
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
