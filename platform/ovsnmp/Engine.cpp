#include "Engine.h"

#include <algorithm>
#include <memory>

#include "Pdu.h"
#include "SnmpMessage.h"
#include "Usm.h"

namespace ovsnmp {

namespace {

// While nothing is outstanding the thread waits this long for a datagram;
// a request that starts meanwhile wakes it.
constexpr int kIdleWaitMs = 1000;
// Datagrams taken one after another without a wait, before the wheel is
// looked at again.
constexpr int kMostInARow = 256;

std::atomic<bool> g_bSwitchedOff{false};

} // namespace

CEngine* CEngine::Shared()
{
    if (g_bSwitchedOff.load())
        return nullptr;
    // Made once and never destroyed: a library's static objects are
    // destroyed when the network stack may be gone already, and callers of
    // other threads may still be inside.
    static CEngine* pEngine = [] {
        auto* p = new CEngine;
        if (!p->Start()) {
            delete p;
            return static_cast<CEngine*>(nullptr);
        }
        return p;
    }();
    return pEngine;
}

void CEngine::SwitchOff()
{
    g_bSwitchedOff = true;
}

bool CEngine::Start()
{
    if (!m_socket.Open(CInetAddress{}))
        return false;
    m_socket.SetNoInherit();
    // Once a wait has seen a datagram, those behind it are taken without
    // waiting again (a wait costs a system call of its own).
    m_socket.SetNonBlocking();
    m_self = CInetAddress{{127, 0, 0, 1}, m_socket.LocalPort()};
    try {
        m_thread = std::thread([this] { Loop(); });
    } catch (...) {
        m_socket.Close();
        return false;
    }
    return true;
}

void CEngine::Stop()
{
    if (!m_thread.joinable())
        return;
    m_bStop = true;
    Wake();
    m_thread.join();
    std::lock_guard<CLock> hold(m_lock);
    while (!m_byId.empty())
        Finish(*m_byId.begin()->second, CExchange::Outcome::TimedOut);
    m_socket.Close();
}

std::uint64_t CEngine::TickOf(Clock::time_point a_t) const
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(a_t - m_start).count();
    return ms <= 0 ? 0 : static_cast<std::uint64_t>(ms) / kTickMs;
}

void CEngine::Schedule(CExchange& a_exchange, Clock::time_point a_now)
{
    // Rounded up to whole ticks: a try lasts at least its time-out.
    const auto due = a_now + std::chrono::milliseconds(a_exchange.nTimeoutMs + kTickMs - 1);
    a_exchange.nDueTick = std::max(TickOf(due), m_nTick + 1);
    std::list<CExchange*>& slot = m_wheel[a_exchange.nDueTick % kSlots];
    a_exchange.slot = slot.insert(slot.end(), &a_exchange);
}

void CEngine::Unlist(CExchange& a_exchange)
{
    m_wheel[a_exchange.nDueTick % kSlots].erase(a_exchange.slot);
    m_byId.erase(a_exchange.nRequestId);
}

void CEngine::Finish(CExchange& a_exchange, CExchange::Outcome a_outcome)
{
    Unlist(a_exchange);
    m_counts.nOutstanding = m_byId.size();
    a_exchange.outcome = a_outcome;
    switch (a_outcome) {
    case CExchange::Outcome::Answered: ++m_counts.nAnswered; break;
    case CExchange::Outcome::TimedOut: ++m_counts.nTimedOut; break;
    case CExchange::Outcome::Cancelled: ++m_counts.nCancelled; break;
    default: break;
    }
    a_exchange.changed.notify_all();
}

bool CEngine::Enlist(CExchange& a_exchange)
{
    if (a_exchange.pCancel && a_exchange.pCancel->bCancelled.load()) {
        ++m_counts.nCancelled;
        a_exchange.outcome = CExchange::Outcome::Cancelled;
        return false;
    }
    // Ids are unique within the process; one taken twice would be a
    // caller's fault, and is refused rather than matched to either.
    if (!m_byId.emplace(a_exchange.nRequestId, &a_exchange).second) {
        a_exchange.outcome = CExchange::Outcome::SendFailed;
        return false;
    }
    Schedule(a_exchange, Clock::now());
    m_counts.nOutstanding = m_byId.size();
    m_counts.nMostOutstanding = std::max(m_counts.nMostOutstanding, m_counts.nOutstanding);
    ++a_exchange.nSent;
    ++m_counts.nSent;
    return true;
}

bool CEngine::EnlistUnsent(CExchange& a_exchange)
{
    std::lock_guard<CLock> hold(m_lock);
    return Enlist(a_exchange);
}

