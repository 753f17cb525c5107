#pragma once
// Salted, iterated password hashes for the server's user accounts (PBKDF2 with
// HMAC-SHA-256, written here so that the server needs nothing but SQLite).

#include <cstdint>
#include <string>

namespace zelvar::embedded {

// Whether the processor's SHA-256 instructions may be used where it has them (the default);
// answers whether they are used now. The tests check both ways against the same vectors.
bool useShaInstructions(bool allowed);

// SHA-256 of a byte string (32 raw bytes).
std::string sha256(const std::string& data);

// PBKDF2-HMAC-SHA-256 with one output block (32 raw bytes).
std::string pbkdf2Sha256(const std::string& password, const std::string& salt, uint32_t iterations);

// A stored form "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" with a fresh random salt.
std::string makePasswordHash(const std::string& password);
// Whether the text is a stored form as makePasswordHash writes it (what CREATE USER ...
// IDENTIFIED BY VALUES takes back from an export).
bool isPasswordHash(const std::string& stored);
// True when the password matches the stored form (compared in constant time).
bool verifyPassword(const std::string& password, const std::string& stored);

std::string toHex(const std::string& bytes);

} // namespace zelvar::embedded
