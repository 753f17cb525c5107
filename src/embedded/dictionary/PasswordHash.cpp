/*
 * Hashes passwords with PBKDF2 over HMAC-SHA-256 and checks them, with SHA-256 itself written out
 * here. makePasswordHash draws a salt and packs the iteration count, salt and digest into one
 * '$'-separated text; verifyPassword takes that text apart, derives the digest again and compares.
 * Both go through pbkdf2Sha256, which uses hmac for the first round and an HmacKey for the rest,
 * and all hashing ends in compress. compress picks the processor's instructions or the portable
 * code on each call, guided by one process-wide flag.
 */
#include "embedded/dictionary/PasswordHash.h"

#include <array>
#include <atomic>
#include <cstring>
#include <random>
#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace zelvar::embedded {
namespace {

// The SHA-256 round constants, one a round. The instruction path loads them four at a time, so
// their order and their lying side by side both matter.
constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit value.
inline uint32_t rotr(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// Both paths compute the same digest, so a thread that still sees the old value gets the right
// result and relaxed loads are enough.
std::atomic<bool> shaInstructionsAllowed{true};

#if defined(__x86_64__)
// The processor's SHA-256 instructions: a password check hashes 8,192 blocks, a good part of
// a logon's time in the portable code below.
bool hasShaInstructions()
{
    // Read on each call, before the cached probe, so the flag can be switched at run time although
    // the processor is asked only once.
    if (!shaInstructionsAllowed.load(std::memory_order_relaxed)) return false;
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
        const bool sha = (b & (1u << 29)) != 0;
        if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
        return sha && (c & (1u << 9)) != 0 && (c & (1u << 19)) != 0; // with SSSE3 and SSE4.1
    }();
    return has;
}

// The target attribute allows these instructions in this function alone, so the rest can be built
// for any x86-64. Call it only when hasShaInstructions() is true; elsewhere the instructions would
// fault.
__attribute__((target("sha,ssse3,sse4.1"))) void compressWithShaInstructions(uint32_t* h,
                                                                             const unsigned char* block)
{
    // Reverses the bytes in each 32-bit lane, since SHA-256 reads its words big-endian: bytes 01
    // 02 03 04 become 0x01020304.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // the state as the instructions hold it: ABEF and CDGH
    __m128i t = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0xB1);
    __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)), 0x1B);
    __m128i state0 = _mm_alignr_epi8(t, state1, 8);
    state1 = _mm_blend_epi16(state1, t, 0xF0);
    const __m128i abef = state0, cdgh = state1;
    __m128i w[16]; // the message schedule, four words a round group
    for (int g = 0; g < 16; ++g) {
        // The first four groups are the block itself; each later one is made from the four groups
        // before it. For g = 4 (words 16 to 19) the alignr picks words 9 to 12, the w[i - 7] term
        // of the portable code.
        if (g < 4)
            w[g] =
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * g)), byteSwap);
        else
            w[g] = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(w[g - 4], w[g - 3]),
                                                      _mm_alignr_epi8(w[g - 1], w[g - 2], 4)),
                                        w[g - 1]);
        __m128i msg = _mm_add_epi32(w[g], _mm_loadu_si128(reinterpret_cast<const __m128i*>(K + 4 * g)));
        // One instruction does two rounds with the two low words of msg. It returns the new ABEF,
        // while the old ABEF serves as the new CDGH, so the two variables swap roles and are back
        // in place after the second call.
        state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
        // Brings the two high sums down for the group's third and fourth rounds.
        msg = _mm_shuffle_epi32(msg, 0x0E);
        state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
    }
    state0 = _mm_add_epi32(state0, abef);
    state1 = _mm_add_epi32(state1, cdgh);
    // Undoes the shuffles from the start, so h holds a to h in plain order again, as the portable
    // path and digestOf expect.
    t = _mm_shuffle_epi32(state0, 0x1B);
    state1 = _mm_shuffle_epi32(state1, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_blend_epi16(t, state1, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), _mm_alignr_epi8(state1, t, 8));
}
#endif

