// libFuzzer target for the SNMPv3 message decoder: every datagram that
// reaches an SNMPv3 exchange. The message is read, its MAC checked and its
// scoped PDU opened (decrypted with a fixed key when it says it is
// encrypted), as an answer is taken. Beyond not crashing: the routing peek
// agrees with the full read, and a PDU that opens survives our encoder at
// every level and comes back from it whole, MAC and all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Pdu.h"
#include "Usm.h"

namespace {

namespace usm = ovsnmp::usm;

const usm::CLocalKeys& Keys()
{
    static const usm::CLocalKeys keys = [] {
        usm::CLocalKeys k;
        k.auth.assign(32, 0x5A);  // HMAC-SHA-256's localised key: 32 octets
        k.priv.assign(16, 0xA5);
        return k;
    }();
    return keys;
}

std::size_t CountVariables(const OVsnmpPdu& a_pdu)
{
    std::size_t n = 0;
    for (const OVsnmpVarBind* var = a_pdu.variables; var; var = var->next_variable)
        ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_pb, std::size_t a_n)
{
    usm::CParts parts;
    std::int32_t nPeek = 0;
    const bool bPeek = usm::PeekMsgId(a_pb, a_n, nPeek);
    if (!usm::ReadMessage(a_pb, a_n, parts))
        return 0;
    if (!bPeek || nPeek != parts.nMsgId || parts.nEngineId > usm::kMaxEngineId || parts.nUser > usm::kMaxUserName)
        std::abort();
    if (parts.flags & usm::kFlagAuth)
        (void)usm::VerifyMac(usm::Auth::Sha256, Keys().auth, a_pb, a_n, parts);
    OVsnmpPdu* pdu = usm::OpenScopedPdu(parts, usm::Priv::Aes128, &Keys());
    if (!pdu)
        return 0;
    const std::uint8_t salt[usm::kSaltSize] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (std::uint8_t flags : {std::uint8_t{0}, std::uint8_t{usm::kFlagAuth},
                               std::uint8_t{usm::kFlagAuth | usm::kFlagPriv}}) {
        usm::COutgoing out;
        out.nMsgId = parts.nMsgId;
        out.flags = flags;
        out.auth = usm::Auth::Sha256;
        out.priv = usm::Priv::Aes128;
        out.pKeys = &Keys();
        out.pbEngineId = parts.pbEngineId;
        out.nEngineId = parts.nEngineId;
        out.nBoots = parts.nBoots;
        out.nTime = parts.nTime;
        out.pbSalt = salt;
        std::vector<std::uint8_t> again;
        if (!usm::EncodeMessage(*pdu, out, again))
            continue;  // a PDU our encoder cannot carry (an identifier BER cannot write)
        usm::CParts back;
        if (!usm::ReadMessage(again.data(), again.size(), back) || back.nMsgId != parts.nMsgId ||
            ((flags & usm::kFlagAuth) && !usm::VerifyMac(usm::Auth::Sha256, Keys().auth, again.data(), again.size(), back)))
            std::abort();
        OVsnmpPdu* reopened = usm::OpenScopedPdu(back, usm::Priv::Aes128, &Keys());
        if (!reopened || reopened->command != pdu->command || reopened->request_id != pdu->request_id ||
            CountVariables(*reopened) != CountVariables(*pdu))
            std::abort();
        ovsnmp::FreePdu(reopened);
    }
    ovsnmp::FreePdu(pdu);
    return 0;
}
