/*
 * Tests how IP and IPX address texts are parsed, checked and formatted, used directly and through
 * their common base. It then checks how a request turns an IPX text into the gateway's
 * network-and-node string, and how SetRequestAddress picks the address kind from the text. Each
 * table row pairs an input with the result expected for it.
 */
#include <gtest/gtest.h>

#include "AddressNet.h"
#include "MibRequest.h"
#include "TextForms.h"

namespace {

struct IpCase {
    const char* text;
    bool valid;
    const char* formatted;
    // Counts the numbers kept even when the address is invalid: three or five dotted parts are
    // kept, but any number that fails to parse leaves none.
    size_t components;  // what remains after parsing
};

class IpParse : public testing::TestWithParam<IpCase> {};

TEST_P(IpParse, ParsesValidatesAndFormats)
{
    const IpCase& c = GetParam();
    CAddressIp ip;
    EXPECT_EQ(ip.Parse(c.text), c.valid) << c.text;
    EXPECT_EQ(ip.IsValid(), c.valid);
    EXPECT_EQ(ip.Format(), c.formatted);
    EXPECT_EQ(ip.Components().size(), c.components);
}

// Whitespace and empty parts act only as separators: "\t10 0\r\n0.1" gives 10, 0, 0, 1. Leading
// zeros disappear in the formatted text, while 256, a number too long to fit, a sign or a letter
// leave nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, IpParse,
    testing::Values(
        IpCase{"192.168.1.20", true, "192.168.1.20", 4},
        IpCase{" 192.168.1.20 ", true, "192.168.1.20", 4},
        IpCase{"192..168.1.20", true, "192.168.1.20", 4},
        IpCase{"\t10 0\r\n0.1", true, "10.0.0.1", 4},
        IpCase{"010.000.001.255", true, "10.0.1.255", 4},
        IpCase{"192.168.1", false, "", 3},
        IpCase{"192.168.1.2.3", false, "", 5},
        IpCase{"192.168.1.x", false, "", 0},
        IpCase{"192.168.1.256", false, "", 0},
        IpCase{"192.168.1.99999999999999999999", false, "", 0},
        IpCase{"-1.2.3.4", false, "", 0},
        IpCase{"", false, "", 0},
        IpCase{"...", false, "", 0}));

// A later Parse replaces the earlier content rather than adding to it: "5.6" leaves 2 components,
// not 6.
TEST(AddressIp, ParseReplacesEarlierContent)
{
    CAddressIp ip("1.2.3.4");
    ASSERT_TRUE(ip.IsValid());
    EXPECT_FALSE(ip.Parse("5.6"));
    EXPECT_EQ(ip.Components().size(), 2u);
    ip.Clear();
    EXPECT_FALSE(ip.IsValid());
}

struct IpxCase {
    const char* text;
    bool valid;
    const char* formatted;
};

class IpxParse : public testing::TestWithParam<IpxCase> {};

TEST_P(IpxParse, ParsesValidatesAndFormats)
{
    const IpxCase& c = GetParam();
    CAddressIpx ipx;
    EXPECT_EQ(ipx.Parse(c.text), c.valid) << c.text;
    EXPECT_EQ(ipx.Format(), c.formatted);
}

// The network part takes at most 8 hex digits and the node part exactly 12. A colon, dash, dot or
// whitespace separates them, and lower case comes out in capitals. The network is not padded, so
// "1:" stays "1:".
INSTANTIATE_TEST_SUITE_P(
    Cases, IpxParse,
    testing::Values(
        IpxCase{"0000ABCD:00A0C9123456", true, "0000ABCD:00A0C9123456"},
        IpxCase{"0000ABCD-00A0C9123456", true, "0000ABCD:00A0C9123456"},
        IpxCase{"0000ABCD.00A0C9123456", true, "0000ABCD:00A0C9123456"},
        IpxCase{"  0000ABCD   00A0C9123456\r\n", true, "0000ABCD:00A0C9123456"},
        IpxCase{"0000abcd:00a0c9123456", true, "0000ABCD:00A0C9123456"},
        IpxCase{"1:00A0C9123456", true, "1:00A0C9123456"},
        IpxCase{"12345678:000000000001", true, "12345678:000000000001"},
        IpxCase{"1:00A0C912345", false, ""},      // 11 node digits
        IpxCase{"1:00A0C91234567", false, ""},    // 13 node digits
        IpxCase{"123456789:00A0C9123456", false, ""},  // 9 network digits
        IpxCase{":00A0C9123456", false, ""},      // no network
        IpxCase{"1:2:3", false, ""},              // three tokens
        IpxCase{"1G:00A0C9123456", false, ""},    // not a hex digit
        IpxCase{"", false, ""}));

