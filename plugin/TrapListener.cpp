/*
 * Receives SNMP notifications through the platform library's event session and turns them into
 * alerts. Open registers TrapCallback with a notification filter and applies the community and
 * security settings. The callback runs inside the library; it accepts SNMPv3 notifications, or
 * others whose community matches, and passes them to the listener held in g_pCurrent.
 * CTrapPlugIn::OnReceive finds the map object by the sender's address and starts a
 * CThreadLoadTrap. That thread completes each alert with a component name read from the sender,
 * stores its text and posts the highest severity per device to the main thread.
 */
#include "TrapListener.h"

#include <memory>

#include "AlertLoader.h"
#include "Communities.h"
#include "MapwickMessages.h"
#include "MibRequest.h"
#include "OVwMap.h"
#include "Report.h"
#include "ResourceStringTable.h"
#include "Trace.h"

namespace {

constexpr char kAppName[] = "Lumet_PLUGIN";
constexpr char kFilter[] = ".1.3.6.1.2.1.43.18.2.0.1";

// The listener whose session is open. The callback reaches it only through Current, and it is
// cleared on construction, on destruction and when the session closes.
CTrapListener* g_pCurrent = nullptr;

} // namespace

CTrapListener::CTrapListener() : m_strCommunity(kReadCommunity)
{
    // A new listener does not become current until Open.
    g_pCurrent = nullptr;
}

CTrapListener::~CTrapListener()
{
    g_pCurrent = nullptr;
}

CTrapListener* CTrapListener::Current()
{
    return g_pCurrent;
}

// The base listener ignores notifications; CTrapPlugIn supplies its own handling.
void CTrapListener::OnReceive(CMibRequest&) {}

BOOL CTrapListener::Open()
{
    // Set before the session opens so the callback can find the listener as soon as it runs; it
    // stays set even if opening fails.
    g_pCurrent = this;
    m_pSession = OVsnmpWEventOpen(nullptr, kAppName, TrapCallback, nullptr, kFilter);
    if (!m_pSession)
        return FALSE;
    m_pSession->session_flags = static_cast<std::uint16_t>(m_pSession->session_flags | 0x08u);
    OVsnmpEventSetCommunity(m_pSession, m_strCommunity.c_str());
    // Applies credentials stored before Open. m_bSecuritySet was false then because no session
    // existed, so the early return does not skip them.
    SetSecurity(m_security);
    return TRUE;
}

void CTrapListener::SetSecurity(const CSnmpSecurity& a_security)
{
    // An unchanged profile is skipped only once it has been applied to a session.
    if (m_bSecuritySet && a_security == m_security)
        return;
    m_bSecuritySet = m_pSession != nullptr;
    m_security = a_security;
    m_bV3Only = a_security.bV3TrapsOnly;
    if (!m_pSession)
        return;
    // The struct points into m_security's strings rather than holding copies.
    OVsnmpUsm usm{};
    usm.user = m_security.usm.user.c_str();
    usm.security_level = m_security.usm.nLevel;
    usm.auth_protocol = m_security.usm.nAuth;
    usm.auth_passphrase = m_security.usm.authPass.c_str();
    usm.priv_protocol = m_security.usm.nPriv;
    usm.priv_passphrase = m_security.usm.privPass.c_str();
    // Without a profile, null is passed. A failure is only traced, and the stored settings stay as
    // given.
    if (OVsnmpEventSetUsm(m_pSession, m_security.HasProfile() ? &usm : nullptr, m_bV3Only ? 1 : 0) != 0)
        Trace("CTrapListener::SetSecurity(), the SNMPv3 profile is not usable for traps: %s\n",
              OVsnmpErrorText(OVsnmpErrno));
}

void CTrapListener::SetCommunity(const std::string& a_strCommunity)
{
    m_strCommunity = a_strCommunity;
    if (m_pSession)
        OVsnmpEventSetCommunity(m_pSession, m_strCommunity.c_str());
}

BOOL CTrapListener::Close()
{
    // After the platform ended the session there is nothing to close.
    if (!g_pCurrent || !m_pSession)
        return TRUE;
    // Cleared after closing, so a later Close returns TRUE without calling the library again.
    const int nResult = OVsnmpClose(m_pSession);
    m_pSession = nullptr;
    return nResult == 0;
}

// When the guarded body throws, the PDU it would have freed is freed here instead.
void TrapCallback(int a_nReason, OVsnmpSession* a_pSession, OVsnmpPdu* a_pPdu, void* a_pData)
{
    // It runs inside the SNMP library's message dispatch: an exception
    // stops here, is traced, and the listener goes on.
    if (!winui::Guard("Mapwick's trap callback", [&] { OnTrapCallback(a_nReason, a_pSession, a_pPdu, a_pData); }))
        OVsnmpFreePdu(a_pPdu);
}

