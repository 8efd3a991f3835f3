// A small scriptable SNMP agent for tests: it does what real agents will
// not (answer late, with a wrong request id, from another port, with
// malformed bytes, with a get-next that goes backwards). It listens on
// 127.0.0.1 at a free port in a thread of its own; a script decides, per
// request, which datagrams go back.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "UdpSocket.h"
#include "Usm.h"

namespace testagent {

using Oid = std::vector<std::uint32_t>;
using Bytes = std::vector<std::uint8_t>;

Oid ParseOid(const char* a_text);

// One variable of a response.
struct Var {
    Oid oid;
    std::uint8_t type = 0x05;
    std::int64_t number = 0;       // INTEGER and the unsigned types
    Bytes bytes;                   // byte types
    Oid objid;                     // OBJECT IDENTIFIER
    Bytes raw;                     // when not empty: the value's whole BER element, sent as it is
};
Var Int(const char* a_oid, std::int64_t a_n);
Var Str(const char* a_oid, const std::string& a_text);
Var Unsigned(const char* a_oid, std::uint8_t a_type, std::uint64_t a_u);
Var ObjId(const char* a_oid, const char* a_value);
Var Null(const char* a_oid, std::uint8_t a_type = 0x05);
// A value written as the given bytes (tag, length, contents), right or not.
Var Raw(const char* a_oid, const Bytes& a_element);

// What an SNMPv3 request carried (version 3).
struct V3Request {
    std::int32_t msgId = 0;
    std::uint8_t flags = 0;
    std::string user;
    bool bDiscovery = false;   // no engine id: the manager is learning ours
    bool bOurEngine = false;   // the engine id is the agent's
    bool bAuthentic = false;   // its MAC verified (and it decrypted) for a user we know
    std::uint32_t boots = 0;
    std::uint32_t time = 0;
    std::string contextName;
};

struct Request {
    int version = 0;
    std::uint8_t command = 0;
    std::int32_t requestId = 0;
    std::string community;
    std::vector<Var> vars;         // names, and values of a set
    V3Request v3;
};

// An SNMPv3 user the agent knows.
struct V3User {
    std::string name;
    ovsnmp::usm::Auth auth = ovsnmp::usm::Auth::None;
    std::string authPass;
    ovsnmp::usm::Priv priv = ovsnmp::usm::Priv::None;
    std::string privPass;
};

// How an SNMPv3 answer is made, beyond its PDU.
struct V3Reply {
    std::uint8_t command = 0xA2;     // or 0xA8 for a report
    std::vector<Var> vars;
    int errorStatus = 0;
    int errorIndex = 0;
    int level = -1;                  // 1..3; -1: the request's
    std::int32_t boots = -1;         // -1: the agent's
    std::int32_t time = -1;
    bool corruptMac = false;         // one bit of the MAC flipped
    std::int32_t msgId = -1;         // -1: the request's
    std::int32_t requestId = -1;     // -1: the request's
    Bytes pduFrom;                   // when set: the PDU of this SNMPv1/v2c message (MiniMib's answer)
};

// An encoded SNMP message: a response (or any PDU type) with these fields.
Bytes Message(std::int32_t a_requestId, const std::vector<Var>& a_vars, int a_errorStatus = 0,
              int a_errorIndex = 0, std::uint8_t a_command = 0xA2, const std::string& a_community = "public",
              int a_version = 0);

// What to send back: the bytes, after a pause, from the agent's port or
// from another one.
struct Datagram {
    Bytes bytes;
    int delayMs = 0;
    bool fromOtherPort = false;
};

// A well-behaved SNMPv1 agent over a sorted map of values: get, get-next
// (noSuchName at the end) and set (noSuchName for an unknown or read-only
// name, badValue for a value of another type).
class MiniMib {
public:
    void Add(const Var& a_var, bool a_bWritable = false);
    // Removes a_prefix and everything below it.
    void RemoveSubtree(const Oid& a_prefix);
    Bytes Answer(const Request& a_request);
    const Var* Find(const Oid& a_oid) const;

private:
    std::map<Oid, std::pair<Var, bool>> m_values;
};

class FaultAgent {
public:
    using Script = std::function<std::vector<Datagram>(const Request&)>;

    explicit FaultAgent(Script a_script = {});
    ~FaultAgent();
    FaultAgent(const FaultAgent&) = delete;
    FaultAgent& operator=(const FaultAgent&) = delete;

    void SetScript(Script a_script);
    // Answers SNMPv3 too: as the engine a_engineId with these users. Its
    // boots and time are what V3Reply sends unless told otherwise.
    void ServeV3(const Bytes& a_engineId, std::uint32_t a_nBoots, std::uint32_t a_nTime, std::vector<V3User> a_users);
    // The SNMPv3 answer to a request, made as this agent's engine.
    Bytes V3Answer(const Request& a_request, const V3Reply& a_reply) const;
    std::uint16_t Port() const { return m_port; }
    std::string Address() const;  // "127.0.0.1:port"
    int RequestCount() const { return m_nRequests.load(); }
    std::vector<Request> Requests() const;

private:
    void Run();

    ovsnmp::CUdpSocket m_socket;
    ovsnmp::CUdpSocket m_other;
    std::uint16_t m_port = 0;
    mutable std::mutex m_lock;
    Script m_script;
    std::vector<Request> m_requests;
    // SNMPv3: the engine, and each user with its keys localised to it
    // (under a lock of their own: scripts make answers under m_lock).
    bool OpenV3(const std::uint8_t* a_pb, std::size_t a_n, Request& a_request) const;
    mutable std::mutex m_v3Lock;
    bool m_bV3 = false;
    Bytes m_engineId;
    std::uint32_t m_nBoots = 0;
    std::uint32_t m_nTime = 0;
    std::vector<std::pair<V3User, ovsnmp::usm::CLocalKeys>> m_users;
    std::atomic<int> m_nRequests{0};
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// Sets an environment variable of this process (visible to the SNMP
// library, which reads it at every open).
void SetEnv(const char* a_name, const std::string& a_value);

} // namespace testagent
