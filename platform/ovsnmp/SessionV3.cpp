#include "SessionV3.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "Crypto.h"
#include "Pdu.h"
#include "Session.h"

namespace ovsnmp {

namespace {

using Clock = std::chrono::steady_clock;
using usm::CBytes;
using PduPtr = std::unique_ptr<OVsnmpPdu, void (*)(OVsnmpPdu*)>;

// What the process knows of one agent's engine.
struct CAgent {
    CBytes engineId;
    std::uint32_t nBoots = 0;
    std::uint32_t nTime = 0;
    Clock::time_point at;  // when nTime was its time

    // The agent's time now, as far as we can tell.
    std::uint32_t TimeNow() const
    {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - at).count();
        const std::uint64_t n = std::uint64_t{nTime} + static_cast<std::uint64_t>(std::max<long long>(0, elapsed));
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, usm::kMaxBoots));
    }
};

std::uint64_t PeerKey(const CInetAddress& a_peer)
{
    std::uint64_t n = 0;
    for (std::uint8_t b : a_peer.ab)
        n = (n << 8) | b;
    return (n << 16) | a_peer.port;
}

// The process's knowledge of agents and its keys: a key from a pass phrase
// costs a megabyte of hashing, so it is made once per protocol and pass
// phrase, and localised once per engine. Bounded: beyond the limit the
// maps start again (a fleet larger than this pays the hashing again).
class CUsmCache {
public:
    static constexpr std::size_t kMostEntries = 65536;

    bool Agent(const CInetAddress& a_peer, CAgent& a_agent)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto it = m_agents.find(PeerKey(a_peer));
        if (it == m_agents.end())
            return false;
        a_agent = it->second;
        return true;
    }
    void SetAgent(const CInetAddress& a_peer, const CAgent& a_agent)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_agents.size() >= kMostEntries)
            m_agents.clear();
        m_agents[PeerKey(a_peer)] = a_agent;
    }
    // An authenticated message's boots and time replace what is kept when
    // they are later (the agent's clock only goes forward).
    void AdvanceAgent(const CInetAddress& a_peer, const CBytes& a_engineId, std::uint32_t a_nBoots,
                      std::uint32_t a_nTime)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto it = m_agents.find(PeerKey(a_peer));
        if (it == m_agents.end() || it->second.engineId != a_engineId)
            return;
        CAgent& agent = it->second;
        if (a_nBoots > agent.nBoots || (a_nBoots == agent.nBoots && a_nTime > agent.TimeNow())) {
            agent.nBoots = a_nBoots;
            agent.nTime = a_nTime;
            agent.at = Clock::now();
        }
    }
    void Forget()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_agents.clear();
        m_localized.clear();
        m_keys.clear();
    }

    // The key of a pass phrase localised to an engine.
    bool LocalizedKey(usm::Auth a_auth, const std::string& a_pass, const CBytes& a_engineId, CBytes& a_key)
    {
        std::string id(1, static_cast<char>(a_auth));
        id += a_pass;
        std::string localizedId = id;
        localizedId += '\0';
        localizedId.append(a_engineId.begin(), a_engineId.end());
        {
            std::lock_guard<std::mutex> hold(m_lock);
            const auto it = m_localized.find(localizedId);
            if (it != m_localized.end()) {
                a_key = it->second;
                return true;
            }
        }
        CBytes key;
        bool bKnown = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            const auto it = m_keys.find(id);
            if ((bKnown = it != m_keys.end()))
                key = it->second;
        }
        // Hashed outside the lock: other threads' requests go on meanwhile.
        if (!bKnown && !usm::PasswordToKey(a_auth, a_pass, key))
            return false;
        if (!usm::LocalizeKey(a_auth, key, a_engineId.data(), a_engineId.size(), a_key))
            return false;
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_keys.size() >= kMostEntries)
            m_keys.clear();
        if (m_localized.size() >= kMostEntries)
            m_localized.clear();
        m_keys.emplace(id, key);
        m_localized.emplace(localizedId, a_key);
        return true;
    }

private:
    std::mutex m_lock;
    std::map<std::uint64_t, CAgent> m_agents;
    std::map<std::string, CBytes> m_keys;
    std::map<std::string, CBytes> m_localized;
};

CUsmCache& Cache()
{
    static CUsmCache* pCache = new CUsmCache;  // never destroyed: see CEngine::Shared
    return *pCache;
}

