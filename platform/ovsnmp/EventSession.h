// The receiving side of an event session: a UDP socket on the notification
// port and a thread that reads it, keeps the notifications that pass the
// session's community and filter (see Notification.h) and queues them for
// the opening thread, which takes them a few at a time. Anyone who reaches
// the port can send anything, so a datagram is judged on its head (version,
// PDU, community, how many variables) before any of it is decoded, and the
// queue is bounded in count and in bytes: a flood costs memory and time
// only up to a limit, never holds the opening thread, and cannot crowd out
// the notifications of the right community. What is dropped is counted and
// reported once per burst, not per datagram. Portable: the Windows layer
// wakes the opening thread through its message loop.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OVsnmp.h"
#include "UdpSocket.h"

namespace ovsnmp {

struct CUsmUser;

class CEventSession {
public:
    static constexpr std::size_t kMaxQueued = 1000;
    // What the queued notifications may hold in all (see PduBytes).
    static constexpr std::size_t kMaxQueuedBytes = std::size_t{4} << 20;
    // Variables of one notification, sysUpTime.0 and snmpTrapOID.0 of an
    // SNMPv2 one included; a printer's alert carries a handful.
    static constexpr std::size_t kMaxVariables = 64;
    // A burst of drops ends after this long without one, and is reported
    // then; one that goes on is reported at this interval meanwhile.
    static constexpr std::chrono::milliseconds kBurstQuiet{1000};
    static constexpr std::chrono::milliseconds kBurstReport{10000};

    // Why datagrams were dropped.
    struct CDrops {
        std::uint64_t nMalformed = 0;   // not one SNMP message
        std::uint64_t nFiltered = 0;    // not a notification of the filter
        std::uint64_t nCommunity = 0;   // another community
        std::uint64_t nOversized = 0;   // more than kMaxVariables variables
        std::uint64_t nOverflow = 0;    // the queue full, in count or bytes
        std::uint64_t nUnauthentic = 0; // SNMPv3 that does not authenticate for the session's user
        std::uint64_t Total() const
        {
            return nMalformed + nFiltered + nCommunity + nOversized + nOverflow + nUnauthentic;
        }
        CDrops& operator+=(const CDrops& a_other);
    };

    struct CCounts : CDrops {
        std::uint64_t nDatagrams = 0;   // received
        std::uint64_t nQueued = 0;
    };

    CEventSession() = default;
    ~CEventSession() { Stop(); }
    CEventSession(const CEventSession&) = delete;
    CEventSession& operator=(const CEventSession&) = delete;

    // Binds a_local and starts reading. a_notify runs on the reading thread
    // when the queue stops being empty; a_lost when the socket fails for
    // good; a_dropped when a burst of drops is over (or has gone on for
    // kBurstReport), after which TakeDropped tells its counts. False when
    // the socket cannot be had.
    bool Start(const CInetAddress& a_local, std::vector<std::uint32_t> a_filter, std::function<void()> a_notify,
               std::function<void()> a_lost, std::function<void()> a_dropped = nullptr);
    // Stops reading and frees what is still queued.
    void Stop();
    // Keeps only notifications whose community is these exact bytes;
    // empty keeps any community.
    void SetCommunity(std::string a_strCommunity);
    // SNMPv3 notifications are kept when they come from this user at its
    // level or above, authenticated (keys localised to the sending engine)
    // and not older than what that engine sent before; null keeps none.
    // With a_bV3Only, SNMPv1 and SNMPv2c notifications are dropped.
    void SetUser(std::shared_ptr<const CUsmUser> a_pUser, bool a_bV3Only);
    // Up to a_nMax notifications, oldest first; the caller frees them.
    std::vector<OVsnmpPdu*> Take(std::size_t a_nMax);
    bool HasQueued() const;
    std::size_t QueuedBytes() const;
    std::uint16_t Port() const { return m_socket.LocalPort(); }
    CCounts Counts() const;
    // The drops of the bursts reported since the last call.
    CDrops TakeDropped();

private:
    using Clock = std::chrono::steady_clock;

    void Read();
    // Keeps or drops one datagram; true when the queue stopped being empty.
    bool Receive(const std::uint8_t* a_pb, std::size_t a_n, const CInetAddress& a_from);
    bool ReceiveV3(const std::uint8_t* a_pb, std::size_t a_n, const CInetAddress& a_from);
    // Queues a decoded notification that passed its checks (or drops it for
    // the queue's bounds); true when the queue stopped being empty.
    bool Enqueue(OVsnmpPdu* a_pPdu, const CInetAddress& a_from);
    // Counts one drop in the totals and the burst (m_lock held).
    void Drop(std::uint64_t CDrops::*a_pnReason);
    // Ends the burst when it is over or due (m_lock held); true when it did.
    bool EndBurst(Clock::time_point a_now);

    CUdpSocket m_socket;
    std::vector<std::uint32_t> m_filter;
    std::function<void()> m_notify;
    std::function<void()> m_lost;
    std::function<void()> m_dropped;
    std::atomic<bool> m_bStop{false};
    std::thread m_reader;
    mutable std::mutex m_lock;
    std::string m_strCommunity;
    std::shared_ptr<const CUsmUser> m_pUser;
    bool m_bV3Only = false;
    // Each sending engine's boots and time as last authenticated.
    struct CEngineClock {
        std::uint32_t nBoots = 0;
        std::uint32_t nTime = 0;
        Clock::time_point at;
    };
    std::map<std::vector<std::uint8_t>, CEngineClock> m_clocks;
    std::deque<std::pair<OVsnmpPdu*, std::size_t>> m_queue;  // with each one's bytes
    std::size_t m_nQueuedBytes = 0;
    CCounts m_counts;
    CDrops m_burst;
    Clock::time_point m_burstStart;
    Clock::time_point m_lastDrop;
    CDrops m_reported;
};

// The address and port an event session listens on: LUMET_TRAP_LISTEN
// ("a.b.c.d:port" or a port), else 0.0.0.0:162.
CInetAddress EventListenAddress();

} // namespace ovsnmp
