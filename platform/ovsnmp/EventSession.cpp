/*
 * Reads notifications from one UDP socket on a thread of its own and queues those that pass, for
 * the opening thread to take. Read waits briefly for each datagram, ends any burst of drops that
 * is over, and hands each datagram to Receive. Receive passes SNMPv3 messages to ReceiveV3 and
 * judges the others on their head before decoding them. Both paths end in Enqueue, which bounds
 * the queue and reports when it stopped being empty. m_lock guards the queue, counts, burst,
 * community, user and engine clocks, while decoding and MAC checks run outside it.
 */
#include "EventSession.h"

#include <algorithm>

#include <cstdlib>
#include <string>
#include <string_view>

#include "Notification.h"
#include "Pdu.h"
#include "SessionV3.h"
#include "SnmpMessage.h"
#include "Usm.h"

namespace ovsnmp {

namespace {

// How often the reader looks at its stop flag.
constexpr int kPollMs = 100;
// A datagram holds at most this much.
constexpr std::size_t kMaxDatagram = 65535;
// Socket failures in a row after which the session is lost.
constexpr int kMaxFailures = 50;

} // namespace

// The variable is tried first as an address with an optional port, then as a bare port. Examples:
// "1162" listens on port 1162 of any address, while "0", "70000" or "162x" leave port 162.
CInetAddress EventListenAddress()
{
    CInetAddress address;
    address.port = 162;
    const char* pszListen = std::getenv("LUMET_TRAP_LISTEN");
    if (!pszListen || !*pszListen)
        return address;
    bool bHasPort = false;
    CInetAddress given;
    if (ParseInetAddress(pszListen, given, bHasPort)) {
        if (!bHasPort)
            given.port = 162;
        return given;
    }
    char* pEnd = nullptr;
    const long nPort = std::strtol(pszListen, &pEnd, 10);
    // *pEnd being the terminator means the whole string was digits, so trailing text is refused.
    if (*pEnd == '\0' && nPort > 0 && nPort < 65536)
        address.port = static_cast<std::uint16_t>(nPort);
    return address;
}

// Folds one set of drop counts into another, as when a finished burst joins m_reported.
CEventSession::CDrops& CEventSession::CDrops::operator+=(const CDrops& a_other)
{
    nMalformed += a_other.nMalformed;
    nFiltered += a_other.nFiltered;
    nCommunity += a_other.nCommunity;
    nOversized += a_other.nOversized;
    nOverflow += a_other.nOverflow;
    nUnauthentic += a_other.nUnauthentic;
    return *this;
}

bool CEventSession::Start(const CInetAddress& a_local, std::vector<std::uint32_t> a_filter,
                          std::function<void()> a_notify, std::function<void()> a_lost,
                          std::function<void()> a_dropped)
{
    if (!m_socket.Open(a_local))
        return false;
    m_socket.SetNoInherit();
    m_filter = std::move(a_filter);
    m_notify = std::move(a_notify);
    m_lost = std::move(a_lost);
    m_dropped = std::move(a_dropped);
    // Stop leaves the flag set, so it is cleared before the reader starts.
    m_bStop = false;
    m_reader = std::thread([this] { Read(); });
    return true;
}

void CEventSession::Stop()
{
    // The reader is joined before the socket closes and the queue is freed, so it never touches
    // either afterwards. PDUs already taken belong to their caller.
    m_bStop = true;
    if (m_reader.joinable())
        m_reader.join();
    m_socket.Close();
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto& [pPdu, nBytes] : m_queue)
        FreePdu(pPdu);
    m_queue.clear();
    m_nQueuedBytes = 0;
}

void CEventSession::SetCommunity(std::string a_strCommunity)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_strCommunity = std::move(a_strCommunity);
}

void CEventSession::Read()
{
    std::vector<std::uint8_t> buffer(kMaxDatagram);
    int nFailures = 0;
    while (!m_bStop) {
        std::size_t n = 0;
        CInetAddress from;
        // Waiting at most kPollMs means a Stop is seen within about that long. The burst check
        // below also runs on timeouts, so a burst is reported even when nothing more arrives.
        const CUdpSocket::Receive result = m_socket.ReceiveFrom(buffer.data(), buffer.size(), n, from, kPollMs);
        bool bBurstOver = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            bBurstOver = EndBurst(Clock::now());
        }
        // The callback runs outside m_lock, so it may call TakeDropped, which locks the same
        // non-recursive mutex.
        if (bBurstOver && m_dropped)
            m_dropped();
        if (result == CUdpSocket::Receive::Timeout)
            continue;
        if (result == CUdpSocket::Receive::Error) {
            // Errors reported on a UDP socket are mostly about earlier
            // datagrams; only a socket that keeps failing is lost.
            if (++nFailures >= kMaxFailures) {
                if (m_lost)
                    m_lost();
                return;
            }
            continue;
        }
        // Any datagram resets the run, so only kMaxFailures errors in a row end the thread.
        nFailures = 0;
        // Notifies only on the change from an empty queue, not once per notification.
        if (Receive(buffer.data(), n, from) && m_notify)
            m_notify();
    }
}