void CEngine::Withdraw(CExchange& a_exchange)
{
    std::lock_guard<CLock> hold(m_lock);
    if (a_exchange.outcome == CExchange::Outcome::Waiting)
        Finish(a_exchange, CExchange::Outcome::Cancelled);
    for (OVsnmpPdu* pStray : a_exchange.strays)
        FreePdu(pStray);
    a_exchange.strays.clear();
    a_exchange.candidates.clear();
}

CExchange::Outcome CEngine::Run(CExchange& a_exchange, const std::function<void(OVsnmpPdu*)>& a_deliver)
{
    std::unique_lock<CLock> hold(m_lock);
    if (!Enlist(a_exchange))
        return a_exchange.outcome;
    // Sent before the lock is let go, so that the thread never sends a
    // retry of a request whose first try has not left.
    if (!m_socket.SendTo(a_exchange.peer, a_exchange.pbMessage, a_exchange.nMessage)) {
        Finish(a_exchange, CExchange::Outcome::SendFailed);
        return a_exchange.outcome;
    }
    if (m_bIdle.exchange(false))
        Wake();
    for (;;) {
        while (!a_exchange.candidates.empty() && a_exchange.pAccept) {
            std::vector<std::uint8_t> candidate = std::move(a_exchange.candidates.front());
            a_exchange.candidates.pop_front();
            hold.unlock();
            OVsnmpPdu* pAnswer = (*a_exchange.pAccept)(candidate.data(), candidate.size());
            hold.lock();
            if (!pAnswer) {
                ++m_counts.nDropped;
                continue;
            }
            // Checked while the lock was let go: a time-out meanwhile does
            // not throw away an answer in hand.
            if (a_exchange.outcome == CExchange::Outcome::Waiting) {
                Finish(a_exchange, CExchange::Outcome::Answered);
            } else {
                if (a_exchange.outcome == CExchange::Outcome::TimedOut && m_counts.nTimedOut)
                    --m_counts.nTimedOut;
                ++m_counts.nAnswered;
                a_exchange.outcome = CExchange::Outcome::Answered;
            }
            FreePdu(a_exchange.pResponse);
            a_exchange.pResponse = pAnswer;
            a_exchange.candidates.clear();
            break;
        }
        while (!a_exchange.strays.empty()) {
            OVsnmpPdu* pStray = a_exchange.strays.front();
            a_exchange.strays.pop_front();
            hold.unlock();
            if (a_deliver)
                a_deliver(pStray);
            else
                FreePdu(pStray);
            hold.lock();
        }
        if (a_exchange.outcome != CExchange::Outcome::Waiting)
            break;
        a_exchange.changed.wait(hold);
    }
    // Strays that came with the answer are not the caller's business any more.
    for (OVsnmpPdu* pStray : a_exchange.strays)
        FreePdu(pStray);
    a_exchange.strays.clear();
    a_exchange.candidates.clear();
    m_counts.nOutstanding = m_byId.size();
    return a_exchange.outcome;
}

void CEngine::Cancel(CCancel& a_cancel)
{
    std::lock_guard<CLock> hold(m_lock);
    a_cancel.bCancelled = true;
    std::vector<CExchange*> ended;
    for (const auto& [nId, pExchange] : m_byId)
        if (pExchange->pCancel == &a_cancel)
            ended.push_back(pExchange);
    for (CExchange* pExchange : ended)
        Finish(*pExchange, CExchange::Outcome::Cancelled);
}

