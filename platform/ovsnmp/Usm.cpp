/*
 * Implements the SNMPv3 user-based security model: keys from pass phrases and their localization
 * to one engine, AES-128 in CFB mode for privacy, and whole version-3 messages in both directions.
 * Outgoing, EncodePdu writes the scoped PDU into its own buffer, AesCfb may encrypt it, the header
 * and security parameters are wrapped around it with a zeroed MAC field, and ReadMessage then
 * finds that field so an HMAC can be copied into it. Incoming, ReadMessage checks structure and
 * leaves pointers into the datagram, VerifyMac checks the MAC with the localized key, and
 * OpenScopedPdu decrypts and decodes. PeekMsgId reads only the message id, and ReportOf classifies
 * a report by its first variable.
 */
#include "Usm.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Ber.h"
#include "Crypto.h"
#include "Pdu.h"
#include "SnmpMessage.h"

namespace ovsnmp::usm {

using namespace ber;

namespace {

// None has no hash and falls back to SHA-1, so every caller that needs a real digest checks for
// None first.
crypto::Hash HashOf(Auth a_auth)
{
    switch (a_auth) {
    case Auth::Md5: return crypto::Hash::Md5;
    case Auth::Sha1: return crypto::Hash::Sha1;
    case Auth::Sha224: return crypto::Hash::Sha224;
    case Auth::Sha256: return crypto::Hash::Sha256;
    case Auth::Sha384: return crypto::Hash::Sha384;
    case Auth::Sha512: return crypto::Hash::Sha512;
    case Auth::None: break;
    }
    return crypto::Hash::Sha1;
}

// Most significant byte first: 0x01020304 is written as 01 02 03 04. Used for boots and time in
// the AES IV.
void PutBigEndian(std::uint32_t a_n, std::uint8_t* a_pb)
{
    a_pb[0] = static_cast<std::uint8_t>(a_n >> 24);
    a_pb[1] = static_cast<std::uint8_t>(a_n >> 16);
    a_pb[2] = static_cast<std::uint8_t>(a_n >> 8);
    a_pb[3] = static_cast<std::uint8_t>(a_n);
}

// A non-negative INTEGER of a message's header.
bool ReadNonNegative(CBerCursor& a_cursor, std::uint32_t& a_n)
{
    // A failed read shows through Failed rather than through the value, so Failed is checked
    // before the sign.
    const std::int32_t n = a_cursor.ReadInt32();
    if (a_cursor.Failed() || n < 0)
        return false;
    a_n = static_cast<std::uint32_t>(n);
    return true;
}

using PduPtr = std::unique_ptr<OVsnmpPdu, void (*)(OVsnmpPdu*)>;

} // namespace

// The MAC is the HMAC output truncated: SHA-256's 32-octet digest, for example, gives 24 octets
// here.
std::size_t MacLength(Auth a_auth)
{
    switch (a_auth) {
    case Auth::None: return 0;
    case Auth::Md5:
    case Auth::Sha1: return 12;
    case Auth::Sha224: return 16;
    case Auth::Sha256: return 24;
    case Auth::Sha384: return 32;
    case Auth::Sha512: return 48;
    }
    return 0;
}

bool IsOffered(Auth a_auth)
{
    return a_auth == Auth::None || crypto::IsOffered(HashOf(a_auth));
}

bool PasswordToKey(Auth a_auth, std::string_view a_password, CBytes& a_key)
{
    // The pass phrase is hashed repeated out to exactly this many octets, the fixed length of the
    // USM password-to-key derivation.
    constexpr std::size_t kOctets = 1048576;
    if (a_auth == Auth::None || a_password.empty())
        return false;
    // The repeated pass phrase, a chunk at a time: a multiple of its length
    // so that every chunk starts where the last one ended.
    const std::size_t nChunk = a_password.size() * std::max<std::size_t>(1, 65536 / a_password.size());
    CBytes chunk(nChunk);
    for (std::size_t i = 0; i < nChunk; i += a_password.size())
        std::memcpy(chunk.data() + i, a_password.data(), a_password.size());
    crypto::CDigest digest(HashOf(a_auth));
    // The last Update is cut to what remains: with 65530-octet chunks, 16 make 1048480 octets and
    // the 17th adds only 96.
    for (std::size_t nDone = 0; nDone < kOctets; nDone += nChunk)
        digest.Update(chunk.data(), std::min(nChunk, kOctets - nDone));
    // The key is the full digest (20 octets for SHA-1), not the shorter MAC length.
    a_key.resize(crypto::DigestSize(HashOf(a_auth)));
    return digest.Finish(a_key.data());
}

bool LocalizeKey(Auth a_auth, const CBytes& a_key, const std::uint8_t* a_pbEngineId, std::size_t a_nEngineId,
                 CBytes& a_localized)
{
    // The master key must be exactly one digest of this protocol long, so a key derived with
    // another hash is refused.
    if (a_auth == Auth::None || a_key.size() != crypto::DigestSize(HashOf(a_auth)))
        return false;
    crypto::CDigest digest(HashOf(a_auth));
    // Localized key = hash(key, engine id, key), which ties one master key to one authoritative
    // engine.
    digest.Update(a_key.data(), a_key.size());
    digest.Update(a_pbEngineId, a_nEngineId);
    digest.Update(a_key.data(), a_key.size());
    a_localized.resize(a_key.size());
    return digest.Finish(a_localized.data());
}

// Works in place, in both directions. The IV is boots and time, each big-endian, followed by the
// salt in the remaining kSaltSize octets.
bool AesCfb(const std::uint8_t* a_pbKey16, std::uint32_t a_nBoots, std::uint32_t a_nTime, const std::uint8_t* a_pbSalt,
            std::uint8_t* a_pb, std::size_t a_n, bool a_bEncrypt)
{
    constexpr std::size_t kBlock = crypto::CAes128::kBlock;
    crypto::CAes128 aes;
    if (!aes.SetKey(a_pbKey16))
        return false;
    // The register holds the previous ciphertext block (the IV first).
    std::uint8_t abRegister[kBlock];
    PutBigEndian(a_nBoots, abRegister);
    PutBigEndian(a_nTime, abRegister + 4);
    std::memcpy(abRegister + 8, a_pbSalt, kSaltSize);
    std::uint8_t abStream[kBlock];
    // Each round encrypts the register into keystream and XORs it in, then loads the register with
    // the ciphertext: the output when encrypting, the input when decrypting. Both directions
    // therefore use only AES encryption, and a short last block uses just its first keystream
    // octets, with no padding.
    for (std::size_t nDone = 0; nDone < a_n; nDone += kBlock) {
        if (!aes.EncryptBlock(abRegister, abStream))
            return false;
        const std::size_t n = std::min(kBlock, a_n - nDone);
        std::uint8_t* pb = a_pb + nDone;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t b = pb[i];
            pb[i] = static_cast<std::uint8_t>(b ^ abStream[i]);
            abRegister[i] = a_bEncrypt ? pb[i] : b;
        }
    }
    return true;
}

