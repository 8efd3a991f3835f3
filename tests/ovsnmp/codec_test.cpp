// The BER decoder and the message codec: what real agents send, and what
// hostile or broken datagrams look like.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Ber.h"
#include "FaultAgent.h"
#include "Pdu.h"
#include "SnmpMessage.h"

using namespace ovsnmp;
using namespace ber;
using testagent::Bytes;

namespace {

using PduPtr = std::unique_ptr<OVsnmpPdu, void (*)(OVsnmpPdu*)>;
// Wraps DecodeMessage's result with FreePdu as its deleter, so every PDU is freed even when an
// assertion returns early. A rejected datagram gives an empty pointer, which the tests check with
// ASSERT_TRUE or EXPECT_FALSE.
PduPtr Decode(const Bytes& a_ab)
{
    return PduPtr(DecodeMessage(a_ab.data(), a_ab.size()), FreePdu);
}

// Copies the oid_length sub-identifiers that start at oid into a vector, so whole names compare
// with one EXPECT_EQ.
std::vector<std::uint32_t> SubIds(const OVsnmpVarBind& a_var)
{
    return {a_var.oid, a_var.oid + a_var.oid_length};
}

TEST(Ber, Integers)
{
    // Each case gives INTEGER contents octets, whether decoding must succeed and, if so, the
    // two's-complement value. For example {0xFF, 0x7F} is 0xFF7F, which is -129. Leading 0x00 or
    // 0xFF octets that only repeat the sign are accepted, so five octets can still fit. {0x00,
    // 0x80, 0, 0, 0} is +2^31, one past INT32_MAX, so it fails.
    struct Case {
        Bytes bytes;
        bool ok;
        std::int32_t value;
    } cases[] = {
        {{0x01}, true, 1},
        {{0xFF}, true, -1},
        {{0x00, 0x80}, true, 128},
        {{0xFF, 0x7F}, true, -129},
        {{0x7F, 0xFF, 0xFF, 0xFF}, true, INT32_MAX},
        {{0x80, 0x00, 0x00, 0x00}, true, INT32_MIN},
        {{0x00, 0x00, 0x00, 0x00, 0x2A}, true, 42},        // redundant sign octets
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, true, -2},
        {{0x00, 0x80, 0x00, 0x00, 0x00}, false, 0},        // 2^31 does not fit
        {{0x01, 0x00, 0x00, 0x00, 0x00}, false, 0},
        {{}, false, 0},
    };
    for (const Case& c : cases) {
        // Preset so that a success which leaves n untouched shows up as a wrong value. After a
        // failure n is not checked.
        std::int32_t n = 12345;
        EXPECT_EQ(DecodeInt32(c.bytes.data(), c.bytes.size(), n), c.ok) << testing::PrintToString(c.bytes);
        if (c.ok) {
            EXPECT_EQ(n, c.value) << testing::PrintToString(c.bytes);
        }
    }
}

TEST(Ber, UnsignedNumbers)
{
    // Contents octets, the target width in bits, the expected success and the value. A leading
    // 0x00 only clears the sign: {0x00, 0x83, 0xFE, 0xA0} is 0x83FEA0 = 8650400. Leading 0xFF
    // octets that only sign-extend collapse into the width, so five 0xFF octets give 0xFFFFFFFF.
    struct Case {
        Bytes bytes;
        unsigned bits;
        bool ok;
        std::uint64_t value;
    } cases[] = {
        {{0x00, 0x83, 0xFE, 0xA0}, 32, true, 8650400},     // as snmpsimd sends TimeTicks
        {{0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 32, true, 0xFFFFFFFFu},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 32, true, 0xFFFFFFFFu},  // full width, top bit set
        {{0x83, 0xFE, 0xA0}, 32, true, 0x83FEA0},            // short, top bit set: the octets as they are
        {{0xFF}, 32, true, 255},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 32, true, 0xFFFFFFFFu},  // sign-extended
        {{0xFF, 0x7F, 0xFF, 0xFF, 0xFF}, 32, false, 0},      // a negative number
        {{0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 32, false, 0},
        {{0x01, 0x00, 0x00, 0x00, 0x00}, 32, false, 0},      // 2^32
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x07}, 32, true, 7},
        {{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 64, true, UINT64_MAX},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 64, true, UINT64_MAX},
        {{0xFF}, 64, true, 255},
        {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 64, false, 0},
        {{0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 64, false, 0},
        {{}, 32, false, 0},
        {{}, 64, false, 0},
    };
    for (const Case& c : cases) {
        // Preset for the same reason as n in the integer test.
        std::uint64_t u = 99;
        EXPECT_EQ(DecodeUnsigned(c.bytes.data(), c.bytes.size(), c.bits, u), c.ok) << testing::PrintToString(c.bytes);
        if (c.ok) {
            EXPECT_EQ(u, c.value) << testing::PrintToString(c.bytes);
        }
    }
}

