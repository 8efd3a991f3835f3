/*
 * Carries out Mapwick's map requests on the platform's client library. LookUp gathers the symbols
 * and fields of many objects at once into a CLookUps, kept until Forget or the next LookUp.
 * ForSymbolsOfObject and AlertNames read from that set, and otherwise ask the platform for each
 * object. Each symbol given to the core is a COVwMapSymbol that passes its changes on to the
 * OVwMap helpers. Alert lines go to the platform's alert messages or, as an SNMPv2 trap, to a
 * station over a session opened for each event.
 */
#include "OVwMapAdapter.h"

#include <algorithm>
#include <cstdlib>

#include "AddressNet.h"
#include "Communities.h"
#include "OVsnmp.h"
#include "OVwMap.h"
#include "ObjectId.h"

namespace {

constexpr char kEventId[] = "1.3.6.1.4.1.11.2.17.1.59047936";
// The management station's notification port: ours to choose; tests and the
// demo point it at their own receiver.
constexpr int kDefaultTrapPort = 162;

// The port comes from LUMET_TRAP_PORT when it parses to 1..65535, else 162: unset, "abc" (atoi
// gives 0), "0" or "70000" all give 162, while "5162" gives 5162.
int TrapPort()
{
    const char* pszPort = std::getenv("LUMET_TRAP_PORT");
    const int nPort = pszPort ? std::atoi(pszPort) : 0;
    return nPort > 0 && nPort < 65536 ? nPort : kDefaultTrapPort;
}

// Adds the value as an octet string under the dotted object id, with the string's size as its
// length so no terminator is sent; true when the library's call returns nonzero.
bool AddText(OVsnmpPdu* a_pPdu, const char* a_pszOid, const std::string& a_strValue)
{
    const CObjectId oid(a_pszOid);
    return OVsnmpAddTypedVarBind(a_pPdu, oid.Data(), static_cast<std::uint32_t>(oid.GetCount()), OVSNMP_OCTET_STRING,
                                 a_strValue.data(), static_cast<std::uint32_t>(a_strValue.size())) != 0;
}

} // namespace

std::uint32_t COVwMapSymbol::GetObjectId() const
{
    return m_symbol.GetObjectId();
}

bool COVwMapSymbol::IsOwn() const
{
    return IsOwnSymbol(m_symbol);
}

void COVwMapSymbol::MarkPrinter(std::int32_t a_nMarkTech)
{
    ApplyPrinterSymbol(m_map, m_symbol, a_nMarkTech);
}

void COVwMapSymbol::ResetPrinter()
{
    ResetPrinterSymbol(m_map, m_symbol);
}

void COVwMapSymbol::SetStatus(std::int32_t a_nStatus)
{
    m_symbol.SetStatus(m_map, a_nStatus);
}

void COVwMapAdapter::LookUp(const std::vector<std::uint32_t>& a_objects)
{
    // The new set is built apart and replaces m_pLookUps only at the end, so an empty object list
    // or no open map leaves the previous lookups in place.
    auto pLookUps = std::make_unique<CLookUps>();
    if (a_objects.empty() || !pLookUps->map.OVwCopyMapInfo())
        return;
    const std::size_t nTold =
        ListSymbolsOfObjects(pLookUps->map, a_objects, [&](std::uint32_t a_nObject, COVwSymbolList& a_symbols) {
            auto pSymbols = std::make_unique<COVwSymbolList>();
            // Append moves the platform lists out of the callback's list, so this copy keeps its
            // records alive after the callback returns.
            pSymbols->Append(a_symbols);
            pLookUps->symbols[a_nObject] = std::move(pSymbols);
        });
    // What was not looked up is asked for by each call, as without.
    if (nTold < a_objects.size())
        TraceOVwError("OVwGetSymbolsByObjects()");
    // Their fields in one go too.
    std::vector<std::uint32_t> found;
    for (const auto& [nObject, pSymbols] : pLookUps->symbols)
        found.push_back(nObject);
    // One cache read covers all found objects and is shared by every list; objects the platform
    // did not tell have no entry and are asked for one by one later.
    auto pFields = std::make_shared<COVwFieldCache>();
    pFields->Read(found);
    for (auto& [nObject, pSymbols] : pLookUps->symbols)
        pSymbols->UseFields(pFields);
    m_pLookUps = std::move(pLookUps);
}