// Folds one 64-byte block into the running state h. Padding is the caller's work, and the block
// needs no alignment.
void compress(std::array<uint32_t, 8>& h, const unsigned char* block)
{
#if defined(__x86_64__)
    if (hasShaInstructions()) return compressWithShaInstructions(h.data(), block);
#endif
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[i * 4]) << 24 | uint32_t(block[i * 4 + 1]) << 16 |
               uint32_t(block[i * 4 + 2]) << 8 | uint32_t(block[i * 4 + 3]);
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        // The sums wrap modulo 2^32, as SHA-256 requires; the unsigned type makes that well
        // defined.
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
        uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        hh = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
}

constexpr std::array<uint32_t, 8> initialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

std::string digestOf(const std::array<uint32_t, 8>& h)
{
    std::string out(32, '\0');
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            out[i * 4 + j] = char(h[i] >> (24 - 8 * j));
    return out;
}

// A key's HMAC pads, hashed once: the inner and outer hashes start from these states.
struct HmacKey {
    std::array<uint32_t, 8> inner = initialState, outer = initialState;

    explicit HmacKey(const std::string& key)
    {
        // A key over 64 bytes is replaced by its digest, then filled with zeros to one block: a
        // 65-byte key becomes 32 digest bytes and 32 zeros.
        std::string k = key.size() > 64 ? sha256(key) : key;
        k.resize(64, '\0');
        unsigned char ipad[64], opad[64];
        for (int i = 0; i < 64; ++i) {
            ipad[i] = static_cast<unsigned char>(k[i] ^ 0x36);
            opad[i] = static_cast<unsigned char>(k[i] ^ 0x5c);
        }
        compress(inner, ipad);
        compress(outer, opad);
    }

    // The MAC of a 32-byte message (a digest): one block after the pad for each hash.
    void macOfDigest(const unsigned char* msg, unsigned char* out) const
    {
        // msg is copied here before out is written, so both may be the same buffer, as in
        // pbkdf2Sha256.
        unsigned char block[64] = {};
        std::memcpy(block, msg, 32);
        block[32] = 0x80;
        // The length field counts bits, big-endian: 96 * 8 = 768 = 0x0300, so byte 62 is 3 and
        // byte 63 stays 0.
        block[62] = 0x03; // 96 bytes: the pad block and the digest
        std::array<uint32_t, 8> h = inner;
        compress(h, block);
        // The inner digest overwrites only the first 32 bytes. The padding behind it stays right,
        // because the outer message is also a pad block and 32 bytes.
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j)
                block[i * 4 + j] = static_cast<unsigned char>(h[i] >> (24 - 8 * j));
        h = outer;
        compress(h, block);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j)
                out[i * 4 + j] = static_cast<unsigned char>(h[i] >> (24 - 8 * j));
    }
};

// The general form, for a message of any length; HmacKey covers only 32-byte ones.
std::string hmac(const std::string& key, const std::string& msg)
{
    std::string k = key.size() > 64 ? sha256(key) : key;
    k.resize(64, '\0');
    std::string ipad(64, '\0'), opad(64, '\0');
    for (int i = 0; i < 64; ++i) {
        ipad[i] = char(k[i] ^ 0x36);
        opad[i] = char(k[i] ^ 0x5c);
    }
    return sha256(opad + sha256(ipad + msg));
}

// One character that is not hex makes the whole result empty; an odd last digit is left out, so
// "abc" gives the single byte 0xab.
std::string fromHex(const std::string& hex)
{
    std::string out;
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = nib(hex[i]), lo = nib(hex[i + 1]);
        if (hi < 0 || lo < 0) return {};
        out.push_back(char(hi * 16 + lo));
    }
    return out;
}

} // namespace

// Returns whether the instructions are in use from now on: false even when allowed if the
// processor lacks them or the build is for another architecture.
bool useShaInstructions(bool allowed)
{
    shaInstructionsAllowed = allowed;
#if defined(__x86_64__)
    return hasShaInstructions();
#else
    return false;
#endif
}

std::string sha256(const std::string& data)
{
    std::array<uint32_t, 8> h = initialState;
    size_t n = data.size();
    size_t full = n / 64;
    for (size_t i = 0; i < full; ++i)
        compress(h, reinterpret_cast<const unsigned char*>(data.data()) + i * 64);
    unsigned char tail[128] = {};
    size_t rest = n - full * 64;
    std::memcpy(tail, data.data() + full * 64, rest);
    tail[rest] = 0x80;
    // The end mark and the 8-byte length must fit behind the rest: 55 bytes left over still fit in
    // one block, 56 need a second.
    size_t tailLen = rest + 1 + 8 <= 64 ? 64 : 128;
    uint64_t bits = uint64_t(n) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailLen - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    compress(h, tail);
    if (tailLen == 128) compress(h, tail + 64);
    return digestOf(h);
}