TEST(Ber, ObjectIdentifiers)
{
    std::uint32_t adw[kMaxSubIds];
    std::size_t n = 0;
    // 0x2B = 43 = 40*1 + 3 carries the first two arcs, 1.3. Each following octet below 0x80 is one
    // sub-identifier.
    const Bytes printer = {0x2B, 0x06, 0x01, 0x02, 0x01, 0x2B, 0x12};
    ASSERT_TRUE(DecodeObjectId(printer.data(), printer.size(), adw, n));
    EXPECT_EQ(std::vector<std::uint32_t>(adw, adw + n), (std::vector<std::uint32_t>{1, 3, 6, 1, 2, 1, 43, 18}));

    // Base-128 with the top bit as continuation: 0x0F then four 0x7F give 4 + 28 one-bits, which
    // is 0xFFFFFFFF, the largest value that fits.
    const Bytes largest = {0x2B, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F};
    ASSERT_TRUE(DecodeObjectId(largest.data(), largest.size(), adw, n));
    EXPECT_EQ(adw[2], 0xFFFFFFFFu);

    // (0x08 << 7) | 0x37 = 1079. Since that is at least 80, the first arc is 2 and the second is
    // 1079 - 80 = 999.
    const Bytes arcTwo = {0x88, 0x37, 0x05};  // 2.999.5
    ASSERT_TRUE(DecodeObjectId(arcTwo.data(), arcTwo.size(), adw, n));
    EXPECT_EQ(std::vector<std::uint32_t>(adw, adw + n), (std::vector<std::uint32_t>{2, 999, 5}));

    // 0x90 starts 0x10 << 28, which is 2^32. Five continuation octets exceed the longest encoding
    // of 32 bits even though the value is 1. A trailing octet with its continuation bit set has
    // nothing after it.
    for (const Bytes& bad : {Bytes{0x2B, 0x90, 0x80, 0x80, 0x80, 0x00},         // 2^32
                             Bytes{0x2B, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},   // six octets
                             Bytes{0x2B, 0x86}}) {                               // continuation at the end
        EXPECT_FALSE(DecodeObjectId(bad.data(), bad.size(), adw, n)) << testing::PrintToString(bad);
    }

    // One octet less than kMaxSubIds, because 0x2B yields two sub-identifiers, so n reaches
    // kMaxSubIds exactly. One more octet goes past the limit.
    Bytes longest(kMaxSubIds - 1, 0x01);  // first octet carries two sub-identifiers
    longest[0] = 0x2B;
    EXPECT_TRUE(DecodeObjectId(longest.data(), longest.size(), adw, n));
    EXPECT_EQ(n, kMaxSubIds);
    longest.push_back(0x01);
    EXPECT_FALSE(DecodeObjectId(longest.data(), longest.size(), adw, n));
}