bool EncodeMessage(const OVsnmpPdu& a_pdu, const COutgoing& a_out, CBytes& a_message)
{
    const bool bAuth = (a_out.flags & kFlagAuth) != 0;
    const bool bPriv = (a_out.flags & kFlagPriv) != 0;
    // Refuses inconsistent settings before anything is appended: privacy without authentication,
    // security without keys, authentication without a protocol, privacy other than AES-128, a
    // privacy key under 16 octets, no salt, or an engine id or user name that is too long.
    if ((bPriv && !bAuth) || ((bAuth || bPriv) && !a_out.pKeys) || (bAuth && a_out.auth == Auth::None) ||
        (bPriv && (a_out.priv != Priv::Aes128 || a_out.pKeys->priv.size() < 16 || !a_out.pbSalt)) ||
        a_out.nEngineId > kMaxEngineId || a_out.user.size() > kMaxUserName)
        return false;

    // The scoped PDU, on its own when it is to be encrypted.
    CBytes scoped;
    {
        CBerWriter w(scoped);
        std::size_t mark = w.Begin(kTagSequence);
        w.WriteBytes(kTagOctetString, a_out.pbContextEngineId, a_out.nContextEngineId);
        w.WriteBytes(kTagOctetString, reinterpret_cast<const std::uint8_t*>(a_out.contextName.data()),
                     a_out.contextName.size());
        if (!EncodePdu(w, a_pdu))
            return false;
        w.End(mark);
    }
    // Encrypting before the header is written lets the header carry the ciphertext as an OCTET
    // STRING of known length.
    if (bPriv && !AesCfb(a_out.pKeys->priv.data(), a_out.nBoots, a_out.nTime, a_out.pbSalt, scoped.data(),
                         scoped.size(), true))
        return false;

    // The message is appended after whatever a_message already holds; nStart marks where it
    // begins, so the MAC covers this message alone.
    const std::size_t nStart = a_message.size();
    CBerWriter w(a_message);
    std::size_t message = w.Begin(kTagSequence);
    w.WriteInteger(3);
    std::size_t global = w.Begin(kTagSequence);
    w.WriteInteger(a_out.nMsgId);
    w.WriteInteger(kMaxMessageSize);
    w.WriteBytes(kTagOctetString, &a_out.flags, 1);
    w.WriteInteger(kSecurityModelUsm);
    w.End(global);
    {
        // The security parameters are an OCTET STRING around their SEQUENCE.
        CBytes params;
        CBerWriter p(params);
        std::size_t mark = p.Begin(kTagSequence);
        p.WriteBytes(kTagOctetString, a_out.pbEngineId, a_out.nEngineId);
        p.WriteInteger(a_out.nBoots);
        p.WriteInteger(a_out.nTime);
        p.WriteBytes(kTagOctetString, reinterpret_cast<const std::uint8_t*>(a_out.user.data()), a_out.user.size());
        // The MAC field is written as zeros of its final length, so that copying the real MAC in
        // later changes no length or position.
        const CBytes zeros(bAuth ? MacLength(a_out.auth) : 0, 0);
        p.WriteBytes(kTagOctetString, zeros.data(), zeros.size());
        // The privacy parameters carry the salt when encrypting and are an empty OCTET STRING
        // otherwise.
        p.WriteBytes(kTagOctetString, bPriv ? a_out.pbSalt : nullptr, bPriv ? kSaltSize : 0);
        p.End(mark);
        w.WriteBytes(kTagOctetString, params.data(), params.size());
    }
    if (bPriv)
        w.WriteBytes(kTagOctetString, scoped.data(), scoped.size());
    else
        a_message.insert(a_message.end(), scoped.begin(), scoped.end());
    w.End(message);

    if (!bAuth)
        return true;
    // The MAC covers the whole message with its own place zeroed, as written.
    CParts parts;
    const std::uint8_t* pb = a_message.data() + nStart;
    const std::size_t n = a_message.size() - nStart;
    std::uint8_t abMac[crypto::kMaxDigest];
    // The fresh bytes are parsed again only to locate the MAC field; the HMAC is taken while that
    // field is still zero.
    if (!ReadMessage(pb, n, parts) ||
        !crypto::Hmac(HashOf(a_out.auth), a_out.pKeys->auth.data(), a_out.pKeys->auth.size(), pb, n, abMac))
        return false;
    // Only the first MacLength octets of the digest are kept.
    std::memcpy(a_message.data() + nStart + (parts.pbAuthParams - pb), abMac, MacLength(a_out.auth));
    return true;
}

