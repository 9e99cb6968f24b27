#include "data/Passwords.h"

#include "data/TData1.h"

#include <QSqlQuery>

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace kova::passwords {

namespace {

const QString Prefix = u"$K1$"_s;
constexpr int SaltBytes = crypto_pwhash_SALTBYTES; // 16 -> 22 characters
constexpr int HashBytes = 18;                      // 24 characters
constexpr auto B64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

bool init()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QByteArray derive(const QByteArray& password, const QByteArray& salt)
{
    QByteArray out(HashBytes, '\0');
    if (!init() || salt.size() != SaltBytes ||
        crypto_pwhash(reinterpret_cast<unsigned char*>(out.data()), HashBytes, password.constData(),
                      static_cast<unsigned long long>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.constData()),
                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return out;
}

} // namespace

QString hash(const QString& plain)
{
    QByteArray salt(SaltBytes, '\0');
    if (!init())
        return {};
    randombytes_buf(salt.data(), SaltBytes);
    const QByteArray derived = derive(plain.toUtf8(), salt);
    if (derived.isEmpty())
        return {};
    return Prefix + QString::fromLatin1(salt.toBase64(B64)) + QString::fromLatin1(derived.toBase64(B64));
}

bool isHashed(const QString& stored)
{
    return stored.size() == 50 && stored.startsWith(Prefix);
}

bool verify(const QString& stored, const QString& typed)
{
    if (!isHashed(stored))
        return stored == typed;
    const auto salt = QByteArray::fromBase64Encoding(stored.mid(4, 22).toLatin1(),
                                                     B64 | QByteArray::AbortOnBase64DecodingErrors);
    const auto expected = QByteArray::fromBase64Encoding(stored.mid(26).toLatin1(),
                                                         B64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !expected || expected.decoded.size() != HashBytes)
        return false;
    const QByteArray derived = derive(typed.toUtf8(), salt.decoded);
    return derived.size() == HashBytes &&
           sodium_memcmp(derived.constData(), expected.decoded.constData(), HashBytes) == 0;
}

QString newPasswordProblem(const QString& password, const QString& confirmation)
{
    if (password.isEmpty())
        return u"Saisissez le nouveau mot de passe."_s;
    if (password.toUcs4().size() < MinimumLength)
        return u"Le mot de passe doit compter au moins %1 caractères."_s.arg(MinimumLength);
    if (password != confirmation)
        return u"Les deux saisies ne sont pas identiques."_s;
    return {};
}

} // namespace kova::passwords

namespace kova {

bool checkUserPassword(TData1& data, const QString& user, const QString& typed, DbError* error)
{
    QSqlQuery query(data.C1());
    if (!execSql(query, u"SELECT PASS FROM UTILISATEUR WHERE UTILISATEUR = ?"_s, {user}, error,
                 "checkUserPassword") ||
        !query.next())
        return false;
    const QString stored = query.value(0).toString();
    if (!passwords::verify(stored, typed))
        return false;
    const QString hashed = passwords::isHashed(stored) ? QString() : passwords::hash(typed);
    if (!hashed.isEmpty()) {
        // The login stands even if this rewrite fails; it is tried again at the next login.
        QSqlQuery update(data.C1());
        execSql(update, u"UPDATE UTILISATEUR SET PASS = ? WHERE UTILISATEUR = ?"_s, {hashed, user}, error,
                "checkUserPassword");
    }
    return true;
}

bool hasEmptyPassword(TData1& data, const QString& user, DbError* error)
{
    QSqlQuery query(data.C1());
    if (!execSql(query, u"SELECT PASS FROM UTILISATEUR WHERE UTILISATEUR = ?"_s, {user}, error,
                 "hasEmptyPassword") ||
        !query.next())
        return false;
    return passwords::verify(query.value(0).toString(), QString());
}

bool setUserPassword(TData1& data, const QString& user, const QString& plain, DbError* error)
{
    const QString hashed = passwords::hash(plain);
    const QString statement = u"UPDATE UTILISATEUR SET PASS = ? WHERE UTILISATEUR = ?"_s;
    if (hashed.isEmpty()) {
        if (error)
            *error = {u"Le mot de passe n'a pas pu être chiffré."_s, statement, u"setUserPassword"_s};
        return false;
    }
    Transaction transaction(data.C1());
    QSqlQuery update(data.C1());
    if (!execSql(update, statement, {hashed, user}, error, "setUserPassword"))
        return false;
    if (update.numRowsAffected() != 1) {
        if (error)
            *error = {u"L'utilisateur « %1 » n'existe plus."_s.arg(user), statement, u"setUserPassword"_s};
        return false;
    }
    return transaction.commit(error);
}

} // namespace kova