TEST(Ber, CursorErrorIsSticky)
{
    bool bError = false;
    // The INTEGER claims five contents octets but only one follows.
    const Bytes ab = {0x02, 0x05, 0x01};  // length beyond the bytes
    CBerCursor c(ab.data(), ab.size(), bError);
    // A failed read yields 0 and marks the cursor failed.
    EXPECT_EQ(c.ReadInt32(), 0);
    EXPECT_TRUE(c.Failed());
    // A cursor that has already failed hands out an inner cursor that is at its end, whose reads
    // also yield 0. The failure lands in the bError flag given at construction.
    CBerCursor inner = c.ReadConstructed(0x30);
    EXPECT_TRUE(inner.AtEnd());
    EXPECT_EQ(inner.ReadInt32(), 0);
    EXPECT_TRUE(bError);
}

// A get-next request exactly as net-snmp's snmpwalk -v1 sends it (request
// id 0x66A179, community "vestry", 1.3.6.1.2.1.43.18.1.1.2.1.5).
// A response with one NULL variable whose name is given as raw contents.
Bytes WithRawName(const Bytes& a_name)
{
    // Builds a version-0 message with community "public" and a 0xA2 response whose request id is 1
    // and whose error status and index are 0. Its one variable has OID tag 0x06 around the given
    // contents, with a NULL value. Each Begin's position is passed to End innermost first (v, l,
    // p, m), matching the nesting.
    Bytes ab;
    CBerWriter w(ab);
    std::size_t m = w.Begin(0x30);
    w.WriteInteger(0);
    w.WriteBytes(0x04, reinterpret_cast<const std::uint8_t*>("public"), 6);
    std::size_t p = w.Begin(0xA2);
    w.WriteInteger(1);
    w.WriteInteger(0);
    w.WriteInteger(0);
    std::size_t l = w.Begin(0x30);
    std::size_t v = w.Begin(0x30);
    w.WriteBytes(0x06, a_name.data(), a_name.size());
    w.WriteNull();
    w.End(v);
    w.End(l);
    w.End(p);
    w.End(m);
    return ab;
}

// 0x30 0x2C encloses 44 octets: version 0, the community, and a 0xA1 get-next whose request id
// takes three octets. It then holds error status and index 0 and a list with one variable: a
// 12-octet name and NULL (0x05 0x00).
const Bytes kNetSnmpGetNext = {0x30, 0x2C, 0x02, 0x01, 0x00, 0x04, 0x06, 0x76, 0x65, 0x73, 0x74, 0x72, 0x79, 0xA1,
                               0x1F, 0x02, 0x03, 0x66, 0xA1, 0x79, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x12,
                               0x30, 0x10, 0x06, 0x0C, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x2B, 0x12, 0x01, 0x01, 0x02,
                               0x01, 0x05, 0x05, 0x00};

TEST(Message, EncodesTheBytesNetSnmpSends)
{
    // Built through the PDU API with the same request id, name and community. The output must
    // match kNetSnmpGetNext octet for octet, and decoding it must give the fields back.
    PduPtr pdu(NewPdu(OVSNMP_GETNEXT_REQ), FreePdu);
    pdu->request_id = 0x66A179;
    const std::uint32_t oid[] = {1, 3, 6, 1, 2, 1, 43, 18, 1, 1, 2, 1, 5};
    ASSERT_TRUE(AppendVarBind(pdu.get(), oid, 13, OVSNMP_NULL, nullptr, 0, 0));
    Bytes out;
    ASSERT_TRUE(EncodeMessage(*pdu, reinterpret_cast<const std::uint8_t*>("vestry"), 6, out));
    EXPECT_EQ(out, kNetSnmpGetNext);

    PduPtr back = Decode(out);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->command, OVSNMP_GETNEXT_REQ);
    EXPECT_EQ(back->request_id, 0x66A179);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back->community), back->community_len), "vestry");
    ASSERT_TRUE(back->variables);
    EXPECT_EQ(SubIds(*back->variables), std::vector<std::uint32_t>(oid, oid + 13));
}

