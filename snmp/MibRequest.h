// CMibRequest: the one SNMP client object of both programs. The caller fills
// in a target address, a community and a list of values carrying the
// identifiers wanted, then runs Load (get), LoadEntry (walk of one subtree)
// or Store (set). The result always comes back the same way: the list
// filled with typed values, a count, and an error flag for a request that
// failed as a whole.
//
// Two transports exist: the platform SNMP library (ovsnmp) and the maker's
// MIB gateway. The access mode picks one, and a mode that may fall back
// records the transport that answered, so the caller can keep using it.
// Each operation opens its own platform session and releases every PDU and
// session before it returns, on every path.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "MibValue.h"

enum MibAccessMode : std::int32_t {
    accessAuto = 0,
    accessPlatform = 1,
    accessGateway = 2,
    accessPlatformFirst = 3,
};

enum MibAddressKind : std::int32_t {
    addressNone = 0,
    addressIp = 1,
    addressIpx = 2,
};

// "accessAuto" ...; nullptr for a value outside the enumeration.
const char* MibAccessModeName(std::int32_t a_nMode);

// The form in which the gateway takes an IPX address: network and node
// written together, from any text CAddressIpx takes. A text that is no IPX
// address is taken as it is, so that it reaches no printer.
std::string MibGatewayAddress(std::string_view a_ipx);

using CMibValueList = std::list<CMibValue>;

// SNMPv3 with the user-based security model, for the platform transport.
// The numbers are the platform library's (OVSNMP_SEC_..., OVSNMP_AUTH_...,
// OVSNMP_PRIV_...).
struct CMibUsm {
    std::string user;
    int nLevel = 1;  // noAuthNoPriv
    int nAuth = 0;
    std::string authPass;
    int nPriv = 0;
    std::string privPass;
    std::string contextName;
    std::vector<std::uint8_t> contextEngineId;  // empty: the agent's engine

    bool operator==(const CMibUsm&) const = default;
};

// A text for a platform error number (GetPlatformError), never null.
const char* MibPlatformErrorText(int a_nError);

class CMibRequest;

// Sets a request's address from an address text as the programs keep it (a
// map symbol's, a notification sender's, the status window's): a text with a
// dot is an IP address, else one with a colon an IPX address. False, and the
// request unchanged, for a text that is neither.
bool SetRequestAddress(CMibRequest& a_request, std::string_view a_address);

struct OVsnmpPdu;
struct OVsnmpCancel;

class CMibRequest {
public:
    CMibRequest() = default;
    ~CMibRequest() { Reset(); }
    CMibRequest(const CMibRequest&) = delete;
    CMibRequest& operator=(const CMibRequest&) = delete;

    // Empties the list and the address; no address kind, accessAuto.
    void Reset();
    // A received notification as a request: its community, its sender's
    // address (an IP address; none when the sender is 0.0.0.0) and one value
    // per variable, decoded as a get decodes them.
    void SetFromNotification(const OVsnmpPdu& a_notification);

    void SetIpAddress(std::string_view a_address);
    void SetIpxAddress(std::string_view a_address);
    bool IsIp() const { return m_nAddressKind == addressIp; }
    bool IsIpx() const { return m_nAddressKind == addressIpx; }
    MibAddressKind GetAddressKind() const { return m_nAddressKind; }
    const std::string& GetAddress() const { return m_strAddress; }
    // The IPX address in the form the gateway takes.
    const std::string& GetGatewayAddress() const { return m_strGatewayAddress; }

    void SetCommunity(std::string_view a_community) { m_strCommunity = a_community; }
    const std::string& GetCommunity() const { return m_strCommunity; }

    // SNMPv3 instead of the community (kept by Reset). The gateway speaks
    // SNMPv1 only: with SNMPv3 set, a request in accessGateway fails, and
    // the modes that fall back to the gateway do not.
    void SetUsm(const CMibUsm& a_usm)
    {
        m_usm = a_usm;
        m_bV3 = true;
    }
    void ClearUsm()
    {
        m_usm = CMibUsm{};
        m_bV3 = false;
    }
    bool IsV3() const { return m_bV3; }

