// Reading a node off the map: the address from the interface list in its
// two passes (the kind's column first, then any word), for IP and IPX, and
// the symbol status for each IP status.
#include <gtest/gtest.h>

#include "SymbolRules.h"

namespace {

TEST(SymbolRules, TheAddressFromTheInterfaceList)
{
    using symbols::AddressFromInterfaceList;
    const struct {
        std::vector<std::string> interfaces;
        symbols::AddressKind kind;
        const char* pszAddress;
    } cases[] = {
        // The first entry is too short for column 2; the second has the address there.
        {{"lan0 up", "lan1 up 192.168.001.020"}, symbols::kindIp, "192.168.1.20"},
        // Column 2 holds no address anywhere: any word of any entry.
        {{"lan0 up", "x y", "10.1.2.3"}, symbols::kindIp, "10.1.2.3"},
        // The column wins over an earlier address elsewhere.
        {{"10.0.0.1 a 10.0.0.2"}, symbols::kindIp, "10.0.0.2"},
        // Runs of blanks, tabs and line breaks separate words.
        {{"  lan0\t\r\n up   127.0.0.11  "}, symbols::kindIp, "127.0.0.11"},
        {{"ipx0 up 0 0 1A:00A0C9123456"}, symbols::kindIpx, "1A:00A0C9123456"},
        {{"ipx0", "1a 00a0c9123456"}, symbols::kindIpx, ""},
        {{"ipx0 1A:00A0C9123456"}, symbols::kindIpx, "1A:00A0C9123456"},
        {{"lan0 up 300.1.1.1"}, symbols::kindIp, ""},
        {{}, symbols::kindIp, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressFromInterfaceList(c.interfaces, c.kind), c.pszAddress)
            << (c.interfaces.empty() ? "" : c.interfaces.front());
}

TEST(SymbolRules, StatusForEachIpStatus)
{
    const int expected[] = {1, 1, 2, 3, 4, 1, 3, 4, 1, 1, 1, 1};  // IP status 0 to 11
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(symbols::StatusFromIpStatus(n), expected[n]) << n;
    EXPECT_EQ(symbols::StatusFromIpStatus(-1), 1);
}

} // namespace