void COVwMapAdapter::Forget()
{
    m_pLookUps.reset();
}

COVwSymbolList* COVwMapAdapter::LookedUp(std::uint32_t a_nObject) const
{
    if (!m_pLookUps)
        return nullptr;
    const auto it = m_pLookUps->symbols.find(a_nObject);
    return it == m_pLookUps->symbols.end() ? nullptr : it->second.get();
}

void COVwMapAdapter::ForSymbolsOfObject(std::uint32_t a_nObject, const std::function<void(IMapSymbol&)>& a_each)
{
    // Once: what the calls change, the records looked up do not show.
    if (COVwSymbolList* pSymbols = LookedUp(a_nObject); pSymbols && m_pLookUps->changed.insert(a_nObject).second) {
        for (std::size_t i = 0; i < pSymbols->GetCount(); ++i) {
            // The wrapper refers to the map and the list element, which live only through this
            // call, so a_each must not keep it.
            COVwMapSymbol symbol(m_pLookUps->map, (*pSymbols)[i]);
            a_each(symbol);
        }
        return;
    }
    // A second call for an object, or one never looked up, reads the map and the object's symbols
    // afresh; with no open map or no symbols a_each is not called.
    COVwMap map;
    if (!map.OVwCopyMapInfo())
        return;
    COVwSymbolList symbols;
    if (!symbols.SetByObject(map, a_nObject))
        return;
    for (std::size_t i = 0; i < symbols.GetCount(); ++i) {
        COVwMapSymbol symbol(map, symbols[i]);
        a_each(symbol);
    }
}

std::vector<IMapwickMap::CPrinter> COVwMapAdapter::AppSymbols()
{
    COVwSymbolList symbols;
    ListAppSymbols(symbols);
    return Printers(symbols, 0, symbols.GetCount());
}

bool COVwMapAdapter::ListAppSymbols(COVwSymbolList& a_symbols)
{
    COVwMap map;
    return map.OVwCopyMapInfo() && map.ListAppSymbols(a_symbols, MapwickAppName().c_str());
}

std::vector<IMapwickMap::CPrinter> COVwMapAdapter::Printers(COVwSymbolList& a_symbols, std::size_t a_nFirst,
                                                            std::size_t a_nCount)
{
    std::vector<CPrinter> printers;
    // The end is clamped to the list: with 10 symbols, first 8 and count 5, nEnd = min(10, 8 +
    // min(5, 10)) = 10, so only symbols 8 and 9 become printers.
    const std::size_t nEnd = std::min(a_symbols.GetCount(), a_nFirst + std::min(a_nCount, a_symbols.GetCount()));
    a_symbols.ReadFields(a_nFirst, a_nCount);
    for (std::size_t i = a_nFirst; i < nEnd; ++i)
        printers.push_back({a_symbols[i].GetAddress(), a_symbols[i].GetObjectId()});
    return printers;
}

