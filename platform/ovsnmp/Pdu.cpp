/*
 * Builds, copies, sizes and frees SNMP PDUs held in C-allocated structures, whose variables form a
 * singly linked list. NewPdu gives a zeroed PDU. AppendVarBind copies an identifier and a value
 * into a new variable and links it last. FreePdu walks that list and also frees any kept answered
 * request. CopyRequest rebuilds the variables through AppendVarBind, passing each new tail along.
 */
#include "Pdu.h"

#include <cstdlib>
#include <cstring>

namespace ovsnmp {

OVsnmpPdu* NewPdu(std::uint8_t a_command)
{
    // Zeroing leaves every pointer null, so FreePdu on a partly built PDU frees only what was set.
    auto* pdu = static_cast<OVsnmpPdu*>(std::calloc(1, sizeof(OVsnmpPdu)));
    if (pdu)
        pdu->command = a_command;
    return pdu;
}

void FreeVarBind(OVsnmpVarBind* a_var)
{
    if (!a_var)
        return;
    std::free(a_var->oid);
    std::free(a_var->val.string);
    std::free(a_var);
}

void FreePdu(OVsnmpPdu* a_pdu)
{
    if (!a_pdu)
        return;
    OVsnmpVarBind* var = a_pdu->variables;
    while (var) {
        OVsnmpVarBind* next = var->next_variable;
        FreeVarBind(var);
        var = next;
    }
    std::free(a_pdu->enterprise);
    std::free(a_pdu->community);
    // A kept request made by CopyRequest has no answered request of its own, so this recursion
    // stops there.
    FreePdu(a_pdu->answered_request);
    std::free(a_pdu);
}

OVsnmpPdu* CopyRequest(const OVsnmpPdu& a_pdu)
{
    OVsnmpPdu* copy = NewPdu(a_pdu.command);
    if (!copy)
        return nullptr;
    copy->version = a_pdu.version;
    OVsnmpVarBind* tail = nullptr;
    for (const OVsnmpVarBind* var = a_pdu.variables; var; var = var->next_variable) {
        // val_len counts sub-identifiers for an identifier, bytes otherwise.
        const std::size_t nBytes =
            var->type == OVSNMP_OBJECT_ID ? std::size_t{var->val_len} * sizeof(std::uint32_t) : var->val_len;
        // Passing the tail keeps the copy linear in the number of variables. A failed append frees
        // the partial copy whole.
        tail = AppendVarBind(copy, var->oid, var->oid_length, var->type, var->val.string, nBytes, var->val_len, tail);
        if (!tail) {
            FreePdu(copy);
            return nullptr;
        }
    }
    return copy;
}

std::size_t PduBytes(const OVsnmpPdu& a_pdu)
{
    std::size_t n = sizeof a_pdu + a_pdu.community_len + 1 + std::size_t{a_pdu.enterprise_length} * sizeof(std::uint32_t);
    for (const OVsnmpVarBind* var = a_pdu.variables; var; var = var->next_variable) {
        n += sizeof *var + std::size_t{var->oid_length} * sizeof(std::uint32_t);
        if (var->val.string)
            n += (var->type == OVSNMP_OBJECT_ID ? std::size_t{var->val_len} * sizeof(std::uint32_t) : var->val_len) + 1;
    }
    return n;
}

std::uint32_t* CopySubIds(const std::uint32_t* a_adw, std::size_t a_n)
{
    if (!a_adw || a_n == 0)
        return nullptr;
    auto* adw = static_cast<std::uint32_t*>(std::malloc(a_n * sizeof(std::uint32_t)));
    if (adw)
        std::memcpy(adw, a_adw, a_n * sizeof(std::uint32_t));
    return adw;
}

OVsnmpVarBind* AppendVarBind(OVsnmpPdu* a_pdu, const std::uint32_t* a_adwOid, std::size_t a_nOid,
                             std::uint8_t a_type, const void* a_pvValue, std::size_t a_nBytes,
                             std::uint32_t a_nValueLength, OVsnmpVarBind* a_tail)
{
    auto* var = static_cast<OVsnmpVarBind*>(std::calloc(1, sizeof(OVsnmpVarBind)));
    if (!var)
        return nullptr;
    // CopySubIds returns null for zero sub-identifiers, so calling it then would be mistaken for
    // running out of memory.
    if (a_nOid) {
        var->oid = CopySubIds(a_adwOid, a_nOid);
        if (!var->oid) {
            FreeVarBind(var);
            return nullptr;
        }
    }
    var->oid_length = static_cast<std::uint32_t>(a_nOid);
    var->type = a_type;
    if (a_pvValue) {
        // One spare zero byte: octet strings can then be read as C text.
        auto* pb = static_cast<std::uint8_t*>(std::malloc(a_nBytes + 1));
        if (!pb) {
            FreeVarBind(var);
            return nullptr;
        }
        if (a_nBytes)
            std::memcpy(pb, a_pvValue, a_nBytes);
        // Written even for zero bytes, so an empty value given by pointer is a one-byte buffer,
        // not null.
        pb[a_nBytes] = 0;
        var->val.string = pb;
    }
    var->val_len = a_nValueLength;

    // A tail that is not last is walked on from, so order is kept either way.
    OVsnmpVarBind** link = a_tail ? &a_tail->next_variable : &a_pdu->variables;
    while (*link)
        link = &(*link)->next_variable;
    *link = var;
    return var;
}

} // namespace ovsnmp
