/*
 * Encodes SNMPv1 and SNMPv2c messages in BER and decodes them back into OVsnmpPdu structures. On
 * the way out, EncodeMessage writes the version and community, and EncodePdu writes the PDU, with
 * each variable written by WriteVarBind and WriteValue. On the way in, ReadMessageHead checks the
 * outer SEQUENCE, the version and the command, and counts the variables without decoding them.
 * DecodeMessage then has DecodePdu build the PDU and copies the community into it. The cursors of
 * one call share one error flag, which is checked after a run of reads rather than after each
 * read.
 */
#include "SnmpMessage.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "Ber.h"
#include "Pdu.h"

namespace ovsnmp {

using namespace ber;

namespace {

constexpr std::uint8_t kTagIpAddress = OVSNMP_IPADDRESS;
constexpr std::uint8_t kTagTimeTicks = OVSNMP_TIMETICKS;
constexpr std::uint8_t kTagUInteger32 = 0x47;  // SNMPv1-era unsigned type

// Types whose value is a 32-bit unsigned number; the writer and the reader both use this test, so
// they agree on the width.
bool IsUnsigned32Type(std::uint8_t a_type)
{
    return a_type == OVSNMP_COUNTER || a_type == OVSNMP_GAUGE || a_type == OVSNMP_TIMETICKS ||
           a_type == kTagUInteger32;
}

// Types that carry no contents: NULL and the three SNMPv2 exceptions. They are written as empty
// and read back with no value.
bool IsNullLikeType(std::uint8_t a_type)
{
    return a_type == OVSNMP_NULL || a_type == OVSNMP_NOSUCHOBJECT ||
           a_type == OVSNMP_NOSUCHINSTANCE || a_type == OVSNMP_ENDOFMIBVIEW;
}

bool WriteValue(CBerWriter& a_w, const OVsnmpVarBind& a_var)
{
    const std::uint8_t type = a_var.type;
    // A received value whose contents did not decode has no value; passed
    // on (the gateway hands its rows over as a message) it is written as
    // empty contents, which no reader takes for a value either.
    if (!a_var.val.string && (type == OVSNMP_INTEGER || IsUnsigned32Type(type) || type == OVSNMP_COUNTER64 ||
                              type == OVSNMP_OBJECT_ID)) {
        a_w.WriteBytes(type, nullptr, 0);
        return true;
    }
    if (type == OVSNMP_INTEGER) {
        a_w.WriteInteger(a_var.val.integer ? *a_var.val.integer : 0);
    } else if (IsUnsigned32Type(type)) {
        a_w.WriteUnsigned(a_var.val.unsigned32 ? *a_var.val.unsigned32 : 0, type);
    } else if (type == OVSNMP_COUNTER64) {
        // An 8-octet value is read as a high and a low half, and a 4-octet value as a plain 32-bit
        // number. For example, val_len 4 holding 7 writes 7. Any other length writes 0.
        std::uint64_t u = 0;
        if (a_var.val.string && a_var.val_len == 8)
            u = (std::uint64_t{a_var.val.counter64->high} << 32) | a_var.val.counter64->low;
        else if (a_var.val.string && a_var.val_len == 4)
            u = *a_var.val.unsigned32;
        a_w.WriteUnsigned(u, type);
    } else if (type == OVSNMP_OBJECT_ID) {
        // An identifier that cannot be encoded fails the whole encoding, not just this variable.
        if (!IsEncodableObjectId(a_var.val.objid, a_var.val_len))
            return false;
        a_w.WriteObjectId(a_var.val.objid, a_var.val_len);
    } else if (IsNullLikeType(type)) {
        a_w.WriteNull(type);
    } else {
        // Byte types and unknown types are written as their bytes. A null pointer is allowed only
        // with length 0, which writes empty contents.
        if (a_var.val_len && !a_var.val.string)
            return false;
        a_w.WriteBytes(type, a_var.val.string, a_var.val_len);
    }
    return true;
}

bool WriteVarBind(CBerWriter& a_w, const OVsnmpVarBind& a_var)
{
    if (!IsEncodableObjectId(a_var.oid, a_var.oid_length))
        return false;
    // Begin returns a mark, and End fills in the length there once the contents are written. So
    // End must come after both the name and the value.
    std::size_t mark = a_w.Begin(kTagSequence);
    a_w.WriteObjectId(a_var.oid, a_var.oid_length);
    if (!WriteValue(a_w, a_var))
        return false;
    a_w.End(mark);
    return true;
}

// sysUpTime.0 and snmpTrapOID.0, which lead the variables of an SNMPv2 trap.
const std::uint32_t kSysUpTime0[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
const std::uint32_t kSnmpTrapOid0[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};

using PduPtr = std::unique_ptr<OVsnmpPdu, void (*)(OVsnmpPdu*)>;

// Decodes one value into new storage appended to the PDU. Contents that do
// not decode as their type (a number wider than the type, an identifier
// that does not read) cost only this value: the variable is kept with its
// type and no value, as the exceptions are, and the rest of the message
// stands. Null only when out of memory.
OVsnmpVarBind* AppendDecoded(OVsnmpPdu* a_pdu, OVsnmpVarBind* a_tail, const std::uint32_t* a_adwOid,
                             std::size_t a_nOid, std::uint8_t a_type, const std::uint8_t* a_pb, std::size_t a_n)
{
    // The variable keeps its name and type but gets a null value of length 0, the same shape the
    // exceptions are read into.
    auto noValue = [&] { return AppendVarBind(a_pdu, a_adwOid, a_nOid, a_type, nullptr, 0, 0, a_tail); };
    if (a_type == OVSNMP_INTEGER) {
        std::int32_t n;
        if (!DecodeInt32(a_pb, a_n, n))
            return noValue();
        return AppendVarBind(a_pdu, a_adwOid, a_nOid, a_type, &n, sizeof n, 4, a_tail);
    }
    if (IsUnsigned32Type(a_type)) {
        std::uint64_t u;
        // The width limit of 32 makes a value such as 2^32, which needs five content octets, fail
        // here. The variable then gets no value.
        if (!DecodeUnsigned(a_pb, a_n, 32, u))
            return noValue();
        std::uint32_t dw = static_cast<std::uint32_t>(u);
        return AppendVarBind(a_pdu, a_adwOid, a_nOid, a_type, &dw, sizeof dw, 4, a_tail);
    }
    if (a_type == OVSNMP_COUNTER64) {
        std::uint64_t u;
        if (!DecodeUnsigned(a_pb, a_n, 64, u))
            return noValue();
        // The value is split into high and low 32-bit halves, for example 0x100000002 gives high 1
        // and low 2. These are the halves WriteValue joins again.
        OVsnmpCounter64 c{static_cast<std::uint32_t>(u >> 32), static_cast<std::uint32_t>(u)};
        return AppendVarBind(a_pdu, a_adwOid, a_nOid, a_type, &c, sizeof c, 8, a_tail);
    }
    if (a_type == OVSNMP_OBJECT_ID) {
        std::uint32_t adw[kMaxSubIds];
        std::size_t nCount = 0;
        // An identifier value needs at least its first two arcs.
        if (!DecodeObjectId(a_pb, a_n, adw, nCount) || nCount == 0)
            return noValue();
        return AppendVarBind(a_pdu, a_adwOid, a_nOid, a_type, adw, nCount * sizeof(std::uint32_t),
                             static_cast<std::uint32_t>(nCount), a_tail);
    }
    if (IsNullLikeType(a_type))
        return noValue();
    // Byte types, and types we do not know, which are kept as their bytes.
    return AppendVarBind(a_pdu, a_adwOid, a_nOid, a_type, a_pb, a_n, static_cast<std::uint32_t>(a_n),
                         a_tail);
}

} // namespace

bool EncodePdu(CBerWriter& w, const OVsnmpPdu& a_pdu)
{
    // The PDU's command is its tag, so the body's SEQUENCE is opened under that tag.
    std::size_t body = w.Begin(a_pdu.command);
    // An SNMPv1 trap has enterprise, agent address, generic and specific types and a time stamp
    // where other PDUs have a request id and error fields.
    if (a_pdu.command == OVSNMP_TRAP) {
        if (!IsEncodableObjectId(a_pdu.enterprise, a_pdu.enterprise_length))
            return false;
        w.WriteObjectId(a_pdu.enterprise, a_pdu.enterprise_length);
        w.WriteBytes(kTagIpAddress, a_pdu.agent_addr, sizeof a_pdu.agent_addr);
        w.WriteInteger(a_pdu.generic_type);
        w.WriteInteger(a_pdu.specific_type);
        w.WriteUnsigned(a_pdu.time_stamp, kTagTimeTicks);
    } else {
        w.WriteInteger(a_pdu.request_id);
        w.WriteInteger(a_pdu.error_status);
        w.WriteInteger(a_pdu.error_index);
    }
    std::size_t list = w.Begin(kTagSequence);
    // For an SNMPv2 trap that has an enterprise, sysUpTime.0 (from time_stamp) and snmpTrapOID.0
    // (from the enterprise) are written ahead of the caller's variables. Without an enterprise,
    // only the caller's variables are written.
    if (a_pdu.command == OVSNMP_V2_TRAP && a_pdu.enterprise_length) {
        // The ticks are copied into a local so that val.unsigned32 has something to point to. The
        // const_casts only fill the struct's non-const fields, and WriteVarBind only reads through
        // them.
        std::uint32_t dwTicks = a_pdu.time_stamp;
        OVsnmpVarBind upTime{};
        upTime.oid = const_cast<std::uint32_t*>(kSysUpTime0);
        upTime.oid_length = sizeof kSysUpTime0 / sizeof kSysUpTime0[0];
        upTime.type = OVSNMP_TIMETICKS;
        upTime.val.unsigned32 = &dwTicks;
        upTime.val_len = 4;
        OVsnmpVarBind trapOid{};
        trapOid.oid = const_cast<std::uint32_t*>(kSnmpTrapOid0);
        trapOid.oid_length = sizeof kSnmpTrapOid0 / sizeof kSnmpTrapOid0[0];
        trapOid.type = OVSNMP_OBJECT_ID;
        trapOid.val.objid = a_pdu.enterprise;
        trapOid.val_len = a_pdu.enterprise_length;
        if (!WriteVarBind(w, upTime) || !WriteVarBind(w, trapOid))
            return false;
    }
    for (const OVsnmpVarBind* var = a_pdu.variables; var; var = var->next_variable) {
        if (!WriteVarBind(w, *var))
            return false;
    }
    w.End(list);
    w.End(body);
    return true;
}

bool EncodeMessage(const OVsnmpPdu& a_pdu, const std::uint8_t* a_pbCommunity,
                   std::size_t a_nCommunity, std::vector<std::uint8_t>& a_out)
{
    CBerWriter w(a_out);
    // The message is a SEQUENCE of the version, the community as an OCTET STRING, and the PDU.
    std::size_t message = w.Begin(kTagSequence);
    w.WriteInteger(a_pdu.version);
    w.WriteBytes(kTagOctetString, a_pbCommunity, a_nCommunity);
    if (!EncodePdu(w, a_pdu))
        return false;
    w.End(message);
    return true;
}

bool ReadMessageHead(const std::uint8_t* a_pb, std::size_t a_n, CMessageHead& a_head)
{
    bool bError = false;
    CBerCursor datagram(a_pb, a_n, bError);
    CBerCursor message = datagram.ReadConstructed(kTagSequence);
    const std::int32_t version = message.ReadInt32();
    const std::uint8_t* pbCommunity = nullptr;
    std::size_t nCommunity = 0;
    message.ReadPrimitive(kTagOctetString, pbCommunity, nCommunity);
    std::uint8_t command = 0;
    const std::uint8_t* pbBody = nullptr;
    std::size_t nBody = 0;
    message.ReadElement(command, pbBody, nBody);
    // A failed read anywhere above shows up here through the shared flag. The message is refused
    // for any version but 0 or 1, for a command outside GET_REQ to REPORT, or for anything after
    // the PDU.
    if (bError || (version != 0 && version != 1) || command < OVSNMP_GET_REQ || command > OVSNMP_REPORT ||
        !message.AtEnd())
        return false;
    // SNMPv1 knows only the first five PDUs; the others came with SNMPv2.
    if (version == 0 && command > OVSNMP_TRAP)
        return false;
    a_head.version = version;
    a_head.command = command;
    a_head.pbCommunity = pbCommunity;
    a_head.nCommunity = nCommunity;
    a_head.pbBody = pbBody;
    a_head.nBody = nBody;
    // The variables are counted, not read: each is one element of the
    // body's last SEQUENCE, whatever the fields in front of it.
    CBerCursor body(pbBody, nBody, bError);
    std::uint8_t tag = 0;
    const std::uint8_t* pb = nullptr;
    std::size_t n = 0;
    CBerCursor list(nullptr, 0, bError);
    // The loop keeps only the last element read. For an SNMPv1 trap, that is the sixth element,
    // after enterprise, address, generic, specific and time stamp; for other PDUs it is the
    // fourth.
    while (!body.AtEnd() && body.ReadElement(tag, pb, n))
        list = CBerCursor(pb, n, bError);
    // An empty body leaves the tag at 0, so it is refused here as well.
    if (bError || tag != kTagSequence)
        return false;
    a_head.nVariables = 0;
    // Each element of the list counts as one variable; its contents are not checked here.
    while (!list.AtEnd() && list.ReadElement(tag, pb, n))
        ++a_head.nVariables;
    return !bError;
}

OVsnmpPdu* DecodeMessage(const std::uint8_t* a_pb, std::size_t a_n)
{
    CMessageHead head;
    if (!ReadMessageHead(a_pb, a_n, head))
        return nullptr;
    const std::int32_t version = head.version;
    const std::uint8_t command = head.command;
    const std::uint8_t* pbCommunity = head.pbCommunity;
    const std::size_t nCommunity = head.nCommunity;
    // The body is read a second time, this time fully, by DecodePdu.
    PduPtr pdu(DecodePdu(command, head.pbBody, head.nBody), FreePdu);
    if (!pdu)
        return nullptr;
    pdu->version = version;
    // The community is copied with a terminating zero, so it can also be read as a C string. An
    // empty community leaves the PDU's community as NewPdu set it.
    if (nCommunity) {
        pdu->community = static_cast<std::uint8_t*>(std::malloc(nCommunity + 1));
        if (!pdu->community)
            return nullptr;
        std::memcpy(pdu->community, pbCommunity, nCommunity);
        pdu->community[nCommunity] = 0;
        pdu->community_len = static_cast<std::uint32_t>(nCommunity);
    }
    return pdu.release();
}

OVsnmpPdu* DecodePdu(std::uint8_t a_command, const std::uint8_t* a_pbBody, std::size_t a_nBody)
{
    const std::uint8_t command = a_command;
    bool bError = false;
    PduPtr pdu(NewPdu(command), FreePdu);
    if (!pdu)
        return nullptr;

    CBerCursor body(a_pbBody, a_nBody, bError);
    if (command == OVSNMP_TRAP) {
        const std::uint8_t* pb;
        std::size_t n;
        std::uint32_t adw[kMaxSubIds];
        std::size_t nCount = 0;
        // An enterprise that does not decode fails the whole PDU, unlike a variable's value.
        if (!body.ReadPrimitive(kTagObjectId, pb, n) || !DecodeObjectId(pb, n, adw, nCount))
            return nullptr;
        // An enterprise of no arcs leaves the PDU without one.
        if (nCount) {
            pdu->enterprise = CopySubIds(adw, nCount);
            if (!pdu->enterprise)
                return nullptr;
            pdu->enterprise_length = static_cast<std::uint32_t>(nCount);
        }
        if (!body.ReadPrimitive(kTagIpAddress, pb, n) || n != 4)
            return nullptr;
        std::memcpy(pdu->agent_addr, pb, 4);
        // A failed integer read only sets the shared flag. It is caught at the check after the
        // list is opened.
        pdu->generic_type = body.ReadInt32();
        pdu->specific_type = body.ReadInt32();
        std::uint64_t u = 0;
        if (!body.ReadPrimitive(kTagTimeTicks, pb, n) || !DecodeUnsigned(pb, n, 32, u))
            return nullptr;
        pdu->time_stamp = static_cast<std::uint32_t>(u);
    } else {
        pdu->request_id = body.ReadInt32();
        pdu->error_status = body.ReadInt32();
        pdu->error_index = body.ReadInt32();
    }

    CBerCursor list = body.ReadConstructed(kTagSequence);
    // Fields after the variable list make the PDU invalid.
    if (bError || !body.AtEnd())
        return nullptr;
    OVsnmpVarBind* tail = nullptr;
    while (!list.AtEnd()) {
        CBerCursor varBind = list.ReadConstructed(kTagSequence);
        const std::uint8_t* pbName;
        std::size_t nName;
        std::uint8_t type;
        const std::uint8_t* pbValue;
        std::size_t nValue;
        // These reads are not checked one by one: the shared flag and the AtEnd test below catch a
        // missing part or an extra one.
        varBind.ReadPrimitive(kTagObjectId, pbName, nName);
        varBind.ReadElement(type, pbValue, nValue);
        if (bError || !varBind.AtEnd())
            return nullptr;
        std::uint32_t adwName[kMaxSubIds];
        std::size_t nNameCount;
        // A variable's name must decode with at least one arc, or the whole PDU is refused. Its
        // value, by contrast, may fail alone.
        if (!DecodeObjectId(pbName, nName, adwName, nNameCount) || nNameCount == 0)
            return nullptr;
        // Passing the last appended variable lets each new one go after it, so the variables keep
        // their order on the wire. A null result means out of memory.
        tail = AppendDecoded(pdu.get(), tail, adwName, nNameCount, type, pbValue, nValue);
        if (!tail)
            return nullptr;
    }
    if (bError)
        return nullptr;
    return pdu.release();
}

} // namespace ovsnmp
