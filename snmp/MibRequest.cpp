/*
 * Carries out one MIB request over either the platform library or the gateway. Load (get),
 * LoadEntry (walk) and Store (set) each call Start, which resets the error state, traces the
 * request and stops early when there are no values or no address. They then choose a transport
 * from m_nAccessMode and pass its result through Finish. Load and LoadEntry may rewrite
 * m_nAccessMode so that later calls go straight to the transport that answered. An IPX address
 * also carries the gateway address derived from it.
 */
#include "MibRequest.h"

#include "Trace.h"

const char* MibAccessModeName(std::int32_t a_nMode)
{
    switch (a_nMode) {
    case accessAuto: return "accessAuto";
    case accessPlatform: return "accessPlatform";
    case accessGateway: return "accessGateway";
    case accessPlatformFirst: return "accessPlatformFirst";
    // Callers must check for null; an unknown mode has no name.
    default: return nullptr;
    }
}

// The error fields are left here; Start clears them at every request.
void CMibRequest::Reset()
{
    m_values.clear();
    m_strAddress.clear();
    m_strGatewayAddress.clear();
    m_nAddressKind = addressNone;
    m_nAccessMode = accessAuto;
}

void CMibRequest::SetIpAddress(std::string_view a_address)
{
    m_strAddress = a_address;
    // Clearing this keeps an earlier IPX request's gateway address from staying attached to an IP
    // address.
    m_strGatewayAddress.clear();
    m_nAddressKind = addressIp;
}

void CMibRequest::SetIpxAddress(std::string_view a_address)
{
    m_strAddress = a_address;
    m_strGatewayAddress = MibGatewayAddress(a_address);
    m_nAddressKind = addressIpx;
}

bool SetRequestAddress(CMibRequest& a_request, std::string_view a_address)
{
    // The dot is tested first, so text holding both a dot and a colon is taken as IP. Text with
    // neither leaves the request unchanged and returns false.
    if (a_address.find('.') != std::string_view::npos)
        a_request.SetIpAddress(a_address);
    else if (a_address.find(':') != std::string_view::npos)
        a_request.SetIpxAddress(a_address);
    else
        return false;
    return true;
}

void CMibRequest::MarkAllUnavailable()
{
    for (CMibValue& value : m_values)
        value.SetUnavailable();
}

bool CMibRequest::Start(Operation a_op, int& a_nResult)
{
    // Clearing these first makes the flags describe this call only.
    m_nErrorFlag = 0;
    m_nPlatformError = 0;
    m_v3Events = CV3Events{};
    if (MibTraceLog().IsOn()) {
        for (const CMibValue& value : m_values) {
            std::string id = value.GetIdentifier().Format();
            TraceMib(a_op == Operation::Get ? "Load(), id: %s\n" : "LoadEntry(), id: %s\n", id.c_str());
            if (a_op != Operation::Set)
                continue;
            const std::int32_t nType = value.GetType();
            const char* name = MibTypeName(nType);
            if (name && nType != typeNull && nType != typeUnavailable)
                TraceMib("%s\n", name);
            else
                TraceMib("type is unknown(%d)\n", static_cast<int>(nType));
        }
    }
    // With nothing to ask, no transport is called and the result is 0.
    if (m_values.empty()) {
        a_nResult = 0;
        return false;
    }
    // Without an address the values are marked unavailable, so callers do not read stale data.
    if (m_strAddress.empty()) {
        MarkAllUnavailable();
        a_nResult = 0;
        return false;
    }
    return true;
}

int CMibRequest::GatewayRefusesV3(Operation a_op)
{
    TraceMib("Gateway: SNMPv3 asked for, but the gateway speaks SNMPv1 only Addr=%s\n", m_strAddress.c_str());
    // A walk's values are the rows found, so they are dropped; a get keeps its identifiers but
    // marks them unavailable.
    if (a_op == Operation::Walk)
        m_values.clear();
    else
        MarkAllUnavailable();
    return -1;
}

int CMibRequest::Finish(int a_nTransportResult)
{
    // For example, a platform get that fails with no gateway fallback makes Load return 0 and
    // leaves m_nErrorFlag at 1. Any other result passes through unchanged.
    if (a_nTransportResult == -1) {
        m_nErrorFlag = 1;
        return 0;
    }
    return a_nTransportResult;
}

int CMibRequest::Load()
{
    int nResult = 0;
    if (!Start(Operation::Get, nResult))
        return nResult;
    switch (m_nAccessMode) {
    case accessAuto:
        // The mode is pinned to whichever transport ends up being used, so the next Load does not
        // try the platform again after it has fallen back.
        m_nAccessMode = accessPlatform;
        nResult = PlatformGet();
        if (nResult == -1 && FallsBackToGateway()) {
            m_nAccessMode = accessGateway;
            nResult = GatewayGet();
        }
        break;
    case accessPlatform:
        nResult = PlatformGet();
        break;
    case accessGateway:
        nResult = m_bV3 ? GatewayRefusesV3(Operation::Get) : GatewayGet();
        break;
    case accessPlatformFirst:
        nResult = PlatformGet();
        // A failure without fallback keeps accessPlatformFirst, so the next call tries the
        // platform again.
        if (nResult != -1) {
            m_nAccessMode = accessPlatform;
        } else if (!FallsBackToGateway()) {
            MarkAllUnavailable();
        } else {
            m_nAccessMode = accessGateway;
            nResult = GatewayGet();
        }
        break;
    default:
        // A mode outside the enumeration reaches no transport.
        MarkAllUnavailable();
        nResult = -1;
        break;
    }
    return Finish(nResult);
}

int CMibRequest::LoadEntry()
{
    int nResult = 0;
    if (!Start(Operation::Walk, nResult))
        return nResult;
    switch (m_nAccessMode) {
    case accessAuto:
        // Unlike Load, a walk in automatic mode has no gateway fallback.
        m_nAccessMode = accessPlatform;
        nResult = PlatformWalk();
        break;
    case accessPlatform:
        nResult = PlatformWalk();
        break;
    case accessGateway:
        nResult = m_bV3 ? GatewayRefusesV3(Operation::Walk) : GatewayWalk();
        break;
    case accessPlatformFirst:
        nResult = PlatformWalk();
        if (nResult != -1) {
            m_nAccessMode = accessPlatform;
        } else if (!FallsBackToGateway()) {
            m_values.clear();
        } else {
            m_nAccessMode = accessGateway;
            nResult = GatewayWalk();
        }
        break;
    default:
        m_values.clear();
        nResult = -1;
        break;
    }
    return Finish(nResult);
}

int CMibRequest::Store()
{
    int nResult = 0;
    if (!Start(Operation::Set, nResult))
        return nResult;
    // There is no set through the gateway: every mode sets through the
    // platform library, and the mode stays as it is.
    return Finish(PlatformSet());
}
