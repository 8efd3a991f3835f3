/*
 * Decodes the single BER value that the MIB gateway hands over into a CMibValue. Decode reads the
 * header through ReadHeader and then dispatches on the tag. Integer and unsigned types go through
 * ReadInteger. Identifiers go through ReadObjectId, which Decode calls twice: once to learn the
 * text size and once to fill a buffer of that size. Octet strings and IpAddress bytes are stored
 * as they come.
 */
#include "BerReader.h"

#include <cstring>
#include <string>

#include "Ber.h"

// The gateway's own decoding rules (integers of 1 to 4 octets, the 5-octet
// unsigned form, identifiers under 1.3) are checked here; the decoding
// itself is the shared BER core's.

namespace {

// These are the SNMP application tags that the shared BER core does not name.
constexpr std::uint8_t kTagIpAddress = 0x40;
constexpr std::uint8_t kTagCounter = 0x41;
constexpr std::uint8_t kTagGauge = 0x42;
constexpr std::uint8_t kTagTimeTicks = 0x43;
constexpr std::size_t kIpAddressBytes = 4;

bool IsUnsignedTag(std::uint8_t a_tag)
{
    return a_tag == kTagCounter || a_tag == kTagGauge || a_tag == kTagTimeTicks;
}

} // namespace

bool CBerReader::ReadHeader(const std::uint8_t* a_pb, std::size_t a_n, std::uint8_t& a_tag,
                            std::size_t& a_nContent, const std::uint8_t*& a_pbContent)
{
    std::uint8_t tag;
    const std::uint8_t* pb;
    std::size_t n;
    if (!ber::ReadHeader(a_pb, a_n, tag, pb, n))
        return false;
    a_tag = tag;
    a_nContent = n;
    // Giving no pointer for empty contents makes ReadInteger and ReadObjectId fail at their null
    // check instead of reading anything.
    a_pbContent = n ? pb : nullptr;
    return true;
}

bool CBerReader::ReadInteger(std::uint8_t a_tag, const std::uint8_t* a_pb, std::size_t a_n, std::uint32_t& a_dw)
{
    if (!a_pb)
        return false;
    // A Counter of 4294967295 comes as 00 FF FF FF FF; the leading zero keeps it positive. Only
    // the unsigned tags accept this fifth octet, so an INTEGER of five octets fails below.
    if (a_n == 5 && IsUnsignedTag(a_tag) && a_pb[0] == 0) {
        std::uint64_t u;
        if (!ber::DecodeUnsigned(a_pb, a_n, 32, u))
            return false;
        a_dw = static_cast<std::uint32_t>(u);
        return true;
    }
    std::int32_t n;
    if (a_n < 1 || a_n > 4 || !ber::DecodeInt32(a_pb, a_n, n))
        return false;
    // A negative INTEGER keeps its bit pattern: the single octet FF decodes to -1 and is stored as
    // 0xFFFFFFFF.
    a_dw = static_cast<std::uint32_t>(n);
    return true;
}

CBerReader::Result CBerReader::ReadObjectId(const std::uint8_t* a_pb, std::size_t a_n, char* a_buffer,
                                            std::size_t& a_nSize)
{
    // 0x2B is the BER first octet for the arcs 1 and 3 (40 × 1 + 3), so any identifier outside 1.3
    // fails here.
    if (!a_pb || a_n == 0 || a_pb[0] != 0x2B)
        return Result::Failed;
    std::string text = "1.3";
    // The loop has no increment of its own; ber::ReadSubId advances i past each sub-identifier it
    // reads.
    for (std::size_t i = 1; i < a_n;) {
        std::uint32_t dw;
        if (!ber::ReadSubId(a_pb, a_n, i, dw))
            return Result::Failed;
        text += '.';
        text += std::to_string(dw);
    }
    if (!a_buffer || a_nSize < text.size() + 1) {
        a_nSize = text.size() + 1;
        return Result::BufferTooSmall;
    }
    std::memcpy(a_buffer, text.c_str(), text.size() + 1);
    return Result::Ok;
}

bool CBerReader::KnowsTag(std::uint8_t a_tag)
{
    return a_tag == ber::kTagInteger || a_tag == ber::kTagOctetString || a_tag == ber::kTagNull ||
           a_tag == ber::kTagObjectId || a_tag == kTagIpAddress || IsUnsignedTag(a_tag);
}

bool CBerReader::Decode(const std::uint8_t* a_pb, std::size_t a_n, CMibValue& a_value)
{
    std::uint8_t tag;
    std::size_t n;
    const std::uint8_t* pb;
    if (!ReadHeader(a_pb, a_n, tag, n, pb))
        return false;
    const std::int32_t nLength = static_cast<std::int32_t>(n);
    switch (tag) {
    case ber::kTagInteger:
    case kTagCounter:
    case kTagGauge:
    case kTagTimeTicks: {
        std::uint32_t dw;
        if (!ReadInteger(tag, pb, n, dw)) {
            a_value.SetUnavailable();
            break;
        }
        a_value.StoreNumber(dw);
        // Every integer type is recorded with length 4, however many octets it was encoded in.
        a_value.SetTypeAndLength(tag == ber::kTagInteger   ? typeInteger
                                 : tag == kTagCounter ? typeCounter
                                 : tag == kTagGauge   ? typeGauge
                                                      : typeTimeTickes,
                                 4);
        break;
    }
    case ber::kTagOctetString:
        a_value.StoreBytesZ(pb, n);
        a_value.SetTypeAndLength(typeOctetString, nLength);
        break;
    case ber::kTagNull:
        a_value.SetNull();
        break;
    case ber::kTagObjectId: {
        std::size_t nSize = 0;
        // Any result other than BufferTooSmall, including Failed, leaves a_value as it was.
        if (ReadObjectId(pb, n, nullptr, nSize) != Result::BufferTooSmall)
            break;
        std::string text(nSize, '\0');
        if (ReadObjectId(pb, n, text.data(), nSize) != Result::Ok)
            break;
        // nSize counted the terminating zero, which is not part of the stored text or its length.
        text.resize(nSize - 1);
        a_value.StoreBytesZ(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        a_value.SetTypeAndLength(typeObjectIdentifier, static_cast<std::int32_t>(text.size()));
        break;
    }
    case kTagIpAddress:
        // Anything but 4 bytes would be shown as an address it is not.
        if (n != kIpAddressBytes) {
            a_value.SetUnavailable();
            break;
        }
        a_value.StoreBytes(pb, n);
        a_value.SetTypeAndLength(typeIpAddress, nLength);
        break;
    // An unknown tag still returns true with a_value unchanged; callers use KnowsTag to tell this
    // case apart.
    default:
        break;
    }
    return true;
}