std::string pbkdf2Sha256(const std::string& password, const std::string& salt, uint32_t iterations)
{
    // The salt is followed by the block number 1 in four bytes; one block is enough for the
    // 32-byte result. The explicit length 4 keeps the leading zero bytes, at which a plain literal
    // would end.
    std::string first = hmac(password, salt + std::string("\0\0\0\1", 4));
    unsigned char u[32], result[32];
    std::memcpy(u, first.data(), 32);
    std::memcpy(result, u, 32);
    const HmacKey key(password);
    // Starts at 1 because the hmac above was the first iteration. Each further one hashes the
    // previous MAC and XORs it into the result, at two blocks instead of the four that hmac would
    // take.
    for (uint32_t i = 1; i < iterations; ++i) {
        key.macOfDigest(u, u);
        for (int j = 0; j < 32; ++j)
            result[j] ^= u[j];
    }
    return std::string(reinterpret_cast<const char*>(result), 32);
}

std::string hexText(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string makePasswordHash(const std::string& password)
{
    std::random_device rd;
    std::string salt(16, '\0');
    for (auto& c : salt)
        c = char(rd() & 0xff);
    // The count is written into the text and read back from there, so texts with another count
    // still verify after a change here.
    const uint32_t iterations = 4096;
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + hexText(salt) + "$" +
           hexText(pbkdf2Sha256(password, salt, iterations));
}

// Checks the form only, without hashing: a count from 1 to 10000000, a salt of whole hex bytes (at
// least one) and a digest of exactly 64 hex digits.
bool isPasswordHash(const std::string& stored)
{
    const std::string prefix = "pbkdf2-sha256$";
    if (stored.compare(0, prefix.size(), prefix) != 0) return false;
    const size_t a = prefix.size();
    const size_t b = stored.find('$', a);
    const size_t c = b == std::string::npos ? b : stored.find('$', b + 1);
    // At most 8 digits for the count, so std::stoul below cannot overflow and throw.
    if (c == std::string::npos || b == a || b - a > 8) return false;
    auto digits = [&](size_t from, size_t to, const char* set) {
        // An empty range is refused. When no foreign character follows, the search gives npos,
        // which is beyond any end.
        return from < to && stored.find_first_not_of(set, from) >= to;
    };
    if (!digits(a, b, "0123456789") || std::stoul(stored.substr(a, b - a)) == 0 ||
        std::stoul(stored.substr(a, b - a)) > 10000000)
        return false;
    const char* hex = "0123456789abcdefABCDEF";
    return digits(b + 1, c, hex) && (c - b - 1) % 2 == 0 && stored.size() - c - 1 == 64 &&
           digits(c + 1, stored.size(), hex);
}

bool verifyPassword(const std::string& password, const std::string& stored)
{
    const std::string prefix = "pbkdf2-sha256$";
    if (stored.compare(0, prefix.size(), prefix) != 0) return false;
    size_t a = prefix.size();
    size_t b = stored.find('$', a);
    if (b == std::string::npos) return false;
    size_t c = stored.find('$', b + 1);
    if (c == std::string::npos) return false;
    uint32_t iterations = 0;
    // std::stoul throws when there is no number or it is too large; such a text matches no
    // password.
    try {
        iterations = uint32_t(std::stoul(stored.substr(a, b - a)));
    } catch (...) {
        return false;
    }
    // The upper bound also limits how long one check can run, as the count comes from the stored
    // text.
    if (iterations == 0 || iterations > 10000000) return false;
    std::string salt = fromHex(stored.substr(b + 1, c - b - 1));
    std::string expect = fromHex(stored.substr(c + 1));
    std::string got = pbkdf2Sha256(password, salt, iterations);
    // A digest that is not hex came back empty from fromHex and is refused here.
    if (got.size() != expect.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered over the full length instead of stopping at the first, so the time
    // taken does not tell how many leading bytes agree.
    for (size_t i = 0; i < got.size(); ++i)
        diff |= static_cast<unsigned char>(got[i] ^ expect[i]);
    return diff == 0;
}

} // namespace zelvar::embedded
