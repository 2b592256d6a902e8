#pragma once
// Password hashes and bearer tokens, both from libsodium. Passwords are kept only as argon2id
// strings; tokens are 32 random bytes handed to the client once and kept only as a hash.

#include <string>
#include <string_view>

namespace server {

// How hard the password hash works. `interactive` is the one to run with; `minimal` is for
// tests that make hundreds of accounts, and is still argon2id.
enum class HashCost { interactive, minimal };

// Call once before any other function here (initialises libsodium); throws when it cannot.
void initCredentials();

// Throws std::runtime_error when out of memory.
std::string hashPassword(std::string_view password, HashCost cost);
bool verifyPassword(std::string_view password, const std::string& hash);

// A fresh bearer token: 32 random bytes as 64 lower-case hex digits.
std::string newToken();
// What the store keeps of a token: its BLAKE2b-256 hash in hex.
std::string tokenHash(std::string_view token);

// Random identifier of `bytes` bytes in hex (battle ids).
std::string randomHex(size_t bytes);

}  // namespace server