TEST(Message, LongMessagesUseLongLengths)
{
    std::vector<testagent::Var> vars;
    // Forty 100-byte strings push every enclosing length past 127, so the encoder must use
    // long-form lengths and the decoder must read them.
    for (int i = 0; i < 40; ++i)
        vars.push_back(testagent::Str("1.3.6.1.4.1.32473.9", std::string(100, static_cast<char>('a' + i % 26))));
    Bytes ab = testagent::Message(7, vars);
    PduPtr pdu = Decode(ab);
    ASSERT_TRUE(pdu);
    int n = 0;
    for (const OVsnmpVarBind* var = pdu->variables; var; var = var->next_variable, ++n)
        EXPECT_EQ(var->val_len, 100u);
    EXPECT_EQ(n, 40);
}

TEST(Message, DecodesEveryValueType)
{
    using namespace testagent;
    // Null(...) with a tag, then raw bytes, builds values outside the helper set: 0x03 BIT STRING,
    // 0x44 Opaque, 0x40 IpAddress and an unknown 0x4F. Unknown and opaque types keep their raw
    // octets and lengths.
    Var bits = Null("1.3.6.1.9.3", 0x03);
    bits.bytes = {0x00, 0xA0};
    Var opaque = Null("1.3.6.1.9.9", 0x44);
    opaque.bytes = {0x9F, 0x78, 0x04, 0x42, 0xF6, 0x00, 0x00};
    Var unknown = Null("1.3.6.1.9.13", 0x4F);
    unknown.bytes = {1, 2, 3};
    Var ip = Null("1.3.6.1.9.5", 0x40);
    ip.bytes = {192, 0, 2, 7};
    // The arguments after the list select tag 0xA2 and version 1, so Counter64 (0x46) and
    // noSuchInstance (0x81) are allowed.
    Bytes ab = Message(99, {Int("1.3.6.1.9.1", -70000), Str("1.3.6.1.9.2", std::string("A\0B", 3)), bits,
                            Null("1.3.6.1.9.4"), ip, Unsigned("1.3.6.1.9.6", 0x41, 4294967295u),
                            Unsigned("1.3.6.1.9.7", 0x42, 10), Unsigned("1.3.6.1.9.8", 0x43, 8650400), opaque,
                            Unsigned("1.3.6.1.9.10", 0x46, (1ull << 40) + 5), ObjId("1.3.6.1.9.11", "1.3.6.1.4.1.32473"),
                            Null("1.3.6.1.9.12", 0x81), unknown},
                       0, 0, 0xA2, "public", 1);
    PduPtr pdu = Decode(ab);
    ASSERT_TRUE(pdu);
    EXPECT_EQ(pdu->version, 1);
    std::vector<const OVsnmpVarBind*> v;
    for (const OVsnmpVarBind* var = pdu->variables; var; var = var->next_variable)
        v.push_back(var);
    ASSERT_EQ(v.size(), 13u);
    EXPECT_EQ(*v[0]->val.integer, -70000);
    EXPECT_EQ(Bytes(v[1]->val.string, v[1]->val.string + v[1]->val_len), (Bytes{'A', 0, 'B'}));
    EXPECT_EQ(v[2]->type, 0x03);
    EXPECT_EQ(v[3]->type, OVSNMP_NULL);
    EXPECT_EQ(v[3]->val.string, nullptr);
    EXPECT_EQ(Bytes(v[4]->val.string, v[4]->val.string + 4), (Bytes{192, 0, 2, 7}));
    EXPECT_EQ(*v[5]->val.unsigned32, 4294967295u);
    EXPECT_EQ(*v[6]->val.unsigned32, 10u);
    EXPECT_EQ(*v[7]->val.unsigned32, 8650400u);
    EXPECT_EQ(v[8]->val_len, 7u);
    ASSERT_EQ(v[9]->val_len, 8u);
    // (1 << 40) + 5 splits into 32-bit halves: high 2^8 = 256, low 5.
    EXPECT_EQ(v[9]->val.counter64->high, 256u);
    EXPECT_EQ(v[9]->val.counter64->low, 5u);
    // 1.3.6.1.4.1.32473 has seven sub-identifiers, and the last, at index 6, is 32473.
    EXPECT_EQ(v[10]->val_len, 7u);
    EXPECT_EQ(v[10]->val.objid[6], 32473u);
    EXPECT_EQ(v[11]->type, OVSNMP_NOSUCHINSTANCE);
    EXPECT_EQ(v[12]->type, 0x4F);
    EXPECT_EQ(v[12]->val_len, 3u);
}

