/*
 * Wraps libsodium for passwords and tokens. A password becomes a self-describing argon2id string
 * whose salt and cost verifyPassword reads back, so stored hashes keep working after the cost
 * changes. A token is random hex whose unsalted digest is the same each time, which lets the
 * digest serve as a lookup key.
 */
#include "server/service/credentials.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace server {
namespace {

std::string toHex(const unsigned char* data, size_t size) {
    // One extra byte for the terminating zero that sodium_bin2hex writes, dropped again below: 32
    // bytes need 65 and return 64 characters.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), data, size);
    hex.pop_back();
    return hex;
}

}  // namespace

void initCredentials() {
    // sodium_init returns 1 when already initialised, so only a negative result fails.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

std::string hashPassword(std::string_view password, HashCost cost) {
    unsigned long long ops = cost == HashCost::interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE
                                                           : crypto_pwhash_OPSLIMIT_MIN;
    size_t mem = cost == HashCost::interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE
                                               : crypto_pwhash_MEMLIMIT_MIN;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return out;
}

bool verifyPassword(std::string_view password, const std::string& hash) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string newToken() {
    return randomHex(32);
}

std::string tokenHash(std::string_view token) {
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    return toHex(digest, sizeof digest);
}

std::string randomHex(size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    randombytes_buf(buffer.data(), buffer.size());
    return toHex(buffer.data(), buffer.size());
}

}  // namespace server
