#include "tools/zk-simulator/SimulatorData.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace kova::zksim {

namespace {

bool readLines(const QString& path, QStringList* lines, QString* error)
{
    QFile file(path);
    if (!file.exists()) {
        lines->clear();
        return true; // a missing file is an empty one; it is created on the first write
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = u"%1 : %2"_s.arg(path, file.errorString());
        return false;
    }
    *lines = QString::fromUtf8(file.readAll()).split(u'\n');
    return true;
}

bool writeText(const QString& path, const QString& text, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text.toUtf8()) < 0 ||
        !file.commit()) {
        *error = u"%1 : %2"_s.arg(path, file.errorString());
        return false;
    }
    return true;
}

bool skipped(const QString& line)
{
    return line.trimmed().isEmpty() || line.startsWith(u'#');
}

template <typename T> bool toNumber(const QString& text, T max, T* value)
{
    if (text.isEmpty()) {
        *value = 0;
        return true;
    }
    bool ok = false;
    const qulonglong n = text.toULongLong(&ok);
    if (!ok || n > qulonglong(max))
        return false;
    *value = T(n);
    return true;
}

} // namespace

bool loadUsers(const QString& path, QList<zk::UserRecord>* users, QString* error)
{
    QStringList lines;
    if (!readLines(path, &lines, error))
        return false;
    users->clear();
    QSet<quint16> uids;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (skipped(line))
            continue;
        const QStringList f = line.split(u';');
        zk::UserRecord user;
        const auto bad = [&](const QString& why) {
            *error = u"%1, ligne %2 : %3"_s.arg(path).arg(i + 1).arg(why);
            return false;
        };
        if (f.size() < 7)
            return bad(u"7 champs attendus : uid;matricule;privilège;mot de passe;carte;groupe;nom"_s);
        if (!toNumber(f[0], quint16(0xFFFF), &user.uid) || user.uid == 0)
            return bad(u"uid invalide"_s);
        if (uids.contains(user.uid))
            return bad(u"uid %1 en double"_s.arg(user.uid));
        if (!toNumber(f[2], quint8(0xFF), &user.privilege) ||
            !toNumber(f[4], quint32(0xFFFFFFFF), &user.card) || !toNumber(f[5], quint8(0xFF), &user.group))
            return bad(u"nombre invalide"_s);
        user.userId = f[1];
        user.password = f[3];
        user.name = f.mid(6).join(u';');
        if (user.userId.isEmpty())
            return bad(u"matricule vide"_s);
        uids.insert(user.uid);
        users->append(user);
    }
    return true;
}

bool saveUsers(const QString& path, const QList<zk::UserRecord>& users, QString* error)
{
    QString text = u"# uid;user id;privilege;password;card;group;name\n"_s;
    for (const zk::UserRecord& u : users) {
        text += u"%1;%2;%3;%4;%5;%6;%7\n"_s.arg(u.uid)
                    .arg(u.userId)
                    .arg(u.privilege)
                    .arg(u.password)
                    .arg(u.card)
                    .arg(u.group)
                    .arg(u.name);
    }
    return writeText(path, text, error);
}

bool loadLog(const QString& path, QList<LogEntry>* log, QString* error)
{
    static const QRegularExpression dateTime(
        u"^(\\d{4})-(\\d{1,2})-(\\d{1,2})[ T](\\d{1,2}):(\\d{1,2}):(\\d{1,2})$"_s);
    QStringList lines;
    if (!readLines(path, &lines, error))
        return false;
    log->clear();
    log->reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (skipped(line))
            continue;
        const auto bad = [&](const QString& why) {
            *error = u"%1, ligne %2 : %3"_s.arg(path).arg(i + 1).arg(why);
            return false;
        };
        const QStringList f = line.split(u';');
        if (f.size() < 2 || f.size() > 5)
            return bad(u"attendu : matricule;AAAA-MM-JJ HH:MM:SS[;vérification[;état[;code]]]"_s);
        LogEntry entry;
        entry.userId = f[0];
        const QRegularExpressionMatch m = dateTime.match(f[1].trimmed());
        if (!m.hasMatch())
            return bad(u"date « %1 » illisible"_s.arg(f[1]));
        entry.time = {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                      m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()};
        if (!zk::encodeTime(entry.time))
            return bad(u"date « %1 » hors de ce qu'une pointeuse peut stocker"_s.arg(f[1]));
        if ((f.size() > 2 && !toNumber(f[2], quint8(0xFF), &entry.verifyMode)) ||
            (f.size() > 3 && !toNumber(f[3], quint8(0xFF), &entry.state)) ||
            (f.size() > 4 && !toNumber(f[4], quint32(0xFFFFFFFF), &entry.workCode)))
            return bad(u"nombre invalide"_s);
        log->append(entry);
    }
    return true;
}

bool saveLog(const QString& path, const QList<LogEntry>& log, QString* error)
{
    QString text = u"# user id;YYYY-MM-DD HH:MM:SS;verify mode;in/out state;work code\n"_s;
    text.reserve(log.size() * 40);
    for (const LogEntry& e : log) {
        text += u"%1;%2;%3;%4;%5\n"_s.arg(e.userId, e.time.toString())
                    .arg(e.verifyMode)
                    .arg(e.state)
                    .arg(e.workCode);
    }
    return writeText(path, text, error);
}

QList<LogEntry> generateLog(qsizetype count, const QList<zk::UserRecord>& users, const QDateTime& start)
{
    QList<LogEntry> log;
    log.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        LogEntry e;
        e.userId = users.isEmpty() ? QString::number(1001 + i % 50) : users.at(i % users.size()).userId;
        e.time = zk::PackedDateTime::fromDateTime(start.addSecs(i * 7 * 60 + i % 60));
        e.verifyMode = 1;
        e.state = quint8(i % 2);
        log.append(e);
    }
    return log;
}

} // namespace kova::zksim
