/*
 * A loopback SNMP agent for tests, with helpers that build variable bindings and BER-encode
 * response messages, a small ordered MIB that answers get, get-next and set requests, and an agent
 * thread that serves a socket on 127.0.0.1. Run receives each datagram and decodes it, either as a
 * v1/v2c message or, once ServeV3 has installed an engine and users, as a USM message. It stores
 * the result as a Request under m_lock, asks the current script for replies and sends them in
 * order. Scripts can answer from MiniMib::Answer, or build v3 replies with V3Answer, which
 * re-wraps a v2c-encoded PDU with the configured engine and user keys.
 */
#include "FaultAgent.h"

#include <algorithm>

#include <chrono>
#include <memory>
#include <cstdlib>
#include <stdexcept>

#include "Ber.h"
#include "Pdu.h"
#include "SnmpMessage.h"
#include "TextForms.h"

namespace testagent {

Oid ParseOid(const char* a_text)
{
    Oid oid;
    ber::ParseOidText(a_text, oid);
    return oid;
}

Var Int(const char* a_oid, std::int64_t a_n)
{
    Var v;
    v.oid = ParseOid(a_oid);
    v.type = 0x02;
    v.number = a_n;
    return v;
}

Var Str(const char* a_oid, const std::string& a_text)
{
    Var v;
    v.oid = ParseOid(a_oid);
    v.type = 0x04;
    v.bytes.assign(a_text.begin(), a_text.end());
    return v;
}

Var Unsigned(const char* a_oid, std::uint8_t a_type, std::uint64_t a_u)
{
    Var v;
    v.oid = ParseOid(a_oid);
    v.type = a_type;
    v.number = static_cast<std::int64_t>(a_u);
    return v;
}

Var ObjId(const char* a_oid, const char* a_value)
{
    Var v;
    v.oid = ParseOid(a_oid);
    v.type = 0x06;
    v.objid = ParseOid(a_value);
    return v;
}

Var Null(const char* a_oid, std::uint8_t a_type)
{
    Var v;
    v.oid = ParseOid(a_oid);
    v.type = a_type;
    return v;
}

Var Raw(const char* a_oid, const Bytes& a_element)
{
    Var v;
    v.oid = ParseOid(a_oid);
    // The type is read back from the first byte of the already encoded element; an empty element
    // gives type 0.
    v.type = a_element.empty() ? 0 : a_element[0];
    v.raw = a_element;
    return v;
}

Bytes Message(std::int32_t a_requestId, const std::vector<Var>& a_vars, int a_errorStatus, int a_errorIndex,
              std::uint8_t a_command, const std::string& a_community, int a_version)
{
    Bytes out;
    ber::CBerWriter w(out);
    // Each Begin returns a position that its matching End closes, so the Ends below must run
    // innermost first: binding, list, PDU, message.
    std::size_t message = w.Begin(0x30);
    w.WriteInteger(a_version);
    w.WriteBytes(0x04, reinterpret_cast<const std::uint8_t*>(a_community.data()), a_community.size());
    std::size_t pdu = w.Begin(a_command);
    w.WriteInteger(a_requestId);
    w.WriteInteger(a_errorStatus);
    w.WriteInteger(a_errorIndex);
    std::size_t list = w.Begin(0x30);
    for (const Var& v : a_vars) {
        std::size_t vb = w.Begin(0x30);
        w.WriteObjectId(v.oid.data(), v.oid.size());
        if (!v.raw.empty()) {
            // A raw element is appended to the same buffer the writer fills, so the enclosing
            // binding's length still covers it.
            out.insert(out.end(), v.raw.begin(), v.raw.end());
            w.End(vb);
            continue;
        }
        switch (v.type) {
        case 0x02: w.WriteInteger(v.number); break;
        // Application types with unsigned values, such as Counter32, Gauge32, TimeTicks and
        // Counter64, are written unsigned under their own tag.
        case 0x41: case 0x42: case 0x43: case 0x46: case 0x47:
            w.WriteUnsigned(static_cast<std::uint64_t>(v.number), v.type);
            break;
        case 0x06: w.WriteObjectId(v.objid.data(), v.objid.size()); break;
        // NULL and the v2 exception tags carry no content, only the tag.
        case 0x05: case 0x80: case 0x81: case 0x82: w.WriteNull(v.type); break;
        default: w.WriteBytes(v.type, v.bytes.data(), v.bytes.size()); break;
        }
        w.End(vb);
    }
    w.End(list);
    w.End(pdu);
    w.End(message);
    return out;
}

void MiniMib::Add(const Var& a_var, bool a_bWritable)
{
    // An existing entry for the same OID is replaced, writability included.
    m_values[a_var.oid] = {a_var, a_bWritable};
}

void MiniMib::RemoveSubtree(const Oid& a_prefix)
{
    // The loop stops at the first key that does not start with the prefix, so only entries at or
    // under the prefix are erased.
    auto it = m_values.lower_bound(a_prefix);
    while (it != m_values.end() && it->first.size() >= a_prefix.size() &&
           std::equal(a_prefix.begin(), a_prefix.end(), it->first.begin()))
        it = m_values.erase(it);
}

const Var* MiniMib::Find(const Oid& a_oid) const
{
    auto it = m_values.find(a_oid);
    return it == m_values.end() ? nullptr : &it->second.first;
}

Bytes MiniMib::Answer(const Request& a_request)
{
    std::vector<Var> out;
    // The error index is 1-based, counting the binding that failed.
    int index = 0;
    for (const Var& asked : a_request.vars) {
        ++index;
        if (a_request.command == 0xA0) {
            auto it = m_values.find(asked.oid);
            if (it == m_values.end())
                return Message(a_request.requestId, a_request.vars, 2, index);
            out.push_back(it->second.first);
        } else if (a_request.command == 0xA1) {
            // upper_bound yields the first OID strictly after the one asked. A walk from
            // 1.3.6.1.2.1.43.18.1.1 gets .2.1.2, then .2.1.5, then runs off the end and gets
            // noSuchName, which makes three requests for two values.
            auto it = m_values.upper_bound(asked.oid);
            if (it == m_values.end())
                return Message(a_request.requestId, a_request.vars, 2, index);
            out.push_back(it->second.first);
        } else if (a_request.command == 0xA3) {
            auto it = m_values.find(asked.oid);
            if (it == m_values.end() || !it->second.second)
                return Message(a_request.requestId, a_request.vars, 2, index);
            // A set whose value type differs from the stored one fails with badValue (3).
            if (it->second.first.type != asked.type)
                return Message(a_request.requestId, a_request.vars, 3, index);
            out.push_back(asked);
        }
    }
    // Stores happen only after every binding has passed its checks, so a failing set changes no
    // value.
    if (a_request.command == 0xA3)
        for (const Var& v : out)
            m_values[v.oid].first = v;
    // Commands other than get, get-next and set fall through with no bindings collected and get an
    // empty response.
    return Message(a_request.requestId, out);
}

namespace {

Request ToRequest(const OVsnmpPdu& a_pdu)
{
    Request r;
    r.version = a_pdu.version;
    r.command = a_pdu.command;
    r.requestId = a_pdu.request_id;
    if (a_pdu.community)
        r.community.assign(reinterpret_cast<const char*>(a_pdu.community), a_pdu.community_len);
    for (const OVsnmpVarBind* var = a_pdu.variables; var; var = var->next_variable) {
        Var v;
        v.oid.assign(var->oid, var->oid + var->oid_length);
        v.type = var->type;
        if (var->type == 0x02 && var->val.integer)
            v.number = *var->val.integer;
        else if ((var->type == 0x41 || var->type == 0x42 || var->type == 0x43) && var->val.unsigned32)
            v.number = *var->val.unsigned32;
        else if (var->type == 0x46 && var->val.counter64 && var->val_len == 8)
            v.number = static_cast<std::int64_t>((std::uint64_t{var->val.counter64->high} << 32) |
                                                 var->val.counter64->low);
        else if (var->type == 0x06 && var->val.objid)
            v.objid.assign(var->val.objid, var->val.objid + var->val_len);
        else if (var->val.string && var->type != 0x46)
            v.bytes.assign(var->val.string, var->val.string + var->val_len);
        r.vars.push_back(std::move(v));
    }
    return r;
}

} // namespace

FaultAgent::FaultAgent(Script a_script) : m_script(std::move(a_script))
{
    ovsnmp::CInetAddress local;
    local.ab[0] = 127;
    local.ab[3] = 1;
    ovsnmp::CInetAddress other = local;
    // Both sockets bind to the loopback address. m_other is used only for replies marked
    // fromOtherPort.
    if (!m_socket.Open(local) || !m_other.Open(other))
        throw std::runtime_error("fault agent: cannot bind 127.0.0.1");
    m_port = m_socket.LocalPort();
    // The thread starts last, after both sockets are open and m_port is set, because Run uses them
    // at once.
    m_thread = std::thread([this] { Run(); });
}

FaultAgent::~FaultAgent()
{
    // join returns once Run next checks the flag, which happens each time a receive attempt
    // returns, with or without a datagram.
    m_bStop = true;
    m_thread.join();
}

void FaultAgent::SetScript(Script a_script)
{
    // Run calls the script while holding this same lock, so a swap never happens in the middle of
    // a request.
    std::lock_guard<std::mutex> hold(m_lock);
    m_script = std::move(a_script);
}

std::string FaultAgent::Address() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

std::vector<Request> FaultAgent::Requests() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Returns a copy, so the caller can read it while the agent keeps recording.
    return m_requests;
}

