// The C interface of the platform SNMP library. Nothing here may let a C++
// exception out: the callers are C-style code on the other side of a DLL
// boundary.
#include "OVsnmp.h"

#include <cstdlib>

#include "Ber.h"
#include "Engine.h"
#include "EventSession.h"
#include "Pdu.h"
#include "Session.h"
#include "SessionV3.h"

using namespace ovsnmp;
using ber::IsEncodableObjectId;

extern "C" {

// Any exception thrown while opening is reported as OVSNMP_ERR_NO_MEMORY with a null session, as
// in the other wrappers below that catch.
OVSNMP_API OVsnmpSession* OVsnmpOpen(const char* community, const char* peer, int retries,
                                     int interval, int local_port, int remote_port,
                                     OVsnmpCallback callback, void* callback_data)
{
    try {
        return OpenSession(community, peer, retries, interval, local_port, remote_port, callback,
                           callback_data);
    } catch (...) {
        ThreadErrno() = OVSNMP_ERR_NO_MEMORY;
        return nullptr;
    }
}

OVSNMP_API OVsnmpSession* OVsnmpOpenV3(const OVsnmpUsm* usm, const char* peer, int retries, int interval,
                                       int local_port, int remote_port, OVsnmpCallback callback,
                                       void* callback_data)
{
    try {
        return OpenV3Session(usm, peer, retries, interval, local_port, remote_port, callback, callback_data);
    } catch (...) {
        ThreadErrno() = OVSNMP_ERR_NO_MEMORY;
        return nullptr;
    }
}

OVSNMP_API int OVsnmpGetV3Info(OVsnmpSession* session, OVsnmpV3Info* info)
{
    // Only SNMPv3 sessions carry pUsm, so a v1 or event session fails here with -1.
    if (!session || !session->data || !session->data->pUsm || !info) {
        ThreadErrno() = OVSNMP_ERR_BAD_ARGUMENT;
        return -1;
    }
    *info = session->data->pUsm->info;
    return 0;
}

OVSNMP_API const char* OVsnmpErrorText(int error)
{
    // Each text is a string literal, so the pointer stays valid for the life of the process and is
    // never freed by the caller. Numbers outside the list give the default text.
    switch (error) {
    case OVSNMP_ERR_NONE: return "no error";
    case OVSNMP_ERR_BAD_ARGUMENT: return "bad argument";
    case OVSNMP_ERR_BAD_ADDRESS: return "not an address this library reaches";
    case OVSNMP_ERR_SOCKET: return "socket could not be had";
    case OVSNMP_ERR_SEND: return "datagram could not be sent";
    case OVSNMP_ERR_TIMEOUT: return "no answer";
    case OVSNMP_ERR_NO_MEMORY: return "out of memory";
    case OVSNMP_ERR_ENCODE: return "request cannot be encoded";
    case OVSNMP_ERR_BAD_PDU: return "PDU not allowed here";
    case OVSNMP_ERR_CANCELLED: return "cancelled";
    case OVSNMP_ERR_UNSUPPORTED_SEC_LEVEL: return "unsupported security level (usmStatsUnsupportedSecLevels)";
    case OVSNMP_ERR_NOT_IN_TIME_WINDOW: return "not in time window (usmStatsNotInTimeWindows)";
    case OVSNMP_ERR_UNKNOWN_USER: return "unknown user name (usmStatsUnknownUserNames)";
    case OVSNMP_ERR_UNKNOWN_ENGINE_ID: return "unknown engine id (usmStatsUnknownEngineIDs)";
    case OVSNMP_ERR_WRONG_DIGEST: return "wrong digest (usmStatsWrongDigests)";
    case OVSNMP_ERR_DECRYPTION: return "decryption error (usmStatsDecryptionErrors)";
    case OVSNMP_ERR_UNKNOWN_CONTEXT: return "unknown context (snmpUnknownContexts)";
    case OVSNMP_ERR_REPORT: return "the agent reported an error";
    case OVSNMP_ERR_UNSUPPORTED_PROTOCOL: return "protocol not supported: DES, or one the system's crypto lacks (SHA-224 on Windows)";
    case OVSNMP_ERR_CRYPTO: return "the system's crypto failed";
    case OVSNMP_ERR_DISCOVERY: return "the agent's engine id could not be discovered";
    default: return "unknown error";
    }
}

// host and app_name are unnamed and so are ignored on every platform.
OVSNMP_API OVsnmpSession* OVsnmpWEventOpen(const char*, const char*, OVsnmpCallback callback, void* callback_data,
                                           const char* filter)
{
#if defined(_WIN32)
    try {
        return OpenEventSession(callback, callback_data, filter);
    } catch (...) {
        ThreadErrno() = OVSNMP_ERR_NO_MEMORY;
        return nullptr;
    }
#else
    (void)callback;
    (void)callback_data;
    (void)filter;
    // The delivery through a thread's message loop is Windows's.
    ThreadErrno() = OVSNMP_ERR_BAD_ARGUMENT;
    return nullptr;
#endif
}

// Wraps CCancel so that C callers see only an opaque pointer. A session keeps the address of the
// inner member (see OVsnmpSetCancel), which is why a cancel must outlive the sessions given it.
struct OVsnmpCancel {
    ovsnmp::CCancel cancel;
};

OVSNMP_API OVsnmpCancel* OVsnmpCreateCancel(void)
{
    try {
        return new OVsnmpCancel;
    } catch (...) {
        ThreadErrno() = OVSNMP_ERR_NO_MEMORY;
        return nullptr;
    }
}

OVSNMP_API void OVsnmpCancelRequests(OVsnmpCancel* cancel)
{
    if (!cancel)
        return;
    // With a shared engine, the cancel is passed to its Cancel; with none, only the flag is set.
    if (CEngine* pEngine = CEngine::Shared())
        pEngine->Cancel(cancel->cancel);
    else
        cancel->cancel.bCancelled = true;
}

OVSNMP_API void OVsnmpFreeCancel(OVsnmpCancel* cancel)
{
    delete cancel;
}

OVSNMP_API int OVsnmpIsCancelled(const OVsnmpCancel* cancel)
{
    // The flag is atomic and read with load, so another thread's OVsnmpCancelRequests is seen
    // without a lock; null gives 0.
    return cancel && cancel->cancel.bCancelled.load() ? 1 : 0;
}

OVSNMP_API int OVsnmpSetCancel(OVsnmpSession* session, OVsnmpCancel* cancel)
{
    // Only client sessions take a cancel; event sessions and null are refused with -1.
    if (!session || !session->data || session->data->kind != OVsnmpSessionData::Kind::Client) {
        ThreadErrno() = OVSNMP_ERR_BAD_ARGUMENT;
        return -1;
    }
    // Null clears the session's cancel.
    session->data->pCancel = cancel ? &cancel->cancel : nullptr;
    return 0;
}

OVSNMP_API int OVsnmpGetEngineCounts(OVsnmpEngineCounts* counts)
{
    // A null argument and the absence of a shared engine both give -1 with
    // OVSNMP_ERR_BAD_ARGUMENT.
    CEngine* pEngine = counts ? CEngine::Shared() : nullptr;
    if (!pEngine) {
        ThreadErrno() = OVSNMP_ERR_BAD_ARGUMENT;
        return -1;
    }
    // Takes one snapshot of the counts and copies it in the order the public struct declares its
    // fields.
    const CEngine::CCounts c = pEngine->Counts();
    *counts = OVsnmpEngineCounts{c.nSent, c.nRetries, c.nAnswered, c.nTimedOut, c.nCancelled, c.nDropped,
                                 c.nOutstanding, c.nMostOutstanding};
    return 0;
}

OVSNMP_API int OVsnmpEventSetCommunity(OVsnmpSession* session, const char* community)
{
    // pEvents exists only for event sessions, so client sessions are refused.
    if (!session || !session->data || !session->data->pEvents) {
        ThreadErrno() = OVSNMP_ERR_BAD_ARGUMENT;
        return -1;
    }
    try {
        // A null community becomes the empty string, which keeps notifications of any community.
        session->data->pEvents->SetCommunity(community ? community : "");
    } catch (...) {
        ThreadErrno() = OVSNMP_ERR_NO_MEMORY;
        return -1;
    }
    ThreadErrno() = OVSNMP_ERR_NONE;
    return 0;
}

OVSNMP_API int OVsnmpEventSetUsm(OVsnmpSession* session, const OVsnmpUsm* usm, int v3_only)
{
    if (!session || !session->data || !session->data->pEvents) {
        ThreadErrno() = OVSNMP_ERR_BAD_ARGUMENT;
        return -1;
    }
    try {
        // The pointer is left empty when usm is null, which tells the event session to keep no
        // SNMPv3 notifications.
        std::shared_ptr<CUsmUser> pUser;
        if (usm) {
            pUser = std::make_shared<CUsmUser>();
            int nError = OVSNMP_ERR_NONE;
            // MakeUsmUser supplies its own error number, passed on unchanged, for pass phrases or
            // protocols that make no user.
            if (!MakeUsmUser(*usm, *pUser, nError)) {
                ThreadErrno() = nError;
                return -1;
            }
        }
        session->data->pEvents->SetUser(std::move(pUser), v3_only != 0);
    } catch (...) {
        ThreadErrno() = OVSNMP_ERR_NO_MEMORY;
        return -1;
    }
    ThreadErrno() = OVSNMP_ERR_NONE;
    return 0;
}

OVSNMP_API int OVsnmpEventDropped(OVsnmpSession* session, OVsnmpEventDrops* drops)
{
    if (!session || !session->data || !session->data->pEvents || !drops) {
        ThreadErrno() = OVSNMP_ERR_BAD_ARGUMENT;
        return -1;
    }
    // TakeDropped hands over the counts since the previous call, so of two calls in a row the
    // second gives only what was dropped in between.
    const CEventSession::CDrops taken = session->data->pEvents->TakeDropped();
    drops->malformed = taken.nMalformed;
    drops->filtered = taken.nFiltered;
    drops->community = taken.nCommunity;
    drops->oversized = taken.nOversized;
    drops->overflow = taken.nOverflow;
    drops->unauthentic = taken.nUnauthentic;
    ThreadErrno() = OVSNMP_ERR_NONE;
    return 0;
}

OVSNMP_API int OVsnmpClose(OVsnmpSession* session)
{
    // Always returns 0; null is handed on to CloseSession.
    CloseSession(session);
    return 0;
}

OVSNMP_API OVsnmpPdu* OVsnmpCreatePdu(int command)
{
    // The error number is cleared first, so a successful call leaves 0 rather than an earlier
    // failure.
    ThreadErrno() = OVSNMP_ERR_NONE;
    // Only the four commands a caller builds are accepted. Responses, v1 traps, get-bulk and
    // inform requests give OVSNMP_ERR_BAD_PDU.
    if (command != OVSNMP_GET_REQ && command != OVSNMP_GETNEXT_REQ && command != OVSNMP_SET_REQ &&
        command != OVSNMP_V2_TRAP) {
        ThreadErrno() = OVSNMP_ERR_BAD_PDU;
        return nullptr;
    }
    OVsnmpPdu* pdu = NewPdu(static_cast<std::uint8_t>(command));
    if (!pdu)
        ThreadErrno() = OVSNMP_ERR_NO_MEMORY;
    return pdu;
}

OVSNMP_API void OVsnmpFreePdu(OVsnmpPdu* pdu)
{
    FreePdu(pdu);
}

OVSNMP_API int OVsnmpAddNullVarBind(OVsnmpPdu* pdu, const uint32_t* oid, uint32_t oid_length)
{
    return OVsnmpAddTypedVarBind(pdu, oid, oid_length, OVSNMP_NULL, nullptr, 0);
}

OVSNMP_API int OVsnmpAddTypedVarBind(OVsnmpPdu* pdu, const uint32_t* oid, uint32_t oid_length,
                                     int type, const void* value, uint32_t value_length)
{
    ThreadErrno() = OVSNMP_ERR_NONE;
    // type must fit the one-byte tag stored in the variable. The name must pass the same
    // encodability test applied below to a value of OBJECT IDENTIFIER.
    if (!pdu || !IsEncodableObjectId(oid, oid_length) || type < 0 || type > 0xFF) {
        ThreadErrno() = OVSNMP_ERR_BAD_ARGUMENT;
        return 0;
    }
    const std::uint8_t tag = static_cast<std::uint8_t>(type);
    const void* pv = value;
    // nBytes is what is copied from value and nReported what val_len will hold; they differ only
    // for OBJECT IDENTIFIER.
    std::size_t nBytes = value_length;
    std::uint32_t nReported = value_length;
    switch (tag) {
    case OVSNMP_NULL:
    case OVSNMP_NOSUCHOBJECT:
    case OVSNMP_NOSUCHINSTANCE:
    case OVSNMP_ENDOFMIBVIEW:
        // These types carry no value, so any value and length given are ignored.
        pv = nullptr;
        nBytes = nReported = 0;
        break;
    case OVSNMP_INTEGER:
    case OVSNMP_COUNTER:
    case OVSNMP_GAUGE:
    case OVSNMP_TIMETICKS:
        if (!value) {
            ThreadErrno() = OVSNMP_ERR_BAD_ARGUMENT;
            return 0;
        }
        // Four bytes are always copied, whatever value_length says.
        nBytes = nReported = 4;
        break;
    case OVSNMP_COUNTER64:
        // Counter64 takes either an OVsnmpCounter64 (length 8) or a 32-bit number (length 4), and
        // the length is passed on as given.
        if (!value || (value_length != 4 && value_length != 8)) {
            ThreadErrno() = OVSNMP_ERR_BAD_ARGUMENT;
            return 0;
        }
        break;
    case OVSNMP_OBJECT_ID:
        if (!IsEncodableObjectId(static_cast<const uint32_t*>(value), value_length)) {
            ThreadErrno() = OVSNMP_ERR_BAD_ARGUMENT;
            return 0;
        }
        // val_len keeps the count while the copy is sized in bytes: 9 sub-identifiers give nBytes
        // 36 and nReported 9.
        nBytes = std::size_t{value_length} * sizeof(uint32_t);
        break;
    default:
        if (!value && value_length) {
            ThreadErrno() = OVSNMP_ERR_BAD_ARGUMENT;
            return 0;
        }
        // A value longer than the largest UDP payload could never fit in one message.
        if (value_length > OVSNMP_MAX_MESSAGE) {
            ThreadErrno() = OVSNMP_ERR_ENCODE;
            return 0;
        }
        // An empty value of these types gets a non-null source of zero length.
        if (!value)
            pv = "";
        break;
    }
    // Any failure to append is reported as memory exhaustion.
    if (!AppendVarBind(pdu, oid, oid_length, tag, pv, nBytes, nReported)) {
        ThreadErrno() = OVSNMP_ERR_NO_MEMORY;
        return 0;
    }
    return 1;
}

OVSNMP_API int OVsnmpSetEnterprise(OVsnmpPdu* pdu, const uint32_t* oid, uint32_t oid_length)
{
    ThreadErrno() = OVSNMP_ERR_NONE;
    if (!pdu || !IsEncodableObjectId(oid, oid_length)) {
        ThreadErrno() = OVSNMP_ERR_BAD_ARGUMENT;
        return 0;
    }
    // The copy is made before the old array is freed, so on failure the PDU keeps its enterprise
    // as it was.
    std::uint32_t* copy = CopySubIds(oid, oid_length);
    if (!copy) {
        ThreadErrno() = OVSNMP_ERR_NO_MEMORY;
        return 0;
    }
    std::free(pdu->enterprise);
    pdu->enterprise = copy;
    pdu->enterprise_length = oid_length;
    return 1;
}

OVSNMP_API OVsnmpPdu* OVsnmpBlockingSend(OVsnmpSession* session, OVsnmpPdu* request)
{
    try {
        return BlockingSend(session, request);
    } catch (...) {
        ThreadErrno() = OVSNMP_ERR_NO_MEMORY;
        return nullptr;
    }
}

OVSNMP_API OVsnmpPdu* OVsnmpFixPdu(OVsnmpPdu* response, int command)
{
    return FixPdu(response, command);
}

OVSNMP_API int* OVsnmpErrnoLocation(void)
{
    // The address of the calling thread's error number, which the OVsnmpErrno macro dereferences;
    // every call above writes through ThreadErrno to that same place.
    return &ThreadErrno();
}

} // extern "C"
