// What the consumables and network dialogs make of a printer's answers:
// remaining levels with the special values, the page counter with its unit,
// the rows of each network category (interfaces numbered only when there
// are several), each value by its expected type, and the address choice.
#include <gtest/gtest.h>

#include <string>

#include "DeviceTexts.h"
#include "VigiloStrings.h"

namespace {

// Takes the value by copy and sets its tag; the page-counter cases read the count from the value
// tagged 2.
CMibValue Tagged(CMibValue a_value, std::int32_t a_nTag)
{
    a_value.SetTag(a_nTag);
    return a_value;
}

// An integer value, under OID 1.3.6 unless another is given.
CMibValue Integer(std::int32_t a_n, const char* a_pszOid = "1.3.6")
{
    CMibValue v{CObjectId(a_pszOid)};
    v.SetInteger(a_n);
    return v;
}

// Stores a 32-bit number and declares it with the given type and length 4, for counters, gauges
// and time ticks.
CMibValue Unsigned(std::int32_t a_nType, std::uint32_t a_dw)
{
    CMibValue v{CObjectId("1.3.6")};
    v.StoreNumber(a_dw);
    v.SetTypeAndLength(a_nType, 4);
    return v;
}

// The declared length is always 4, whatever the vector holds.
CMibValue Address(const char* a_pszOid, std::vector<std::uint8_t> a_ab)
{
    CMibValue v{CObjectId(a_pszOid)};
    v.StoreBytes(a_ab.data(), a_ab.size());
    v.SetTypeAndLength(typeIpAddress, 4);
    return v;
}

// Stored zero-terminated; its declared length is the text's size.
CMibValue Text(const std::string& a_text)
{
    CMibValue v{CObjectId("1.3.6")};
    v.StoreBytesZ(reinterpret_cast<const std::uint8_t*>(a_text.data()), a_text.size());
    v.SetTypeAndLength(typeOctetString, static_cast<std::int32_t>(a_text.size()));
    return v;
}

TEST(DeviceTexts, ConsumablesLevelsCounterAndDevice)
{
    const auto& strings = VigiloStringTable();
    const struct {
        std::int32_t nLevel, nMax;
        const char* pszText;
    } levels[] = {{64, 100, "64.0 %"}, {1, 3, "33.3 %"}, {0, 0, "0.0 %"},  {5, 0, "0.0 %"},
                  {-3, 100, "error"}, {50, -1, "error"}, {-2, -2, "error"}};
    // The text is the level as a share of the maximum with one decimal: 1 of 3 is 33.3 %. A
    // maximum of 0 gives 0.0 % even for level 5; a negative level or maximum gives "error".
    for (const auto& c : levels)
        EXPECT_EQ(consumables::RemainingText(c.nLevel, c.nMax, strings), c.pszText) << c.nLevel << "/" << c.nMax;

    // A counter and a plain integer under tag 2 are both taken as the page count.
    EXPECT_EQ(consumables::PagesPrintedText({Tagged(Integer(7), 1), Tagged(Unsigned(typeCounter, 312), 2)}, strings),
              "312 impressions");
    EXPECT_EQ(consumables::PagesPrintedText({Tagged(Integer(7), 1), Tagged(Integer(5), 2)}, strings), "5 impressions");
    // No answer: "error" and an empty unit, joined by the space.
    EXPECT_EQ(consumables::PagesPrintedText({}, strings), "error ");
    // Text values under the same tags count as no answer.
    EXPECT_EQ(consumables::PagesPrintedText({Tagged(Text("7"), 1), Tagged(Text("312"), 2)}, strings), "error ");

    // Integer 4 reads "Laser"; a text or an empty list gives "error".
    EXPECT_EQ(consumables::PrintingDeviceText({Integer(4)}, strings), "Laser");
    EXPECT_EQ(consumables::PrintingDeviceText({Text("4")}, strings), "error");
    EXPECT_EQ(consumables::PrintingDeviceText({}, strings), "error");
}

TEST(DeviceTexts, NetworkRowsAndValues)
{
    const auto& strings = VigiloStringTable();
    // With one interface index the labels carry no number, and a key is the index times 65536 plus
    // the row: 3 * 65536 + 2 = 196610 for the third row.
    const auto one = network::CategoryRows(network::catInterface, {3}, strings);
    ASSERT_EQ(one.size(), 3u);
    EXPECT_EQ(one[0].strLabel, "I/F description");
    EXPECT_EQ(one[2].nKey, 3 * 65536 + 2);
    // Two interfaces give three rows each, labelled "(1)" and "(2)".
    const auto two = network::CategoryRows(network::catInterface, {1, 2}, strings);
    ASSERT_EQ(two.size(), 6u);
    EXPECT_EQ(two[1].strLabel, "I/F speed(1)");
    EXPECT_EQ(two[5].strLabel, "MAC address(2)");
    // The IP category takes no indexes and gives five rows, the first keyed 1.
    const auto ip = network::CategoryRows(network::catIp, {}, strings);
    ASSERT_EQ(ip.size(), 5u);
    EXPECT_EQ(ip[0].strLabel, "Number of IP sends");
    EXPECT_EQ(ip[0].nKey, 1);

    const struct {
        int nCategory;
        std::int32_t nTag;
        CMibValue value;
        const char* pszText;
    } values[] = {
        {network::catSystem, 1, Unsigned(typeTimeTickes, 3 * 360000 + 25 * 6000 + 4567), "3 hours 25 minutes"},
        {network::catSystem, 1, Integer(5), "error"},
        {network::catInterface, 1, Unsigned(typeGauge, 100000000), "100000000"},
        {network::catInterface, 1, Unsigned(typeCounter, 100), "error"},
        {network::catIp, 0, Unsigned(typeCounter, 412330), "412330"},
        {network::catIp, 3, Address("1.3.6", {255, 255, 0, 0}), "255.255.0.0"},
        {network::catIp, 4, Integer(1), "255.255.255.255"},
        {network::catIp, 4, Integer(0), "255.255.255.254"},
        {network::catTcp, 0, Unsigned(typeGauge, 2), "2"},
        {network::catTcp, 0, Unsigned(typeCounter, 2), "error"},
        {network::catTcp, 1, Unsigned(typeCounter, 9), "9"},
        {network::catSnmp, 2, Integer(9), "error"},
    };
    for (const auto& c : values)
        EXPECT_EQ(network::ValueText(c.nCategory, c.nTag, c.value, strings), c.pszText) << c.pszText;
}

TEST(DeviceTexts, TheAddressIsTheFirstThatIsNotLoopback)
{
    std::string strText;
    auto abAddress = network::ChooseAddress({Address("1.3.6.1.2.1.4.20.1.1.127.0.0.1", {127, 0, 0, 1}),
                                             Address("1.3.6.1.2.1.4.20.1.1.127.0.0.19", {127, 0, 0, 19}),
                                             Address("1.3.6.1.2.1.4.20.1.1.127.0.1.19", {127, 0, 1, 19})},
                                            strText);
    EXPECT_EQ(abAddress, (std::vector<std::uint8_t>{127, 0, 0, 19}));
    EXPECT_EQ(strText, "127.0.0.19");
    // Only the loopback address: shown, but no octets for mask and broadcast.
    strText.clear();
    abAddress = network::ChooseAddress({Address("1.3.6", {127, 0, 0, 1}), Integer(3)}, strText);
    EXPECT_TRUE(abAddress.empty());
    EXPECT_EQ(strText, "127.0.0.1");
    strText.clear();
    // An empty list gives no octets and leaves the text empty.
    EXPECT_TRUE(network::ChooseAddress({}, strText).empty());
    EXPECT_EQ(strText, "");
}

} // namespace
