/*
 * Recognises an SNMP notification in a decoded PDU and reshapes it for delivery. NotificationId
 * derives the identity, either from a v1 trap's generic, enterprise and specific fields or from
 * the value of a v2c trap's or inform's second variable. PrepareNotification compares that
 * identity with a filter that ParseFilter built from dotted text. When it matches, the PDU is
 * rewritten in place: the identity goes into enterprise, the sender into source_addr, and for v2
 * the leading sysUpTime.0 and snmpTrapOID.0 variables are removed.
 */
#include "Notification.h"

#include <cstdlib>
#include <cstring>

#include "Pdu.h"

namespace ovsnmp {

namespace {

const std::uint32_t kSysUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
const std::uint32_t kSnmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
// snmpTraps: the generic traps of SNMPv1 are snmpTraps.(generic + 1).
const std::uint32_t kSnmpTraps[] = {1, 3, 6, 1, 6, 3, 1, 1, 5};

// True only for a non-null variable whose name has exactly a_n sub-identifiers equal to a_adw, so
// a list shorter than two variables fails here through the null check.
bool Is(const OVsnmpVarBind* a_pVar, const std::uint32_t* a_adw, std::size_t a_n)
{
    return a_pVar && a_pVar->oid_length == a_n && std::memcmp(a_pVar->oid, a_adw, a_n * sizeof(std::uint32_t)) == 0;
}

} // namespace

std::vector<std::uint32_t> NotificationId(const OVsnmpPdu& a_pdu)
{
    if (a_pdu.command == OVSNMP_TRAP) {
        // Generic 2, for one, gives 1.3.6.1.6.3.1.1.5.3.
        if (a_pdu.generic_type >= 0 && a_pdu.generic_type <= 5) {
            std::vector<std::uint32_t> id(std::begin(kSnmpTraps), std::end(kSnmpTraps));
            id.push_back(static_cast<std::uint32_t>(a_pdu.generic_type) + 1);
            return id;
        }
        // Only generic 6 with an enterprise and a non-negative specific number is mapped:
        // enterprise 1.3.6.1.4.1.9 with specific 5 gives 1.3.6.1.4.1.9.0.5. Any other generic
        // value yields no identity.
        if (a_pdu.generic_type != 6 || !a_pdu.enterprise || a_pdu.enterprise_length == 0 || a_pdu.specific_type < 0)
            return {};
        std::vector<std::uint32_t> id(a_pdu.enterprise, a_pdu.enterprise + a_pdu.enterprise_length);
        id.push_back(0);
        id.push_back(static_cast<std::uint32_t>(a_pdu.specific_type));
        return id;
    }
    if (a_pdu.command != OVSNMP_V2_TRAP && a_pdu.command != OVSNMP_INFORM_REQ)
        return {};
    const OVsnmpVarBind* pFirst = a_pdu.variables;
    const OVsnmpVarBind* pSecond = pFirst ? pFirst->next_variable : nullptr;
    // The identity is the value of snmpTrapOID.0. It must be the second variable, follow
    // sysUpTime.0, and be a non-empty object identifier.
    if (!Is(pFirst, kSysUpTime, std::size(kSysUpTime)) || !Is(pSecond, kSnmpTrapOid, std::size(kSnmpTrapOid)) ||
        pSecond->type != OVSNMP_OBJECT_ID || !pSecond->val.objid || pSecond->val_len == 0)
        return {};
    return std::vector<std::uint32_t>(pSecond->val.objid, pSecond->val.objid + pSecond->val_len);
}

bool ParseFilter(const std::string& a_strFilter, std::vector<std::uint32_t>& a_filter)
{
    a_filter.clear();
    // One leading dot is optional.
    std::size_t i = !a_strFilter.empty() && a_strFilter[0] == '.' ? 1 : 0;
    while (i < a_strFilter.size()) {
        std::uint64_t n = 0;
        const std::size_t nStart = i;
        while (i < a_strFilter.size() && a_strFilter[i] >= '0' && a_strFilter[i] <= '9') {
            n = n * 10 + static_cast<std::uint64_t>(a_strFilter[i] - '0');
            // Checked after each digit, so the 64-bit accumulator never wraps; a component of
            // 4294967296 fails.
            if (n > 0xFFFFFFFFu)
                return false;
            ++i;
        }
        // An empty component, as in "1..3", or any character other than a digit or dot rejects the
        // text.
        if (i == nStart || (i < a_strFilter.size() && a_strFilter[i] != '.'))
            return false;
        a_filter.push_back(static_cast<std::uint32_t>(n));
        // Consumes the dot. A dot that ends the text, as in "1.3.", would leave an empty last
        // component and is refused.
        if (i < a_strFilter.size() && ++i == a_strFilter.size())
            return false;
    }
    // ".1.3.6" gives {1, 3, 6} and true. An empty string, a lone "." or a single number leaves
    // fewer than two components and gives false.
    return a_filter.size() >= 2 && a_filter.size() <= OVSNMP_MAX_SUBIDS;
}

bool PrepareNotification(OVsnmpPdu& a_pdu, const std::vector<std::uint32_t>& a_filter,
                         const std::uint8_t a_abSource[4])
{
    const std::vector<std::uint32_t> id = NotificationId(a_pdu);
    // An empty filter accepts any notification. Otherwise the identity must equal the filter
    // exactly, not merely begin with it.
    if (id.empty() || (!a_filter.empty() && id != a_filter))
        return false;
    // The copy is made before anything changes, so a failed allocation returns false with the PDU
    // as it came.
    std::uint32_t* pId = CopySubIds(id.data(), id.size());
    if (!pId)
        return false;
    if (a_pdu.command == OVSNMP_TRAP) {
        static const std::uint8_t kNone[4] = {0, 0, 0, 0};
        // An all-zero agent address gives way to the datagram's sender.
        std::memcpy(a_pdu.source_addr,
                    std::memcmp(a_pdu.agent_addr, kNone, 4) != 0 ? a_pdu.agent_addr : a_abSource, 4);
    } else {
        std::memcpy(a_pdu.source_addr, a_abSource, 4);
        // Time stamp and identity out of the variables.
        OVsnmpVarBind* pUpTime = a_pdu.variables;
        // Both pointers are non-null here: a non-empty identity means NotificationId found
        // sysUpTime.0 and snmpTrapOID.0 as the first two variables.
        OVsnmpVarBind* pTrapOid = pUpTime->next_variable;
        // A time value that did not decode is null and leaves time_stamp as it was.
        if (pUpTime->type == OVSNMP_TIMETICKS && pUpTime->val.unsigned32)
            a_pdu.time_stamp = *pUpTime->val.unsigned32;
        // The list now starts after snmpTrapOID.0. The two removed variables are cut loose before
        // being freed, so they hold no link into the variables the PDU keeps.
        a_pdu.variables = pTrapOid->next_variable;
        pTrapOid->next_variable = nullptr;
        pUpTime->next_variable = nullptr;
        FreeVarBind(pUpTime);
        FreeVarBind(pTrapOid);
    }
    std::free(a_pdu.enterprise);
    a_pdu.enterprise = pId;
    a_pdu.enterprise_length = static_cast<std::uint32_t>(id.size());
    return true;
}

} // namespace ovsnmp
