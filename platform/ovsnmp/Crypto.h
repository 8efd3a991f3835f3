// The library's only contact with a cryptographic library: digests, HMACs,
// the AES block cipher and random bytes, from the operating system's crypto
// on Windows (CryptoCng.cpp, CNG's bcrypt.dll) and from OpenSSL's libcrypto
// natively (CryptoOpenSsl.cpp). Modes and protocols are built above it, in
// portable code, so that both systems run the same code over the same
// primitives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ovsnmp::crypto {

enum class Hash { Md5, Sha1, Sha224, Sha256, Sha384, Sha512 };

// Bytes of a digest of a_hash.
constexpr std::size_t DigestSize(Hash a_hash)
{
    switch (a_hash) {
    case Hash::Md5: return 16;
    case Hash::Sha1: return 20;
    case Hash::Sha224: return 28;
    case Hash::Sha256: return 32;
    case Hash::Sha384: return 48;
    case Hash::Sha512: return 64;
    }
    return 0;
}
constexpr std::size_t kMaxDigest = 64;
// Whether the system's crypto offers a_hash (CNG has no SHA-224).
bool IsOffered(Hash a_hash);

// A digest of bytes given in pieces.
class CDigest {
public:
    explicit CDigest(Hash a_hash);
    ~CDigest();
    CDigest(const CDigest&) = delete;
    CDigest& operator=(const CDigest&) = delete;

    // False once anything failed (the hash not offered, the library's
    // failure); Finish then fails too.
    bool IsGood() const { return m_pImpl != nullptr && m_bGood; }
    void Update(const std::uint8_t* a_pb, std::size_t a_n);
    // Writes DigestSize bytes. False on any failure.
    bool Finish(std::uint8_t* a_pbOut);

    struct CImpl;

private:
    std::unique_ptr<CImpl> m_pImpl;
    bool m_bGood = true;
};

// HMAC of one message; writes DigestSize(a_hash) bytes. False on failure.
bool Hmac(Hash a_hash, const std::uint8_t* a_pbKey, std::size_t a_nKey, const std::uint8_t* a_pb,
          std::size_t a_n, std::uint8_t* a_pbOut);

// AES-128 encryption of single blocks under one key (what CFB needs).
class CAes128 {
public:
    static constexpr std::size_t kBlock = 16;

    CAes128();
    ~CAes128();
    CAes128(const CAes128&) = delete;
    CAes128& operator=(const CAes128&) = delete;

    // False when the key cannot be set.
    bool SetKey(const std::uint8_t* a_pbKey16);
    // One block; false on failure or without a key.
    bool EncryptBlock(const std::uint8_t* a_pbIn, std::uint8_t* a_pbOut);

    struct CImpl;

private:
    std::unique_ptr<CImpl> m_pImpl;
};

// Fills a_pb with a_n bytes from the system's random generator.
bool RandomBytes(std::uint8_t* a_pb, std::size_t a_n);

} // namespace ovsnmp::crypto
