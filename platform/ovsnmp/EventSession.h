// The receiving side of an event session: a UDP socket on the notification
// port and a thread that reads it, keeps the notifications that pass the
// session's filter (see Notification.h) and queues them for the opening
// thread, which takes them a few at a time. Malformed or foreign datagrams
// are dropped; the queue is bounded, so a flood costs memory and time only
// up to a limit and never holds the opening thread. Portable: the Windows
// layer wakes the opening thread through its message loop.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "OVsnmp.h"
#include "UdpSocket.h"

namespace ovsnmp {

class CEventSession {
public:
    static constexpr std::size_t kMaxQueued = 1000;

    struct CCounts {
        std::uint64_t nDatagrams = 0;   // received
        std::uint64_t nMalformed = 0;   // not one SNMP message
        std::uint64_t nFiltered = 0;    // not a notification of the filter
        std::uint64_t nOverflow = 0;    // dropped with the queue full
        std::uint64_t nQueued = 0;
    };

    CEventSession() = default;
    ~CEventSession() { Stop(); }
    CEventSession(const CEventSession&) = delete;
    CEventSession& operator=(const CEventSession&) = delete;

    // Binds a_local and starts reading. a_notify runs on the reading thread
    // when the queue stops being empty; a_lost when the socket fails for
    // good. False when the socket cannot be had.
    bool Start(const CInetAddress& a_local, std::vector<std::uint32_t> a_filter, std::function<void()> a_notify,
               std::function<void()> a_lost);
    // Stops reading and frees what is still queued.
    void Stop();
    // Up to a_nMax notifications, oldest first; the caller frees them.
    std::vector<OVsnmpPdu*> Take(std::size_t a_nMax);
    bool HasQueued() const;
    std::uint16_t Port() const { return m_socket.LocalPort(); }
    CCounts Counts() const;

private:
    void Read();

    CUdpSocket m_socket;
    std::vector<std::uint32_t> m_filter;
    std::function<void()> m_notify;
    std::function<void()> m_lost;
    std::atomic<bool> m_bStop{false};
    std::thread m_reader;
    mutable std::mutex m_lock;
    std::deque<OVsnmpPdu*> m_queue;
    CCounts m_counts;
};

// The address and port an event session listens on: LUMET_TRAP_LISTEN
// ("a.b.c.d:port" or a port), else 0.0.0.0:162.
CInetAddress EventListenAddress();

} // namespace ovsnmp
