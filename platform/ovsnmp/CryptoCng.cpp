// The crypto seam on Windows: CNG (bcrypt.dll). Algorithm providers are
// opened once per process and kept (they are thread-safe and costly to
// open); hash and key objects are the caller's and closed with it.
#include "Crypto.h"

#include <windows.h>
// windows.h first: bcrypt.h uses its types.
#include <bcrypt.h>

namespace ovsnmp::crypto {

namespace {

// BCRYPT_SUCCESS treats every non-negative NTSTATUS as success, so informational statuses pass as
// well as zero.
bool Ok(NTSTATUS a_status)
{
    return BCRYPT_SUCCESS(a_status);
}

// A null result for a hash CNG has no name for leaves both of that hash's provider slots null,
// which makes IsOffered false and every CDigest or Hmac of it fail.
const wchar_t* AlgorithmId(Hash a_hash)
{
    switch (a_hash) {
    case Hash::Md5: return BCRYPT_MD5_ALGORITHM;
    case Hash::Sha1: return BCRYPT_SHA1_ALGORITHM;
    case Hash::Sha256: return BCRYPT_SHA256_ALGORITHM;
    case Hash::Sha384: return BCRYPT_SHA384_ALGORITHM;
    case Hash::Sha512: return BCRYPT_SHA512_ALGORITHM;
    case Hash::Sha224: break;  // CNG has none
    }
    return nullptr;
}

// The process's providers: [hash][0] plain, [hash][1] for HMAC. Opened on
// first use, never closed (the process's end releases them; a library's
// static objects may be destroyed after bcrypt.dll is gone).
struct CProviders {
    BCRYPT_ALG_HANDLE ahHash[6][2] = {};
    BCRYPT_ALG_HANDLE hAes = nullptr;

    // Each named hash gets two providers because CNG accepts a key in BCryptCreateHash only from a
    // provider opened with the HMAC flag. A failed open sets its slot back to null, so later
    // lookups see the failure.
    CProviders()
    {
        // The index is the Hash value itself, so the bound 6 and the table's first dimension must
        // match the enum's six members.
        for (int i = 0; i < 6; ++i) {
            const wchar_t* id = AlgorithmId(static_cast<Hash>(i));
            if (!id)
                continue;
            if (!Ok(BCryptOpenAlgorithmProvider(&ahHash[i][0], id, nullptr, 0)))
                ahHash[i][0] = nullptr;
            if (!Ok(BCryptOpenAlgorithmProvider(&ahHash[i][1], id, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG)))
                ahHash[i][1] = nullptr;
        }
        // Single blocks: CFB is built above on the plain block cipher.
        if (Ok(BCryptOpenAlgorithmProvider(&hAes, BCRYPT_AES_ALGORITHM, nullptr, 0))) {
            // ECB with no IV makes each BCryptEncrypt of 16 bytes the bare block function that
            // CAes128 offers. sizeof mode counts the terminating zero that the property value
            // carries.
            const wchar_t mode[] = BCRYPT_CHAIN_MODE_ECB;
            if (!Ok(BCryptSetProperty(hAes, BCRYPT_CHAINING_MODE,
                                      reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(mode)), sizeof mode, 0))) {
                BCryptCloseAlgorithmProvider(hAes, 0);
                hAes = nullptr;
            }
        } else {
            hAes = nullptr;
        }
    }
};

CProviders& Providers()
{
    // The object is built on the first call and never deleted, so no destructor runs at process
    // exit.
    static CProviders* pProviders = new CProviders;
    return *pProviders;
}

// Values outside 0..5 give null, which reads as not offered.
BCRYPT_ALG_HANDLE Provider(Hash a_hash, bool a_bHmac)
{
    const int i = static_cast<int>(a_hash);
    return i >= 0 && i < 6 ? Providers().ahHash[i][a_bHmac ? 1 : 0] : nullptr;
}

// Owns one CNG hash object. With no key it computes a plain digest; with a key on an HMAC provider
// it computes an HMAC. A failed creation leaves the handle null, and callers test that through
// Get.
class CHashHandle {
public:
    CHashHandle(BCRYPT_ALG_HANDLE a_hAlg, const std::uint8_t* a_pbKey, std::size_t a_nKey)
    {
        // A null object buffer and length 0 let CNG allocate the hash object's memory itself.
        if (!a_hAlg || !Ok(BCryptCreateHash(a_hAlg, &m_h, nullptr, 0, const_cast<PUCHAR>(a_pbKey),
                                            static_cast<ULONG>(a_nKey), 0)))
            m_h = nullptr;
    }
    ~CHashHandle()
    {
        if (m_h)
            BCryptDestroyHash(m_h);
    }
    CHashHandle(const CHashHandle&) = delete;
    CHashHandle& operator=(const CHashHandle&) = delete;
    BCRYPT_HASH_HANDLE Get() const { return m_h; }

private:
    BCRYPT_HASH_HANDLE m_h = nullptr;
};

// Hashes in pieces a ULONG can count.
bool HashData(BCRYPT_HASH_HANDLE a_h, const std::uint8_t* a_pb, std::size_t a_n)
{
    // 1 << 30 fits a ULONG. For example, 3 GiB go in as three pieces of 1 GiB. Callers pass only
    // nonzero lengths, so the do loop's first pass always carries bytes.
    constexpr std::size_t kPiece = 1u << 30;
    do {
        const std::size_t n = a_n < kPiece ? a_n : kPiece;
        if (!Ok(BCryptHashData(a_h, const_cast<PUCHAR>(a_pb), static_cast<ULONG>(n), 0)))
            return false;
        a_pb += n;
        a_n -= n;
    } while (a_n);
    return true;
}

} // namespace

