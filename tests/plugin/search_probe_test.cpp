// What the registration search learns of a node, asked of the simulated
// printers of the "agents" fixture: the maker's printers of each kind with
// their marking technology, the one behind the external interface with its
// platform flag cleared, another maker's printer, a mixed-case maker name,
// a plain host and an address nobody answers; an IPX printer reached through
// the gateway's route.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "SearchProbe.h"

namespace {

// The variable for this process's own reads (the SNMP layer reads it with getenv).
void SetEnv(const char* a_pszName, const char* a_pszValue)
{
#ifdef _WIN32
    _putenv_s(a_pszName, a_pszValue ? a_pszValue : "");
#else
    if (a_pszValue)
        setenv(a_pszName, a_pszValue, 1);
    else
        unsetenv(a_pszName);
#endif
}

TEST(SearchProbe, NodesOfEveryKind)
{
    // A node nobody answers should not hold the test up.
    SetEnv("LUMET_SNMP_TIMEOUT_MS", "200");
    SetEnv("LUMET_SNMP_RETRIES", "0");
    const struct {
        const char* pszAddress;
        bool bSnmp;  // "isSNMPSupported" on the map
        bool bFound;
        bool bPlatform;
        std::int32_t nMarkerTech;
    } cases[] = {
        {"127.0.0.11", true, true, true, 4},     // laser
        {"127.0.0.12", true, true, true, 12},    // inkjet
        {"127.0.0.13", true, true, true, 7},     // dot-matrix
        {"127.0.0.14", true, true, false, 7},    // behind the external interface
        {"127.0.0.11", false, true, false, 4},   // not known to speak SNMP: the gateway asks
        {"127.0.0.16", true, false, true, 0},    // another maker
        {"127.0.0.17", true, false, true, 0},    // "Orvan"
        {"127.0.0.18", true, false, true, 0},    // a plain host
        {"127.0.0.99", true, false, true, 0},    // silent
        {"", true, false, true, 0},              // no address: not asked
    };
    for (const auto& c : cases) {
        CSearchObject object;
        object.strAddress = c.pszAddress;
        object.bPlatform = c.bSnmp;
        const bool bFound = checkPrinter(object);
        EXPECT_EQ(bFound, c.bFound) << c.pszAddress << " snmp " << c.bSnmp;
        if (!bFound)
            continue;
        EXPECT_EQ(object.bPlatform, c.bPlatform) << c.pszAddress << " snmp " << c.bSnmp;
        loadMarkerTech(object);
        EXPECT_EQ(object.nMarkerTech, c.nMarkerTech) << c.pszAddress;
    }
    SetEnv("LUMET_SNMP_TIMEOUT_MS", nullptr);
    SetEnv("LUMET_SNMP_RETRIES", nullptr);
}

TEST(SearchProbe, AnIpxPrinterThroughTheGatewaysRoute)
{
    const char* pszPort = std::getenv("LUMET_SNMP_PORT");
    ASSERT_NE(pszPort, nullptr);
    const std::string strRoutes = testing::TempDir() + "search_probe_routes.txt";
    std::ofstream(strRoutes) << "1A:00A0C9123456 = 127.0.0.12:" << pszPort << "\n";
    SetEnv("LUMET_KESTREL_ROUTES", strRoutes.c_str());
    CSearchObject object;
    object.strAddress = "1A:00A0C9123456";
    object.bPlatform = true;
    EXPECT_TRUE(checkPrinter(object));
    // The platform library has no IPX: the gateway answered.
    EXPECT_FALSE(object.bPlatform);
    loadMarkerTech(object);
    EXPECT_EQ(object.nMarkerTech, 12);
    SetEnv("LUMET_KESTREL_ROUTES", nullptr);
    std::remove(strRoutes.c_str());
}

} // namespace