// The privacy salt: a 64-bit number counted up from a random start, so
// that no two messages of the process take the same IV.
bool NextSalt(std::uint8_t* a_pbSalt)
{
    static std::atomic<std::uint64_t> s_salt{0};
    static std::once_flag s_once;
    static bool s_bSeeded = false;
    std::call_once(s_once, [] {
        std::uint8_t ab[8];
        if (crypto::RandomBytes(ab, sizeof ab)) {
            std::uint64_t n = 0;
            for (std::uint8_t b : ab)
                n = (n << 8) | b;
            s_salt = n;
            s_bSeeded = true;
        }
    });
    if (!s_bSeeded)
        return false;
    std::uint64_t n = s_salt.fetch_add(1);
    for (int i = 7; i >= 0; --i, n >>= 8)
        a_pbSalt[i] = static_cast<std::uint8_t>(n);
    return true;
}

usm::Level LevelOf(std::uint8_t a_flags)
{
    return (a_flags & usm::kFlagPriv)   ? usm::Level::AuthPriv
           : (a_flags & usm::kFlagAuth) ? usm::Level::AuthNoPriv
                                        : usm::Level::NoAuthNoPriv;
}

std::uint8_t FlagsOf(usm::Level a_level)
{
    switch (a_level) {
    case usm::Level::AuthPriv: return usm::kFlagAuth | usm::kFlagPriv | usm::kFlagReportable;
    case usm::Level::AuthNoPriv: return usm::kFlagAuth | usm::kFlagReportable;
    default: return usm::kFlagReportable;
    }
}

// One message sent and what its answer was.
struct CAttempt {
    // Given.
    std::int32_t nMsgId = 0;
    std::int32_t nRequestId = 0;
    usm::Level level = usm::Level::NoAuthNoPriv;
    const CUsmUser* pUser = nullptr;
    const usm::CLocalKeys* pKeys = nullptr;  // null at noAuthNoPriv
    const CAgent* pAgent = nullptr;          // null for discovery
    // Found: the accepted message's engine fields and whether it was
    // authenticated; the count of those dropped.
    CBytes engineId;
    std::uint32_t nBoots = 0;
    std::uint32_t nTime = 0;
    bool bAuthenticated = false;
    std::uint32_t nDropped = 0;
};

// The answer to an attempt, or null (dropped). Nothing of a message is
// used before its MAC has been checked, when it carries one; a message
// that claims none is taken only as a report.
OVsnmpPdu* Accept(CAttempt& a_attempt, const std::uint8_t* a_pb, std::size_t a_n)
{
    usm::CParts parts;
    auto drop = [&a_attempt] {
        ++a_attempt.nDropped;
        return nullptr;
    };
    if (!usm::ReadMessage(a_pb, a_n, parts) || parts.nMsgId != a_attempt.nMsgId)
        return drop();
    const bool bAuthenticated = (parts.flags & usm::kFlagAuth) != 0;
    const CUsmUser& user = *a_attempt.pUser;
    if (bAuthenticated) {
        if (!a_attempt.pKeys || !a_attempt.pAgent || parts.nUser != user.name.size() ||
            !std::equal(parts.pbUser, parts.pbUser + parts.nUser, user.name.begin()) ||
            !std::equal(parts.pbEngineId, parts.pbEngineId + parts.nEngineId, a_attempt.pAgent->engineId.begin(),
                        a_attempt.pAgent->engineId.end()) ||
            !usm::VerifyMac(user.auth, a_attempt.pKeys->auth, a_pb, a_n, parts))
            return drop();
    }
    PduPtr pdu(usm::OpenScopedPdu(parts, user.priv, a_attempt.pKeys), FreePdu);
    if (!pdu)
        return drop();
    if (pdu->command == OVSNMP_REPORT) {
        // A report may come at a lower level than the request.
    } else if (pdu->command != OVSNMP_GET_RSP || pdu->request_id != a_attempt.nRequestId ||
               LevelOf(parts.flags) != a_attempt.level) {
        return drop();
    } else if (bAuthenticated) {
        // An authenticated answer from before the agent's time as we know
        // it is a replay, or the agent restarted without counting its boots.
        const CAgent& agent = *a_attempt.pAgent;
        if (parts.nBoots == usm::kMaxBoots || parts.nBoots < agent.nBoots ||
            (parts.nBoots == agent.nBoots && std::uint64_t{parts.nTime} + usm::kTimeWindow < agent.TimeNow()))
            return drop();
    }
    a_attempt.engineId.assign(parts.pbEngineId, parts.pbEngineId + parts.nEngineId);
    a_attempt.nBoots = parts.nBoots;
    a_attempt.nTime = parts.nTime;
    a_attempt.bAuthenticated = bAuthenticated;
    return pdu.release();
}