TEST(AddressIpx, NonHexCharacterIsKeptAsBadDigit)
{
    // An invalid digit still takes a place, so the network keeps its length of 2 but the address
    // is invalid.
    CAddressIpx ipx("Z1:00A0C9123456");
    ASSERT_EQ(ipx.Network().size(), 2u);
    EXPECT_EQ(ipx.Network()[0], CAddressIpx::kBadDigit);
    EXPECT_EQ(ipx.Network()[1], 1);
    EXPECT_FALSE(ipx.IsValid());
}

TEST(AddressNet, UsableThroughTheBase)
{
    CAddressIp ip;
    CAddressIpx ipx;
    // Parse, Format and Clear are reached through the base pointer, and each resolves to the
    // derived class's own version.
    CAddressNet* addresses[] = {&ip, &ipx};
    EXPECT_TRUE(addresses[0]->Parse("127.0.0.1"));
    EXPECT_TRUE(addresses[1]->Parse("a-00000000000b"));
    EXPECT_EQ(addresses[1]->Format(), "A:00000000000B");
    for (CAddressNet* a : addresses) {
        a->Clear();
        EXPECT_FALSE(a->IsValid());
        EXPECT_EQ(a->Format(), "");
    }
}

// The gateway takes an IPX address as network and node digits written
// together, whichever separator the text used.
TEST(GatewayAddress, NetworkAndNodeTogether)
{
    // The gateway string joins network and node without a separator and keeps their case. A text
    // that is not an IPX address is passed on unchanged.
    struct Case {
        const char* text;
        const char* gateway;
    } cases[] = {
        {"1A:00A0C9123456", "1A00A0C9123456"},
        {"1A-00A0C9123456", "1A00A0C9123456"},
        {"1A.00A0C9123456", "1A00A0C9123456"},
        {"0000001A:00A0C9123456", "0000001A00A0C9123456"},
        {"1A:00A0C9123456789", "1A:00A0C9123456789"},  // no IPX address: taken as it is
        {"1A 00A0C9123456", "1A00A0C9123456"},
        {"1A-00:A0", "1A-00:A0"},                   // three parts: no IPX address, taken as it is
        {"1A00A0C9123456", "1A00A0C9123456"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MibGatewayAddress(c.text), c.gateway) << c.text;

    // Every text the address class takes reaches the gateway's route table
    // as the same address, and no other text does.
    for (const char* text : {"1A 00A0C9123456", "1a:00a0c9123456", " 0001A-00A0C9123456 ", "1A.00A0C9123456",
                             "1A:00A0C912345", "1A:00:A0C9123456", "1A:00A0C9123456789", "G:00A0C9123456"}) {
        // NormalizeIpx must succeed on the gateway string exactly when the address class accepts
        // the text, and then both paths must give the same normalized address.
        CAddressIpx ipx(text);
        std::string viaGateway;
        std::string viaFormat;
        EXPECT_EQ(ber::NormalizeIpx(MibGatewayAddress(text), viaGateway), ipx.IsValid()) << text;
        if (ipx.IsValid()) {
            ASSERT_TRUE(ber::NormalizeIpx(ipx.Format(), viaFormat)) << text;
            EXPECT_EQ(viaGateway, viaFormat) << text;
        }
    }

    CMibRequest r;
    r.SetIpxAddress("BEEF-0080ABCDEF01");
    // The request keeps the text as given; only the gateway form is joined. Setting an IP address
    // afterwards leaves no gateway address.
    EXPECT_EQ(r.GetAddress(), "BEEF-0080ABCDEF01");
    EXPECT_EQ(r.GetGatewayAddress(), "BEEF0080ABCDEF01");
    r.SetIpAddress("127.0.0.11");
    EXPECT_EQ(r.GetGatewayAddress(), "");
}

// An address text as the programs keep it says its kind: a dot makes an IP
// address (also before a colon), else a colon an IPX one; any other text
// leaves the request's address as it was.
TEST(RequestAddress, ADotMeansIpAColonIpxAnythingElseNothing)
{
    constexpr char kBefore[] = "BEEF:0080ABCDEF01";
    struct Case {
        const char* text;
        bool set;
        MibAddressKind kind;
        const char* gateway;
    } cases[] = {
        {"127.0.0.11", true, addressIp, ""},
        {"127.0.0.11:16161", true, addressIp, ""},
        {"1A:00A0C9123456", true, addressIpx, "1A00A0C9123456"},
        {"1A.00A0C9123456", true, addressIp, ""},
        {"laser", false, addressIpx, "BEEF0080ABCDEF01"},
        {"", false, addressIpx, "BEEF0080ABCDEF01"},
    };
    for (const Case& c : cases) {
        CMibRequest r;
        r.SetIpxAddress(kBefore);
        EXPECT_EQ(SetRequestAddress(r, c.text), c.set) << c.text;
        EXPECT_EQ(r.GetAddress(), c.set ? c.text : kBefore) << c.text;
        EXPECT_EQ(r.GetAddressKind(), c.kind) << c.text;
        EXPECT_EQ(r.GetGatewayAddress(), c.gateway) << c.text;
    }
}

} // namespace
