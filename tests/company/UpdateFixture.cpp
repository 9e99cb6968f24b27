#include "tests/company/UpdateFixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace kova::test {

// ---- certificates

TestCertificates::TestCertificates()
{
    if (!m_dir.isValid()) {
        m_error = u"no temporary folder"_s;
        return;
    }
    if (makeAuthority(u"ca"_s) && makeAuthority(u"rogue"_s) &&
        makeCertificate(u"server"_s, u"ca"_s, u"IP:127.0.0.1,DNS:localhost"_s, &server) &&
        makeCertificate(u"other"_s, u"ca"_s, u"DNS:kova-update.invalid"_s, &otherHost) &&
        makeCertificate(u"untrusted"_s, u"rogue"_s, u"IP:127.0.0.1,DNS:localhost"_s, &untrusted) &&
        openssl({u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                 u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-keyout"_s, u"self.key"_s, u"-out"_s,
                 u"self.pem"_s, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=127.0.0.1"_s, u"-addext"_s,
                 u"subjectAltName=IP:127.0.0.1,DNS:localhost"_s}))
        load(u"self"_s, &selfSigned);
}

bool TestCertificates::openssl(const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(u"openssl"_s);
    if (program.isEmpty()) {
        m_error = u"openssl command line not found (package openssl)"_s;
        return false;
    }
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        m_error = u"openssl %1: %2"_s.arg(arguments.join(u' '), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool TestCertificates::makeAuthority(const QString& name)
{
    return openssl({u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                    u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-keyout"_s, name + u".key"_s, u"-out"_s,
                    name + u".pem"_s, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=KOVA test authority "_s + name,
                    u"-addext"_s, u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s,
                    u"keyUsage=critical,keyCertSign,cRLSign"_s});
}

bool TestCertificates::makeCertificate(const QString& name, const QString& authority, const QString& altNames,
                                       Identity* identity)
{
    QFile ext(m_dir.filePath(name + u".ext"_s));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n"
              "subjectAltName=" +
              altNames.toLatin1() + '\n');
    ext.close();
    const QString serial = u"0x%1"_s.arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0'));
    if (!openssl({u"req"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
                  u"-nodes"_s, u"-keyout"_s, name + u".key"_s, u"-out"_s, name + u".csr"_s, u"-subj"_s,
                  u"/CN="_s + name}) ||
        !openssl({u"x509"_s, u"-req"_s, u"-in"_s, name + u".csr"_s, u"-CA"_s, authority + u".pem"_s,
                  u"-CAkey"_s, authority + u".key"_s, u"-set_serial"_s, serial, u"-days"_s, u"2"_s,
                  u"-sha256"_s, u"-extfile"_s, name + u".ext"_s, u"-out"_s, name + u".pem"_s}))
        return false;
    return load(name, identity);
}

bool TestCertificates::load(const QString& name, Identity* identity)
{
    const auto certificates = QSslCertificate::fromPath(m_dir.filePath(name + u".pem"_s));
    QFile key(m_dir.filePath(name + u".key"_s));
    if (certificates.isEmpty() || !key.open(QIODevice::ReadOnly)) {
        m_error = u"%1: certificate or key unreadable"_s.arg(name);
        return false;
    }
    identity->certificate = certificates.first();
    identity->key = QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem);
    if (identity->key.isNull()) {
        m_error = u"%1: key unreadable"_s.arg(name);
        return false;
    }
    return true;
}

// ---- server

UpdateTestServer::UpdateTestServer(const TestCertificates::Identity& identity) : m_identity(identity) {}

std::unique_ptr<UpdateTestServer> UpdateTestServer::silent()
{
    std::unique_ptr<UpdateTestServer> server(new UpdateTestServer);
    server->m_silent = true;
    return server;
}

UpdateTestServer::~UpdateTestServer()
{
    quit();
    wait();
}

bool UpdateTestServer::start()
{
    QThread::start();
    m_ready.acquire();
    return m_port != 0;
}

void UpdateTestServer::setFile(const QString& path, const QByteArray& body)
{
    QMutexLocker lock(&m_mutex);
    m_files.insert(path, body);
}

void UpdateTestServer::removeFile(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_files.remove(path);
}

void UpdateTestServer::dropFile(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_dropped.insert(path);
}

QStringList UpdateTestServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QByteArray UpdateTestServer::answer(const QByteArray& request)
{
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = QString::fromLatin1(words.value(1));
    QMutexLocker lock(&m_mutex);
    m_requests << QString::fromLatin1(words.value(0)) + u' ' + path;
    if (m_dropped.contains(path))
        return {};
    const auto it = m_files.constFind(path);
    if (words.value(0) != "GET" || it == m_files.constEnd())
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           QByteArray::number(it->size()) + "\r\nConnection: close\r\n\r\n" + *it;
}

void UpdateTestServer::run()
{
    std::unique_ptr<QTcpServer> server;
    if (m_silent) {
        server = std::make_unique<QTcpServer>();
        // Accepted and left unanswered: the client waits for its handshake.
        QObject::connect(server.get(), &QTcpServer::newConnection, server.get(), [s = server.get()] {
            while (QTcpSocket* socket = s->nextPendingConnection())
                socket->setParent(s);
        });
    } else {
        auto tls = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(m_identity.certificate);
        configuration.setPrivateKey(m_identity.key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->setSslConfiguration(configuration);
        QSslServer* s = tls.get();
        QObject::connect(s, &QTcpServer::pendingConnectionAvailable, s, [this, s] {
            while (QTcpSocket* socket = s->nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    const QByteArray reply = answer(*buffer);
                    if (reply.isEmpty()) {
                        socket->abort();
                        return;
                    }
                    socket->write(reply);
                    buffer->clear();
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        server = std::move(tls);
    }
    if (server->listen(QHostAddress::LocalHost, 0))
        m_port = server->serverPort();
    m_ready.release();
    if (m_port != 0)
        exec();
    server.reset();
}

quint16 closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 1;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// ---- files

QByteArray programBytes(const QString& version, int size, char filler)
{
    QByteArray block("\x01KOVA-VERSION-BLOCK\x02");
    block += "ProductVersion=" + version.toLatin1() + "\nFileVersion=" + version.toLatin1() +
             "\nMAJ=20/01/2027\n\x03";
    QByteArray head(size / 2, filler);
    QByteArray tail(size / 2, filler);
    return head + block + tail;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray sha256(const QString& path)
{
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex();
}

QByteArray signatureOf(const QByteArray& content, const QByteArray& secretKey)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f"_s);
    QString error;
    if (!writeFile(path, content))
        return {};
    const auto signature = signFile(path, secretKey, &error);
    return signature ? encodeSignature(*signature) : QByteArray();
}

bool writeSignedProgram(const QString& path, const QString& version, const QByteArray& secretKey)
{
    const QByteArray content = programBytes(version);
    return writeFile(path, content) && writeFile(signatureFileOf(path), signatureOf(content, secretKey));
}

QByteArray versionList(const QString& programName, const QString& version, const QString& date)
{
    return u"KOVA_POINTEUSE.exe 01/01/2027 3.0.0.1 x;\r\n%1 %2 %3 x;\r\n"_s.arg(programName, date, version)
        .toUtf8();
}

} // namespace kova::test
