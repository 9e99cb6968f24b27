#pragma once

#include <QByteArray>

namespace kova {

// PBKDF2 with HMAC-SHA1 (RFC 8018), as SQLCipher 3 derives its keys. Each block of 20
// bytes is an independent chain of `rounds` HMACs, so the blocks run on threads of their
// own at once: a 32-byte key takes the time of one chain. Empty on a library failure.
QByteArray pbkdf2HmacSha1(const QByteArray& password, const QByteArray& salt, int rounds, int length);

} // namespace kova
