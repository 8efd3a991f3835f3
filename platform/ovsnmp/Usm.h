// SNMPv3 messages with the user-based security model: keys from pass
// phrases and their localisation to an engine, the message layout, its
// authentication (HMAC-MD5-96, HMAC-SHA-96, HMAC-SHA-2) and privacy
// (AES-128 in CFB mode), and what an agent's report says. Pure functions
// over bytes; the exchange that uses them is in SessionV3.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "OVsnmp.h"

namespace ovsnmp::usm {

enum class Auth { None, Md5, Sha1, Sha224, Sha256, Sha384, Sha512 };
enum class Priv { None, Des, Aes128 };
enum class Level { NoAuthNoPriv = 1, AuthNoPriv = 2, AuthPriv = 3 };

constexpr std::uint8_t kFlagAuth = 0x01;
constexpr std::uint8_t kFlagPriv = 0x02;
constexpr std::uint8_t kFlagReportable = 0x04;
constexpr std::int32_t kSecurityModelUsm = 3;
constexpr std::size_t kMaxEngineId = 32;
constexpr std::size_t kMaxUserName = 32;
constexpr std::size_t kSaltSize = 8;
// What the messages say we take, the largest UDP payload.
constexpr std::int32_t kMaxMessageSize = OVSNMP_MAX_MESSAGE;
// An answer's engine time may lag the time we keep by this much (seconds).
constexpr std::uint32_t kTimeWindow = 150;
constexpr std::uint32_t kMaxBoots = 2147483647;

// The bytes of the authentication parameters (the truncated MAC); 0 for none.
std::size_t MacLength(Auth a_auth);
// Whether the system's crypto offers the protocol.
bool IsOffered(Auth a_auth);

using CBytes = std::vector<std::uint8_t>;

// The pass phrase's key (Ku): the digest of 1 048 576 octets repeating it.
bool PasswordToKey(Auth a_auth, std::string_view a_password, CBytes& a_key);
// The key localised to an engine: H(Ku || engine id || Ku).
bool LocalizeKey(Auth a_auth, const CBytes& a_key, const std::uint8_t* a_pbEngineId, std::size_t a_nEngineId,
                 CBytes& a_localized);

// AES-128 in CFB mode with 128-bit segments over a_pb in place. The IV is
// the engine boots and time (big-endian) and the salt.
bool AesCfb(const std::uint8_t* a_pbKey16, std::uint32_t a_nBoots, std::uint32_t a_nTime, const std::uint8_t* a_pbSalt,
            std::uint8_t* a_pb, std::size_t a_n, bool a_bEncrypt);

// The keys a user's messages to one engine take.
struct CLocalKeys {
    CBytes auth;  // the localised authentication key
    CBytes priv;  // the first 16 octets of the localised privacy key
};

// One message to send.
struct COutgoing {
    std::int32_t nMsgId = 0;
    std::uint8_t flags = 0;  // kFlag...
    Auth auth = Auth::None;
    Priv priv = Priv::None;
    const CLocalKeys* pKeys = nullptr;  // for kFlagAuth / kFlagPriv
    std::string_view user;
    const std::uint8_t* pbEngineId = nullptr;  // the authoritative engine
    std::size_t nEngineId = 0;
    std::uint32_t nBoots = 0;
    std::uint32_t nTime = 0;
    const std::uint8_t* pbSalt = nullptr;  // kSaltSize octets, for kFlagPriv
    const std::uint8_t* pbContextEngineId = nullptr;
    std::size_t nContextEngineId = 0;
    std::string_view contextName;
};
// Appends the message carrying a_pdu. False when the PDU cannot be encoded
// or the crypto fails.
bool EncodeMessage(const OVsnmpPdu& a_pdu, const COutgoing& a_out, CBytes& a_message);

// The parts of a received message, pointers into it.
struct CParts {
    std::int32_t nMsgId = 0;
    std::int32_t nMaxSize = 0;
    std::uint8_t flags = 0;
    const std::uint8_t* pbEngineId = nullptr;
    std::size_t nEngineId = 0;
    std::uint32_t nBoots = 0;
    std::uint32_t nTime = 0;
    const std::uint8_t* pbUser = nullptr;
    std::size_t nUser = 0;
    const std::uint8_t* pbAuthParams = nullptr;
    std::size_t nAuthParams = 0;
    const std::uint8_t* pbPrivParams = nullptr;
    std::size_t nPrivParams = 0;
    // The scoped PDU's contents, or the encrypted PDU's octets.
    const std::uint8_t* pbData = nullptr;
    std::size_t nData = 0;
    bool bEncrypted = false;
};
// False unless the bytes start with one well-formed SNMPv3 message of the
// user-based security model (engine id and user name within their sizes,
// privacy only with authentication). Bytes after the message are ignored.
bool ReadMessage(const std::uint8_t* a_pb, std::size_t a_n, CParts& a_parts);
// Only the version and message id, for routing a datagram before any of it
// is checked. False when the bytes do not start like an SNMPv3 message.
bool PeekMsgId(const std::uint8_t* a_pb, std::size_t a_n, std::int32_t& a_nMsgId);

// Whether the message's MAC is the one a_key gives (compared in constant
// time). a_pb/a_n is the whole message that a_parts was read from.
bool VerifyMac(Auth a_auth, const CBytes& a_key, const std::uint8_t* a_pb, std::size_t a_n, const CParts& a_parts);

// The scoped PDU: decrypted first when the message is encrypted (a_pKeys
// must then hold the privacy key). Null when it does not decrypt to one
// well-formed scoped PDU. The context engine id and name are not kept.
OVsnmpPdu* OpenScopedPdu(const CParts& a_parts, Priv a_priv, const CLocalKeys* a_pKeys);

// What a report says, from its first variable.
enum class Report {
    Other,
    UnsupportedSecLevel,
    NotInTimeWindow,
    UnknownUserName,
    UnknownEngineId,
    WrongDigest,
    DecryptionError,
    UnknownContext,
    UnavailableContext,
};
Report ReportOf(const OVsnmpPdu& a_report);

} // namespace ovsnmp::usm