void CEventSession::SetUser(std::shared_ptr<const CUsmUser> a_pUser, bool a_bV3Only)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_pUser = std::move(a_pUser);
    m_bV3Only = a_bV3Only;
}

bool CEventSession::ReceiveV3(const std::uint8_t* a_pb, std::size_t a_n, const CInetAddress& a_from)
{
    std::shared_ptr<const CUsmUser> pUser;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_counts.nDatagrams;
        // Copied under the lock, so a SetUser meanwhile cannot free the user during the checks
        // below.
        pUser = m_pUser;
    }
    auto drop = [this](std::uint64_t CDrops::*a_pnReason) {
        std::lock_guard<std::mutex> hold(m_lock);
        Drop(a_pnReason);
        return false;
    };
    usm::CParts parts;
    if (!usm::ReadMessage(a_pb, a_n, parts))
        return drop(&CDrops::nMalformed);
    const bool bAuthenticated = (parts.flags & usm::kFlagAuth) != 0;
    // A privacy flag counts as level 3, and authentication alone as 2. A message below the user's
    // level is dropped, so a level-2 user refuses unauthenticated messages.
    const int nLevel = (parts.flags & usm::kFlagPriv) ? 3 : bAuthenticated ? 2 : 1;
    if (!pUser || parts.nUser != pUser->name.size() ||
        !std::equal(parts.pbUser, parts.pbUser + parts.nUser, pUser->name.begin()) ||
        nLevel < static_cast<int>(pUser->level))
        return drop(&CDrops::nUnauthentic);
    usm::CLocalKeys keys;
    if (bAuthenticated) {
        const std::vector<std::uint8_t> engine(parts.pbEngineId, parts.pbEngineId + parts.nEngineId);
        // Keys are localised to the sending engine's id, so an empty id cannot authenticate. The
        // MAC covers the whole datagram.
        if (engine.empty() || !UserKeysFor(*pUser, engine, keys) ||
            !usm::VerifyMac(pUser->auth, keys.auth, a_pb, a_n, parts))
            return drop(&CDrops::nUnauthentic);
        // The sender is the authoritative engine: what it sent before bounds
        // what it may send now, so a recorded notification is not taken twice.
        std::lock_guard<std::mutex> hold(m_lock);
        const Clock::time_point now = Clock::now();
        auto it = m_clocks.find(engine);
        if (it != m_clocks.end()) {
            const CEngineClock& clock = it->second;
            const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - clock.at).count();
            // Estimates the engine's time now as its last time plus the seconds since then. For
            // example, a time of 1000 recorded 30 s ago gives 1030. A message with fewer boots, or
            // with time plus the window still below this estimate, is refused as a replay.
            const std::uint64_t nNow = std::uint64_t{clock.nTime} + static_cast<std::uint64_t>(elapsed);
            if (parts.nBoots < clock.nBoots ||
                (parts.nBoots == clock.nBoots && std::uint64_t{parts.nTime} + usm::kTimeWindow < nNow)) {
                Drop(&CDrops::nUnauthentic);
                return false;
            }
        }
        // The table stays within kMaxQueued engines; a new engine arriving at that size forgets
        // every engine's clock.
        if (it == m_clocks.end() && m_clocks.size() >= kMaxQueued)
            m_clocks.clear();
        m_clocks[engine] = CEngineClock{parts.nBoots, parts.nTime, now};
    }
    // Only an authenticated message has keys, so an unauthenticated one gets null.
    OVsnmpPdu* pPdu = usm::OpenScopedPdu(parts, pUser->priv, bAuthenticated ? &keys : nullptr);
    if (!pPdu)
        return drop(&CDrops::nUnauthentic);
    std::size_t nVariables = 0;
    for (const OVsnmpVarBind* var = pPdu->variables; var; var = var->next_variable)
        ++nVariables;
    // Only SNMPv2-shaped notifications are accepted here. The filter is checked before the size,
    // so a filtered message counts as filtered, not oversized.
    if ((pPdu->command != OVSNMP_V2_TRAP && pPdu->command != OVSNMP_INFORM_REQ) ||
        !PrepareNotification(*pPdu, m_filter, a_from.ab)) {
        FreePdu(pPdu);
        return drop(&CDrops::nFiltered);
    }
    if (nVariables > kMaxVariables) {
        FreePdu(pPdu);
        return drop(&CDrops::nOversized);
    }
    return Enqueue(pPdu, a_from);
}

