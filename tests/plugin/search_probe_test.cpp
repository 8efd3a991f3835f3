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

#include "FaultAgent.h"
#include "OVsnmp.h"
#include "PrinterAccess.h"
#include "ScriptedPrinter.h"
#include "SearchProbe.h"

#include <memory>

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

// Printers that speak SNMPv1 only, SNMPv3 only, or refuse the profile,
// searched with the site's credentials: each found with the version it
// answers, which is remembered; with SNMPv1 not allowed, the SNMPv1-only
// printer is not found.
TEST(SearchProbe, EachPrinterWithTheVersionItAnswers)
{
    using namespace testagent;
    namespace usm = ovsnmp::usm;
    SetEnv("LUMET_SNMP_TIMEOUT_MS", "300");
    SetEnv("LUMET_SNMP_RETRIES", "0");
    const char* pszPort = std::getenv("LUMET_SNMP_PORT");
    ASSERT_NE(pszPort, nullptr);
    MiniMib laser;
    ASSERT_TRUE(LoadSnmprec(std::string(LUMET_SOURCE_DIR) + "/tests/data/printers/laser.snmprec", laser));
    // A printer of the laser's data answering SNMPv3 only, as a_pass.
    auto v3Printer = [&laser](const char* a_pass) {
        auto agent = std::make_unique<FaultAgent>();
        agent->ServeV3({0x80, 0x00, 0x1f, 0x88, 0x04, 'l', 'a', 's'}, 1, 100,
                       {{"printer-admin", usm::Auth::Sha256, a_pass, usm::Priv::Aes128, "lumet-priv-pass"}});
        FaultAgent* p = agent.get();
        agent->SetScript([p, &laser](const Request& a_r) {
            if (a_r.version != 3)
                return std::vector<Datagram>{};
            V3Reply reply;
            if (a_r.v3.bDiscovery || !a_r.v3.bAuthentic) {
                reply.command = 0xA8;
                reply.level = 1;
                reply.vars = {Unsigned(a_r.v3.bDiscovery ? "1.3.6.1.6.3.15.1.1.4.0" : "1.3.6.1.6.3.15.1.1.5.0", 0x41, 1)};
            } else {
                Request asked = a_r;
                reply.pduFrom = laser.Answer(asked);
            }
            return std::vector<Datagram>{{p->V3Answer(a_r, reply)}};
        });
        return agent;
    };
    auto v3only = v3Printer("lumet-auth-pass");
    auto refusing = v3Printer("another-pass-phrase");

    CSnmpSecurity security;
    security.nFirstVersion = 3;
    security.usm.user = "printer-admin";
    security.usm.nLevel = OVSNMP_SEC_PRIV;
    security.usm.nAuth = OVSNMP_AUTH_SHA256;
    security.usm.authPass = "lumet-auth-pass";
    security.usm.nPriv = OVSNMP_PRIV_AES128;
    security.usm.privPass = "lumet-priv-pass";
    const std::string v1only = std::string("127.0.0.11:") + pszPort;
    const std::string v3 = v3only->Address();
    struct Case {
        std::string address;
        bool bAllowV1;
        bool bFound;
        int nVersion;
    };
    const Case cases[] = {
        {v1only, true, true, 1},
        {v3, true, true, 3},
        {refusing->Address(), true, false, 0},
        {v1only, false, false, 1},  // remembered from before, but no longer allowed
    };
    CPrinterVersions versions;
    for (const Case& c : cases) {
        security.bAllowV1 = c.bAllowV1;
        CSearchObject object;
        object.strAddress = c.address;
        object.bPlatform = true;
        object.pSecurity = &security;
        object.pVersions = &versions;
        EXPECT_EQ(checkPrinter(object), c.bFound) << c.address;
        EXPECT_EQ(versions.Get(c.address), c.nVersion) << c.address;
        if (c.bFound) {
            loadMarkerTech(object);
            EXPECT_EQ(object.nMarkerTech, 4) << c.address;
        }
    }
    // A printer that speaks both (the agents' snmpd, as its SNMPv3 user)
    // answers with the version tried first.
    const std::string both = std::string("127.0.0.30:") + pszPort;
    security.bAllowV1 = true;
    security.usm.user = "v3sha256aes";
    for (int nFirst : {3, 1}) {
        security.nFirstVersion = nFirst;
        CPrinterVersions fresh;
        CSearchObject object;
        object.strAddress = both;
        object.bPlatform = true;
        object.pSecurity = &security;
        object.pVersions = &fresh;
        checkPrinter(object);  // snmpd is no printer of the maker's; it answers all the same
        EXPECT_EQ(fresh.Get(both), nFirst);
    }
    security.usm.user = "printer-admin";

    // What is remembered reads back from its file's text.
    CPrinterVersions again;
    again.Read(versions.Text() + "garbage line\n127.0.0.99 2\n");
    EXPECT_EQ(again.Text(), versions.Text());

    // With no profile there is only the community, and nothing to remember.
    CSnmpSecurity none;
    CPrinterVersions unused;
    CSearchObject object;
    object.strAddress = v1only;
    object.bPlatform = true;
    object.pSecurity = &none;
    object.pVersions = &unused;
    EXPECT_TRUE(checkPrinter(object));
    EXPECT_TRUE(unused.IsEmpty());
    SetEnv("LUMET_SNMP_TIMEOUT_MS", nullptr);
    SetEnv("LUMET_SNMP_RETRIES", nullptr);
}

} // namespace
