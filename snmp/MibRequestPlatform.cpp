// The platform side of CMibRequest: get, walk and set through our platform
// SNMP library (ovsnmp). Sessions and PDUs are held by owning handles, so
// that every path out of an operation releases them.
#include <cstdio>
#include <memory>
#include <vector>

#include "MibRequest.h"
#include "OVsnmp.h"
#include "Trace.h"
#include "WalkLimits.h"

namespace {

struct PduDeleter {
    void operator()(OVsnmpPdu* a_pdu) const { OVsnmpFreePdu(a_pdu); }
};
struct SessionDeleter {
    void operator()(OVsnmpSession* a_session) const { OVsnmpClose(a_session); }
};
using CPdu = std::unique_ptr<OVsnmpPdu, PduDeleter>;
using CSession = std::unique_ptr<OVsnmpSession, SessionDeleter>;

// Sessions are opened with a callback that does nothing: every answer is
// taken by the blocking send, and strays are not wanted.
void IgnoreCallback(int, OVsnmpSession*, OVsnmpPdu*, void*) {}

std::string HexText(const std::uint8_t* a_pb, std::size_t a_n)
{
    std::string text;
    char hex[4];
    for (std::size_t i = 0; i < a_n; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", a_pb[i]);
        text += hex;
    }
    return text;
}

bool AddNull(OVsnmpPdu* a_pdu, const CObjectId& a_oid)
{
    return OVsnmpAddNullVarBind(a_pdu, a_oid.Data(), static_cast<std::uint32_t>(a_oid.GetCount())) != 0;
}

CObjectId VariableId(const OVsnmpVarBind& a_var)
{
    CObjectId oid;
    for (std::uint32_t i = 0; a_var.oid && i < a_var.oid_length; ++i)
        oid.Append(a_var.oid[i]);
    return oid;
}

enum class Decoded {
    Value,        // the value now holds the variable's value
    NoValue,      // the variable carries none: an SNMPv2 exception, contents
                  // that did not decode, or a value of the wrong size
    UnknownType,  // a type we do not know; the value is left as it was
};

// Decodes one response variable into a value.
Decoded DecodeVariable(const OVsnmpVarBind& a_var, CMibValue& a_value)
{
    const std::int32_t nLength = static_cast<std::int32_t>(a_var.val_len);
    switch (a_var.type) {
    case OVSNMP_INTEGER:
        if (!a_var.val.integer)
            return Decoded::NoValue;
        a_value.StoreNumber(static_cast<std::uint32_t>(*a_var.val.integer));
        a_value.SetTypeAndLength(typeInteger, 4);
        return Decoded::Value;
    case OVSNMP_BIT_STRING:
        a_value.StoreBytes(a_var.val.string, a_var.val_len);
        a_value.SetTypeAndLength(typeBitString, nLength);
        return Decoded::Value;
    case OVSNMP_OCTET_STRING:
        a_value.StoreBytesZ(a_var.val.string, a_var.val_len);
        a_value.SetTypeAndLength(typeOctetString, nLength);
        return Decoded::Value;
    case OVSNMP_NULL:
        a_value.SetNull();
        return Decoded::Value;
    case OVSNMP_OBJECT_ID: {
        // An empty identifier is no identifier: shown, it would read as one.
        if (!a_var.val.objid || a_var.val_len == 0)
            return Decoded::NoValue;
        std::size_t nText = a_value.StoreObjectId(a_var.val.objid, a_var.val_len);
        a_value.SetTypeAndLength(typeObjectIdentifier, static_cast<std::int32_t>(nText));
        return Decoded::Value;
    }
    case OVSNMP_IPADDRESS:
        // Anything but 4 bytes would be printed as an address it is not.
        if (!a_var.val.string || a_var.val_len != 4)
            return Decoded::NoValue;
        a_value.StoreBytes(a_var.val.string, a_var.val_len);
        a_value.SetTypeAndLength(typeIpAddress, nLength);
        return Decoded::Value;
    case OVSNMP_COUNTER:
    case OVSNMP_GAUGE:
    case OVSNMP_TIMETICKS:
        if (!a_var.val.unsigned32)
            return Decoded::NoValue;
        a_value.StoreNumber(*a_var.val.unsigned32);
        a_value.SetTypeAndLength(a_var.type == OVSNMP_COUNTER ? typeCounter
                                 : a_var.type == OVSNMP_GAUGE ? typeGauge
                                                              : typeTimeTickes,
                                 4);
        return Decoded::Value;
    case OVSNMP_OPAQUE:
        a_value.StoreBytes(a_var.val.string, a_var.val_len);
        a_value.SetTypeAndLength(typeOpaque, nLength);
        return Decoded::Value;
    case OVSNMP_COUNTER64:
        if (!a_var.val.counter64 || a_var.val_len != 8)
            return Decoded::NoValue;
        // Both halves are kept: the value holds the low word and the high
        // word its upper half.
        a_value.StoreNumber(a_var.val.counter64->low, a_var.val.counter64->high);
        a_value.SetTypeAndLength(typeCounter64, 4);
        return Decoded::Value;
    case OVSNMP_NOSUCHOBJECT:
    case OVSNMP_NOSUCHINSTANCE:
    case OVSNMP_ENDOFMIBVIEW:
        return Decoded::NoValue;
    default:
        return Decoded::UnknownType;
    }
}

bool IsException(std::uint8_t a_type)
{
    return a_type == OVSNMP_NOSUCHOBJECT || a_type == OVSNMP_NOSUCHINSTANCE || a_type == OVSNMP_ENDOFMIBVIEW;
}

// Adds one value to a set PDU as its platform type. False when the value's
// type has no platform form (it is then left out) or the add failed; a_bLeftOut
// tells which.
bool AddTyped(OVsnmpPdu* a_pdu, const CMibValue& a_value, bool& a_bLeftOut)
{
    a_bLeftOut = false;
    const CObjectId& oid = a_value.GetIdentifier();
    const std::uint32_t nOid = static_cast<std::uint32_t>(oid.GetCount());
    std::uint32_t dwNumber = a_value.GetNumber();
    int nPlatformType = 0;
    switch (a_value.GetType()) {
    case typeInteger: nPlatformType = OVSNMP_INTEGER; break;
    case typeUnsignedInteger: nPlatformType = OVSNMP_GAUGE; break;
    case typeCounter: nPlatformType = OVSNMP_COUNTER; break;
    case typeGauge: nPlatformType = OVSNMP_GAUGE; break;
    case typeTimeTickes: nPlatformType = OVSNMP_TIMETICKS; break;
    case typeBitString:
    case typeOctetString:
    case typeIpAddress:
    case typeOpaque: {
        const std::uint8_t tag = a_value.GetType() == typeBitString     ? OVSNMP_BIT_STRING
                                 : a_value.GetType() == typeOctetString ? OVSNMP_OCTET_STRING
                                 : a_value.GetType() == typeIpAddress   ? OVSNMP_IPADDRESS
                                                                        : OVSNMP_OPAQUE;
        return OVsnmpAddTypedVarBind(a_pdu, oid.Data(), nOid, tag, a_value.GetBytes(),
                                     static_cast<std::uint32_t>(a_value.GetByteCount())) != 0;
    }
    case typeNull:
        return OVsnmpAddTypedVarBind(a_pdu, oid.Data(), nOid, OVSNMP_NULL, nullptr, 0) != 0;
    case typeObjectIdentifier: {
        // Held as dotted text; the platform takes the sub-identifiers.
        CObjectId value;
        a_value.GetObjectId(value);
        return OVsnmpAddTypedVarBind(a_pdu, oid.Data(), nOid, OVSNMP_OBJECT_ID, value.Data(),
                                     static_cast<std::uint32_t>(value.GetCount())) != 0;
    }
    case typeCounter64: {
        OVsnmpCounter64 c{a_value.GetHighWord(), a_value.GetNumber()};
        return OVsnmpAddTypedVarBind(a_pdu, oid.Data(), nOid, OVSNMP_COUNTER64, &c, 8) != 0;
    }
    default:
        a_bLeftOut = true;
        return false;
    }
    return OVsnmpAddTypedVarBind(a_pdu, oid.Data(), nOid, nPlatformType, &dwNumber, 4) != 0;
}

std::size_t CountVariables(const OVsnmpPdu& a_pdu)
{
    std::size_t n = 0;
    for (const OVsnmpVarBind* var = a_pdu.variables; var; var = var->next_variable)
        ++n;
    return n;
}

// Sends the request; while the agent answers with an error status that
// names a variable, sends it again without that variable, so that a request
// of n values takes at most n + 1 exchanges. The platform rebuilds the
// request from the one sent, never from the answer; the count here holds
// the promise whatever the platform does. Returns the error-free response,
// or null: then a_bNoResponse tells whether it was a send that failed (with
// the platform's error number in a_nSendError) rather than the agent.
template <typename Send>
CPdu ExchangeDroppingRefused(const Send& a_send, CPdu a_request, int a_nCommand, bool& a_bNoResponse,
                             int& a_nSendError)
{
    a_bNoResponse = false;
    const std::size_t nMaxExchanges = CountVariables(*a_request) + 1;
    for (std::size_t nExchange = 1;; ++nExchange) {
        CPdu response(a_send(a_request.get()));
        if (!response) {
            a_nSendError = OVsnmpErrno;
            a_bNoResponse = true;
            return nullptr;
        }
        a_request.reset();
        if (response->error_status == OVSNMP_ERR_STATUS_NOERROR)
            return response;
        if (response->error_index == 0 || !response->variables)
            return nullptr;
        if (nExchange >= nMaxExchanges)
            return nullptr;
        // The fixed PDU replaces the response, which it takes over.
        OVsnmpPdu* fixed = OVsnmpFixPdu(response.get(), a_nCommand);
        if (!fixed)
            return nullptr;
        response.release();
        a_request.reset(fixed);
    }
}

} // namespace

