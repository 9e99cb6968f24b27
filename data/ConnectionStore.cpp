#include "data/ConnectionStore.h"

#include "data/Pbkdf2.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>

#include <sqlcipher/sqlite3.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// BASE1 holds whole database file paths; 255 characters leave room for deep folders.
const char* const Schema[] = {
    "CREATE TABLE BASE_DONNEE (BASE_DONNEE VARCHAR(10) NOT NULL PRIMARY KEY"
    " CHECK (length(BASE_DONNEE) BETWEEN 1 AND 10))",
    "CREATE TABLE BASE1 (BASE_DONNEE VARCHAR(10) NOT NULL, BASE1 VARCHAR(255) NOT NULL"
    " CHECK (length(BASE1) BETWEEN 1 AND 255), PRIMARY KEY (BASE_DONNEE, BASE1))",
    "CREATE TABLE LAN (LAN VARCHAR(15) NOT NULL PRIMARY KEY CHECK (length(LAN) <= 15),"
    " NAME1 VARCHAR(255), USER1 VARCHAR(255), PASSWORD1 VARCHAR(255), Mac_Desktop VARCHAR(20))",
    "INSERT INTO BASE_DONNEE (BASE_DONNEE) VALUES ('FB')",
    "INSERT INTO BASE_DONNEE (BASE_DONNEE) VALUES ('MSSQL')",
    "INSERT INTO LAN (LAN, NAME1, USER1, PASSWORD1, Mac_Desktop) VALUES ('127.0.0.1', '', '', '', '')",
};

QString sqliteMessage(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : u"mémoire insuffisante"_s;
}

// SQLCipher 3's key of a file: PBKDF2-HMAC-SHA1 of the password with the file's first 16
// bytes as salt, 64,000 rounds, 32 bytes. The rounds are most of the cost of an open.
constexpr int SaltSize = 16;
constexpr int KeySize = 32;
constexpr int KdfRounds = 64000;

std::atomic<int> derivations{0};

// The key of each salt and password met in this process, derived once: the program
// opens its store several times while it starts.
QByteArray derivedKey(const QByteArray& salt, const QString& password)
{
    static QMutex mutex;
    static QHash<QByteArray, QByteArray> keys; // salt + password -> key
    const QByteArray pass = password.toUtf8();
    const QByteArray id = salt + pass;
    const QMutexLocker lock(&mutex);
    const auto found = keys.constFind(id);
    if (found != keys.cend())
        return *found;
    const QByteArray key = pbkdf2HmacSha1(pass, salt, KdfRounds, KeySize);
    if (key.isEmpty())
        return {};
    ++derivations;
    keys.insert(id, key);
    return key;
}

// The key with its salt as "x'<key><salt>'", which SQLCipher takes as it is.
bool applyKey(sqlite3* db, const QString& password, const QByteArray& salt)
{
    const QByteArray key = derivedKey(salt, password);
    if (key.isEmpty())
        return false;
    const QByteArray spec = "x'" + key.toHex() + salt.toHex() + '\'';
    return sqlite3_key(db, spec.constData(), static_cast<int>(spec.size())) == SQLITE_OK;
}

// The salt at the head of a store; a shorter file gets zeros and fails at the first read.
QByteArray saltOf(const QString& path)
{
    QFile file(path);
    QByteArray salt = file.open(QIODevice::ReadOnly) ? file.read(SaltSize) : QByteArray();
    salt.append(QByteArray(SaltSize - salt.size(), '\0'));
    return salt;
}

QByteArray newSalt()
{
    quint32 words[SaltSize / sizeof(quint32)];
    QRandomGenerator::system()->generate(std::begin(words), std::end(words));
    return QByteArray(reinterpret_cast<const char*>(words), SaltSize);
}

struct Statement
{
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

bool prepareBound(sqlite3* db, const char* sql, const QStringList& params, Statement& st, QString* error)
{
    if (sqlite3_prepare_v2(db, sql, -1, &st.stmt, nullptr) != SQLITE_OK) {
        if (error)
            *error = sqliteMessage(db);
        return false;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QByteArray v = params[i].toUtf8();
        sqlite3_bind_text(st.stmt, i + 1, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    return true;
}

} // namespace

std::future<void> ConnectionStore::deriveKeyAhead(const QString& path, const QString& password)
{
    if (!QFile::exists(path))
        return {};
    return std::async(std::launch::async, [salt = saltOf(path), password] { derivedKey(salt, password); });
}

int ConnectionStore::keyDerivations()
{
    return derivations;
}

ConnectionStore::~ConnectionStore()
{
    close();
}

bool ConnectionStore::createInitial(const QString& path, const QString& password, QString* error)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    bool ok = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
                  SQLITE_OK &&
              applyKey(db, password, newSalt());
    ok = ok && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const char* sql : Schema) {
        if (!ok)
            break;
        ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok && error)
        *error = u"Impossible de créer le fichier de connexion %1 : %2"_s.arg(path, sqliteMessage(db));
    sqlite3_close(db);
    if (!ok)
        QFile::remove(path);
    return ok;
}