TEST(Message, MalformedDatagramsAreRejected)
{
    using namespace testagent;
    // Every patch index below assumes this layout: the tag at 0 and a short-form length at 1.
    // Index 4 holds the version value, indexes 5..12 hold the 6-byte community, and index 13 holds
    // the PDU tag.
    const Bytes good = Message(1234, {Str("1.3.6.1.2.1.1.1.0", "ORVAN"), Int("1.3.6.1.2.1.1.7.0", 72)});
    ASSERT_TRUE(Decode(good));
    // Every truncation of a good message is malformed.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(Decode(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)))) << n;
    // Bytes after the message do not matter.
    Bytes padded = good;
    padded.push_back(0);
    EXPECT_TRUE(Decode(padded));

    auto patched = [&](std::size_t a_at, std::uint8_t a_b) {
        Bytes ab = good;
        ab[a_at] = a_b;
        return ab;
    };
    EXPECT_FALSE(Decode(patched(0, 0x31)));                   // not a SEQUENCE
    EXPECT_FALSE(Decode(patched(1, 0x80)));                   // indefinite length
    EXPECT_FALSE(Decode(patched(1, 0x85)));                   // five length octets
    EXPECT_FALSE(Decode(patched(1, static_cast<std::uint8_t>(good[1] + 1))));  // longer than the datagram
    EXPECT_FALSE(Decode(patched(4, 3)));                      // SNMPv3 is not ours
    EXPECT_FALSE(Decode(patched(13, 0xA9)));                  // no such PDU

    // What net-snmp refuses too: a PDU that came with SNMPv2 in an SNMPv1
    // message, and a header number in more than eight octets however small.
    for (std::uint8_t command : {0xA5, 0xA6, 0xA7, 0xA8}) {
        EXPECT_FALSE(Decode(Message(5, {}, 0, 0, command, "public", 0))) << int(command);
        EXPECT_TRUE(Decode(Message(5, {}, 0, 0, command, "public", 1))) << int(command);
    }
    auto versionIn = [&](std::size_t a_nOctets) {
        // Rewrites the version as a_nOctets zero octets. The outer length grows by a_nOctets - 1
        // because the original version had one contents octet, and the rest is copied from the
        // community (offset 5) on. Eight octets pass, nine fail, although the value is 0 either
        // way.
        Bytes ab = {0x30, static_cast<std::uint8_t>(good[1] + a_nOctets - 1), 0x02,
                    static_cast<std::uint8_t>(a_nOctets)};
        ab.resize(ab.size() + a_nOctets, 0);
        ab.insert(ab.end(), good.begin() + 5, good.end());
        return ab;
    };
    EXPECT_TRUE(Decode(versionIn(8)));
    EXPECT_FALSE(Decode(versionIn(9)));

    // A name whose sub-identifier needs more than 32 bits.
    EXPECT_TRUE(Decode(WithRawName({0x2B, 0x06, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F})));
    EXPECT_FALSE(Decode(WithRawName({0x2B, 0x06, 0x90, 0x80, 0x80, 0x80, 0x00})));
    EXPECT_FALSE(Decode(WithRawName({})));

    // A name longer than 256 sub-identifiers.
    Oid longName(257, 7);
    longName[0] = 1;
    longName[1] = 3;
    Var tooLong;
    tooLong.oid = longName;
    tooLong.type = 0x05;
    Bytes longMessage = Message(1, {tooLong});
    EXPECT_FALSE(Decode(longMessage));
    longName.pop_back();
    tooLong.oid = longName;
    EXPECT_TRUE(Decode(Message(1, {tooLong})));

    // A value whose contents do not fit its type costs that value alone:
    // the variable stays, without a value, and the rest of the message too.
    PduPtr wide = Decode(Message(1, {Int("1.3.6.1.2.1.1.7.0", 1ll << 40),
                                     Unsigned("1.3.6.1.2.1.1.3.0", 0x43, 1ull << 33), Raw("1.3.6.1.9.1", {0x06, 0x00}),
                                     Int("1.3.6.1.2.1.1.5.0", 5)}));
    ASSERT_TRUE(wide);
    const OVsnmpVarBind* var = wide->variables;
    for (std::uint8_t type : {0x02, 0x43, 0x06}) {
        ASSERT_TRUE(var);
        EXPECT_EQ(var->type, type);
        EXPECT_EQ(var->val.string, nullptr);
        EXPECT_EQ(var->val_len, 0u);
        var = var->next_variable;
    }
    ASSERT_TRUE(var);
    EXPECT_EQ(*var->val.integer, 5);
}