int ErrorOf(usm::Report a_report)
{
    switch (a_report) {
    case usm::Report::UnsupportedSecLevel: return OVSNMP_ERR_UNSUPPORTED_SEC_LEVEL;
    case usm::Report::NotInTimeWindow: return OVSNMP_ERR_NOT_IN_TIME_WINDOW;
    case usm::Report::UnknownUserName: return OVSNMP_ERR_UNKNOWN_USER;
    case usm::Report::UnknownEngineId: return OVSNMP_ERR_UNKNOWN_ENGINE_ID;
    case usm::Report::WrongDigest: return OVSNMP_ERR_WRONG_DIGEST;
    case usm::Report::DecryptionError: return OVSNMP_ERR_DECRYPTION;
    case usm::Report::UnknownContext:
    case usm::Report::UnavailableContext: return OVSNMP_ERR_UNKNOWN_CONTEXT;
    case usm::Report::Other: break;
    }
    return OVSNMP_ERR_REPORT;
}

// Sends one message of a_attempt carrying a_pdu and waits for its answer.
PduPtr SendAttempt(OVsnmpSession* a_session, CAttempt& a_attempt, OVsnmpPdu& a_pdu)
{
    const CUsmUser& user = *a_attempt.pUser;
    a_attempt.nMsgId = NextRequestId();
    a_attempt.nRequestId = a_pdu.request_id = NextRequestId();
    usm::COutgoing out;
    out.nMsgId = a_attempt.nMsgId;
    out.flags = FlagsOf(a_attempt.level);
    out.auth = user.auth;
    out.priv = user.priv;
    out.pKeys = a_attempt.pKeys;
    std::uint8_t abSalt[usm::kSaltSize] = {};
    if (a_attempt.pAgent) {
        const CAgent& agent = *a_attempt.pAgent;
        out.user = user.name;
        out.pbEngineId = agent.engineId.data();
        out.nEngineId = agent.engineId.size();
        out.nBoots = agent.nBoots;
        out.nTime = agent.TimeNow();
        out.pbContextEngineId = user.bContextEngineId ? user.contextEngineId.data() : agent.engineId.data();
        out.nContextEngineId = user.bContextEngineId ? user.contextEngineId.size() : agent.engineId.size();
        out.contextName = user.contextName;
        if (a_attempt.level == usm::Level::AuthPriv) {
            if (!NextSalt(abSalt)) {
                SetError(OVSNMP_ERR_CRYPTO);
                return PduPtr(nullptr, FreePdu);
            }
            out.pbSalt = abSalt;
        }
    }
    std::vector<std::uint8_t> message;
    message.reserve(256);
    if (!usm::EncodeMessage(a_pdu, out, message)) {
        SetError(OVSNMP_ERR_ENCODE);
        return PduPtr(nullptr, FreePdu);
    }
    if (message.size() > OVSNMP_MAX_MESSAGE) {
        SetError(OVSNMP_ERR_ENCODE);
        return PduPtr(nullptr, FreePdu);
    }
    const CV3Accept accept = [&a_attempt](const std::uint8_t* a_pb, std::size_t a_n) {
        return Accept(a_attempt, a_pb, a_n);
    };
    return PduPtr(SendAndWait(a_session, message, a_attempt.nMsgId, &accept), FreePdu);
}

// A count that stops at its largest value instead of wrapping.
std::uint32_t NextCount(std::uint32_t a_n, std::uint32_t a_nMore)
{
    return a_n + a_nMore < a_n ? UINT32_MAX : a_n + a_nMore;
}

// Learns the agent's engine id (and a first boots and time) from the report
// to a request that names no engine and no user.
bool Discover(OVsnmpSession* a_session, const CUsmUser& a_user, CAgent& a_agent, std::uint32_t& a_nDropped)
{
    PduPtr probe(NewPdu(OVSNMP_GET_REQ), FreePdu);
    if (!probe)
        return SetError(OVSNMP_ERR_NO_MEMORY);
    probe->version = 3;
    CAttempt attempt;
    attempt.pUser = &a_user;
    PduPtr answer = SendAttempt(a_session, attempt, *probe);
    a_nDropped = NextCount(a_nDropped, attempt.nDropped);
    if (!answer)
        return false;
    if (attempt.engineId.empty())
        return SetError(OVSNMP_ERR_DISCOVERY);
    a_agent.engineId = attempt.engineId;
    a_agent.nBoots = attempt.nBoots;
    a_agent.nTime = attempt.nTime;
    a_agent.at = Clock::now();
    return true;
}

