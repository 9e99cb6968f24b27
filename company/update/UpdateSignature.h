#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kova {

// Detached Ed25519 signatures of program files (libsodium's multi-part Ed25519ph, so
// that a file is hashed as it is read, never held whole in memory). The signature file
// sits beside the program file as "<file>.sig" and holds the 64-byte signature in
// base64 on one line; public keys are 32 bytes in base64, as the settings hold them.
QString signatureFileOf(const QString& file);

struct SigningKeys
{
    QByteArray publicKey; // 32 bytes
    QByteArray secretKey; // 64 bytes
};
std::optional<SigningKeys> generateSigningKeys(QString* error);

// The signature of the file's content; nullopt with the reason.
std::optional<QByteArray> signFile(const QString& path, const QByteArray& secretKey, QString* error);
// Empty when `signature` is a valid signature of the file by `publicKey`, else the reason.
QString checkFileSignature(const QString& path, const QByteArray& signature, const QByteArray& publicKey);

// Text forms.
std::optional<QByteArray> decodePublicKey(const QString& base64, QString* error);
std::optional<QByteArray> decodeSignature(const QByteArray& signatureFileContent, QString* error);
QByteArray encodeSignature(const QByteArray& signature);

constexpr qsizetype SignatureBytes = 64;
constexpr qsizetype PublicKeyBytes = 32;
constexpr qsizetype SecretKeyBytes = 64;

} // namespace kova