void CMibRequest::SetFromNotification(const OVsnmpPdu& a_notification)
{
    Reset();
    m_strCommunity.assign(reinterpret_cast<const char*>(a_notification.community),
                          a_notification.community ? a_notification.community_len : 0);
    const std::uint8_t* pb = a_notification.source_addr;
    if (pb[0] || pb[1] || pb[2] || pb[3]) {
        SetIpAddress(std::to_string(pb[0]) + "." + std::to_string(pb[1]) + "." + std::to_string(pb[2]) + "." +
                     std::to_string(pb[3]));
    } else if (a_notification.source_is_ipx) {
        // Network and node in upper-case hex: the text CAddressIpx reads back.
        char text[32] = {};
        const std::uint8_t* net = a_notification.source_ipx_network;
        const std::uint8_t* node = a_notification.source_ipx_node;
        std::snprintf(text, sizeof text, "%02X%02X%02X%02X:%02X%02X%02X%02X%02X%02X", net[0], net[1], net[2], net[3],
                      node[0], node[1], node[2], node[3], node[4], node[5]);
        SetIpxAddress(text);
    }
    for (const OVsnmpVarBind* pVar = a_notification.variables; pVar; pVar = pVar->next_variable) {
        CMibValue value(VariableId(*pVar));
        DecodeVariable(*pVar, value);
        m_values.push_back(std::move(value));
    }
}

