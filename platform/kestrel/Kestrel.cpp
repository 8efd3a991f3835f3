// The C interface of the gateway library: a table of handles, the channel
// of each, and the exchanges. The SNMP underneath is the platform library's
// own core (message codec, sessions with time-out and retries), so the two
// transports speak the same SNMPv1 on the wire.
//
// No C++ exception may leave these functions: the callers are C-style code
// on the other side of a DLL boundary.
#include "Kestrel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "Ber.h"
#include "GatewayPacket.h"
#include "IpxRoutes.h"
#include "KestrelTest.h"
#include "Pdu.h"
#include "Session.h"
#include "SnmpMessage.h"
#include "TextForms.h"
#include "WalkLimits.h"

using namespace kestrel;

namespace {

// With these deleters, a session or PDU is closed or freed on every return path, exceptions
// included.
struct SessionCloser {
    void operator()(OVsnmpSession* a_session) const { ovsnmp::CloseSession(a_session); }
};
struct PduFreer {
    void operator()(OVsnmpPdu* a_pdu) const { ovsnmp::FreePdu(a_pdu); }
};
using CSessionPtr = std::unique_ptr<OVsnmpSession, SessionCloser>;
using CPduPtr = std::unique_ptr<OVsnmpPdu, PduFreer>;

// One handle's state. A handle serves one operation of one thread; the
// table only has to keep it alive while a call runs.
struct CHandle {
    // The error number of the last call on this handle, read by MIBGetErrorNo; every path through
    // Fail sets it.
    int nError = MIB_ERR_NONE;
    CSessionPtr session;
    // The encoded answer that MIBReceive hands out. bAnswer tells whether one is held, which an
    // empty vector alone could not.
    std::vector<std::uint8_t> answer;
    bool bAnswer = false;
    // The caller reads the variables of one answer in order.
    CVariableScan scan;
};

// Guards g_handles and g_nNext only. A CHandle's own fields are used without it.
std::mutex g_lock;
// Handles are held as shared_ptr, so a call already running keeps its CHandle alive after
// MIBRelease erases the entry.
std::map<MIBHANDLE, std::shared_ptr<CHandle>> g_handles;
MIBHANDLE g_nNext = 1;

std::shared_ptr<CHandle> FindHandle(MIBHANDLE a_handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_handles.find(a_handle);
    // Returns a copy of the pointer, so the handle outlives the lock.
    return it == g_handles.end() ? nullptr : it->second;
}

// Failures injected by tests (KestrelTest.h).
struct CInjection {
    // Matched against MIB_KIND_GET or MIB_KIND_WALK in MIBSend; nCount is the number of sends
    // still to fail, nResult their return value and nError the error number they set.
    int nKind = 0;
    int nCount = 0;
    int nResult = 0;
    int nError = 0;
};
std::mutex g_injectionLock;
CInjection g_injection;

bool TakeInjection(int a_nKind, int& a_nResult, int& a_nError)
{
    std::lock_guard<std::mutex> guard(g_injectionLock);
    // A count of zero turns injection off; each matching send uses up one.
    if (g_injection.nCount <= 0 || g_injection.nKind != a_nKind)
        return false;
    --g_injection.nCount;
    a_nResult = g_injection.nResult;
    a_nError = g_injection.nError;
    return true;
}

// The library's error number for a failed exchange of the SNMP core.
int ExchangeError()
{
    // Error codes other than the four listed become a socket error.
    switch (ovsnmp::ThreadErrno()) {
    case OVSNMP_ERR_TIMEOUT: return MIB_ERR_TIMEOUT;
    case OVSNMP_ERR_NO_MEMORY: return MIB_ERR_NO_MEMORY;
    case OVSNMP_ERR_ENCODE: return MIB_ERR_BAD_PACKET;
    case OVSNMP_ERR_BAD_ADDRESS: return MIB_ERR_UNREACHABLE;
    default: return MIB_ERR_SOCKET;
    }
}

// The library's error number for an agent's error status.
int StatusError(std::int32_t a_nStatus)
{
    switch (a_nStatus) {
    case OVSNMP_ERR_STATUS_TOOBIG: return MIB_ERR_TOO_BIG;
    case OVSNMP_ERR_STATUS_NOSUCHNAME: return MIB_ERR_NO_VARIABLE;
    case OVSNMP_ERR_STATUS_BADVALUE: return MIB_ERR_BAD_VALUE;
    case OVSNMP_ERR_STATUS_READONLY: return MIB_ERR_READ_ONLY;
    default: return MIB_ERR_GEN_ERR;
    }
}

bool IsException(std::uint8_t a_type)
{
    // Exception types in a variable are taken as "no such variable", both for a get and as the end
    // of a walk.
    return a_type == OVSNMP_NOSUCHOBJECT || a_type == OVSNMP_NOSUCHINSTANCE || a_type == OVSNMP_ENDOFMIBVIEW;
}

bool SameOid(const OVsnmpVarBind& a_a, const OVsnmpVarBind& a_b)
{
    // Two empty identifiers compare equal without reading their pointers, which may be null.
    return a_a.oid_length == a_b.oid_length &&
           (a_a.oid_length == 0 || std::memcmp(a_a.oid, a_b.oid, a_a.oid_length * sizeof(std::uint32_t)) == 0);
}

// Whether a_var lies under a_root and after a_current.
bool MovesOnWithin(const OVsnmpVarBind& a_var, const std::vector<std::uint32_t>& a_root,
                   const std::vector<std::uint32_t>& a_current)
{
    // First a prefix test against the root, then a lexicographic comparison through vector's
    // operator>. For example, with root 1.3.6.1.2 and current 1.3.6.1.2.1.5, a reply of
    // 1.3.6.1.2.1.4 is not after current and ends the walk.
    if (a_var.oid_length < a_root.size() || !a_var.oid ||
        std::memcmp(a_var.oid, a_root.data(), a_root.size() * sizeof(std::uint32_t)) != 0)
        return false;
    const std::vector<std::uint32_t> oid(a_var.oid, a_var.oid + a_var.oid_length);
    return oid > a_current;
}

// Every exit sets the handle's error and returns a_nResult, which defaults to -1. Success paths
// pass MIB_ERR_NONE and 0.
int Fail(CHandle& a_handle, int a_nError, int a_nResult = -1)
{
    a_handle.nError = a_nError;
    return a_nResult;
}

// Encodes the answer for MIBReceive.
int KeepAnswer(CHandle& a_handle, OVsnmpPdu& a_response, const std::string& a_community)
{
    // The header is rewritten so that a get's response and a walk's collected rows both encode as
    // an error-free SNMPv1 response.
    a_response.version = 0;
    a_response.command = OVSNMP_GET_RSP;
    a_response.error_status = 0;
    a_response.error_index = 0;
    std::vector<std::uint8_t> answer;
    if (!ovsnmp::EncodeMessage(a_response, reinterpret_cast<const std::uint8_t*>(a_community.data()),
                               a_community.size(), answer))
        return Fail(a_handle, MIB_ERR_BAD_PACKET);
    // The held answer is replaced only after the encode succeeds.
    a_handle.answer = std::move(answer);
    a_handle.bAnswer = true;
    return Fail(a_handle, MIB_ERR_NONE, 0);
}

int ExchangeGet(CHandle& a_handle, OVsnmpPdu& a_request, const std::string& a_community)
{
    CPduPtr response(ovsnmp::BlockingSend(a_handle.session.get(), &a_request));
    if (!response)
        return Fail(a_handle, ExchangeError());
    if (response->error_status != OVSNMP_ERR_STATUS_NOERROR)
        return Fail(a_handle, StatusError(response->error_status));
    const OVsnmpVarBind* var = response->variables;
    // The first variable must name exactly the identifier asked for. MIBSend has made sure the
    // request holds one variable.
    if (!var || !SameOid(*var, *a_request.variables) || IsException(var->type))
        return Fail(a_handle, MIB_ERR_NO_VARIABLE);
    return KeepAnswer(a_handle, *response, a_community);
}

// The whole subtree by get-next, collected into one response. The walk ends
// where the agent leaves the subtree, reaches the end of its MIB, or fails
// to move forward (which would otherwise never end).
int ExchangeWalk(CHandle& a_handle, const OVsnmpPdu& a_request, const std::string& a_community)
{
    // MIBSend has made sure the request holds exactly one variable.
    const OVsnmpVarBind& start = *a_request.variables;
    const std::vector<std::uint32_t> root(start.oid, start.oid + start.oid_length);
    std::vector<std::uint32_t> current = root;
    CPduPtr rows(ovsnmp::NewPdu(OVSNMP_GET_RSP));
    if (!rows)
        return Fail(a_handle, MIB_ERR_NO_MEMORY);
    OVsnmpVarBind* tail = nullptr;
    std::size_t nRows = 0;
    std::size_t nBytes = 0;
    for (;;) {
        // A new request each round, carrying current as its only variable.
        CPduPtr request(ovsnmp::NewPdu(OVSNMP_GETNEXT_REQ));
        if (!request ||
            !ovsnmp::AppendVarBind(request.get(), current.data(), current.size(), OVSNMP_NULL, nullptr, 0, 0))
            return Fail(a_handle, MIB_ERR_NO_MEMORY);
        CPduPtr response(ovsnmp::BlockingSend(a_handle.session.get(), request.get()));
        if (!response)
            return Fail(a_handle, ExchangeError());
        // noSuchName to a get-next: nothing follows in the agent's MIB.
        if (response->error_status == OVSNMP_ERR_STATUS_NOSUCHNAME)
            break;
        // An error to the first get-next is the agent's answer for the
        // subtree; one after rows breaks the walk off, and the rows so far
        // are not the subtree: a number of its own, so that no caller
        // takes it for "no data here".
        if (response->error_status != OVSNMP_ERR_STATUS_NOERROR)
            return Fail(a_handle, nRows ? MIB_ERR_WALK_BROKEN : StatusError(response->error_status));
        OVsnmpVarBind* var = response->variables;
        if (!var)
            return Fail(a_handle, MIB_ERR_BAD_PACKET);
        // Leaving the subtree, an exception value or a reply that does not move forward ends the
        // walk normally. The answer is then the rows so far, possibly none.
        if (IsException(var->type) || !MovesOnWithin(*var, root, current))
            break;
        // An agent that keeps inventing rows, or sends huge values, ends
        // the walk as too large before it can exhaust the memory.
        nBytes += ber::WalkRowBytes(var->oid_length, var->type == OVSNMP_OBJECT_ID
                                                         ? std::size_t{var->val_len} * sizeof(std::uint32_t)
                                                         : var->val_len);
        // Checked after the row is counted, so the row that would go past either limit fails the
        // walk. nRows equal to kMaxWalkRows means this row would be one too many.
        if (nRows == ber::kMaxWalkRows || nBytes > ber::kMaxWalkBytes)
            return Fail(a_handle, MIB_ERR_TOO_LARGE);
        // The row moves from the response into the collection.
        response->variables = var->next_variable;
        var->next_variable = nullptr;
        if (tail)
            tail->next_variable = var;
        else
            rows->variables = var;
        tail = var;
        ++nRows;
        // The next get-next asks from the row just taken.
        current.assign(var->oid, var->oid + var->oid_length);
    }
    return KeepAnswer(a_handle, *rows, a_community);
}

// Both variable calls: find variable a_nIndex, then hand out what a_take
// picks of it.
template <typename Take>
int FromPacket(MIBHANDLE a_handle, int a_nIndex, const std::uint8_t* a_pbPacket, std::uint32_t a_nPacket,
               std::uint32_t* a_pnLength, void* a_pbOut, Take a_take)
{
    // An unknown handle returns -1 before any error number can be stored.
    std::shared_ptr<CHandle> h = FindHandle(a_handle);
    if (!h)
        return -1;
    try {
        if (!a_pbPacket || !a_pnLength)
            return Fail(*h, MIB_ERR_BAD_ARGUMENT);
        // A negative index gives MIB_ERR_NO_VARIABLE as the return value as well as the error.
        if (a_nIndex < 0)
            return Fail(*h, MIB_ERR_NO_VARIABLE, MIB_ERR_NO_VARIABLE);
        std::string oidText;
        const std::uint8_t* pbBer;
        std::size_t nBer;
        // The handle's scan carries over between calls; MIBReceive and MIBClose reset it.
        switch (FindVariable(a_pbPacket, a_nPacket, static_cast<std::size_t>(a_nIndex), oidText, pbBer, nBer,
                             &h->scan)) {
        case VariableResult::NoVariable:
            return Fail(*h, MIB_ERR_NO_VARIABLE, MIB_ERR_NO_VARIABLE);
        case VariableResult::BadPacket:
            return Fail(*h, MIB_ERR_BAD_PACKET);
        case VariableResult::Found:
            break;
        }
        const int nResult = a_take(oidText, pbBer, nBer, a_pnLength, a_pbOut);
        // Any nonzero CopyOut result, -108 or -1, is recorded as a buffer error and returned as it
        // is.
        return Fail(*h, nResult == 0 ? MIB_ERR_NONE : MIB_ERR_BUFFER, nResult);
    } catch (...) {
        return Fail(*h, MIB_ERR_NO_MEMORY);
    }
}

} // namespace

