// Sessions and the blocking exchange, behind the C interface of OVsnmp.h.
//
// A client session owns one UDP socket bound to a free local port and talks
// to one agent. A blocking send encodes the request once, sends it, and
// waits for a datagram that comes from the agent's address and port, decodes
// as a response and carries the request's id; everything else that arrives
// meanwhile (strays, late answers to earlier requests, malformed bytes) is
// dropped, or handed to the callback when the session asks for strays. The
// same request is sent again after each time-out until the retries are used
// up.
//
// The session data carries a kind so that an event session (traps received
// on a port and delivered on the opening thread) can be added beside the
// client session.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine.h"
#include "OVsnmp.h"
#include "UdpSocket.h"

namespace ovsnmp {
class CEventSession;
struct CCancel;
struct CUsmUser;
}

struct OVsnmpSessionData {
    enum class Kind { Client, Event };

    Kind kind = Kind::Client;
    ovsnmp::CUdpSocket socket;
    ovsnmp::CInetAddress peer;
    std::string community;
    // An SNMPv3 session's user; null for SNMPv1.
    std::shared_ptr<ovsnmp::CUsmUser> pUsm;
    int nRetries = 0;
    int nTimeoutMs = 0;
    OVsnmpCallback callback = nullptr;
    void* callbackData = nullptr;
    std::vector<std::uint8_t> buffer;  // receive buffer, one datagram
    // A session on the default local port exchanges through the process's
    // engine and has no socket of its own.
    ovsnmp::CEngine* pEngine = nullptr;
    ovsnmp::CCancel* pCancel = nullptr;
    bool bNoInheritApplied = false;
    // The socket is bound to a port of the system's choosing: once the
    // session closes, the thread's next one may take it over.
    bool bSpareable = false;
    // An event session's reader and the window of its opening thread.
    ovsnmp::CEventSession* pEvents = nullptr;
    void* hWindow = nullptr;  // Windows: the delivery window object, owned
    std::atomic<bool> bPosted{false};
};

namespace ovsnmp {

// Defaults of an exchange, from the environment (see OVsnmp.h).
struct CExchangeSettings {
    std::uint16_t nAgentPort = 161;
    int nTimeoutMs = 0;  // 0: none given, the session's interval applies
    int nRetries = 2;
};
CExchangeSettings ReadExchangeSettings();

// The time-out of one try when neither the environment nor the caller says.
constexpr int kDefaultTimeoutMs = 800;

int& ThreadErrno();
// Request ids: unique within the process, positive, starting at a value
// that differs from run to run so that a restarted program does not take
// a late answer meant for its previous run.
std::int32_t NextRequestId();

// An event session (Windows): see OVsnmpWEventOpen.
OVsnmpSession* OpenEventSession(OVsnmpCallback a_callback, void* a_data, const char* a_filter);
void CloseEventSession(OVsnmpSessionData& a_data);

OVsnmpSession* OpenSession(const char* a_community, const char* a_peer, int a_nRetries,
                           int a_nInterval, int a_nLocalPort, int a_nRemotePort,
                           OVsnmpCallback a_callback, void* a_data);
void CloseSession(OVsnmpSession* a_session);
OVsnmpPdu* BlockingSend(OVsnmpSession* a_session, OVsnmpPdu* a_request);

// Sends an encoded message and waits for what answers it: an SNMPv1
// response carrying a_nMatchId as its request id, or with a_accept the
// SNMPv3 message a_accept takes among those carrying a_nMatchId as their
// message id. Null on failure (the library's error number is set).
OVsnmpPdu* SendAndWait(OVsnmpSession* a_session, const std::vector<std::uint8_t>& a_message, std::int32_t a_nMatchId,
                       const CV3Accept* a_accept);
// Kept in a response for OVsnmpFixPdu. False when there is no memory.
bool KeepRequest(OVsnmpPdu& a_response, const OVsnmpPdu& a_request);
bool SetError(int a_nError);
OVsnmpPdu* FixPdu(OVsnmpPdu* a_response, int a_command);

} // namespace ovsnmp
