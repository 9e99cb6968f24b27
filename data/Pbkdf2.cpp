/*
 * Derives a key of the requested length by computing 20-byte blocks separately and cutting their
 * concatenation to size. pbkdf2HmacSha1() gives each block to chain(), which writes only its own
 * slice of one shared buffer, so the threads need no lock. The password and salt are only read,
 * and each future is waited for before the buffer is used.
 */
#include "data/Pbkdf2.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

namespace kova {

namespace {

constexpr int DigestSize = 20;
constexpr int BlockSize = 64;

struct DigestContext
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
    EVP_MD_CTX* get() const { return ctx.get(); }
};

// Block `index` (from 1): U1 = HMAC(P, S || INT(index)), Ui = HMAC(P, Ui-1), the block is
// their exclusive or. The HMAC's inner and outer pads are hashed once; each round copies
// those states instead of hashing the key again.
bool chain(const QByteArray& password, const QByteArray& salt, int rounds, quint32 index,
           unsigned char* block)
{
    const EVP_MD* sha1 = EVP_sha1();
    unsigned char key[BlockSize] = {};
    unsigned int size = 0;
    // HMAC needs a key of exactly one 64-byte block. A 64-byte password is used as it is, a
    // 65-byte one is replaced by its 20-byte SHA-1, and what either case leaves unfilled stays
    // zero.
    if (password.size() > BlockSize) {
        if (EVP_Digest(password.constData(), size_t(password.size()), key, &size, sha1, nullptr) != 1)
            return false;
    } else {
        std::memcpy(key, password.constData(), size_t(password.size()));
    }
    unsigned char innerPad[BlockSize], outerPad[BlockSize];
    for (int i = 0; i < BlockSize; ++i) {
        innerPad[i] = key[i] ^ 0x36;
        outerPad[i] = key[i] ^ 0x5c;
    }
    DigestContext inner, outer, work;
    if (!inner.get() || !outer.get() || !work.get() || EVP_DigestInit_ex(inner.get(), sha1, nullptr) != 1 ||
        EVP_DigestUpdate(inner.get(), innerPad, BlockSize) != 1 ||
        EVP_DigestInit_ex(outer.get(), sha1, nullptr) != 1 ||
        EVP_DigestUpdate(outer.get(), outerPad, BlockSize) != 1)
        return false;
    // Takes the message in two pieces, so the salt and the counter need no joining. `first` may be
    // the same buffer as `out`, as in the loop below: it is fully absorbed before `out` is
    // written.
    auto hmac = [&](const unsigned char* first, size_t firstSize, const unsigned char* second,
                    size_t secondSize, unsigned char* out) {
        return EVP_MD_CTX_copy_ex(work.get(), inner.get()) == 1 &&
               EVP_DigestUpdate(work.get(), first, firstSize) == 1 &&
               (secondSize == 0 || EVP_DigestUpdate(work.get(), second, secondSize) == 1) &&
               EVP_DigestFinal_ex(work.get(), out, &size) == 1 &&
               EVP_MD_CTX_copy_ex(work.get(), outer.get()) == 1 &&
               EVP_DigestUpdate(work.get(), out, DigestSize) == 1 &&
               EVP_DigestFinal_ex(work.get(), out, &size) == 1;
    };
    // Big-endian, as PBKDF2 defines it: index 2 becomes 0, 0, 0, 2.
    const unsigned char counter[4] = {
        static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
        static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
    unsigned char u[DigestSize];
    if (!hmac(reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size()), counter,
              sizeof(counter), u))
        return false;
    std::memcpy(block, u, DigestSize);
    // Starts at 1 because U1 is already in the block; with `rounds` at 1 the loop does not run.
    for (int round = 1; round < rounds; ++round) {
        if (!hmac(u, DigestSize, nullptr, 0, u))
            return false;
        for (int k = 0; k < DigestSize; ++k)
            block[k] ^= u[k];
    }
    return true;
}

} // namespace

QByteArray pbkdf2HmacSha1(const QByteArray& password, const QByteArray& salt, int rounds, int length)
{
    if (rounds < 1 || length < 1)
        return {};
    // Rounds up: 32 bytes give (32 + 19) / 20 = 2 blocks, so 40 bytes are computed and the last 8
    // dropped.
    const int blocks = (length + DigestSize - 1) / DigestSize;
    std::vector<unsigned char> out(size_t(blocks) * DigestSize);
    // The first block on this thread, the others beside it.
    std::vector<std::future<bool>> others;
    // `b` is captured by value because the loop goes on changing it. Slices count from 0 and
    // blocks from 1, hence b + 1.
    for (int b = 1; b < blocks; ++b)
        others.push_back(std::async(std::launch::async, [&, b] {
            return chain(password, salt, rounds, quint32(b + 1), out.data() + size_t(b) * DigestSize);
        }));
    bool ok = chain(password, salt, rounds, 1, out.data());
    // get() stands before `ok` so that && cannot skip it: after a failure the remaining threads
    // are still waited for.
    for (auto& other : others)
        ok = other.get() && ok;
    if (!ok)
        return {};
    return QByteArray(reinterpret_cast<const char*>(out.data()), length);
}

} // namespace kova