// Checks structure only, with no MAC check and no decryption. Every pointer in CParts points into
// a_pb, so the datagram must outlive them. All cursors share bError, so a malformed element
// anywhere fails the whole read.
bool ReadMessage(const std::uint8_t* a_pb, std::size_t a_n, CParts& a_parts)
{
    bool bError = false;
    CBerCursor datagram(a_pb, a_n, bError);
    CBerCursor message = datagram.ReadConstructed(kTagSequence);
    if (message.ReadInt32() != 3 || bError)
        return false;
    CParts parts;
    {
        CBerCursor global = message.ReadConstructed(kTagSequence);
        std::uint32_t nMsgId = 0, nMaxSize = 0, nModel = 0;
        const std::uint8_t* pbFlags = nullptr;
        std::size_t nFlags = 0;
        if (!ReadNonNegative(global, nMsgId) || !ReadNonNegative(global, nMaxSize) ||
            !global.ReadPrimitive(kTagOctetString, pbFlags, nFlags) || !ReadNonNegative(global, nModel) ||
            !global.AtEnd() || nFlags != 1 || nModel != kSecurityModelUsm || nMaxSize < 484)
            return false;
        parts.nMsgId = static_cast<std::int32_t>(nMsgId);
        parts.nMaxSize = static_cast<std::int32_t>(nMaxSize);
        // nFlags was checked to be 1, so this octet is the whole flags field.
        parts.flags = pbFlags[0];
    }
    if ((parts.flags & kFlagPriv) && !(parts.flags & kFlagAuth))
        return false;
    {
        const std::uint8_t* pbParams = nullptr;
        std::size_t nParams = 0;
        if (!message.ReadPrimitive(kTagOctetString, pbParams, nParams))
            return false;
        // The OCTET STRING's contents must be exactly one SEQUENCE with nothing after it.
        CBerCursor outer(pbParams, nParams, bError);
        CBerCursor params = outer.ReadConstructed(kTagSequence);
        if (!params.ReadPrimitive(kTagOctetString, parts.pbEngineId, parts.nEngineId) ||
            !ReadNonNegative(params, parts.nBoots) || !ReadNonNegative(params, parts.nTime) ||
            !params.ReadPrimitive(kTagOctetString, parts.pbUser, parts.nUser) ||
            !params.ReadPrimitive(kTagOctetString, parts.pbAuthParams, parts.nAuthParams) ||
            !params.ReadPrimitive(kTagOctetString, parts.pbPrivParams, parts.nPrivParams) || !params.AtEnd() ||
            !outer.AtEnd())
            return false;
        if (parts.nEngineId > kMaxEngineId || parts.nUser > kMaxUserName)
            return false;
    }
    std::uint8_t tag = 0;
    if (!message.ReadElement(tag, parts.pbData, parts.nData) || !message.AtEnd() || bError)
        return false;
    parts.bEncrypted = tag == kTagOctetString;
    // The data must be an OCTET STRING (encrypted) exactly when the privacy flag is set, and a
    // SEQUENCE otherwise.
    if (parts.bEncrypted != ((parts.flags & kFlagPriv) != 0) || (tag != kTagSequence && tag != kTagOctetString))
        return false;
    // a_parts is written only on success.
    a_parts = parts;
    return true;
}