    // After a request that failed on the platform transport: the platform
    // library's error number (MibPlatformErrorText tells it); else 0.
    int GetPlatformError() const { return m_nPlatformError; }
    // What the last request's SNMPv3 exchanges did (all false for SNMPv1).
    struct CV3Events {
        bool bDiscovered = false;
        bool bResynchronised = false;
        bool bRediscovered = false;
    };
    const CV3Events& GetV3Events() const { return m_v3Events; }

    void SetAccessMode(MibAccessMode a_nMode) { m_nAccessMode = a_nMode; }
    // After a request: the transport that answered (or was tried last).
    MibAccessMode GetAccessMode() const { return m_nAccessMode; }

    // Sends again after a time-out on the platform transport: -1 (the
    // default) as the platform library's default, 0 for one try only.
    void SetRetries(int a_nRetries) { m_nRetries = a_nRetries; }
    // Ends the request's platform exchanges at once when the cancel is
    // set, and keeps a cancelled request from going on to the gateway.
    // The cancel is the caller's and outlives the request's operations.
    void SetCancel(OVsnmpCancel* a_pCancel) { m_pCancel = a_pCancel; }
    bool IsCancelled() const;

    // 1 when the last request failed as a whole, else 0; 1 in a new object.
    int GetErrorFlag() const { return m_nErrorFlag; }

    CMibValueList& Values() { return m_values; }
    const CMibValueList& Values() const { return m_values; }

    // Get of every value in the list; the count of values obtained.
    int Load();
    // Walk of the subtree under the list's only value; afterwards the list
    // holds the rows found. The count of rows.
    int LoadEntry();
    // Set of every value in the list; the count the printer confirmed.
    int Store();

private:
    enum class Operation { Get, Walk, Set };

    // The common start: false when the operation ends right there (a_nResult
    // then holds what it returns).
    bool Start(Operation a_op, int& a_nResult);
    int Finish(int a_nTransportResult);

    // Platform transport (MibRequestPlatform.cpp).
    int PlatformGet();
    int PlatformWalk();
    int PlatformSet();
    // Gateway transport (MibRequestGateway.cpp).
    int GatewayRefusesV3(Operation a_op);
    int GatewayGet();
    int GatewayWalk();
    // The address pair, the channel and the maker check on an open handle.
    bool GatewayOpen(std::int32_t a_hGateway, bool a_bWalk);

    // Whether a platform failure changes the list itself: not in
    // accessPlatformFirst, where the gateway gets the list next.
    bool PlatformFailureTouchesList() const
    {
        return m_nAccessMode == accessAuto || m_nAccessMode == accessPlatform || m_bV3;
    }
    // Whether a platform failure goes on to the gateway (not with SNMPv3).
    bool FallsBackToGateway() const { return !m_bV3 && !IsCancelled(); }
    // The platform session for this request's security; traced on failure.
    struct OVsnmpSession* OpenPlatformSession(const char* a_operation);
    // One exchange on it; its SNMPv3 events and a failure are traced.
    OVsnmpPdu* PlatformSend(struct OVsnmpSession* a_session, OVsnmpPdu* a_request, const char* a_operation);
    void MarkAllUnavailable();

    CMibValueList m_values;
    int m_nErrorFlag = 1;
    MibAccessMode m_nAccessMode = accessAuto;
    std::string m_strAddress;
    MibAddressKind m_nAddressKind = addressNone;
    std::string m_strGatewayAddress;
    std::string m_strCommunity;
    CMibUsm m_usm;
    bool m_bV3 = false;
    int m_nPlatformError = 0;
    CV3Events m_v3Events;
    int m_nRetries = -1;
    OVsnmpCancel* m_pCancel = nullptr;
};
