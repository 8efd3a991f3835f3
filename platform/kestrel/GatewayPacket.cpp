/*
 * Builds SNMPv1 get and get-next request packets from a parsed identifier, and reads single
 * variables out of response packets, using the BER writer and cursor. BuildRequestPacket nests the
 * message, PDU, variable list and one variable, and closes them in the reverse order they were
 * opened. FindVariable checks the response's outer layers once per call and then steps through the
 * variable list. A CVariableScan kept by the caller lets a later look-up of the same or a higher
 * index resume at the last variable found instead of at the list's start. CopyOut is the
 * length-and-buffer protocol shared by the library's calls that hand out bytes.
 */
#include "GatewayPacket.h"

#include <cstring>

#include "Ber.h"
#include "OVsnmp.h"
#include "TextForms.h"

namespace kestrel {

using ber::CBerCursor;

bool ParseRequestOid(std::string_view a_text, std::vector<std::uint32_t>& a_adw)
{
    // Cleared first so that a failed parse never leaves sub-identifiers from an earlier call; text
    // that parses but cannot be BER-encoded is still refused.
    a_adw.clear();
    return ber::ParseOidText(a_text, a_adw) && ber::IsEncodableObjectId(a_adw.data(), a_adw.size());
}

bool BuildRequestPacket(bool a_bWalk, std::string_view a_community, const std::vector<std::uint32_t>& a_oid,
                        std::vector<std::uint8_t>& a_out)
{
    // Checked before a_out is cleared, so a refused identifier leaves the caller's buffer as it
    // was.
    if (!ber::IsEncodableObjectId(a_oid.data(), a_oid.size()))
        return false;
    a_out.clear();
    ber::CBerWriter w(a_out);
    // Each Begin yields a mark that End takes later; the inner elements are closed first, so every
    // outer length covers finished contents.
    const std::size_t message = w.Begin(ber::kTagSequence);
    // Version 0 is SNMPv1.
    w.WriteInteger(0);
    w.WriteBytes(ber::kTagOctetString, reinterpret_cast<const std::uint8_t*>(a_community.data()),
                 a_community.size());
    const std::size_t pdu = w.Begin(a_bWalk ? OVSNMP_GETNEXT_REQ : OVSNMP_GET_REQ);
    w.WriteInteger(0);  // request id: the exchange gives each datagram its own
    // Error status and error index, both zero in a request.
    w.WriteInteger(0);
    w.WriteInteger(0);
    const std::size_t list = w.Begin(ber::kTagSequence);
    const std::size_t var = w.Begin(ber::kTagSequence);
    w.WriteObjectId(a_oid.data(), a_oid.size());
    // A request carries NULL as the value of each variable.
    w.WriteNull();
    w.End(var);
    w.End(list);
    w.End(pdu);
    w.End(message);
    return true;
}

VariableResult FindVariable(const std::uint8_t* a_pbPacket, std::size_t a_nPacket, std::size_t a_nIndex,
                            std::string& a_oidText, const std::uint8_t*& a_pbBer, std::size_t& a_nBer,
                            CVariableScan* a_pScan)
{
    a_oidText.clear();
    a_pbBer = nullptr;
    a_nBer = 0;
    bool bError = false;
    // All cursors made from this one report into bError, so the reads below run unchecked and one
    // test after them catches any failure.
    CBerCursor packet(a_pbPacket, a_nPacket, bError);
    CBerCursor message = packet.ReadConstructed(ber::kTagSequence);
    // Versions 0 and 1 are both accepted.
    const std::int32_t version = message.ReadInt32();
    const std::uint8_t* pb;
    std::size_t n;
    message.ReadPrimitive(ber::kTagOctetString, pb, n);
    CBerCursor body = message.ReadConstructed(OVSNMP_GET_RSP);
    // Request id, error status and error index are read past, not checked.
    body.ReadInt32();
    body.ReadInt32();
    body.ReadInt32();
    CBerCursor list = body.ReadConstructed(ber::kTagSequence);
    // The AtEnd tests require the variable list to be the last element of the PDU, and the PDU the
    // last of the message.
    if (bError || (version != 0 && version != 1) || !message.AtEnd() || !body.AtEnd())
        return VariableResult::BadPacket;

    // Go on from the last look-up in the same packet when it lies before
    // this one: variables read in order cost one pass over the packet.
    const std::size_t nListStart = static_cast<std::size_t>(list.Position() - a_pbPacket);
    const std::size_t nListEnd = nListStart + list.Left();
    std::size_t i = 0;
    // Resuming needs the same buffer, length and list start, a remembered index not past the
    // wanted one, and an offset inside the list. For example, after index 2 was found at offset
    // 40, a look-up of index 3 starts at offset 40 with i = 2, re-reads variable 2, then returns
    // variable 3.
    if (a_pScan && a_pScan->pbPacket == a_pbPacket && a_pScan->nPacket == a_nPacket &&
        a_pScan->nListStart == nListStart && a_pScan->nIndex <= a_nIndex && a_pScan->nOffset >= nListStart &&
        a_pScan->nOffset <= nListEnd) {
        list = CBerCursor(a_pbPacket + a_pScan->nOffset, nListEnd - a_pScan->nOffset, bError);
        i = a_pScan->nIndex;
    }
    for (;; ++i) {
        if (list.AtEnd())
            return VariableResult::NoVariable;
        const std::size_t nOffset = static_cast<std::size_t>(list.Position() - a_pbPacket);
        std::uint8_t tag;
        const std::uint8_t* pbVar;
        std::size_t nVar;
        if (!list.ReadElement(tag, pbVar, nVar) || tag != ber::kTagSequence)
            return VariableResult::BadPacket;
        CBerCursor var(pbVar, nVar, bError);
        const std::uint8_t* pbName;
        std::size_t nName;
        std::uint8_t valueTag;
        const std::uint8_t* pbValue;
        std::size_t nValue;
        var.ReadPrimitive(ber::kTagObjectId, pbName, nName);
        // The value element follows the name directly and ends the variable.
        const std::uint8_t* pbElement = pbName ? pbName + nName : nullptr;
        var.ReadElement(valueTag, pbValue, nValue);
        if (bError || !var.AtEnd())
            return VariableResult::BadPacket;
        // Decoding also rejects names that do not fit kMaxSubIds sub-identifiers, even for
        // variables that are only skipped over.
        std::uint32_t adw[ber::kMaxSubIds];
        std::size_t nCount = 0;
        if (!ber::DecodeObjectId(pbName, nName, adw, nCount))
            return VariableResult::BadPacket;
        if (i == a_nIndex) {
            if (a_pScan)
                *a_pScan = CVariableScan{a_pbPacket, a_nPacket, nListStart, i, nOffset};
            a_oidText = ber::FormatOidText(adw, nCount);
            a_pbBer = pbElement;
            // Since the variable was checked to end after its value, this span is exactly the
            // value element.
            a_nBer = static_cast<std::size_t>(pbVar + nVar - pbElement);
            return VariableResult::Found;
        }
    }
}

int CopyOut(const void* a_pv, std::size_t a_n, std::uint32_t* a_pnLength, void* a_pbOut)
{
    // -1 for a null length pointer or a size that does not fit in 32 bits.
    if (!a_pnLength || a_n > 0xFFFFFFFFu)
        return -1;
    // A null buffer serves as a size query. For example, a_n = 20 with *a_pnLength = 16 sets
    // *a_pnLength to 20 and returns -108, with nothing copied.
    if (!a_pbOut || *a_pnLength < a_n) {
        *a_pnLength = static_cast<std::uint32_t>(a_n);
        return -108;
    }
    // memcpy is skipped for zero bytes, where a_pv may be null.
    if (a_n)
        std::memcpy(a_pbOut, a_pv, a_n);
    *a_pnLength = static_cast<std::uint32_t>(a_n);
    return 0;
}

} // namespace kestrel