bool CMibRequest::IsCancelled() const
{
    return OVsnmpIsCancelled(m_pCancel) != 0;
}

const char* MibPlatformErrorText(int a_nError)
{
    return OVsnmpErrorText(a_nError);
}

OVsnmpSession* CMibRequest::OpenPlatformSession(const char* a_operation)
{
    const int nRetries = m_nRetries < 0 ? OVSNMP_DEFAULT_RETRIES : m_nRetries;
    static int s_nScratch = 0;
    OVsnmpSession* session = nullptr;
    if (m_bV3) {
        OVsnmpUsm usm{};
        usm.user = m_usm.user.c_str();
        usm.security_level = m_usm.nLevel;
        usm.auth_protocol = m_usm.nAuth;
        usm.auth_passphrase = m_usm.authPass.c_str();
        usm.priv_protocol = m_usm.nPriv;
        usm.priv_passphrase = m_usm.privPass.c_str();
        usm.context_name = m_usm.contextName.c_str();
        usm.context_engine_id = m_usm.contextEngineId.empty() ? nullptr : m_usm.contextEngineId.data();
        usm.context_engine_id_len = static_cast<std::uint32_t>(m_usm.contextEngineId.size());
        session = OVsnmpOpenV3(&usm, m_strAddress.c_str(), nRetries, 8, OVSNMP_DEFAULT_PORT, OVSNMP_DEFAULT_PORT,
                               IgnoreCallback, &s_nScratch);
    } else {
        session = OVsnmpOpen(m_strCommunity.c_str(), m_strAddress.c_str(), nRetries, 8, OVSNMP_DEFAULT_PORT,
                             OVSNMP_DEFAULT_PORT, IgnoreCallback, &s_nScratch);
    }
    if (!session) {
        m_nPlatformError = OVsnmpErrno;
        OVsnmpClose(nullptr);
        TraceMib("%s:OVsnmpOpen ErrNO.=%d\n Commuity=%s Addr=%s\n", a_operation, m_nPlatformError,
                 m_strCommunity.c_str(), m_strAddress.c_str());
        if (m_bV3)
            TraceMib("SNMPv3: %s User=%s Addr=%s\n", OVsnmpErrorText(m_nPlatformError), m_usm.user.c_str(),
                     m_strAddress.c_str());
        return nullptr;
    }
    session->session_flags &= static_cast<std::uint16_t>(~OVSNMP_SF_DELIVER_STRAYS);
    session->session_flags |= OVSNMP_SF_NO_INHERIT;
    OVsnmpSetCancel(session, m_pCancel);
    return session;
}