void CEngine::OnDatagram(const std::uint8_t* a_pb, std::size_t a_n, const CInetAddress& a_from)
{
    std::int32_t nMsgId = 0;
    if (usm::PeekMsgId(a_pb, a_n, nMsgId)) {
        std::lock_guard<CLock> hold(m_lock);
        const auto it = m_byId.find(nMsgId);
        CExchange* pTo = it != m_byId.end() ? it->second : nullptr;
        if (!pTo || !pTo->pAccept || !(pTo->peer == a_from) || pTo->candidates.size() >= kMaxCandidatesQueued) {
            ++m_counts.nDropped;
            return;
        }
        pTo->candidates.emplace_back(a_pb, a_pb + a_n);
        pTo->changed.notify_all();
        return;
    }
    std::unique_ptr<OVsnmpPdu, void (*)(OVsnmpPdu*)> pdu(DecodeMessage(a_pb, a_n), FreePdu);
    std::lock_guard<CLock> hold(m_lock);
    if (!pdu) {
        ++m_counts.nDropped;
        return;
    }
    std::copy(std::begin(a_from.ab), std::end(a_from.ab), pdu->source_addr);
    pdu->source_port = a_from.port;
    CExchange* pTo = nullptr;
    const auto it = m_byId.find(pdu->request_id);
    if (it != m_byId.end() && it->second->pAccept) {
        // An SNMPv3 exchange takes nothing but checked SNMPv3 answers.
        ++m_counts.nDropped;
        return;
    }
    if (it != m_byId.end()) {
        CExchange& exchange = *it->second;
        // An answer comes from where the request went and carries its id; a
        // late answer to an earlier try of it is as good as one to the last.
        if (exchange.peer == a_from && pdu->command == OVSNMP_GET_RSP) {
            exchange.pResponse = pdu.release();
            Finish(exchange, CExchange::Outcome::Answered);
            return;
        }
        pTo = &exchange;
    } else {
        // Answers nothing outstanding: a stray of the first waiting session
        // of that agent that wants strays.
        for (const auto& [nId, pExchange] : m_byId)
            if (pExchange->bStrays && pExchange->peer == a_from) {
                pTo = pExchange;
                break;
            }
    }
    if (!pTo || !pTo->bStrays || pTo->strays.size() >= kMaxStraysQueued) {
        ++m_counts.nDropped;
        return;
    }
    pTo->strays.push_back(pdu.release());
    ++m_counts.nStrays;
    pTo->changed.notify_all();
}

void CEngine::Advance(Clock::time_point a_now)
{
    std::lock_guard<CLock> hold(m_lock);
    const std::uint64_t nNow = TickOf(a_now);
    // A thread held up for longer than a turn of the wheel looks at each
    // slot once.
    const std::uint64_t nFrom = nNow - m_nTick > kSlots ? nNow - kSlots : m_nTick;
    for (std::uint64_t nTick = nFrom + 1; nTick <= nNow; ++nTick) {
        std::list<CExchange*>& slot = m_wheel[nTick % kSlots];
        for (auto it = slot.begin(); it != slot.end();) {
            CExchange& exchange = **it++;
            if (exchange.nDueTick > nNow)
                continue;  // a later turn of the wheel
            if (exchange.nSent > exchange.nRetries) {
                Finish(exchange, CExchange::Outcome::TimedOut);
                continue;
            }
            m_wheel[exchange.nDueTick % kSlots].erase(exchange.slot);
            ++exchange.nSent;
            ++m_counts.nSent;
            ++m_counts.nRetries;
            Schedule(exchange, a_now);
            if (!m_socket.SendTo(exchange.peer, exchange.pbMessage, exchange.nMessage))
                Finish(exchange, CExchange::Outcome::SendFailed);
        }
    }
    m_nTick = std::max(m_nTick, nNow);
    m_counts.nOutstanding = m_byId.size();
}

void CEngine::Loop()
{
    std::vector<std::uint8_t> buffer(65536);
    int nErrors = 0;
    while (!m_bStop.load()) {
        int nWaitMs = kIdleWaitMs;
        {
            std::lock_guard<CLock> hold(m_lock);
            if (m_byId.empty()) {
                // Asleep for long: a request that starts now wakes it.
                m_bIdle = true;
            } else {
                const auto next = m_start + std::chrono::milliseconds((m_nTick + 1) * kTickMs);
                nWaitMs = static_cast<int>(
                    std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count()));
            }
        }
        std::size_t n = 0;
        CInetAddress from;
        CUdpSocket::Receive result = m_socket.ReceiveFrom(buffer.data(), buffer.size(), n, from, nWaitMs);
        for (int i = 0; result == CUdpSocket::Receive::Datagram; ++i) {
            nErrors = 0;
            if (from != m_self)  // one from itself only wakes the thread
                OnDatagram(buffer.data(), n, from);
            if (i + 1 == kMostInARow)
                break;
            result = m_socket.ReceiveWaiting(buffer.data(), buffer.size(), n, from);
        }
        if (result == CUdpSocket::Receive::Error && ++nErrors > 3) {
            // A socket that keeps failing is not spun on.
            std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
        }
        Advance(Clock::now());
    }
}

void CEngine::Wake()
{
    static const std::uint8_t kNothing = 0;
    m_socket.SendTo(m_self, &kNothing, 0);
}

bool CEngine::SendOnce(const CInetAddress& a_to, const std::uint8_t* a_pb, std::size_t a_n)
{
    std::lock_guard<CLock> hold(m_lock);
    ++m_counts.nSent;
    return m_socket.SendTo(a_to, a_pb, a_n);
}

CEngine::CCounts CEngine::Counts() const
{
    std::lock_guard<CLock> hold(m_lock);
    return m_counts;
}

} // namespace ovsnmp