void OnTrapCallback(int a_nReason, OVsnmpSession* a_pSession, OVsnmpPdu* a_pPdu, void*)
{
    // A trap or inform without a PDU is ignored, but still reaches the final free.
    if ((a_nReason == OVSNMP_REASON_TRAP || a_nReason == OVSNMP_REASON_INFORM) && a_pPdu) {
        CMibRequest notification;
        notification.SetFromNotification(*a_pPdu);
        CTrapListener* pListener = CTrapListener::Current();
        // An SNMPv3 notification has been authenticated for the profile's
        // user by the library; the others carry the community.
        const bool bAccepted =
            pListener && (a_pPdu->version == 3 ||
                          (!pListener->IsV3Only() && notification.GetCommunity() == pListener->GetCommunity()));
        if (bAccepted)
            pListener->OnReceive(notification);
    } else if (a_nReason == OVSNMP_REASON_DROPPED) {
        OVsnmpEventDrops drops{};
        if (OVsnmpEventDropped(a_pSession, &drops) == 0) {
            // Widens each counter for the %llu format.
            const auto n = [](std::uint64_t a_n) { return static_cast<unsigned long long>(a_n); };
            // The total adds up five kinds of drop; unauthentic SNMPv3 drops are reported on their
            // own line.
            Trace("CTrapListener: dropped %llu notifications: %llu malformed, %llu of another kind, %llu of another "
                  "community, %llu with too many variables, %llu with the queue full\n",
                  n(drops.malformed + drops.filtered + drops.community + drops.oversized + drops.overflow),
                  n(drops.malformed), n(drops.filtered), n(drops.community), n(drops.oversized), n(drops.overflow));
            if (drops.unauthentic)
                Trace("CTrapListener: dropped %llu SNMPv3 notifications that do not authenticate for the profile's "
                      "user\n",
                      n(drops.unauthentic));
        }
    } else if (a_nReason == OVSNMP_REASON_CLOSE) {
        // The platform ended the session, so the listener forgets it and a later Close does
        // nothing.
        if (CTrapListener* pListener = CTrapListener::Current(); pListener && pListener->m_pSession == a_pSession)
            pListener->m_pSession = nullptr;
        OVsnmpClose(a_pSession);
        // No listener is current after a close, so later callbacks accept nothing.
        g_pCurrent = nullptr;
    }
    // Every reason ends with the PDU freed here, drops and closes included.
    OVsnmpFreePdu(a_pPdu);
}

void CTrapPlugIn::OnReceive(CMibRequest& a_notification)
{
    std::uint32_t nObject = 0;
    // Only IP and IPX senders can be matched; 0 means no object has that address.
    if (a_notification.IsIp())
        nObject = FindOwnObjectByIp(a_notification.GetAddress());
    else if (a_notification.IsIpx())
        nObject = FindOwnObjectByIpx(a_notification.GetAddress());
    if (nObject == 0) {
        if (a_notification.IsIp())
            Trace("***cannot find ip-address: %s\n", a_notification.GetAddress().c_str());
        else if (a_notification.IsIpx())
            Trace("***cannot find ipx-address: %s\n", a_notification.GetAddress().c_str());
        else
            Trace("***cannot find ?~address\n");
        return;
    }
    // Tied to the map open now; the thread's messages carry this map id.
    auto pThread = std::make_unique<CThreadLoadTrap>(m_context, nObject, m_context.core.MapId());
    pThread->SetTrap(a_notification);
    // If the thread cannot start, the notification is dropped and wakePrinter is not called.
    if (!pThread->CreateThread())
        return;
    Trace("CTrapPlugIn::OnReceive(), CreateThread, m_hThread: %u\n", TraceHandleNumber(pThread->GetThreadHandle()));
    // Handed to the waiting list, which keeps the thread after this call returns.
    m_context.waiting.Add(std::move(pThread));
    // Called only when set, and only after the thread has been queued.
    if (m_context.wakePrinter)
        m_context.wakePrinter(nObject);
}

void CThreadLoadTrap::SetTrap(CMibRequest& a_notification)
{
    m_strAddress = a_notification.GetAddress();
    // Alerts are keyed by a pair whose first member InitInstance treats as the device when
    // grouping severities.
    FileNotificationAlerts(a_notification.Values(), m_alerts);
}

void CThreadLoadTrap::loadSupplementData(CPrinterAlert& a_alert)
{
    // The name comes from the sender, through the platform library only.
    CMibRequest request;
    if (!SetRequestAddress(request, m_strAddress))
        return;
    request.SetAccessMode(accessPlatform);
    const CMapwickSettings settings = m_context.core.Settings().Get();
    ReadPrinter(settings.security, m_context.core.Versions(), m_strAddress, request,
                [&](CMibRequest& a_r) { return LoadComponentName(a_r, a_alert) || a_r.GetErrorFlag() == 0; });
}

BOOL CThreadLoadTrap::InitInstance()
{
    CThreadModaless::InitInstance();
    std::map<std::int32_t, std::int32_t> highest;
    for (auto& [key, alert] : m_alerts) {
        Trace("CThreadLoadTrap::InitInstance(), Message: %s, Name: %s, loadSupplementData() start....\n",
              alert.m_strMessage.c_str(), alert.m_strComponentName.c_str());
        loadSupplementData(alert);
        alert.m_strMessage = AlertText(alert, rulesMapwickTrap, ResourceStrings());
        Trace("CThreadLoadTrap::InitInstance(), stMessage: %s, Name: %s, loadSupplementData() end\n",
              alert.m_strMessage.c_str(), alert.m_strComponentName.c_str());
        // Each device starts at 1, and HigherSeverity raises that value with each of its alerts.
        auto [it, bNew] = highest.emplace(key.first, 1);
        it->second = HigherSeverity(it->second, alert.m_nSeverity);
        // Text is stored per object and per key pair before any summary message goes out.
        m_context.core.Alerts().AddText(m_nObject, key.first, key.second, alert.m_strMessage);
    }
    for (const auto& [nDevice, nHighest] : highest)
        m_context.Post(g_nMsgRequestWriteAlertMessage, ObjectParam(m_nMapId, m_nObject), ValueParam(nHighest, nDevice));
    return FALSE;
}