OVsnmpPdu* CMibRequest::PlatformSend(OVsnmpSession* a_session, OVsnmpPdu* a_request, const char* a_operation)
{
    OVsnmpPdu* response = OVsnmpBlockingSend(a_session, a_request);
    const int nError = response ? 0 : OVsnmpErrno;
    if (!response)
        m_nPlatformError = nError;
    OVsnmpV3Info info{};
    if (m_bV3 && OVsnmpGetV3Info(a_session, &info) == 0) {
        m_v3Events.bDiscovered = m_v3Events.bDiscovered || info.discovered;
        m_v3Events.bResynchronised = m_v3Events.bResynchronised || info.resynchronised;
        m_v3Events.bRediscovered = m_v3Events.bRediscovered || info.rediscovered;
        const std::string engine = HexText(info.engine_id, info.engine_id_len);
        if (info.discovered)
            TraceMib("SNMPv3: engine discovered EngineID=%s Boots=%u Time=%u Addr=%s\n", engine.c_str(),
                     info.engine_boots, info.engine_time, m_strAddress.c_str());
        if (info.rediscovered)
            TraceMib("SNMPv3: engine id changed, discovered again EngineID=%s Boots=%u Time=%u Addr=%s\n",
                     engine.c_str(), info.engine_boots, info.engine_time, m_strAddress.c_str());
        if (info.resynchronised)
            TraceMib("SNMPv3: time window resynchronised Boots=%u Time=%u Addr=%s\n", info.engine_boots,
                     info.engine_time, m_strAddress.c_str());
        if (info.dropped)
            TraceMib("SNMPv3: %u answer(s) dropped: not authentic or not ours Addr=%s\n", info.dropped,
                     m_strAddress.c_str());
    }
    if (!response) {
        TraceMib("%s:OVsnmpBlockingSend ErrNO.=%d\n ", a_operation, nError);
        if (m_bV3)
            TraceMib("SNMPv3: %s User=%s Addr=%s\n", OVsnmpErrorText(nError), m_usm.user.c_str(),
                     m_strAddress.c_str());
    }
    // The caller reads the error number after this.
    OVsnmpErrno = nError;
    return response;
}

int CMibRequest::PlatformGet()
{
    auto fail = [this] {
        if (PlatformFailureTouchesList())
            MarkAllUnavailable();
        return -1;
    };
    CSession session(OpenPlatformSession("OVsnmpGet"));
    if (!session)
        return fail();

    CPdu request(OVsnmpCreatePdu(OVSNMP_GET_REQ));
    if (!request)
        return fail();
    for (CMibValue& value : m_values) {
        if (value.GetIdentifier().IsEmpty()) {
            value.SetUnavailable();
            continue;
        }
        if (!AddNull(request.get(), value.GetIdentifier()))
            return fail();
    }

    bool bNoResponse = false;
    int nSendError = 0;
    auto send = [this, &session](OVsnmpPdu* a_request) {
        return PlatformSend(session.get(), a_request, "OVsnmpGet");
    };
    CPdu response = ExchangeDroppingRefused(send, std::move(request), OVSNMP_GET_REQ, bNoResponse, nSendError);
    if (!response) {
        session.reset();
        return fail();
    }
    // Each value takes the first variable of its identifier: an agent that
    // repeats a variable does not make one value count twice.
    int nCount = 0;
    for (CMibValue& value : m_values) {
        value.SetUnavailable();
        for (const OVsnmpVarBind* var = response->variables; var; var = var->next_variable) {
            if (VariableId(*var) != value.GetIdentifier())
                continue;
            const Decoded result = DecodeVariable(*var, value);
            if (result == Decoded::NoValue)
                value.SetUnavailable();
            else
                ++nCount;
            break;
        }
    }
    return nCount;
}

