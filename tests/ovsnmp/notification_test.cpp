// What the event session makes of a received datagram: a v1 trap's identity
// by the standard mapping (enterprise.0.specific, generic traps under
// snmpTraps), a v2c notification's from its snmpTrapOID.0; the filter; and
// the notification as delivered, without sysUpTime.0 and snmpTrapOID.0
// among its variables, with its sender.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Ber.h"
#include "FaultAgent.h"
#include "Notification.h"
#include "Pdu.h"
#include "SnmpMessage.h"

using namespace ovsnmp;
using namespace ber;
using testagent::Bytes;

namespace {

using PduPtr = std::unique_ptr<OVsnmpPdu, void (*)(OVsnmpPdu*)>;
using Ids = std::vector<std::uint32_t>;

// The only identity that passes the filter. The v1 cases reach it from enterprise ...43.18.2,
// generic 6 and specific 1; the v2c cases carry it directly.
const Ids kAlertTrap = {1, 3, 6, 1, 2, 1, 43, 18, 2, 0, 1};
const std::uint8_t kSender[4] = {127, 0, 0, 12};

PduPtr Decode(const Bytes& a_ab)
{
    // Owning the result makes FreePdu run on every exit, including an ASSERT that returns early. A
    // failed decode stays null and tests false.
    return PduPtr(DecodeMessage(a_ab.data(), a_ab.size()), FreePdu);
}

// A v1 trap as an agent sends it.
Bytes V1Trap(const Ids& a_enterprise, std::int32_t a_nGeneric, std::int32_t a_nSpecific, const std::uint8_t a_abAgent[4])
{
    // Encoded by hand, so the v1 path does not depend on the library's own encoder. The message
    // holds version 0, a community, then a 0xA4 Trap-PDU with enterprise, agent-addr (0x40
    // IpAddress), generic, specific, a 0x43 TimeTicks stamp and one binding.
    Bytes v1;
    CBerWriter w(v1);
    // Begin returns a mark that End uses to close that constructed element, so the Ends must come
    // in the reverse order of the Begins.
    std::size_t m = w.Begin(0x30);
    w.WriteInteger(0);
    w.WriteBytes(0x04, reinterpret_cast<const std::uint8_t*>("vestry"), 6);
    std::size_t p = w.Begin(0xA4);
    w.WriteObjectId(a_enterprise.data(), a_enterprise.size());
    w.WriteBytes(0x40, a_abAgent, 4);
    w.WriteInteger(a_nGeneric);
    w.WriteInteger(a_nSpecific);
    w.WriteUnsigned(8700001, 0x43);
    std::size_t l = w.Begin(0x30);
    std::size_t v = w.Begin(0x30);
    // The trap's own variable. V2Trap uses the same identifier, so one check of the delivered
    // variable serves both versions.
    const std::uint32_t row[] = {1, 3, 6, 1, 2, 1, 43, 18, 1, 1, 2, 1, 5};
    w.WriteObjectId(row, std::size(row));
    w.WriteInteger(4);
    w.End(v);
    w.End(l);
    w.End(p);
    w.End(m);
    return v1;
}

// A v2c notification with one variable of its own.
Bytes V2Trap(const Ids& a_id)
{
    // Built through the library's PDU and encoder. enterprise holds the notification identity,
    // which the encoder carries among the variables for decoding to find.
    PduPtr out(NewPdu(OVSNMP_V2_TRAP), FreePdu);
    // In the message's version field, 1 stands for SNMPv2c.
    out->version = 1;
    out->enterprise = CopySubIds(a_id.data(), a_id.size());
    out->enterprise_length = static_cast<std::uint32_t>(a_id.size());
    out->time_stamp = 4242;
    const std::uint32_t row[] = {1, 3, 6, 1, 2, 1, 43, 18, 1, 1, 2, 1, 5};
    const std::int32_t n = 3;
    AppendVarBind(out.get(), row, std::size(row), OVSNMP_INTEGER, &n, 4, 4);
    Bytes ab;
    EncodeMessage(*out, reinterpret_cast<const std::uint8_t*>("vestry"), 6, ab);
    return ab;
}

// Walks the linked variable list. It is compared before and after PrepareNotification to see
// whether anything was removed.
std::size_t Variables(const OVsnmpPdu& a_pdu)
{
    std::size_t n = 0;
    for (const OVsnmpVarBind* var = a_pdu.variables; var; var = var->next_variable)
        ++n;
    return n;
}

TEST(Notification, IdentitiesAndTheFilter)
{
    const std::uint8_t agent[4] = {127, 0, 0, 11};
    const std::uint8_t none[4] = {0, 0, 0, 0};
    // Each case gives the identity NotificationId must find and whether the filter passes the
    // notification. The v1 identity is enterprise, then 0, then the specific trap: 43.18.2 with
    // specific 1 gives kAlertTrap. Generic 0 (coldStart) maps to snmpTraps plus generic+1, giving
    // ...6.3.1.1.5.1. Generic 9 has no mapping, so the identity is empty.
    const struct {
        const char* pszCase;
        Bytes datagram;
        Ids id;
        bool bPasses;
        std::uint8_t nSender;  // last byte of the sender delivered
    } cases[] = {
        {"v1, the alert trap", V1Trap({1, 3, 6, 1, 2, 1, 43, 18, 2}, 6, 1, agent), kAlertTrap, true, 11},
        {"v1, agent 0.0.0.0: the datagram's sender", V1Trap({1, 3, 6, 1, 2, 1, 43, 18, 2}, 6, 1, none), kAlertTrap, true,
         12},
        {"v1, another specific trap", V1Trap({1, 3, 6, 1, 2, 1, 43, 18, 2}, 6, 2, agent),
         {1, 3, 6, 1, 2, 1, 43, 18, 2, 0, 2}, false, 0},
        {"v1, coldStart", V1Trap({1, 3, 6, 1, 4, 1, 32473}, 0, 0, agent), {1, 3, 6, 1, 6, 3, 1, 1, 5, 1}, false, 0},
        {"v1, generic out of range", V1Trap({1, 3, 6, 1, 2, 1, 43, 18, 2}, 9, 1, agent), {}, false, 0},
        {"v2c, the alert trap", V2Trap(kAlertTrap), kAlertTrap, true, 12},
        {"v2c, another notification", V2Trap({1, 3, 6, 1, 4, 1, 32473, 99}), {1, 3, 6, 1, 4, 1, 32473, 99}, false, 0},
    };
    Ids filter;
    // A leading dot is accepted here; FiltersThatAreNoIdentifier shows it is optional.
    ASSERT_TRUE(ParseFilter(".1.3.6.1.2.1.43.18.2.0.1", filter));
    EXPECT_EQ(filter, kAlertTrap);
    for (const auto& c : cases) {
        PduPtr pdu = Decode(c.datagram);
        ASSERT_TRUE(pdu) << c.pszCase;
        EXPECT_EQ(NotificationId(*pdu), c.id) << c.pszCase;
        const std::size_t nBefore = Variables(*pdu);
        // The return value says whether the notification passes the filter; only a passing one is
        // rewritten for delivery.
        EXPECT_EQ(PrepareNotification(*pdu, filter, kSender), c.bPasses) << c.pszCase;
        if (!c.bPasses) {
            // A rejected notification keeps every variable it decoded with.
            EXPECT_EQ(Variables(*pdu), nBefore) << c.pszCase << ": left as it was";
            continue;
        }
        // Delivered: the identity, the sender, only its own variable.
        EXPECT_EQ(Ids(pdu->enterprise, pdu->enterprise + pdu->enterprise_length), kAlertTrap) << c.pszCase;
        EXPECT_EQ(pdu->source_addr[3], c.nSender) << c.pszCase;
        // Exactly one variable is left: the two leading v2c variables, sysUpTime.0 and
        // snmpTrapOID.0, are gone.
        ASSERT_EQ(Variables(*pdu), 1u) << c.pszCase;
        EXPECT_EQ(pdu->variables->oid[9], 1u) << c.pszCase;  // ...43.18.1.1.2.1.5
        EXPECT_EQ(pdu->variables->oid_length, 13u) << c.pszCase;
    }
    // A v2c notification keeps its time stamp.
    PduPtr v2 = Decode(V2Trap(kAlertTrap));
    // The stamp comes from the removed sysUpTime.0, so it must be kept in time_stamp.
    ASSERT_TRUE(v2 && PrepareNotification(*v2, filter, kSender));
    EXPECT_EQ(v2->time_stamp, 4242u);
}

TEST(Notification, FiltersThatAreNoIdentifier)
{
    Ids filter;
    // Each string is refused: empty, a lone dot, a single arc, a trailing dot, an empty arc, a
    // non-digit, 2^32 (one past the uint32 range) and a sign.
    for (const char* pszBad : {"", ".", "1", ".1.", "1..3", "1.3.x", "1.3.4294967296", "-1.3"})
        EXPECT_FALSE(ParseFilter(pszBad, filter)) << pszBad;
    // Without the leading dot the string parses the same way.
    EXPECT_TRUE(ParseFilter("1.3.6", filter));
    EXPECT_EQ(filter, (Ids{1, 3, 6}));
}

} // namespace