bool CEventSession::Receive(const std::uint8_t* a_pb, std::size_t a_n, const CInetAddress& a_from)
{
    std::int32_t nMsgId = 0;
    if (usm::PeekMsgId(a_pb, a_n, nMsgId))
        return ReceiveV3(a_pb, a_n, a_from);
    CMessageHead head;
    // The head is read outside the lock. The checks below run in order, and the first one failing
    // names the drop reason.
    const bool bHead = ReadMessageHead(a_pb, a_n, head);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_counts.nDatagrams;
        if (!bHead) {
            Drop(&CDrops::nMalformed);
            return false;
        }
        if (m_bV3Only) {
            Drop(&CDrops::nCommunity);
            return false;
        }
        if (head.command != OVSNMP_TRAP && head.command != OVSNMP_V2_TRAP && head.command != OVSNMP_INFORM_REQ) {
            Drop(&CDrops::nFiltered);
            return false;
        }
        // The community is compared as exact bytes by length; an empty setting accepts any
        // community.
        if (!m_strCommunity.empty() &&
            std::string_view(reinterpret_cast<const char*>(head.pbCommunity), head.nCommunity) != m_strCommunity) {
            Drop(&CDrops::nCommunity);
            return false;
        }
        if (head.nVariables > kMaxVariables) {
            Drop(&CDrops::nOversized);
            return false;
        }
    }
    // Decoded outside the lock: the opening thread may be taking meanwhile.
    OVsnmpPdu* pPdu = DecodeMessage(a_pb, a_n);
    const bool bKept = pPdu && PrepareNotification(*pPdu, m_filter, a_from.ab);
    if (!bKept) {
        std::lock_guard<std::mutex> hold(m_lock);
        Drop(pPdu ? &CDrops::nFiltered : &CDrops::nMalformed);
        FreePdu(pPdu);
        return false;
    }
    return Enqueue(pPdu, a_from);
}

bool CEventSession::Enqueue(OVsnmpPdu* pPdu, const CInetAddress& a_from)
{
    std::lock_guard<std::mutex> hold(m_lock);
    pPdu->source_port = a_from.port;
    const std::size_t nBytes = PduBytes(*pPdu);
    // Both bounds apply. With 4,100,000 bytes queued, a 200,000-byte PDU exceeds the
    // 4,194,304-byte cap and is dropped even when fewer than kMaxQueued are waiting.
    if (m_queue.size() >= kMaxQueued || m_nQueuedBytes + nBytes > kMaxQueuedBytes) {
        Drop(&CDrops::nOverflow);
        FreePdu(pPdu);
        return false;
    }
    const bool bWasEmpty = m_queue.empty();
    m_queue.emplace_back(pPdu, nBytes);
    m_nQueuedBytes += nBytes;
    ++m_counts.nQueued;
    return bWasEmpty;
}

void CEventSession::Drop(std::uint64_t CDrops::*a_pnReason)
{
    ++(m_counts.*a_pnReason);
    const Clock::time_point now = Clock::now();
    // The first drop of a burst marks its start; each drop moves m_lastDrop.
    if (m_burst.Total() == 0)
        m_burstStart = now;
    ++(m_burst.*a_pnReason);
    m_lastDrop = now;
}

bool CEventSession::EndBurst(Clock::time_point a_now)
{
    // A burst ends once kBurstQuiet passes without a drop, or kBurstReport after it started. For
    // example, drops every 0.5 s are reported about 10 s in, and the next drop starts a new burst.
    if (m_burst.Total() == 0 || (a_now - m_lastDrop < kBurstQuiet && a_now - m_burstStart < kBurstReport))
        return false;
    m_reported += m_burst;
    m_burst = CDrops{};
    return true;
}

CEventSession::CDrops CEventSession::TakeDropped()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Read and reset under one lock, so no burst is counted twice or lost.
    return std::exchange(m_reported, CDrops{});
}

std::vector<OVsnmpPdu*> CEventSession::Take(std::size_t a_nMax)
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<OVsnmpPdu*> taken;
    while (!m_queue.empty() && taken.size() < a_nMax) {
        taken.push_back(m_queue.front().first);
        // The byte total shrinks with each take, so room in the byte bound returns as
        // notifications leave.
        m_nQueuedBytes -= m_queue.front().second;
        m_queue.pop_front();
    }
    return taken;
}

bool CEventSession::HasQueued() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return !m_queue.empty();
}

std::size_t CEventSession::QueuedBytes() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_nQueuedBytes;
}

CEventSession::CCounts CEventSession::Counts() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_counts;
}

} // namespace ovsnmp