int CMibRequest::PlatformWalk()
{
    // On a failure the list is emptied, except in accessPlatformFirst, where
    // the gateway walks next from the same start value: rows found before
    // the failure are dropped again so that the gateway gets the list as
    // it was.
    auto fail = [this] {
        if (PlatformFailureTouchesList())
            m_values.clear();
        else if (!m_values.empty())
            m_values.resize(1);
        return -1;
    };
    CSession session(OpenPlatformSession("OVsnmpGetNext"));
    if (!session)
        return fail();
    if (m_values.size() != 1) {
        session.reset();
        TraceMib("OVsnmpGetNext NO LIST");
        if (PlatformFailureTouchesList())
            m_values.clear();
        return -1;
    }
    const CObjectId start = m_values.front().GetIdentifier();
    if (start.IsEmpty()) {
        session.reset();
        return fail();
    }
    const std::size_t nStart = start.GetCount();
    {
        std::string text = start.Format();
        TraceMib("OVsnmpGetNext-->StartOID=%s\n", text.c_str());
    }

    CObjectId current = start;
    int nCount = 0;
    std::size_t nBytes = 0;
    for (;;) {
        CPdu request(OVsnmpCreatePdu(OVSNMP_GETNEXT_REQ));
        if (!request || !AddNull(request.get(), current))
            return fail();
        CPdu response(PlatformSend(session.get(), request.get(), "OVsnmpGetNxt"));
        if (!response)
            return fail();
        request.reset();
        // noSuchName to a get-next is how an SNMPv1 agent says that nothing
        // follows: the end of its MIB is the end of the subtree too.
        if (response->error_status == OVSNMP_ERR_STATUS_NOSUCHNAME)
            break;
        if (response->error_status != OVSNMP_ERR_STATUS_NOERROR || !response->variables)
            return fail();
        const OVsnmpVarBind& var = *response->variables;
        // An SNMPv2 exception is no row: the agent has nothing (more) here.
        if (IsException(var.type))
            break;
        CObjectId next = VariableId(var);
        if (next.GetCount() < nStart || !next.StartsWith(start, nStart))
            break;
        // An agent that answers with an identifier not after the one asked
        // for would keep the walk going forever; what it gave so far stays.
        if (next <= current)
            break;
        CMibValue row(next);
        // A row whose value does not decode stays a row, without value; one
        // of a type we do not know is left as it was made.
        if (DecodeVariable(var, row) == Decoded::NoValue)
            row.SetUnavailable();
        nBytes += ber::WalkRowBytes(next.GetCount(), row.GetByteCount());
        if (static_cast<std::size_t>(nCount) >= ber::kMaxWalkRows || nBytes > ber::kMaxWalkBytes) {
            std::string text = start.Format();
            TraceMib("OVsnmpGetNext:Walk too large Rows=%d Bytes=%lu StartOID=%s\n", nCount,
                     static_cast<unsigned long>(nBytes), text.c_str());
            return fail();
        }
        m_values.push_back(std::move(row));
        ++nCount;
        current = std::move(next);
    }
    m_values.pop_front();
    return nCount;
}

int CMibRequest::PlatformSet()
{
    auto fail = [this] {
        MarkAllUnavailable();
        return -1;
    };
    CSession session(OpenPlatformSession("OVsnmpSet"));
    if (!session)
        return fail();
    CPdu request(OVsnmpCreatePdu(OVSNMP_SET_REQ));
    if (!request)
        return fail();
    // Values the platform cannot take are left out and marked, like values
    // without an identifier; the rest of the set still goes out.
    std::vector<CMibValue*> leftOut;
    for (CMibValue& value : m_values) {
        if (value.GetIdentifier().IsEmpty()) {
            leftOut.push_back(&value);
            continue;
        }
        bool bLeftOut = false;
        if (!AddTyped(request.get(), value, bLeftOut)) {
            if (!bLeftOut)
                return fail();
            leftOut.push_back(&value);
        }
    }
    for (CMibValue* value : leftOut)
        value->SetUnavailable();

    bool bNoResponse = false;
    int nSendError = 0;
    auto send = [this, &session](OVsnmpPdu* a_request) {
        return PlatformSend(session.get(), a_request, "OVsnmpSet");
    };
    CPdu response = ExchangeDroppingRefused(send, std::move(request), OVSNMP_SET_REQ, bNoResponse, nSendError);
    if (!response) {
        session.reset();
        return fail();
    }
    // A value counts once when the answer confirms its identifier, however
    // often the agent repeats it.
    int nCount = 0;
    for (CMibValue& value : m_values) {
        if (value.IsUnavailable())
            continue;
        bool bConfirmed = false;
        for (const OVsnmpVarBind* var = response->variables; var && !bConfirmed; var = var->next_variable)
            bConfirmed = VariableId(*var) == value.GetIdentifier();
        if (bConfirmed)
            ++nCount;
        else
            value.SetUnavailable();
    }
    return nCount;
}
