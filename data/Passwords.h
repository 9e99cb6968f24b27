#pragma once

#include "data/Sql.h"

#include <QString>

namespace kova {

class TData1;

// Stored password form: "$K1$" + salt + Argon2id hash, both base64 without padding:
// 50 characters, the width of UTILISATEUR.PASS. Anything else in PASS is a password
// stored in clear by an earlier version (empty: the empty password).
namespace passwords {
QString hash(const QString& plain);
bool isHashed(const QString& stored);
bool verify(const QString& stored, const QString& typed);

// A password chosen to replace an empty one: at least MinimumLength characters, typed
// the same twice. The reason in French, empty when it is accepted.
constexpr int MinimumLength = 8;
QString newPasswordProblem(const QString& password, const QString& confirmation);
} // namespace passwords

// The login check: true when `typed` is the password of `user`. A password still stored
// in clear is replaced by its hashed form at once.
bool checkUserPassword(TData1& data, const QString& user, const QString& typed, DbError* error = nullptr);
// Whether the stored password of `user` is the empty one (in either form).
bool hasEmptyPassword(TData1& data, const QString& user, DbError* error = nullptr);
// Stores the hashed form of `plain` as the password of `user`.
bool setUserPassword(TData1& data, const QString& user, const QString& plain, DbError* error);

} // namespace kova