// Reads only the version and msgID, so a message malformed further on still yields its id.
bool PeekMsgId(const std::uint8_t* a_pb, std::size_t a_n, std::int32_t& a_nMsgId)
{
    bool bError = false;
    CBerCursor datagram(a_pb, a_n, bError);
    CBerCursor message = datagram.ReadConstructed(kTagSequence);
    if (message.ReadInt32() != 3 || bError)
        return false;
    CBerCursor global = message.ReadConstructed(kTagSequence);
    const std::int32_t nMsgId = global.ReadInt32();
    if (bError || nMsgId < 0)
        return false;
    a_nMsgId = nMsgId;
    return true;
}

bool VerifyMac(Auth a_auth, const CBytes& a_key, const std::uint8_t* a_pb, std::size_t a_n, const CParts& a_parts)
{
    const std::size_t nMac = MacLength(a_auth);
    // The MAC field must have exactly the protocol's length and lie wholly inside the datagram
    // before it is zeroed in a copy.
    if (nMac == 0 || a_parts.nAuthParams != nMac || a_parts.pbAuthParams < a_pb ||
        a_parts.pbAuthParams + nMac > a_pb + a_n)
        return false;
    CBytes copy(a_pb, a_pb + a_n);
    const std::size_t nAt = static_cast<std::size_t>(a_parts.pbAuthParams - a_pb);
    std::memset(copy.data() + nAt, 0, nMac);
    std::uint8_t abMac[crypto::kMaxDigest];
    if (!crypto::Hmac(HashOf(a_auth), a_key.data(), a_key.size(), copy.data(), copy.size(), abMac))
        return false;
    // Every octet is compared, OR-ing the differences instead of stopping at the first mismatch,
    // so the time taken does not depend on where they differ.
    std::uint8_t diff = 0;
    for (std::size_t i = 0; i < nMac; ++i)
        diff = static_cast<std::uint8_t>(diff | (abMac[i] ^ a_parts.pbAuthParams[i]));
    return diff == 0;
}

