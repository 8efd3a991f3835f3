/*
 * Writes a device's alert message once per printer name. Each name goes either as an SNMPv2
 * notification to the management station's session address or, when none is known, as an event
 * browser line. Both writers first check the Setup window's write-event flag and succeed without
 * output when it is off. GetAlertNames supplies the names from the object's first symbol on the
 * open map.
 */
#include "OVwAlert.h"

#include <windows.h>

#include <cstdlib>

#include "AddressNet.h"
#include "DlgSetup.h"
#include "MapwickApp.h"
#include "OVsnmp.h"
#include "OVwMap.h"
#include "ObjectId.h"

namespace {

constexpr char kEventCommunity[] = "vestry";
constexpr char kEventId[] = "1.3.6.1.4.1.11.2.17.1.59047936";
// The management station's notification port: ours to choose; tests and the
// demo point it at their own receiver.
constexpr int kDefaultTrapPort = 162;

// False whenever the application or its Setup window is absent, so nothing is written before both
// exist.
bool IsWriteEvent()
{
    const CMapwickApp* pApp = CMapwickApp::Instance();
    return pApp && pApp->GetSetup() && pApp->GetSetup()->IsWriteEvent();
}

// A missing, non-numeric (atoi gives 0) or out-of-range environment value falls back to the
// default; for example, "70000" gives 162.
int TrapPort()
{
    const char* pszPort = std::getenv("LUMET_TRAP_PORT");
    const int nPort = pszPort ? std::atoi(pszPort) : 0;
    return nPort > 0 && nPort < 65536 ? nPort : kDefaultTrapPort;
}

// The value goes by size, so an empty string adds a zero-length octet string.
bool AddText(OVsnmpPdu* a_pPdu, const char* a_pszOid, const std::string& a_strValue)
{
    const CObjectId oid(a_pszOid);
    return OVsnmpAddTypedVarBind(a_pPdu, oid.Data(), static_cast<std::uint32_t>(oid.GetCount()), OVSNMP_OCTET_STRING,
                                 a_strValue.data(), static_cast<std::uint32_t>(a_strValue.size())) != 0;
}

} // namespace

void COVwAlert::WriteMessage(const std::vector<std::string>& a_names, std::int32_t a_nWorst, std::uint32_t a_nObject,
                             std::int32_t a_nDevice)
{
    // An empty composed message writes nothing for any name.
    const std::string strMessage = Compose(a_nObject, a_nDevice);
    if (strMessage.empty())
        return;
    CMapwickApp* pApp = CMapwickApp::Instance();
    if (!pApp)
        return;
    // Looked up once; HasSessionAddress then picks the writer for each name.
    pApp->FindSessionAddress();
    const std::int32_t nCode = AlertSeverityCode(a_nWorst);
    for (const std::string& name : a_names) {
        if (pApp->HasSessionAddress())
            SendEventTrap(nCode, name, strMessage);
        else
            Write(nCode, name, strMessage);
    }
}

bool COVwAlert::Write(std::int32_t a_nCode, const std::string& a_strName, const std::string& a_strText)
{
    if (!IsWriteEvent())
        return true;
    // A nonzero return is a failure, and the platform's error text goes to the trace.
    if (OVwAlertMsg(a_nCode, (a_strName + ": " + a_strText).c_str()) != 0) {
        TraceOVwError("OVwAlertMsg in COVwAlert::Write()");
        return false;
    }
    return true;
}

void GetAlertNames(std::uint32_t a_nObject, std::vector<std::string>& a_names)
{
    COVwMap map;
    if (!map.OVwCopyMapInfo())
        return;
    COVwSymbolList symbols;
    // With no symbols, a_names is left as it was; names are appended, never replacing earlier
    // entries.
    if (!symbols.SetByObject(map, a_nObject) || symbols.GetCount() == 0)
        return;
    const COVwSymbol& symbol = symbols[0];
    // A symbol can give both an IP-side and an IPX name; the host name is preferred, and its IP
    // address is used when it has none.
    if (symbol.IsIP()) {
        std::string strName = symbol.GetHostName();
        if (strName.empty())
            strName = symbol.GetAddressOf(symbols::kindIp);
        if (!strName.empty())
            a_names.push_back(strName);
    }
    if (symbol.IsIPX()) {
        const std::string strIpx = symbol.GetAddressOf(symbols::kindIpx);
        if (!strIpx.empty())
            a_names.push_back(strIpx);
    }
}

bool SendEventTrap(std::int32_t a_nCode, const std::string& a_strName, const std::string& a_strText)
{
    if (!IsWriteEvent())
        return true;
    const CMapwickApp* pApp = CMapwickApp::Instance();
    if (!pApp)
        return false;
    // Our platform library reaches IPv4 peers only: an IPX station address
    // fails to open like any other it cannot reach.
    const CAddressIp ip(pApp->GetSessionAddress());
    const CAddressIpx ipx(pApp->GetSessionAddress());
    std::string strPeer;
    // Only IPv4 peers get the trap port; an address that neither kind parses is a failure.
    if (ip.IsValid())
        strPeer = ip.Format() + ":" + std::to_string(TrapPort());
    else if (ipx.IsValid())
        strPeer = ipx.Format();
    else
        return false;
    // A session is opened per call and closed before returning on every later path.
    OVsnmpSession* pSession = OVsnmpOpen(kEventCommunity, strPeer.c_str(), OVSNMP_DEFAULT_RETRIES, 8,
                                         OVSNMP_DEFAULT_PORT, OVSNMP_DEFAULT_PORT, nullptr, nullptr);
    if (!pSession)
        return false;
    pSession->session_flags = static_cast<std::uint16_t>((pSession->session_flags & ~0x04u) | 0x08u);
    bool bSent = false;
    if (OVsnmpPdu* pPdu = OVsnmpCreatePdu(OVSNMP_V2_TRAP)) {
        const CObjectId enterprise(kEventId);
        const std::int32_t nNine = 9;
        const CObjectId first("1.3.6.1.4.1.11.2.17.2.1.0");
        // The chain stops at the first binding that fails, and nothing is then sent.
        bool bBuilt = OVsnmpSetEnterprise(pPdu, enterprise.Data(), static_cast<std::uint32_t>(enterprise.GetCount())) &&
                      OVsnmpAddTypedVarBind(pPdu, first.Data(), static_cast<std::uint32_t>(first.GetCount()),
                                            OVSNMP_INTEGER, &nNine, 4) &&
                      AddText(pPdu, "1.3.6.1.4.1.11.2.17.2.2.0", a_strName) &&
                      AddText(pPdu, "1.3.6.1.4.1.11.2.17.2.3.0", "") &&
                      AddText(pPdu, "1.3.6.1.4.1.11.2.17.2.4.0", "Lumet") &&
                      AddText(pPdu, "1.3.6.1.4.1.11.2.17.2.4.0", AlertSeverityText(a_nCode)) &&
                      AddText(pPdu, "1.3.6.1.4.1.11.2.17.2.4.0", a_strText);
        if (bBuilt) {
            // The reply is freed at once; success is read from OVsnmpErrno afterwards.
            OVsnmpFreePdu(OVsnmpBlockingSend(pSession, pPdu));
            bSent = OVsnmpErrno == 0;
        }
        OVsnmpFreePdu(pPdu);
    }
    OVsnmpClose(pSession);
    return bSent;
}