TEST(Message, TrapLayouts)
{
    // An SNMPv1 trap, as an agent sends it.
    Bytes v1;
    {
        CBerWriter w(v1);
        std::size_t m = w.Begin(0x30);
        w.WriteInteger(0);
        w.WriteBytes(0x04, reinterpret_cast<const std::uint8_t*>("public"), 6);
        // The 0xA4 trap layout: enterprise, agent address (0x40), generic 6, specific 1, a
        // TimeTicks timestamp and an empty variable list.
        std::size_t p = w.Begin(0xA4);
        const std::uint32_t enterprise[] = {1, 3, 6, 1, 2, 1, 43};
        w.WriteObjectId(enterprise, 7);
        const std::uint8_t agent[] = {127, 0, 0, 11};
        w.WriteBytes(0x40, agent, 4);
        w.WriteInteger(6);
        w.WriteInteger(1);
        w.WriteUnsigned(8700001, 0x43);
        std::size_t l = w.Begin(0x30);
        w.End(l);
        w.End(p);
        w.End(m);
    }
    PduPtr trap = Decode(v1);
    ASSERT_TRUE(trap);
    EXPECT_EQ(trap->command, OVSNMP_TRAP);
    EXPECT_EQ(trap->enterprise_length, 7u);
    EXPECT_EQ(trap->agent_addr[3], 11);
    EXPECT_EQ(trap->generic_type, 6);
    EXPECT_EQ(trap->specific_type, 1);
    EXPECT_EQ(trap->time_stamp, 8700001u);

    // An SNMPv2 trap we send: sysUpTime.0 and snmpTrapOID.0 lead.
    PduPtr out(NewPdu(OVSNMP_V2_TRAP), FreePdu);
    out->version = 1;
    const std::uint32_t id[] = {1, 3, 6, 1, 2, 1, 43, 18, 2, 0, 1};
    out->enterprise = CopySubIds(id, 11);
    out->enterprise_length = 11;
    out->time_stamp = 42;
    const std::int32_t n = 5;
    ASSERT_TRUE(AppendVarBind(out.get(), id, 11, OVSNMP_INTEGER, &n, 4, 4));
    Bytes ab;
    ASSERT_TRUE(EncodeMessage(*out, reinterpret_cast<const std::uint8_t*>("public"), 6, ab));
    PduPtr back = Decode(ab);
    ASSERT_TRUE(back);
    std::vector<const OVsnmpVarBind*> v;
    for (const OVsnmpVarBind* var = back->variables; var; var = var->next_variable)
        v.push_back(var);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(SubIds(*v[0]), (std::vector<std::uint32_t>{1, 3, 6, 1, 2, 1, 1, 3, 0}));
    EXPECT_EQ(*v[0]->val.unsigned32, 42u);
    EXPECT_EQ(std::vector<std::uint32_t>(v[1]->val.objid, v[1]->val.objid + v[1]->val_len),
              std::vector<std::uint32_t>(id, id + 11));
    EXPECT_EQ(*v[2]->val.integer, 5);
}

} // namespace
