// The crypto seam natively: OpenSSL's libcrypto.
#include "Crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace ovsnmp::crypto {

namespace {

// The EVP_MD objects returned belong to libcrypto and are not freed here.
const EVP_MD* Md(Hash a_hash)
{
    switch (a_hash) {
    case Hash::Md5: return EVP_md5();
    case Hash::Sha1: return EVP_sha1();
    case Hash::Sha224: return EVP_sha224();
    case Hash::Sha256: return EVP_sha256();
    case Hash::Sha384: return EVP_sha384();
    case Hash::Sha512: return EVP_sha512();
    }
    return nullptr;
}

} // namespace

bool IsOffered(Hash a_hash)
{
    // A hash is offered whenever libcrypto returns a digest object for it, SHA-224 included.
    return Md(a_hash) != nullptr;
}

struct CDigest::CImpl {
    EVP_MD_CTX* ctx = nullptr;
    ~CImpl() { EVP_MD_CTX_free(ctx); }
};

CDigest::CDigest(Hash a_hash) : m_pImpl(new CImpl)
{
    m_pImpl->ctx = EVP_MD_CTX_new();
    // m_bGood is false when the context could not be allocated or initialised; Update and Finish
    // then do nothing and fail.
    m_bGood = m_pImpl->ctx && Md(a_hash) && EVP_DigestInit_ex(m_pImpl->ctx, Md(a_hash), nullptr) == 1;
}

CDigest::~CDigest() = default;

void CDigest::Update(const std::uint8_t* a_pb, std::size_t a_n)
{
    // EVP_DigestUpdate takes a size_t length, so no splitting into pieces is needed.
    if (IsGood() && a_n)
        m_bGood = EVP_DigestUpdate(m_pImpl->ctx, a_pb, a_n) == 1;
}

bool CDigest::Finish(std::uint8_t* a_pbOut)
{
    unsigned int n = 0;
    if (!IsGood())
        return false;
    m_bGood = false;  // one digest per object
    // The context is not initialised again, and the cleared m_bGood refuses a second Finish.
    return EVP_DigestFinal_ex(m_pImpl->ctx, a_pbOut, &n) == 1;
}

bool Hmac(Hash a_hash, const std::uint8_t* a_pbKey, std::size_t a_nKey, const std::uint8_t* a_pb,
          std::size_t a_n, std::uint8_t* a_pbOut)
{
    unsigned int n = 0;
    const EVP_MD* md = Md(a_hash);
    // An empty message still gets a non-null data pointer; with length 0 no byte is read from it.
    static const std::uint8_t kEmpty = 0;
    return md && HMAC(md, a_pbKey, static_cast<int>(a_nKey), a_n ? a_pb : &kEmpty, a_n, a_pbOut, &n) != nullptr &&
           n == DigestSize(a_hash);
}

struct CAes128::CImpl {
    EVP_CIPHER_CTX* ctx = nullptr;
    bool bKeyed = false;
    ~CImpl() { EVP_CIPHER_CTX_free(ctx); }
};

CAes128::CAes128() : m_pImpl(new CImpl)
{
    m_pImpl->ctx = EVP_CIPHER_CTX_new();
}

CAes128::~CAes128() = default;

bool CAes128::SetKey(const std::uint8_t* a_pbKey16)
{
    // ECB with padding off makes EncryptUpdate emit each full block at once. Calling SetKey again
    // initialises the same context with the new key.
    m_pImpl->bKeyed = m_pImpl->ctx && EVP_EncryptInit_ex(m_pImpl->ctx, EVP_aes_128_ecb(), nullptr, a_pbKey16, nullptr) == 1 &&
                      EVP_CIPHER_CTX_set_padding(m_pImpl->ctx, 0) == 1;
    return m_pImpl->bKeyed;
}

bool CAes128::EncryptBlock(const std::uint8_t* a_pbIn, std::uint8_t* a_pbOut)
{
    int n = 0;
    // One whole block in with padding off must give exactly 16 bytes out; any other count counts
    // as failure.
    return m_pImpl->bKeyed && EVP_EncryptUpdate(m_pImpl->ctx, a_pbOut, &n, a_pbIn, kBlock) == 1 &&
           n == static_cast<int>(kBlock);
}

bool RandomBytes(std::uint8_t* a_pb, std::size_t a_n)
{
    // RAND_bytes returns 1 only on success.
    return RAND_bytes(a_pb, static_cast<int>(a_n)) == 1;
}

} // namespace ovsnmp::crypto