std::vector<std::string> COVwMapAdapter::AlertNames(std::uint32_t a_nObject)
{
    std::vector<std::string> names;
    // The names are fields of the object, which no call here changes.
    COVwSymbolList symbols;
    // Looked-up symbols serve here without marking the object changed, so a later
    // ForSymbolsOfObject still uses them.
    const COVwSymbolList* pSymbols = LookedUp(a_nObject);
    if (!pSymbols) {
        COVwMap map;
        if (!map.OVwCopyMapInfo() || !symbols.SetByObject(map, a_nObject))
            return names;
        symbols.ReadFields();
        pSymbols = &symbols;
    }
    if (pSymbols->GetCount() == 0)
        return names;
    // Only the first symbol is used: an IP node gives its host name, or its IP address when the
    // name is empty; an IPX node adds its IPX address, so a node of both kinds yields two names.
    const COVwSymbol& symbol = (*pSymbols)[0];
    if (symbol.IsIP()) {
        std::string strName = symbol.GetHostName();
        if (strName.empty())
            strName = symbol.GetAddressOf(symbols::kindIp);
        if (!strName.empty())
            names.push_back(strName);
    }
    if (symbol.IsIPX()) {
        const std::string strIpx = symbol.GetAddressOf(symbols::kindIpx);
        if (!strIpx.empty())
            names.push_back(strIpx);
    }
    return names;
}

void COVwMapAdapter::WriteAlertLine(std::int32_t a_nCode, const std::string& a_strName, const std::string& a_strText)
{
    // Written as "name: text"; a nonzero result from the platform is traced and otherwise ignored.
    if (OVwAlertMsg(a_nCode, (a_strName + ": " + a_strText).c_str()) != 0)
        TraceOVwError("OVwAlertMsg in COVwAlert::Write()");
}

void COVwMapAdapter::SendEvent(const std::string& a_strStation, std::int32_t a_nCode, const std::string& a_strName,
                               const std::string& a_strText)
{
    // Our platform library reaches IPv4 peers only: an IPX station address
    // fails to open like any other it cannot reach.
    const CAddressIp ip(a_strStation);
    // The station text is tried as IP first: an IP peer gets the trap port appended, an IPX peer
    // is used as formatted, and text that is neither sends nothing.
    const CAddressIpx ipx(a_strStation);
    std::string strPeer;
    if (ip.IsValid())
        strPeer = ip.Format() + ":" + std::to_string(TrapPort());
    else if (ipx.IsValid())
        strPeer = ipx.Format();
    else
        return;
    OVsnmpSession* pSession = OVsnmpOpen(kReadCommunity, strPeer.c_str(), OVSNMP_DEFAULT_RETRIES, 8,
                                         OVSNMP_DEFAULT_PORT, OVSNMP_DEFAULT_PORT, nullptr, nullptr);
    if (!pSession)
        return;
    pSession->session_flags = static_cast<std::uint16_t>((pSession->session_flags & ~0x04u) | 0x08u);
    if (OVsnmpPdu* pPdu = OVsnmpCreatePdu(OVSNMP_V2_TRAP)) {
        const CObjectId enterprise(kEventId);
        const std::int32_t nNine = 9;
        const CObjectId first("1.3.6.1.4.1.11.2.17.2.1.0");
        // The && chain stops at the first binding that fails, and then nothing is sent.
        const bool bBuilt =
            OVsnmpSetEnterprise(pPdu, enterprise.Data(), static_cast<std::uint32_t>(enterprise.GetCount())) &&
            OVsnmpAddTypedVarBind(pPdu, first.Data(), static_cast<std::uint32_t>(first.GetCount()), OVSNMP_INTEGER,
                                  &nNine, 4) &&
            AddText(pPdu, "1.3.6.1.4.1.11.2.17.2.2.0", a_strName) && AddText(pPdu, "1.3.6.1.4.1.11.2.17.2.3.0", "") &&
            AddText(pPdu, "1.3.6.1.4.1.11.2.17.2.4.0", "Lumet") &&
            AddText(pPdu, "1.3.6.1.4.1.11.2.17.2.4.0", AlertSeverityText(a_nCode)) &&
            AddText(pPdu, "1.3.6.1.4.1.11.2.17.2.4.0", a_strText);
        if (bBuilt)
            OVsnmpFreePdu(OVsnmpBlockingSend(pSession, pPdu));
        // Sent or not, the PDU is freed here, and the session is closed on every path past its
        // opening.
        OVsnmpFreePdu(pPdu);
    }
    OVsnmpClose(pSession);
}
