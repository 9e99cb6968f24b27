// kova-sign: makes the maker's signing key pair and signs program files for the update
// server. The secret key is written once, readable by its owner only, and never printed.
#include "company/update/UpdateSignature.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace kova;

namespace {

const char* const Usage =
    "usage:\n"
    "  kova-sign keygen [--key FILE]        writes the secret key FILE (mode 0600, default kova-sign.key)\n"
    "                                       and FILE.pub; prints the public key for updates.public_key\n"
    "  kova-sign sign [--key FILE] PROGRAM  writes PROGRAM.sig\n"
    "  kova-sign verify --public KEY PROGRAM  checks PROGRAM.sig against the public key (base64)\n"
    "exit status: 0 done; 1 failure; 2 usage\n";

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

int fail(const QString& message, int code = 1)
{
    QTextStream(stderr) << "kova-sign: " << message << Qt::endl;
    return code;
}

// Creates `path` with owner-only rights from the start; refuses an existing file.
bool writeNew(const QString& path, const QByteArray& data, mode_t mode, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        *error = u"%1 : %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const bool written = ::write(fd, data.constData(), static_cast<size_t>(data.size())) == data.size() &&
                         ::fsync(fd) == 0 && ::fchmod(fd, mode) == 0;
    if (!written)
        *error = u"%1 : %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    if (!written)
        QFile::remove(path);
    return written;
}

int keygen(const QString& keyFile)
{
    QString error;
    if (QFileInfo::exists(keyFile) || QFileInfo::exists(keyFile + u".pub"_s))
        return fail(u"%1 existe déjà : une clé n'est jamais écrasée"_s.arg(keyFile));
    auto keys = generateSigningKeys(&error);
    if (!keys)
        return fail(error);
    QByteArray secret = keys->secretKey.toBase64() + '\n';
    const bool ok = writeNew(keyFile, secret, 0600, &error) &&
                    writeNew(keyFile + u".pub"_s, keys->publicKey.toBase64() + '\n', 0644, &error);
    secret.fill('\0');
    keys->secretKey.fill('\0');
    if (!ok)
        return fail(error);
    out() << "Clé secrète : " << keyFile << " (gardez-la hors du dépôt, lisible par vous seul)" << Qt::endl;
    out() << "Clé publique : " << keyFile << ".pub" << Qt::endl;
    out() << "public_key = " << QString::fromLatin1(keys->publicKey.toBase64()) << Qt::endl;
    return 0;
}

int sign(const QString& keyFile, const QString& program)
{
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return fail(u"%1 : %2"_s.arg(keyFile, file.errorString()));
    struct stat info;
    if (::fstat(file.handle(), &info) != 0 || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return fail(u"%1 est lisible par d'autres que vous : chmod 600 %1"_s.arg(keyFile));
    QByteArray text = file.readAll();
    auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    text.fill('\0');
    if (!decoded || decoded.decoded.size() != SecretKeyBytes)
        return fail(u"%1 n'est pas une clé secrète de kova-sign"_s.arg(keyFile));
    QString error;
    const auto signature = signFile(program, decoded.decoded, &error);
    decoded.decoded.fill('\0');
    if (!signature)
        return fail(error);
    const QString sigFile = signatureFileOf(program);
    QFile out(sigFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(encodeSignature(*signature)) < 0)
        return fail(u"%1 : %2"_s.arg(sigFile, out.errorString()));
    ::out() << "Signature : " << sigFile << Qt::endl;
    return 0;
}

int verify(const QString& publicKey, const QString& program)
{
    QString error;
    const auto key = decodePublicKey(publicKey, &error);
    if (!key)
        return fail(error);
    QFile sig(signatureFileOf(program));
    if (!sig.open(QIODevice::ReadOnly))
        return fail(u"%1 : %2"_s.arg(sig.fileName(), sig.errorString()));
    const auto signature = decodeSignature(sig.read(4096), &error);
    if (!signature)
        return fail(error);
    error = checkFileSignature(program, *signature, *key);
    if (!error.isEmpty())
        return fail(u"%1 : %2"_s.arg(program, error));
    out() << "Signature valide : " << program << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString command = QCoreApplication::arguments().value(1);
    const QStringList args = QCoreApplication::arguments().mid(2);
    QString keyFile = u"kova-sign.key"_s;
    QString publicKey;
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--key" && i + 1 < args.size())
            keyFile = args[++i];
        else if (args[i] == u"--public" && i + 1 < args.size())
            publicKey = args[++i];
        else if (args[i].startsWith(u"--"))
            return fail(u"option inconnue : %1\n%2"_s.arg(args[i], QString::fromLatin1(Usage)), 2);
        else
            rest << args[i];
    }
    if (command == u"keygen" && rest.isEmpty())
        return keygen(keyFile);
    if (command == u"sign" && rest.size() == 1)
        return sign(keyFile, rest[0]);
    if (command == u"verify" && rest.size() == 1 && !publicKey.isEmpty())
        return verify(publicKey, rest[0]);
    QTextStream(command == u"--help" ? stdout : stderr) << Usage;
    return command == u"--help" ? 0 : 2;
}
