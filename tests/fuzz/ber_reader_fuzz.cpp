// libFuzzer target for CBerReader: every value the gateway hands back is
// decoded by it. Beyond not crashing or reading outside the input, it is
// checked against the SNMP message decoder of the platform library, which
// reads the same BER with rules of its own: where the two are meant to agree
// (headers, integers of 1 to 4 octets, unsigned numbers whose top bit is
// clear, identifiers under 1.3), they must. Where they differ on purpose
// (the gateway sign-extends a short unsigned number, and refuses an integer
// of more than 4 octets that the message decoder reads by dropping
// redundant octets) nothing is compared.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Ber.h"
#include "BerReader.h"

namespace {

void Check(bool a_b)
{
    if (!a_b)
        std::abort();
}

void CheckHeader(const std::uint8_t* a_pb, std::size_t a_n)
{
    std::uint8_t tag = 0;
    std::size_t nContent = 0;
    const std::uint8_t* pbContent = nullptr;
    const bool bOurs = CBerReader::ReadHeader(a_pb, a_n, tag, nContent, pbContent);
    if (bOurs)
        Check(nContent == 0 ? pbContent == nullptr : pbContent > a_pb && pbContent + nContent <= a_pb + a_n);
    // The message decoder refuses the multi-octet tag form; otherwise both
    // read the same element.
    if (a_n == 0 || (a_pb[0] & 0x1F) == 0x1F)
        return;
    bool bError = false;
    ber::CBerCursor cursor(a_pb, a_n, bError);
    std::uint8_t theirTag = 0;
    const std::uint8_t* pbTheirs = nullptr;
    std::size_t nTheirs = 0;
    Check(cursor.ReadElement(theirTag, pbTheirs, nTheirs) == bOurs);
    if (bOurs)
        Check(theirTag == tag && nTheirs == nContent && (nContent == 0 || pbTheirs == pbContent));
}

void CheckInteger(std::uint8_t a_tag, const std::uint8_t* a_pb, std::size_t a_n)
{
    std::uint32_t dw = 0;
    const bool bOurs = CBerReader::ReadInteger(a_tag, a_pb, a_n, dw);
    const bool bUnsigned = a_tag == 0x41 || a_tag == 0x42 || a_tag == 0x43;
    if (!a_pb || a_n == 0 || a_n > 5) {
        Check(!bOurs);
        return;
    }
    if (a_n == 5) {
        // Only the unsigned form with a leading 0 octet; then the number is
        // the one the message decoder reads.
        Check(bOurs == (bUnsigned && a_pb[0] == 0));
        std::uint64_t u = 0;
        if (bOurs)
            Check(ber::DecodeUnsigned(a_pb, a_n, 32, u) && u == dw);
        return;
    }
    Check(bOurs);
    std::int32_t n = 0;
    Check(ber::DecodeInt32(a_pb, a_n, n) && static_cast<std::uint32_t>(n) == dw);
    std::uint64_t u = 0;
    if (bUnsigned && !(a_pb[0] & 0x80))
        Check(ber::DecodeUnsigned(a_pb, a_n, 32, u) && u == dw);
}

void CheckObjectId(const std::uint8_t* a_pb, std::size_t a_n)
{
    std::size_t nSize = 0;
    const CBerReader::Result first = CBerReader::ReadObjectId(a_pb, a_n, nullptr, nSize);
    std::uint32_t adw[ber::kMaxSubIds];
    std::size_t nCount = 0;
    const bool bTheirs = ber::DecodeObjectId(a_pb, a_n, adw, nCount);
    if (a_n == 0 || a_pb[0] != 0x2B) {
        Check(first == CBerReader::Result::Failed);
        return;
    }
    // Under 1.3 both read the same identifier; the message decoder alone
    // limits the number of sub-identifiers.
    if (first == CBerReader::Result::Failed) {
        Check(!bTheirs);
        return;
    }
    Check(first == CBerReader::Result::BufferTooSmall && nSize >= 4);
    std::string text(nSize, '#');
    Check(CBerReader::ReadObjectId(a_pb, a_n, text.data(), nSize) == CBerReader::Result::Ok);
    Check(text.size() == nSize && text.back() == 0 && std::string(text.c_str()).size() + 1 == nSize);
    text.pop_back();
    if (bTheirs) {
        std::string theirs;
        for (std::size_t i = 0; i < nCount; ++i)
            theirs += (i ? "." : "") + std::to_string(adw[i]);
        Check(theirs == text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_pb, std::size_t a_n)
{
    CheckHeader(a_pb, a_n);
    std::uint8_t tag;
    std::size_t nContent;
    const std::uint8_t* pbContent;
    if (CBerReader::ReadHeader(a_pb, a_n, tag, nContent, pbContent)) {
        CheckInteger(tag, pbContent, nContent);
        if (tag == 0x06)
            CheckObjectId(pbContent, nContent);
    }
    // The same bytes as contents of each kind.
    for (std::uint8_t t : {0x02, 0x41, 0x43})
        CheckInteger(t, a_pb, a_n);
    CheckObjectId(a_pb, a_n);

    CMibValue value(CObjectId("1.3.6.1"));
    value.SetInteger(7);
    if (CBerReader::Decode(a_pb, a_n, value)) {
        // Bytes come from the input; an identifier's text is checked above.
        if (value.IsOctetString() || value.IsIpAddress())
            Check(value.GetByteCount() + 2 <= a_n && static_cast<std::size_t>(value.GetLength()) == value.GetByteCount());
        if (value.IsIpAddress())
            Check(value.GetByteCount() == 4);
        Check(value.GetLength() >= 0);
    } else {
        Check(value.GetType() == typeInteger && value.GetNumber() == 7);
    }
    return 0;
}
