#include "company/update/UpdateFetcher.h"

#include "data/Settings.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

QString describe(const QSslError& error)
{
    switch (error.error()) {
    case QSslError::HostNameMismatch:
        return u"le certificat n'est pas celui de ce serveur (nom d'hôte différent)"_s;
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return u"le certificat vient d'une autorité non reconnue"_s;
    case QSslError::CertificateExpired:
        return u"le certificat a expiré"_s;
    case QSslError::CertificateNotYetValid:
        return u"le certificat n'est pas encore valide"_s;
    case QSslError::CertificateRevoked:
        return u"le certificat a été révoqué"_s;
    default:
        return error.errorString();
    }
}

QString describe(QNetworkReply* reply)
{
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
        return u"connexion refusée"_s;
    case QNetworkReply::HostNotFoundError:
        return u"serveur introuvable"_s;
    case QNetworkReply::RemoteHostClosedError:
        return u"connexion fermée par le serveur"_s;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return u"réseau indisponible"_s;
    case QNetworkReply::SslHandshakeFailedError:
        return u"échec de la négociation TLS"_s;
    default:
        return reply->errorString();
    }
}

} // namespace

std::optional<UpdateServer> UpdateServer::fromSettings(const Settings& settings, QString* error)
{
    UpdateServer server;
    server.address = QUrl(settings.updateServer.trimmed(), QUrl::StrictMode);
    if (!server.address.isValid() || server.address.scheme() != u"https" || server.address.host().isEmpty() ||
        !server.address.userInfo().isEmpty()) {
        *error = u"adresse du serveur de mises à jour invalide (updates.server) : une adresse "
                 "https:// est exigée"_s;
        return std::nullopt;
    }
    const QString caFile = settings.updateCaFile.trimmed();
    if (!caFile.isEmpty()) {
        server.extraAuthorities =
            QSslCertificate::fromPath(caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (server.extraAuthorities.isEmpty()) {
            *error = u"aucun certificat lisible dans %1 (updates.ca_file)"_s.arg(caFile);
            return std::nullopt;
        }
    }
    return server;
}

QUrl UpdateServer::fileUrl(const QString& path) const
{
    QUrl url = address;
    QString prefix = url.path();
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    url.setPath(prefix + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString UpdateServer::displayName() const
{
    return address.port() > 0 ? u"%1:%2"_s.arg(address.host()).arg(address.port()) : address.host();
}

UpdateFetcher::Result UpdateFetcher::get(const QString& path, qint64 maxBytes, QIODevice* sink,
                                         const Progress& progress)
{
    Result result;
    const QString name = QFileInfo(path).fileName();
    if (!QSslSocket::supportsSsl()) {
        result.error = u"%1 : TLS indisponible sur ce poste (bibliothèque OpenSSL introuvable)"_s.arg(name);
        return result;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(m_server.fileUrl(path));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    if (!m_server.extraAuthorities.isEmpty())
        tls.addCaCertificates(m_server.extraAuthorities);
    request.setSslConfiguration(tls);
    // Redirects stay on the same server and scheme.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, u"KOVA_ZEVIZEDEZ"_s);

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(m_server.timeoutMs);

    QStringList certificateProblems;
    QString stopReason;
    bool timedOut = false;
    auto stop = [&](const QString& why) {
        if (stopReason.isEmpty())
            stopReason = why;
        reply->abort();
    };
    auto status = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    auto tooBig = [&](qint64 size) {
        return u"%1 dépasse la taille permise (%2 octets pour %3 au plus)"_s.arg(name).arg(size).arg(
            maxBytes);
    };

    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError>& errors) {
        for (const QSslError& e : errors)
            certificateProblems << describe(e);
        // Not ignored: the connection is refused.
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        silence.start();
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (status() == 200 && announced > maxBytes)
            stop(tooBig(announced));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        silence.start();
        const QByteArray data = reply->readAll();
        if (status() != 200 || !stopReason.isEmpty())
            return;
        result.bytes += data.size();
        if (result.bytes > maxBytes)
            return stop(tooBig(result.bytes));
        if (sink) {
            if (sink->write(data) != data.size())
                return stop(u"%1 : écriture impossible (%2)"_s.arg(name, sink->errorString()));
        } else {
            result.body += data;
        }
        const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (progress && !progress(result.bytes, total))
            stop(u"%1 : téléchargement interrompu"_s.arg(name));
    });
    QObject::connect(&silence, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    silence.start();
    loop.exec();
    if (!reply->isFinished()) // the thread is being stopped
        stop(u"%1 : téléchargement interrompu"_s.arg(name));

    const QString server = m_server.displayName();
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    result.unverified = stopReason.isEmpty() && (timedOut || !certificateProblems.isEmpty() ||
                                                 (reply->error() != QNetworkReply::NoError && status() == 0));
    if (!stopReason.isEmpty())
        result.error = stopReason;
    else if (timedOut)
        result.error = u"le serveur de mises à jour %1 ne répond pas (rien reçu en %2 s)"_s.arg(server).arg(
            m_server.timeoutMs / 1000.0);
    else if (!certificateProblems.isEmpty())
        result.error = u"connexion refusée au serveur de mises à jour %1 : %2"_s.arg(
            server, certificateProblems.join(u", "_s));
    else if (reply->error() != QNetworkReply::NoError && status() == 0)
        result.error = u"serveur de mises à jour %1 injoignable : %2"_s.arg(server, describe(reply));
    else if (status() != 200)
        result.error = u"le serveur de mises à jour a répondu %1 pour %2"_s.arg(status()).arg(name);
    else if (reply->error() != QNetworkReply::NoError || (announced > 0 && result.bytes != announced))
        result.error = u"%1 reçu incomplet (%2 octets sur %3)"_s.arg(name).arg(result.bytes).arg(announced);
    else
        result.ok = true;
    delete reply;
    return result;
}

} // namespace kova