void FaultAgent::Run()
{
    // 65536 bytes is enough for any UDP datagram.
    std::vector<std::uint8_t> buffer(65536);
    while (!m_bStop) {
        std::size_t n = 0;
        ovsnmp::CInetAddress from;
        if (m_socket.ReceiveFrom(buffer.data(), buffer.size(), n, from, 20) != ovsnmp::CUdpSocket::Receive::Datagram)
            continue;
        Request request;
        std::int32_t nMsgId = 0;
        if (ovsnmp::usm::PeekMsgId(buffer.data(), n, nMsgId)) {
            // A message with a v3 header that cannot be opened is dropped without being recorded
            // or counted.
            if (!OpenV3(buffer.data(), n, request))
                continue;
        } else {
            OVsnmpPdu* pdu = ovsnmp::DecodeMessage(buffer.data(), n);
            if (!pdu)
                continue;
            request = ToRequest(*pdu);
            ovsnmp::FreePdu(pdu);
        }
        std::vector<Datagram> replies;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_requests.push_back(request);
            // The script runs under m_lock, so it must not call Requests or SetScript on this
            // agent: std::mutex is not recursive.
            if (m_script)
                replies = m_script(request);
        }
        // The counter is bumped only after the request is recorded, so a caller that sees the new
        // count also finds the request in Requests.
        ++m_nRequests;
        for (const Datagram& d : replies) {
            if (d.delayMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(d.delayMs));
            (d.fromOtherPort ? m_other : m_socket).SendTo(from, d.bytes.data(), d.bytes.size());
        }
    }
}

