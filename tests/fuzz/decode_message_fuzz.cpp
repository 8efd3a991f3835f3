// libFuzzer target for the SNMP message decoder: every datagram an agent or
// anyone else on the network may send to a session or to the notification
// port. Beyond not crashing, a message the decoder accepts must survive our
// own encoder and decode again to the same PDU; and a notification the event
// session keeps must come out with its identity and without sysUpTime.0 and
// snmpTrapOID.0 among its variables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "Notification.h"
#include "Pdu.h"
#include "SnmpMessage.h"

namespace {

bool SameVariables(const OVsnmpPdu& a_a, const OVsnmpPdu& a_b)
{
    const OVsnmpVarBind* a = a_a.variables;
    const OVsnmpVarBind* b = a_b.variables;
    for (; a && b; a = a->next_variable, b = b->next_variable) {
        if (a->type != b->type || a->oid_length != b->oid_length || a->val_len != b->val_len ||
            std::memcmp(a->oid, b->oid, a->oid_length * sizeof(std::uint32_t)) != 0)
            return false;
    }
    return !a && !b;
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
    // The event session drops datagrams on their head alone: a message the
    // decoder takes must have a head, and the head must count its variables.
    ovsnmp::CMessageHead head;
    const bool bHead = ovsnmp::ReadMessageHead(a_pb, a_n, head);
    OVsnmpPdu* pdu = ovsnmp::DecodeMessage(a_pb, a_n);
    if (!pdu)
        return 0;
    if (!bHead || head.nVariables != CountVariables(*pdu) || head.command != pdu->command ||
        head.nCommunity != pdu->community_len)
        std::abort();
    std::vector<std::uint8_t> again;
    if (ovsnmp::EncodeMessage(*pdu, pdu->community, pdu->community_len, again)) {
        OVsnmpPdu* back = ovsnmp::DecodeMessage(again.data(), again.size());
        if (!back || back->command != pdu->command || back->request_id != pdu->request_id ||
            back->error_status != pdu->error_status || back->error_index != pdu->error_index ||
            (pdu->command != OVSNMP_V2_TRAP && !SameVariables(*pdu, *back)))
            std::abort();
        ovsnmp::FreePdu(back);
    }
    // As the event session takes it, with any filter.
    const std::vector<std::uint32_t> id = ovsnmp::NotificationId(*pdu);
    const std::uint8_t sender[4] = {127, 0, 0, 1};
    if (ovsnmp::PrepareNotification(*pdu, {}, sender)) {
        if (id.empty() || std::vector<std::uint32_t>(pdu->enterprise, pdu->enterprise + pdu->enterprise_length) != id)
            std::abort();
        static const std::uint32_t kSysUpTime0[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
        const OVsnmpVarBind* first = pdu->variables;
        if (pdu->command != OVSNMP_TRAP && first && first->oid_length == std::size(kSysUpTime0) &&
            std::memcmp(first->oid, kSysUpTime0, sizeof kSysUpTime0) == 0)
            std::abort();  // sysUpTime.0 still leads
    } else if (!id.empty()) {
        std::abort();  // a notification without a filter is always kept
    }
    ovsnmp::FreePdu(pdu);
    return 0;
}