extern "C" {

// Ids start at 1 and wrap back to 1, so 0 is never a handle and means failure.
KESTREL_API MIBHANDLE MIBInitialize(void)
{
    try {
        auto handle = std::make_shared<CHandle>();
        std::lock_guard<std::mutex> guard(g_lock);
        // Numbers are not given out again while in use; after the largest
        // one the count starts over at 1.
        for (;;) {
            MIBHANDLE id = g_nNext;
            // When emplace finds the id in use, the loop tries the next one. For example, with
            // g_nNext at INT32_MAX, that id is tried and numbering restarts at 1.
            g_nNext = g_nNext == INT32_MAX ? 1 : g_nNext + 1;
            if (g_handles.emplace(id, handle).second)
                return id;
        }
    } catch (...) {
        return 0;
    }
}

KESTREL_API int MIBGetChannelInfo(MIBHANDLE handle, const char* ip, const char* ipx, MIBChannelInfo* info)
{
    std::shared_ptr<CHandle> h = FindHandle(handle);
    if (!h)
        return -1;
    try {
        // Exactly one of ip and ipx must be given.
        if (!info || (ip && ipx) || (!ip && !ipx))
            return Fail(*h, MIB_ERR_BAD_ARGUMENT);
        ovsnmp::CInetAddress peer;
        bool bHasPort = false;
        MIBChannelInfo filled{};
        if (ip) {
            if (!ovsnmp::ParseInetAddress(ip, peer, bHasPort))
                return Fail(*h, MIB_ERR_UNREACHABLE);
            filled.channel = MIB_CHANNEL_IP;
        } else {
            std::string key;
            // The key is normalized once, and that form is both looked up and reported in info.
            if (!ber::NormalizeIpx(ipx, key) || !LookUpIpxRoute(key, std::getenv("LUMET_KESTREL_ROUTES"), peer, bHasPort))
                return Fail(*h, MIB_ERR_UNREACHABLE);
            filled.channel = MIB_CHANNEL_IPX;
            // snprintf truncates to the field's size and always terminates it.
            std::snprintf(filled.ipx, sizeof filled.ipx, "%s", key.c_str());
        }
        if (!bHasPort)
            peer.port = ovsnmp::ReadExchangeSettings().nAgentPort;
        // The "a.b.c.d:port" text that MIBOpen passes to OpenSession. info is written only on
        // success, through filled.
        std::snprintf(filled.peer, sizeof filled.peer, "%u.%u.%u.%u:%u", peer.ab[0], peer.ab[1], peer.ab[2],
                      peer.ab[3], static_cast<unsigned>(peer.port));
        *info = filled;
        return Fail(*h, MIB_ERR_NONE, 0);
    } catch (...) {
        return Fail(*h, MIB_ERR_NO_MEMORY);
    }
}

KESTREL_API int MIBOpen(MIBHANDLE handle, const char* ip, const char* ipx, MIBChannelInfo* info)
{
    std::shared_ptr<CHandle> h = FindHandle(handle);
    if (!h)
        return -1;
    (void)ip;
    (void)ipx;
    try {
        // The old session and answer are dropped first, so a failed open leaves the handle without
        // a channel.
        h->session.reset();
        h->bAnswer = false;
        // The peer text must be NUL-terminated within its array before it is used as a string.
        if (!info || info->channel == MIB_CHANNEL_NONE || !std::memchr(info->peer, 0, sizeof info->peer))
            return Fail(*h, MIB_ERR_BAD_ARGUMENT);
        CSessionPtr session(ovsnmp::OpenSession("", info->peer, OVSNMP_DEFAULT_RETRIES, 8, OVSNMP_DEFAULT_PORT,
                                                OVSNMP_DEFAULT_PORT, nullptr, nullptr));
        if (!session)
            return Fail(*h, ExchangeError());
        session->session_flags &= static_cast<std::uint16_t>(~OVSNMP_SF_DELIVER_STRAYS);
        h->session = std::move(session);
        return Fail(*h, MIB_ERR_NONE, 0);
    } catch (...) {
        return Fail(*h, MIB_ERR_NO_MEMORY);
    }
}

KESTREL_API int MIBCreateGetRequestSNMPPacket(MIBHANDLE handle, int kind, int format, const char* community,
                                              int count, const char* const* oids, std::uint32_t* length,
                                              std::uint8_t* packet)
{
    std::shared_ptr<CHandle> h = FindHandle(handle);
    if (!h)
        return -1;
    try {
        std::vector<std::uint32_t> oid;
        // Only one identifier per packet is accepted.
        if ((kind != MIB_KIND_GET && kind != MIB_KIND_WALK) || format != MIB_PACKET_FORMAT || !community ||
            count != 1 || !oids || !oids[0] || !length || !ParseRequestOid(oids[0], oid))
            return Fail(*h, MIB_ERR_BAD_ARGUMENT);
        std::vector<std::uint8_t> built;
        if (!BuildRequestPacket(kind == MIB_KIND_WALK, community, oid, built))
            return Fail(*h, MIB_ERR_BAD_ARGUMENT);
        const int nResult = CopyOut(built.data(), built.size(), length, packet);
        // A -1 from CopyOut, which here can only be a size over 32 bits, counts as a bad argument.
        return Fail(*h, nResult == 0 ? MIB_ERR_NONE : nResult == -108 ? MIB_ERR_BUFFER : MIB_ERR_BAD_ARGUMENT,
                    nResult);
    } catch (...) {
        return Fail(*h, MIB_ERR_NO_MEMORY);
    }
}

KESTREL_API int MIBSend(MIBHANDLE handle, const std::uint8_t* packet, std::uint32_t length)
{
    std::shared_ptr<CHandle> h = FindHandle(handle);
    if (!h)
        return -2;
    try {
        // The old answer is dropped first, so after a failed send MIBReceive has nothing to hand
        // out.
        h->bAnswer = false;
        h->answer.clear();
        // Failures of MIBSend return -2, where the other calls return -1.
        if (!packet)
            return Fail(*h, MIB_ERR_BAD_ARGUMENT, -2);
        CPduPtr request(ovsnmp::DecodeMessage(packet, length));
        if (!request || (request->command != OVSNMP_GET_REQ && request->command != OVSNMP_GETNEXT_REQ) ||
            !request->variables || request->variables->next_variable)
            return Fail(*h, MIB_ERR_BAD_PACKET, -2);
        const bool bWalk = request->command == OVSNMP_GETNEXT_REQ;
        int nResult = 0;
        int nError = 0;
        // Injection comes before the session check, so tests can fail sends on a handle that was
        // never opened.
        if (TakeInjection(bWalk ? MIB_KIND_WALK : MIB_KIND_GET, nResult, nError))
            return Fail(*h, nError, nResult);
        if (!h->session)
            return Fail(*h, MIB_ERR_NOT_OPEN, -2);
        std::string community;
        if (request->community)
            community.assign(reinterpret_cast<const char*>(request->community), request->community_len);
        // Each packet's community is set on the session before the exchange.
        h->session->data->community = community;
        return bWalk ? ExchangeWalk(*h, *request, community) : ExchangeGet(*h, *request, community);
    } catch (...) {
        return Fail(*h, MIB_ERR_NO_MEMORY);
    }
}

KESTREL_API int MIBReceive(MIBHANDLE handle, std::uint32_t* length, std::uint8_t* buffer)
{
    std::shared_ptr<CHandle> h = FindHandle(handle);
    if (!h)
        return -1;
    if (!length)
        return Fail(*h, MIB_ERR_BAD_ARGUMENT);
    // With no answer held, the error is MIB_ERR_NOT_OPEN.
    if (!h->bAnswer)
        return Fail(*h, MIB_ERR_NOT_OPEN);
    // Reset because the answer may be copied into a buffer at the same address and length as the
    // last packet scanned.
    h->scan = CVariableScan{};
    const int nResult = CopyOut(h->answer.data(), h->answer.size(), length, buffer);
    return Fail(*h, nResult == 0 ? MIB_ERR_NONE : MIB_ERR_BUFFER, nResult);
}

KESTREL_API int MIBGetchObjectIDFromSNMPPacket(MIBHANDLE handle, int index, const std::uint8_t* packet,
                                               std::uint32_t packet_length, std::uint32_t* length, char* buffer)
{
    return FromPacket(handle, index, packet, packet_length, length, buffer,
                      [](const std::string& a_text, const std::uint8_t*, std::size_t, std::uint32_t* a_pnLength,
                         void* a_pbOut) { return CopyOut(a_text.c_str(), a_text.size() + 1, a_pnLength, a_pbOut); });
}

KESTREL_API int MIBGetBERDataFromSNMPPacket(MIBHANDLE handle, int index, const std::uint8_t* packet,
                                            std::uint32_t packet_length, std::uint32_t* length, std::uint8_t* buffer)
{
    return FromPacket(handle, index, packet, packet_length, length, buffer,
                      [](const std::string&, const std::uint8_t* a_pbBer, std::size_t a_nBer, std::uint32_t* a_pnLength,
                         void* a_pbOut) { return CopyOut(a_pbBer, a_nBer, a_pnLength, a_pbOut); });
}

KESTREL_API int MIBGetErrorNo(MIBHANDLE handle)
{
    std::shared_ptr<CHandle> h = FindHandle(handle);
    // An unknown handle has nowhere to store an error, so MIB_ERR_BAD_HANDLE is returned directly.
    return h ? h->nError : MIB_ERR_BAD_HANDLE;
}

KESTREL_API void MIBClose(MIBHANDLE handle)
{
    // The number stays valid after MIBClose; only the channel, answer and scan are dropped, so
    // MIBOpen can use the handle again.
    if (std::shared_ptr<CHandle> h = FindHandle(handle)) {
        h->session.reset();
        h->bAnswer = false;
        h->answer.clear();
        h->scan = CVariableScan{};
    }
}

KESTREL_API void MIBRelease(MIBHANDLE handle)
{
    std::shared_ptr<CHandle> h;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto it = g_handles.find(handle);
        if (it == g_handles.end())
            return;
        // A call still running on another thread holds its own pointer, so the CHandle lasts until
        // that call returns.
        h = std::move(it->second);
        g_handles.erase(it);
    }
    // The channel closes here, outside the table's lock.
}

KESTREL_API void MIBTestFailSends(int kind, int count, int result, int error_no)
{
    std::lock_guard<std::mutex> guard(g_injectionLock);
    // Replaces any earlier injection, including a count not yet used up.
    g_injection = CInjection{kind, count, result, error_no};
}

} // extern "C"
