// libFuzzer target for the parsers of text that comes from users, maps and
// files: identifiers, IP and IPX addresses, endpoints, and the gateway's IPX
// route table. Beyond not crashing: every normal form parses back to
// itself, the one identifier parser agrees with the identifier class, and
// an IPX address reaches the gateway's route table exactly when the address
// class takes it, as the same address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "AddressNet.h"
#include "IpxRoutes.h"
#include "ObjectId.h"
#include "TextForms.h"
#include "UdpSocket.h"

namespace {

void Check(bool a_b)
{
    if (!a_b)
        std::abort();
}

void CheckIdentifier(std::string_view a_text)
{
    std::vector<std::uint32_t> adw;
    const bool bWhole = ber::ParseOidText(a_text, adw);
    CObjectId oid;
    Check(oid.Parse(a_text) == bWhole && oid.GetCount() == adw.size());
    const std::string text = ber::FormatOidText(adw.data(), adw.size());
    Check(text == oid.Format());
    std::vector<std::uint32_t> again;
    Check(ber::ParseOidText(text, again) && again == adw);
}

void CheckAddresses(std::string_view a_text)
{
    CAddressIp ip(a_text);
    if (ip.IsValid())
        Check(CAddressIp(ip.Format()).Format() == ip.Format());
    else
        Check(ip.Format().empty());

    CAddressIpx ipx(a_text);
    std::string viaGateway;
    const bool bRoutable = ber::NormalizeIpx(ber::IpxGatewayForm(a_text), viaGateway);
    if (ipx.IsValid()) {
        Check(CAddressIpx(ipx.Format()).Format() == ipx.Format());
        std::string viaFormat;
        Check(bRoutable && ber::NormalizeIpx(ipx.Format(), viaFormat) && viaFormat == viaGateway);
    } else {
        Check(ipx.Format().empty());
        // A text the address class refuses may still be the gateway's own
        // joined form, but never two parts that the gateway joins.
        std::string_view network;
        std::string_view node;
        if (ber::SplitIpx(a_text, network, node))
            Check(ber::IpxGatewayForm(a_text) == a_text);
    }
    std::string key;
    if (ber::NormalizeIpx(a_text, key)) {
        std::string again;
        Check(ber::NormalizeIpx(key, again) && again == key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_pb, std::size_t a_n)
{
    const std::string text(reinterpret_cast<const char*>(a_pb), a_n);
    CheckIdentifier(text);
    CheckAddresses(text);

    ovsnmp::CInetAddress peer;
    bool bHasPort = false;
    ovsnmp::ParseInetAddress(text.c_str(), peer, bHasPort);

    // The text as a route table, asked for an address it names and one it
    // may not.
    for (const char* ipx : {"1A:00A0C9123456", "0:000000000000"}) {
        std::istringstream table(text);
        ovsnmp::CInetAddress routed;
        bool bPort = false;
        if (kestrel::FindIpxRoute(table, ipx, routed, bPort))
            Check(!bPort || routed.port != 0);
    }
    return 0;
}