bool LocalKeys(const CUsmUser& a_user, const CBytes& a_engineId, usm::CLocalKeys& a_keys)
{
    if (a_user.level == usm::Level::NoAuthNoPriv)
        return true;
    if (!Cache().LocalizedKey(a_user.auth, a_user.authPass, a_engineId, a_keys.auth))
        return SetError(OVSNMP_ERR_CRYPTO);
    if (a_user.level == usm::Level::AuthPriv) {
        // The privacy key is localised with the authentication protocol's
        // hash; AES-128 takes its first 16 octets.
        if (!Cache().LocalizedKey(a_user.auth, a_user.privPass, a_engineId, a_keys.priv) || a_keys.priv.size() < 16)
            return SetError(OVSNMP_ERR_CRYPTO);
        a_keys.priv.resize(16);
    }
    return true;
}

usm::Auth AuthOf(int a_n)
{
    switch (a_n) {
    case OVSNMP_AUTH_MD5: return usm::Auth::Md5;
    case OVSNMP_AUTH_SHA1: return usm::Auth::Sha1;
    case OVSNMP_AUTH_SHA224: return usm::Auth::Sha224;
    case OVSNMP_AUTH_SHA256: return usm::Auth::Sha256;
    case OVSNMP_AUTH_SHA384: return usm::Auth::Sha384;
    case OVSNMP_AUTH_SHA512: return usm::Auth::Sha512;
    default: return usm::Auth::None;
    }
}

} // namespace

bool UserKeysFor(const CUsmUser& a_user, const std::vector<std::uint8_t>& a_engineId, usm::CLocalKeys& a_keys)
{
    return LocalKeys(a_user, a_engineId, a_keys);
}

bool MakeUsmUser(const OVsnmpUsm& a_usm, CUsmUser& a_user, int& a_nError)
{
    a_nError = OVSNMP_ERR_BAD_ARGUMENT;
    if (!a_usm.user || std::strlen(a_usm.user) > usm::kMaxUserName || a_usm.security_level < OVSNMP_SEC_NOAUTH ||
        a_usm.security_level > OVSNMP_SEC_PRIV ||
        (a_usm.context_engine_id_len && !a_usm.context_engine_id) ||
        a_usm.context_engine_id_len > usm::kMaxEngineId)
        return false;
    CUsmUser user;
    user.name = a_usm.user;
    user.level = static_cast<usm::Level>(a_usm.security_level);
    if (a_usm.context_name)
        user.contextName = a_usm.context_name;
    if (a_usm.context_engine_id) {
        user.bContextEngineId = true;
        user.contextEngineId.assign(a_usm.context_engine_id, a_usm.context_engine_id + a_usm.context_engine_id_len);
    }
    // Pass phrases of fewer than 8 octets are refused, as the standard
    // asks (they are too easily guessed from one captured message).
    auto passPhrase = [](const char* a_text, std::string& a_out) {
        if (!a_text || std::strlen(a_text) < 8)
            return false;
        a_out = a_text;
        return true;
    };
    if (user.level != usm::Level::NoAuthNoPriv) {
        if (a_usm.auth_protocol < OVSNMP_AUTH_MD5 || a_usm.auth_protocol > OVSNMP_AUTH_SHA512 ||
            !passPhrase(a_usm.auth_passphrase, user.authPass))
            return false;
        user.auth = AuthOf(a_usm.auth_protocol);
        if (!usm::IsOffered(user.auth)) {
            a_nError = OVSNMP_ERR_UNSUPPORTED_PROTOCOL;
            return false;
        }
    }
    if (user.level == usm::Level::AuthPriv) {
        if (a_usm.priv_protocol == OVSNMP_PRIV_DES) {
            a_nError = OVSNMP_ERR_UNSUPPORTED_PROTOCOL;
            return false;
        }
        if (a_usm.priv_protocol != OVSNMP_PRIV_AES128 || !passPhrase(a_usm.priv_passphrase, user.privPass))
            return false;
        user.priv = usm::Priv::Aes128;
    }
    a_user = std::move(user);
    a_nError = OVSNMP_ERR_NONE;
    return true;
}

