#pragma once

#include "company/update/UpdateSignature.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

using namespace Qt::StringLiterals;

namespace kova::test {

// Certificates made for the test by the openssl command line: an authority the
// settings trust, a certificate it signs for 127.0.0.1, one it signs for another host
// name, one for 127.0.0.1 from an authority nobody trusts, and a self-signed one.
class TestCertificates
{
public:
    struct Identity
    {
        QSslCertificate certificate;
        QSslKey key;
    };

    TestCertificates();
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString authorityFile() const { return m_dir.filePath(u"ca.pem"_s); }

    Identity server;
    Identity otherHost;
    Identity untrusted;
    Identity selfSigned; // for 127.0.0.1, signed by itself

private:
    bool openssl(const QStringList& arguments);
    bool makeAuthority(const QString& name);
    bool makeCertificate(const QString& name, const QString& authority, const QString& altNames,
                         Identity* identity);
    bool load(const QString& name, Identity* identity);

    QTemporaryDir m_dir;
    QString m_error;
};

// An update server on 127.0.0.1 running on its own thread, so that the code under test
// may block the test's thread. It serves the files given by path over HTTPS with the
// given identity; a silent server accepts connections and never answers.
class UpdateTestServer : public QThread
{
public:
    explicit UpdateTestServer(const TestCertificates::Identity& identity);
    static std::unique_ptr<UpdateTestServer> silent();
    ~UpdateTestServer() override;

    bool start();
    quint16 port() const { return m_port; }
    QString address() const { return u"https://127.0.0.1:%1/"_s.arg(m_port); }
    void setFile(const QString& path, const QByteArray& body);
    void removeFile(const QString& path);
    // A request for `path` gets no answer: the connection is reset.
    void dropFile(const QString& path);
    QStringList requests() const;

protected:
    void run() override;

private:
    UpdateTestServer() = default;
    QByteArray answer(const QByteArray& request);

    TestCertificates::Identity m_identity;
    bool m_silent = false;
    quint16 m_port = 0;
    QSemaphore m_ready;
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_files;
    QSet<QString> m_dropped;
    QStringList m_requests;
};

// A port on 127.0.0.1 on which nothing listens.
quint16 closedPort();

// A program file: `size` bytes of filler around the embedded version block.
QByteArray programBytes(const QString& version, int size = 200 * 1024, char filler = 'k');
bool writeFile(const QString& path, const QByteArray& content);
QByteArray readFile(const QString& path);
QByteArray sha256(const QString& path);
// The signature file's content for `content`, by `secretKey`.
QByteArray signatureOf(const QByteArray& content, const QByteArray& secretKey);
// Writes a program file and its signature beside it.
bool writeSignedProgram(const QString& path, const QString& version, const QByteArray& secretKey);
// A version list with the program's entry (and a neighbour's before it).
QByteArray versionList(const QString& programName, const QString& version,
                       const QString& date = u"20/01/2027"_s);

} // namespace kova::test