void FaultAgent::ServeV3(const Bytes& a_engineId, std::uint32_t a_nBoots, std::uint32_t a_nTime,
                         std::vector<V3User> a_users)
{
    namespace usm = ovsnmp::usm;
    std::vector<std::pair<V3User, usm::CLocalKeys>> users;
    for (V3User& user : a_users) {
        usm::CLocalKeys keys;
        usm::CBytes key;
        // Keys are derived before taking m_v3Lock, so a throw for a bad user leaves the previous
        // v3 setup in place.
        if (user.auth != usm::Auth::None &&
            (!usm::PasswordToKey(user.auth, user.authPass, key) ||
             !usm::LocalizeKey(user.auth, key, a_engineId.data(), a_engineId.size(), keys.auth)))
            throw std::runtime_error("FaultAgent: no key for " + user.name);
        if (user.priv != usm::Priv::None) {
            // The privacy key is derived and localized with the user's authentication algorithm,
            // then cut to 16 bytes.
            if (!usm::PasswordToKey(user.auth, user.privPass, key) ||
                !usm::LocalizeKey(user.auth, key, a_engineId.data(), a_engineId.size(), keys.priv))
                throw std::runtime_error("FaultAgent: no privacy key for " + user.name);
            keys.priv.resize(16);
        }
        users.emplace_back(std::move(user), std::move(keys));
    }
    std::lock_guard<std::mutex> hold(m_v3Lock);
    m_bV3 = true;
    m_engineId = a_engineId;
    m_nBoots = a_nBoots;
    m_nTime = a_nTime;
    m_users = std::move(users);
}

bool FaultAgent::OpenV3(const std::uint8_t* a_pb, std::size_t a_n, Request& a_request) const
{
    namespace usm = ovsnmp::usm;
    std::lock_guard<std::mutex> hold(m_v3Lock);
    usm::CParts parts;
    // Returning false drops the datagram. This happens only when v3 is not enabled or the message
    // does not parse.
    if (!m_bV3 || !usm::ReadMessage(a_pb, a_n, parts))
        return false;
    a_request.version = 3;
    V3Request& v3 = a_request.v3;
    v3.msgId = parts.nMsgId;
    v3.flags = parts.flags;
    v3.user.assign(parts.pbUser, parts.pbUser + parts.nUser);
    // An empty engine ID marks a discovery request.
    v3.bDiscovery = parts.nEngineId == 0;
    v3.bOurEngine = Bytes(parts.pbEngineId, parts.pbEngineId + parts.nEngineId) == m_engineId;
    v3.boots = parts.nBoots;
    v3.time = parts.nTime;
    const std::pair<V3User, usm::CLocalKeys>* pUser = nullptr;
    for (const auto& user : m_users)
        if (user.first.name == v3.user)
            pUser = &user;
    usm::Priv priv = usm::Priv::None;
    const usm::CLocalKeys* pKeys = nullptr;
    if (parts.flags & usm::kFlagAuth) {
        if (!pUser || v3.bDiscovery || !usm::VerifyMac(pUser->first.auth, pUser->second.auth, a_pb, a_n, parts))
            return true;  // kept as a request that did not authenticate
        priv = pUser->first.priv;
        pKeys = &pUser->second;
    }
    // Without the auth flag, the scoped PDU is opened with no keys and no privacy.
    OVsnmpPdu* pdu = usm::OpenScopedPdu(parts, priv, pKeys);
    if (!pdu)
        return true;
    const Request decoded = ToRequest(*pdu);
    ovsnmp::FreePdu(pdu);
    a_request.command = decoded.command;
    a_request.requestId = decoded.requestId;
    a_request.vars = decoded.vars;
    // Reaching this line with the auth flag set means the MAC was verified above.
    v3.bAuthentic = (parts.flags & usm::kFlagAuth) != 0;
    return true;
}