OVsnmpSession* OpenV3Session(const OVsnmpUsm* a_usm, const char* a_peer, int a_nRetries, int a_nInterval,
                             int a_nLocalPort, int a_nRemotePort, OVsnmpCallback a_callback, void* a_data)
{
    ThreadErrno() = OVSNMP_ERR_NONE;
    auto pUser = std::make_shared<CUsmUser>();
    int nError = OVSNMP_ERR_BAD_ARGUMENT;
    if (!a_usm || !MakeUsmUser(*a_usm, *pUser, nError)) {
        SetError(nError);
        return nullptr;
    }
    OVsnmpSession* session =
        OpenSession("", a_peer, a_nRetries, a_nInterval, a_nLocalPort, a_nRemotePort, a_callback, a_data);
    if (session)
        session->data->pUsm = std::move(pUser);
    return session;
}

OVsnmpPdu* V3BlockingSend(OVsnmpSession* a_session, OVsnmpPdu* a_request)
{
    OVsnmpSessionData& data = *a_session->data;
    CUsmUser& user = *data.pUsm;
    user.info = OVsnmpV3Info{};
    if (a_request->command == OVSNMP_V2_TRAP) {
        SetError(OVSNMP_ERR_BAD_PDU);
        return nullptr;
    }
    a_request->version = 3;
    auto finish = [&user](const CAgent& a_agent) {
        const std::size_t n = std::min(a_agent.engineId.size(), sizeof user.info.engine_id);
        std::copy_n(a_agent.engineId.begin(), n, user.info.engine_id);
        user.info.engine_id_len = static_cast<std::uint32_t>(n);
        user.info.engine_boots = a_agent.nBoots;
        user.info.engine_time = a_agent.TimeNow();
    };

    CAgent agent;
    bool bKnown = Cache().Agent(data.peer, agent);
    bool bResynchronised = false;
    bool bRediscovered = false;
    for (;;) {
        if (!bKnown) {
            if (!Discover(a_session, user, agent, user.info.dropped))
                return nullptr;
            Cache().SetAgent(data.peer, agent);
            (bRediscovered ? user.info.rediscovered : user.info.discovered) = 1;
            bKnown = true;
        }
        usm::CLocalKeys keys;
        if (!LocalKeys(user, agent.engineId, keys))
            return nullptr;
        CAttempt attempt;
        attempt.level = user.level;
        attempt.pUser = &user;
        attempt.pKeys = user.level == usm::Level::NoAuthNoPriv ? nullptr : &keys;
        attempt.pAgent = &agent;
        PduPtr answer = SendAttempt(a_session, attempt, *a_request);
        user.info.dropped = NextCount(user.info.dropped, attempt.nDropped);
        if (!answer) {
            finish(agent);
            return nullptr;
        }
        if (answer->command == OVSNMP_GET_RSP) {
            if (attempt.bAuthenticated)
                Cache().AdvanceAgent(data.peer, agent.engineId, attempt.nBoots, attempt.nTime);
            Cache().Agent(data.peer, agent);
            finish(agent);
            if (!KeepRequest(*answer, *a_request))
                return nullptr;
            return answer.release();
        }
        const usm::Report report = usm::ReportOf(*answer);
        // The agent's own time, from a report it authenticated: taken as it
        // is, once (a clock that keeps disagreeing is not chased).
        if (report == usm::Report::NotInTimeWindow && attempt.bAuthenticated && !bResynchronised) {
            bResynchronised = true;
            user.info.resynchronised = 1;
            agent.nBoots = attempt.nBoots;
            agent.nTime = attempt.nTime;
            agent.at = Clock::now();
            Cache().SetAgent(data.peer, agent);
            continue;
        }
        // The engine id kept is no longer the agent's (it was replaced, or
        // reset): learned again, once.
        if (report == usm::Report::UnknownEngineId && !bRediscovered && !attempt.engineId.empty() &&
            attempt.engineId != agent.engineId) {
            bRediscovered = true;
            bKnown = false;
            continue;
        }
        finish(agent);
        SetError(ErrorOf(report));
        return nullptr;
    }
}

void ForgetV3Agents()
{
    Cache().Forget();
}

void SetV3AgentEngineId(const char* a_peer, const std::vector<std::uint8_t>& a_engineId)
{
    CInetAddress peer;
    bool bHasPort = false;
    if (!ParseInetAddress(a_peer, peer, bHasPort))
        return;
    if (!bHasPort)
        peer.port = ReadExchangeSettings().nAgentPort;
    CAgent agent;
    Cache().Agent(peer, agent);
    agent.engineId = a_engineId;
    agent.at = Clock::now();
    Cache().SetAgent(peer, agent);
}

} // namespace ovsnmp
