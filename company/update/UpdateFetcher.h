#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QIODevice;

namespace kova {

struct Settings;

// The maker's update server: HTTPS only, the certificate checked against the system's
// authorities and those of the settings' CA file, and its host name against the address.
struct UpdateServer
{
    QUrl address; // https://host[:port][/prefix]/
    QList<QSslCertificate> extraAuthorities;
    int timeoutMs = 5000; // to connect, and of silence once connected

    // Address and authorities from the settings; nullopt with the reason.
    static std::optional<UpdateServer> fromSettings(const Settings& settings, QString* error);
    // The address of `path` ("/LOGICIEL/Version.txt") under the server's address.
    QUrl fileUrl(const QString& path) const;
    QString displayName() const;
};

// One GET on the update server. Blocking: it runs an event loop of its own, so it is
// called on worker threads, never on the interface's.
class UpdateFetcher
{
public:
    explicit UpdateFetcher(UpdateServer server) : m_server(std::move(server)) {}

    struct Result
    {
        bool ok = false;
        QString error;           // French, names the file and the reason
        bool unverified = false; // the server did not answer, or its certificate was refused
        qint64 bytes = 0;
        QByteArray body; // when no sink was given
    };
    // Receives bytes so far and the announced length (0 when unknown); false stops.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // Fetches `path`; only status 200 counts. A body announced or grown beyond
    // `maxBytes` is refused. With `sink` the body is written there, else kept in the
    // result.
    Result get(const QString& path, qint64 maxBytes, QIODevice* sink = nullptr,
               const Progress& progress = {});

private:
    UpdateServer m_server;
};

} // namespace kova