Bytes FaultAgent::V3Answer(const Request& a_request, const V3Reply& a_reply) const
{
    namespace usm = ovsnmp::usm;
    std::lock_guard<std::mutex> hold(m_v3Lock);
    // The PDU is made as an SNMPv2c message and taken out of it again.
    const Bytes plain = !a_reply.pduFrom.empty()
                            ? a_reply.pduFrom
                            : Message(a_reply.requestId < 0 ? a_request.requestId : a_reply.requestId, a_reply.vars,
                                      a_reply.errorStatus, a_reply.errorIndex, a_reply.command, "", 1);
    std::unique_ptr<OVsnmpPdu, void (*)(OVsnmpPdu*)> pdu(ovsnmp::DecodeMessage(plain.data(), plain.size()),
                                                         ovsnmp::FreePdu);
    if (!pdu)
        throw std::runtime_error("FaultAgent: reply does not encode");
    // A positive level is used as given. Otherwise the reply mirrors the request: privacy flag
    // gives 3, auth flag alone gives 2, neither gives 1.
    const int level = a_reply.level > 0 ? a_reply.level
                      : (a_request.v3.flags & usm::kFlagPriv) ? 3
                      : (a_request.v3.flags & usm::kFlagAuth) ? 2
                                                               : 1;
    const std::pair<V3User, usm::CLocalKeys>* pUser = nullptr;
    for (const auto& user : m_users)
        if (user.first.name == a_request.v3.user)
            pUser = &user;
    if (level > 1 && !pUser)
        throw std::runtime_error("FaultAgent: an authenticated reply needs a user we know");
    usm::COutgoing out;
    // Negative msgId, boots and time mean "use the request's or the configured value".
    out.nMsgId = a_reply.msgId < 0 ? a_request.v3.msgId : a_reply.msgId;
    out.flags = static_cast<std::uint8_t>(level >= 2 ? usm::kFlagAuth : 0) |
                static_cast<std::uint8_t>(level == 3 ? usm::kFlagPriv : 0);
    if (pUser) {
        out.auth = pUser->first.auth;
        out.priv = pUser->first.priv;
        out.pKeys = &pUser->second;
    }
    out.user = a_request.v3.user;
    out.pbEngineId = m_engineId.data();
    out.nEngineId = m_engineId.size();
    out.nBoots = a_reply.boots < 0 ? m_nBoots : static_cast<std::uint32_t>(a_reply.boots);
    out.nTime = a_reply.time < 0 ? m_nTime : static_cast<std::uint32_t>(a_reply.time);
    // A fixed salt makes encrypted replies the same from run to run.
    const std::uint8_t salt[usm::kSaltSize] = {1, 2, 3, 4, 5, 6, 7, 8};
    out.pbSalt = salt;
    out.pbContextEngineId = m_engineId.data();
    out.nContextEngineId = m_engineId.size();
    Bytes message;
    if (!usm::EncodeMessage(*pdu, out, message))
        throw std::runtime_error("FaultAgent: SNMPv3 reply does not encode");
    if (a_reply.corruptMac) {
        usm::CParts parts;
        if (!usm::ReadMessage(message.data(), message.size(), parts) || !parts.nAuthParams)
            throw std::runtime_error("FaultAgent: no MAC to corrupt");
        // Flips the low bit of the first MAC byte, so the reply no longer verifies. A reply at
        // level 1 has no MAC and throws above.
        message[static_cast<std::size_t>(parts.pbAuthParams - message.data())] ^= 0x01;
    }
    return message;
}

void SetEnv(const char* a_name, const std::string& a_value)
{
#if defined(_WIN32)
    _putenv_s(a_name, a_value.c_str());
#else
    // Overwrites any existing value, matching _putenv_s on Windows.
    setenv(a_name, a_value.c_str(), 1);
#endif
}

} // namespace testagent