// A hash counts as offered only when both its plain and HMAC providers opened; SHA-224 never does
// here.
bool IsOffered(Hash a_hash)
{
    return Provider(a_hash, false) != nullptr && Provider(a_hash, true) != nullptr;
}

struct CDigest::CImpl {
    Hash hash;
    CHashHandle handle;
    CImpl(Hash a_hash) : hash(a_hash), handle(Provider(a_hash, false), nullptr, 0) {}
};

CDigest::CDigest(Hash a_hash) : m_pImpl(new CImpl(a_hash))
{
    // When creation failed, IsGood is false from the start, so Update does nothing and Finish
    // returns false.
    m_bGood = m_pImpl->handle.Get() != nullptr;
}

CDigest::~CDigest() = default;

void CDigest::Update(const std::uint8_t* a_pb, std::size_t a_n)
{
    // One failed piece clears m_bGood for good, and the later Finish then fails.
    if (IsGood() && a_n)
        m_bGood = HashData(m_pImpl->handle.Get(), a_pb, a_n);
}

bool CDigest::Finish(std::uint8_t* a_pbOut)
{
    if (!IsGood())
        return false;
    m_bGood = false;  // one digest per object
    // The output length passed is exactly the digest size of the object's hash.
    return Ok(BCryptFinishHash(m_pImpl->handle.Get(), a_pbOut, static_cast<ULONG>(DigestSize(m_pImpl->hash)), 0));
}

bool Hmac(Hash a_hash, const std::uint8_t* a_pbKey, std::size_t a_nKey, const std::uint8_t* a_pb,
          std::size_t a_n, std::uint8_t* a_pbOut)
{
    CHashHandle handle(Provider(a_hash, true), a_pbKey, a_nKey);
    // An empty message skips HashData and finishes at once, giving the HMAC of zero bytes.
    return handle.Get() && (a_n == 0 || HashData(handle.Get(), a_pb, a_n)) &&
           Ok(BCryptFinishHash(handle.Get(), a_pbOut, static_cast<ULONG>(DigestSize(a_hash)), 0));
}

struct CAes128::CImpl {
    BCRYPT_KEY_HANDLE hKey = nullptr;
    ~CImpl()
    {
        if (hKey)
            BCryptDestroyKey(hKey);
    }
};

CAes128::CAes128() : m_pImpl(new CImpl) {}

CAes128::~CAes128() = default;

// The old key is destroyed first, so a failed SetKey leaves no key and EncryptBlock returns false.
bool CAes128::SetKey(const std::uint8_t* a_pbKey16)
{
    if (m_pImpl->hKey) {
        BCryptDestroyKey(m_pImpl->hKey);
        m_pImpl->hKey = nullptr;
    }
    BCRYPT_ALG_HANDLE hAes = Providers().hAes;
    // The 16-byte key selects AES-128.
    if (!hAes || !Ok(BCryptGenerateSymmetricKey(hAes, &m_pImpl->hKey, nullptr, 0, const_cast<PUCHAR>(a_pbKey16),
                                                static_cast<ULONG>(kBlock), 0))) {
        m_pImpl->hKey = nullptr;
        return false;
    }
    return true;
}

bool CAes128::EncryptBlock(const std::uint8_t* a_pbIn, std::uint8_t* a_pbOut)
{
    ULONG n = 0;
    // With a null IV and no padding flag, the ECB provider encrypts exactly one block. The byte
    // count n must come back as 16.
    return m_pImpl->hKey &&
           Ok(BCryptEncrypt(m_pImpl->hKey, const_cast<PUCHAR>(a_pbIn), static_cast<ULONG>(kBlock), nullptr, nullptr,
                            0, a_pbOut, static_cast<ULONG>(kBlock), &n, 0)) &&
           n == kBlock;
}

bool RandomBytes(std::uint8_t* a_pb, std::size_t a_n)
{
    // A null algorithm handle with this flag uses the system's preferred generator, so no provider
    // has to be opened.
    return Ok(BCryptGenRandom(nullptr, a_pb, static_cast<ULONG>(a_n), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

} // namespace ovsnmp::crypto
