#include "company/update/UpdateSignature.h"

#include <QFile>

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

bool sodiumReady(QString* error)
{
    if (sodium_init() >= 0)
        return true;
    if (error)
        *error = u"bibliothèque de signatures (libsodium) indisponible"_s;
    return false;
}

// Feeds the whole file to the signature state; false with the reason.
bool hashFile(const QString& path, crypto_sign_state* state, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"%1 illisible : %2"_s.arg(path, file.errorString());
        return false;
    }
    crypto_sign_init(state);
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0) {
            *error = u"%1 illisible : %2"_s.arg(path, file.errorString());
            return false;
        }
        if (n == 0)
            return true;
        crypto_sign_update(state, reinterpret_cast<const unsigned char*>(block.constData()),
                           static_cast<unsigned long long>(n));
    }
}

} // namespace

QString signatureFileOf(const QString& file)
{
    return file + u".sig"_s;
}

std::optional<SigningKeys> generateSigningKeys(QString* error)
{
    if (!sodiumReady(error))
        return std::nullopt;
    SigningKeys keys;
    keys.publicKey.resize(PublicKeyBytes);
    keys.secretKey.resize(SecretKeyBytes);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(keys.publicKey.data()),
                        reinterpret_cast<unsigned char*>(keys.secretKey.data()));
    return keys;
}

std::optional<QByteArray> signFile(const QString& path, const QByteArray& secretKey, QString* error)
{
    if (!sodiumReady(error))
        return std::nullopt;
    if (secretKey.size() != SecretKeyBytes) {
        *error = u"clé secrète invalide (%1 octets attendus)"_s.arg(SecretKeyBytes);
        return std::nullopt;
    }
    crypto_sign_state state;
    if (!hashFile(path, &state, error))
        return std::nullopt;
    QByteArray signature(SignatureBytes, Qt::Uninitialized);
    crypto_sign_final_create(&state, reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

QString checkFileSignature(const QString& path, const QByteArray& signature, const QByteArray& publicKey)
{
    QString error;
    if (!sodiumReady(&error))
        return error;
    if (publicKey.size() != PublicKeyBytes)
        return u"clé publique invalide"_s;
    if (signature.size() != SignatureBytes)
        return u"signature invalide"_s;
    crypto_sign_state state;
    if (!hashFile(path, &state, &error))
        return error;
    if (crypto_sign_final_verify(&state, reinterpret_cast<const unsigned char*>(signature.constData()),
                                 reinterpret_cast<const unsigned char*>(publicKey.constData())) != 0)
        return u"la signature ne correspond pas au fichier ou n'est pas celle de l'éditeur"_s;
    return {};
}

std::optional<QByteArray> decodePublicKey(const QString& base64, QString* error)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (base64.trimmed().isEmpty()) {
        *error = u"aucune clé publique de l'éditeur dans les paramètres (updates.public_key)"_s;
        return std::nullopt;
    }
    if (!decoded || decoded.decoded.size() != PublicKeyBytes) {
        *error = u"la clé publique des paramètres (updates.public_key) n'est pas une clé Ed25519 en base64"_s;
        return std::nullopt;
    }
    return decoded.decoded;
}

std::optional<QByteArray> decodeSignature(const QByteArray& content, QString* error)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(content.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != SignatureBytes) {
        *error = u"le fichier de signature est illisible"_s;
        return std::nullopt;
    }
    return decoded.decoded;
}

QByteArray encodeSignature(const QByteArray& signature)
{
    return signature.toBase64() + '\n';
}

} // namespace kova