bool ConnectionStore::open(const QString& path, const QString& password, QString* error)
{
    close();
    auto fail = [&](const QString& why) {
        if (error)
            *error = u"Le fichier de connexion %1 ne peut pas être ouvert : %2"_s.arg(path, why);
        close();
        return false;
    };
    if (!QFile::exists(path))
        return fail(u"fichier introuvable."_s);
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail(sqliteMessage(m_db));
    if (!applyKey(m_db, password, saltOf(path)))
        return fail(sqliteMessage(m_db));
    // The key is only checked at the first read.
    QString why;
    const QStringList tables =
        column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", {}, &why);
    if (!why.isEmpty())
        return fail(u"mot de passe incorrect ou fichier endommagé."_s);
    for (const char* t : {"BASE1", "BASE_DONNEE", "LAN"}) {
        if (!tables.contains(QString::fromLatin1(t)))
            return fail(
                u"ce n'est pas un fichier de connexion (table %1 absente)."_s.arg(QString::fromLatin1(t)));
    }
    m_path = path;
    return true;
}

void ConnectionStore::close()
{
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

bool ConnectionStore::exec(const char* sql, const QStringList& params, QString* error) const
{
    Statement st;
    if (!prepareBound(m_db, sql, params, st, error))
        return false;
    if (sqlite3_step(st.stmt) != SQLITE_DONE) {
        if (error)
            *error = sqliteMessage(m_db);
        return false;
    }
    return true;
}

QStringList ConnectionStore::column(const char* sql, const QStringList& params, QString* error) const
{
    QStringList values;
    Statement st;
    if (!m_db || !prepareBound(m_db, sql, params, st, error))
        return values;
    int rc;
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0)));
    if (rc != SQLITE_DONE && error)
        *error = sqliteMessage(m_db);
    return values;
}

QStringList ConnectionStore::kinds(QString* error) const
{
    return column("SELECT BASE_DONNEE FROM BASE_DONNEE ORDER BY BASE_DONNEE", {}, error);
}

QStringList ConnectionStore::databases(const QString& kind, QString* error) const
{
    return column("SELECT BASE1 FROM BASE1 WHERE BASE_DONNEE = ? ORDER BY BASE1", {kind}, error);
}

bool ConnectionStore::addDatabase(const QString& kind, const QString& base, QString* error)
{
    return exec("INSERT INTO BASE1 (BASE_DONNEE, BASE1) VALUES (?, ?)", {kind, base}, error);
}

bool ConnectionStore::removeDatabase(const QString& kind, const QString& base, QString* error)
{
    return exec("DELETE FROM BASE1 WHERE BASE_DONNEE = ? AND BASE1 = ?", {kind, base}, error);
}

bool ConnectionStore::lan(LanSettings* out, QString* error) const
{
    Statement st;
    if (!prepareBound(m_db, "SELECT LAN, NAME1, USER1, PASSWORD1, Mac_Desktop FROM LAN ORDER BY LAN LIMIT 1",
                      {}, st, error))
        return false;
    const int rc = sqlite3_step(st.stmt);
    if (rc == SQLITE_DONE) {
        *out = {};
        return true;
    }
    if (rc != SQLITE_ROW) {
        if (error)
            *error = sqliteMessage(m_db);
        return false;
    }
    auto text = [&](int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, i)));
    };
    *out = {text(0), text(1), text(2), text(3), text(4)};
    return true;
}

bool ConnectionStore::setLan(const LanSettings& lan, QString* error)
{
    // LAN is used as a single row: replace it whole.
    if (!exec("BEGIN", {}, error))
        return false;
    const bool ok = exec("DELETE FROM LAN", {}, error) &&
                    exec("INSERT INTO LAN (LAN, NAME1, USER1, PASSWORD1, Mac_Desktop) VALUES (?, ?, ?, ?, ?)",
                         {lan.lan, lan.name1, lan.user1, lan.password1, lan.macDesktop}, error) &&
                    exec("COMMIT", {}, error);
    if (!ok)
        exec("ROLLBACK", {}, nullptr);
    return ok;
}

} // namespace kova
