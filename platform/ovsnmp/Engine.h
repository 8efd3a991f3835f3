// The exchange engine: one UDP socket and one thread that carry the requests
// of every client session of the process, however many are waiting at once.
// A caller hands in an encoded request; the engine sends it, matches the
// answer by request id, or an SNMPv3 message id (and the agent's address), sends it again on its
// time-outs from a timer wheel, and wakes the caller with the outcome. A
// datagram that answers nothing outstanding (a late answer, a duplicate, a
// wrong id, bytes that are no SNMP message) is dropped, or handed to a
// waiting session of the same agent that asked for strays. Callers block;
// the engine never does, so a slow or silent agent costs its caller time
// and nobody else's.
//
// Portable: the socket is the library's seam, and the thread a std::thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "OVsnmp.h"
#include "Sync.h"
#include "UdpSocket.h"

namespace ovsnmp {

// What OVsnmpCancel stands for: once cancelled, every request that waits
// on it ends at once, and every later one at its start.
struct CCancel {
    std::atomic<bool> bCancelled{false};
};

// Takes an answer from a datagram that carries the message id an SNMPv3
// exchange waits for: the PDU when it is the answer (verified and
// decrypted), null when it is dropped and the wait goes on.
using CV3Accept = std::function<OVsnmpPdu*(const std::uint8_t*, std::size_t)>;

// One request in flight, owned by the thread that waits for it.
struct CExchange {
    enum class Outcome { Waiting, Answered, TimedOut, SendFailed, Cancelled };

    // Given by the caller.
    CInetAddress peer;
    std::int32_t nRequestId = 0;
    const std::uint8_t* pbMessage = nullptr;
    std::size_t nMessage = 0;
    int nTimeoutMs = 0;
    int nRetries = 0;
    bool bStrays = false;
    CCancel* pCancel = nullptr;
    // An SNMPv3 exchange: nRequestId is the message id, and each datagram
    // of the agent that carries it is handed to the waiting thread, which
    // checks it with this (so that the engine's thread does no crypto).
    const CV3Accept* pAccept = nullptr;

    // The engine's, under its lock.
    Outcome outcome = Outcome::Waiting;
    OVsnmpPdu* pResponse = nullptr;  // the caller's once answered
    std::deque<OVsnmpPdu*> strays;   // the caller delivers and frees them
    std::deque<std::vector<std::uint8_t>> candidates;  // for pAccept
    CCondition changed;
    int nSent = 0;
    std::uint64_t nDueTick = 0;
    std::list<CExchange*>::iterator slot;
};

class CEngine {
public:
    // Strays kept for one waiting caller; more are dropped.
    static constexpr std::size_t kMaxStraysQueued = 64;
    // SNMPv3 datagrams waiting for their caller's check; more are dropped.
    static constexpr std::size_t kMaxCandidatesQueued = 16;
    // The wheel's resolution and reach; a time-out beyond the reach goes
    // round the wheel until it is due.
    static constexpr int kTickMs = 5;
    static constexpr std::size_t kSlots = 1024;

    struct CCounts {
        std::uint64_t nSent = 0;        // datagrams, retries included
        std::uint64_t nRetries = 0;
        std::uint64_t nAnswered = 0;
        std::uint64_t nTimedOut = 0;
        std::uint64_t nCancelled = 0;
        std::uint64_t nStrays = 0;      // handed to a session that wants them
        std::uint64_t nDropped = 0;     // answered nothing outstanding, or malformed
        std::size_t nOutstanding = 0;
        std::size_t nMostOutstanding = 0;
    };

    CEngine() = default;
    ~CEngine() { Stop(); }
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // The process's engine, started on first use; null when it is switched
    // off or its socket cannot be had.
    static CEngine* Shared();
    // Sessions exchange on sockets of their own instead (a harness that
    // plays the network on one thread).
    static void SwitchOff();

    // Binds a socket to any port and starts the thread. False when the
    // socket cannot be had.
    bool Start();
    // Ends the thread; requests still waiting end as timed out.
    void Stop();

    // Sends the request and waits for its outcome. a_deliver gets each
    // stray on this thread while it waits (it owns the PDU); null drops
    // them.
    CExchange::Outcome Run(CExchange& a_exchange, const std::function<void(OVsnmpPdu*)>& a_deliver);
    // A datagram sent once, answered by nothing (a notification).
    bool SendOnce(const CInetAddress& a_to, const std::uint8_t* a_pb, std::size_t a_n);
    // Ends every request that waits on a_cancel, and marks it so that no
    // later one starts.
    void Cancel(CCancel& a_cancel);

    // For the fuzzer of the receive path: a request taken as sent (its
    // first try counted) without sending or waiting, and taken back with
    // whatever strays it holds. The PDU of an answer stays the caller's.
    bool EnlistUnsent(CExchange& a_exchange);
    void Withdraw(CExchange& a_exchange);
    // One datagram received: the receive path, open to the fuzzer.
    void OnDatagram(const std::uint8_t* a_pb, std::size_t a_n, const CInetAddress& a_from);
    // Sends again or times out what is due by a_now.
    void Advance(std::chrono::steady_clock::time_point a_now);

    CCounts Counts() const;
    std::uint16_t Port() const { return m_socket.LocalPort(); }

private:
    using Clock = std::chrono::steady_clock;

    void Loop();
    // A datagram to itself, that ends the thread's wait.
    void Wake();
    std::uint64_t TickOf(Clock::time_point a_t) const;
    // Lock held for all of these.
    bool Enlist(CExchange& a_exchange);
    void Schedule(CExchange& a_exchange, Clock::time_point a_now);
    void Finish(CExchange& a_exchange, CExchange::Outcome a_outcome);
    void Unlist(CExchange& a_exchange);

    CUdpSocket m_socket;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bIdle{true};
    const Clock::time_point m_start = Clock::now();
    CInetAddress m_self;  // where a wake-up datagram goes

    mutable CLock m_lock;
    std::unordered_map<std::int32_t, CExchange*> m_byId;
    std::vector<std::list<CExchange*>> m_wheel = std::vector<std::list<CExchange*>>(kSlots);
    std::uint64_t m_nTick = 0;  // every slot up to this tick is done
    CCounts m_counts;
};

} // namespace ovsnmp
