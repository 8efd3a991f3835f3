// A received notification as a request: its community byte for byte, its
// sender as an IP address or, for a sender reached over IPX, as the IPX
// text CAddressIpx reads back, and one value per variable.
#include <gtest/gtest.h>

#include <cstring>

#include "AddressNet.h"
#include "MibRequest.h"
#include "OVsnmp.h"
#include "Pdu.h"

namespace {

TEST(NotificationRequest, SenderCommunityAndValues)
{
    OVsnmpPdu* pPdu = ovsnmp::NewPdu(OVSNMP_V2_TRAP);
    ASSERT_NE(pPdu, nullptr);
    const char community[] = "Ves\0try";
    pPdu->community = static_cast<std::uint8_t*>(std::malloc(7));
    std::memcpy(pPdu->community, community, 7);
    pPdu->community_len = 7;
    const std::uint32_t row[] = {1, 3, 6, 1, 2, 1, 43, 18, 1, 1, 2, 1, 5};
    const std::int32_t nSeverity = 3;
    ASSERT_TRUE(ovsnmp::AppendVarBind(pPdu, row, std::size(row), OVSNMP_INTEGER, &nSeverity, 4, 4));
    const std::uint8_t ip[4] = {127, 0, 0, 12};
    std::memcpy(pPdu->source_addr, ip, 4);

    CMibRequest request;
    request.SetFromNotification(*pPdu);
    EXPECT_EQ(request.GetCommunity(), std::string(community, 7));
    EXPECT_TRUE(request.IsIp());
    EXPECT_EQ(request.GetAddress(), "127.0.0.12");
    ASSERT_EQ(request.Values().size(), 1u);
    std::int32_t n = 0;
    EXPECT_TRUE(request.Values().front().GetInteger(n));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(request.Values().front().GetIdentifier().Format(), "1.3.6.1.2.1.43.18.1.1.2.1.5");

    // Over IPX.
    std::memset(pPdu->source_addr, 0, 4);
    const std::uint8_t net[4] = {0x00, 0x00, 0x00, 0x1A}, node[6] = {0x00, 0xA0, 0xC9, 0x12, 0x34, 0x56};
    std::memcpy(pPdu->source_ipx_network, net, 4);
    std::memcpy(pPdu->source_ipx_node, node, 6);
    pPdu->source_is_ipx = 1;
    request.SetFromNotification(*pPdu);
    EXPECT_TRUE(request.IsIpx());
    EXPECT_EQ(request.GetAddress(), "0000001A:00A0C9123456");
    EXPECT_TRUE(CAddressIpx(request.GetAddress()).IsValid());
    // Neither: no address.
    pPdu->source_is_ipx = 0;
    request.SetFromNotification(*pPdu);
    EXPECT_EQ(request.GetAddressKind(), addressNone);
    ovsnmp::FreePdu(pPdu);
}

} // namespace