OVsnmpPdu* OpenScopedPdu(const CParts& a_parts, Priv a_priv, const CLocalKeys* a_pKeys)
{
    CBytes plain;
    const std::uint8_t* pb = a_parts.pbData;
    std::size_t n = a_parts.nData;
    if (a_parts.bEncrypted) {
        // The salt comes from the message's privacy parameters, and boots and time from its
        // security parameters: the same inputs the sender gave AesCfb.
        if (a_priv != Priv::Aes128 || !a_pKeys || a_pKeys->priv.size() < 16 || a_parts.nPrivParams != kSaltSize)
            return nullptr;
        plain.assign(pb, pb + n);
        if (!AesCfb(a_pKeys->priv.data(), a_parts.nBoots, a_parts.nTime, a_parts.pbPrivParams, plain.data(),
                    plain.size(), false))
            return nullptr;
        // The plain text is the scoped PDU's SEQUENCE; what follows it is
        // padding some agents add.
        bool bError = false;
        CBerCursor cursor(plain.data(), plain.size(), bError);
        std::uint8_t tag = 0;
        // From here pb and n point into plain, which lives until the function returns, past
        // DecodePdu.
        if (!cursor.ReadElement(tag, pb, n) || tag != kTagSequence)
            return nullptr;
    }
    bool bError = false;
    CBerCursor scoped(pb, n, bError);
    const std::uint8_t* pbField = nullptr;
    std::size_t nField = 0;
    std::uint8_t command = 0;
    const std::uint8_t* pbBody = nullptr;
    std::size_t nBody = 0;
    // The context engine id and context name are read and discarded (pbField is reused). The PDU
    // tag must lie between OVSNMP_GET_REQ and OVSNMP_REPORT and must not be OVSNMP_TRAP.
    if (!scoped.ReadPrimitive(kTagOctetString, pbField, nField) || nField > kMaxEngineId ||
        !scoped.ReadPrimitive(kTagOctetString, pbField, nField) || !scoped.ReadElement(command, pbBody, nBody) ||
        !scoped.AtEnd() || command < OVSNMP_GET_REQ || command > OVSNMP_REPORT || command == OVSNMP_TRAP)
        return nullptr;
    // PduPtr frees the PDU through FreePdu unless it is released.
    PduPtr pdu(DecodePdu(command, pbBody, nBody), FreePdu);
    if (!pdu)
        return nullptr;
    pdu->version = 3;
    return pdu.release();
}

// Only the first variable's OID decides the result.
Report ReportOf(const OVsnmpPdu& a_report)
{
    const OVsnmpVarBind* var = a_report.variables;
    if (!var || !var->oid)
        return Report::Other;
    // usmStats (1.3.6.1.6.3.15.1.1.N.0) and the two context counters of
    // the target MIB (1.3.6.1.6.3.12.1.N.0).
    static const std::uint32_t kUsmStats[] = {1, 3, 6, 1, 6, 3, 15, 1, 1};
    static const std::uint32_t kTarget[] = {1, 3, 6, 1, 6, 3, 12, 1};
    auto under = [var](const std::uint32_t* a_adw, std::uint32_t a_n) {
        // The OID needs at least one arc past the prefix: 1.3.6.1.6.3.15.1.1.2.0 matches
        // kUsmStats, and its arc 2 gives NotInTimeWindow.
        return var->oid_length >= a_n + 1 && std::equal(a_adw, a_adw + a_n, var->oid);
    };
    if (under(kUsmStats, 9)) {
        switch (var->oid[9]) {
        case 1: return Report::UnsupportedSecLevel;
        case 2: return Report::NotInTimeWindow;
        case 3: return Report::UnknownUserName;
        case 4: return Report::UnknownEngineId;
        case 5: return Report::WrongDigest;
        case 6: return Report::DecryptionError;
        default: return Report::Other;
        }
    }
    if (under(kTarget, 8)) {
        if (var->oid[8] == 4)
            return Report::UnavailableContext;
        if (var->oid[8] == 5)
            return Report::UnknownContext;
    }
    return Report::Other;
}

} // namespace ovsnmp::usm
