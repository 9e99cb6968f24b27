#pragma once

#include <QString>
#include <QStringList>

#include <future>

struct sqlite3;

namespace kova {

// The network settings row of the store.
struct LanSettings
{
    QString lan;   // IPv4 address of the database server on the local network
    QString name1; // site name on the remote address service
    QString user1;
    QString password1;
    QString macDesktop;
};

// The local connection store "KOVA_DOC/Connection.Kova": the known databases per kind
// (BASE_DONNEE, BASE1) and the network settings (LAN), in an SQLCipher database
// encrypted with the store password.
class ConnectionStore
{
public:
    static constexpr const char* FileName = "Connection.Kova";

    ConnectionStore() = default;
    ~ConnectionStore();
    ConnectionStore(const ConnectionStore&) = delete;
    ConnectionStore& operator=(const ConnectionStore&) = delete;

    // Writes the initial store (kinds "FB" and "MSSQL", a LAN row on this machine),
    // replacing any file at that path.
    static bool createInitial(const QString& path, const QString& password, QString* error);

    // Opens an existing store; a wrong password, a damaged file or a file that is not a
    // store of ours gives false and a message naming the file.
    bool open(const QString& path, const QString& password, QString* error);
    // Derives the key of the store at `path` on a thread of its own, so that the opens
    // that follow find it ready; the result waits for it when dropped. Nothing to do
    // for a missing file.
    static std::future<void> deriveKeyAhead(const QString& path, const QString& password);
    // How many times this process derived a store key from a password and a salt:
    // each pair is derived once, whatever the number of opens.
    static int keyDerivations();
    void close();
    bool isOpen() const { return m_db != nullptr; }

    QStringList kinds(QString* error = nullptr) const;                          // BASE_DONNEE, ordered
    QStringList databases(const QString& kind, QString* error = nullptr) const; // BASE1 of a kind, ordered
    bool addDatabase(const QString& kind, const QString& base, QString* error);
    bool removeDatabase(const QString& kind, const QString& base, QString* error);
    bool lan(LanSettings* out, QString* error) const;
    bool setLan(const LanSettings& lan, QString* error);

private:
    bool exec(const char* sql, const QStringList& params, QString* error) const;
    QStringList column(const char* sql, const QStringList& params, QString* error) const;

    sqlite3* m_db = nullptr;
    QString m_path;
};

} // namespace kova
