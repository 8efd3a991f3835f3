// The library's only contact with the operating system's network stack: one
// UDP socket over IPv4. UdpSocketPosix.cpp implements it with BSD sockets,
// UdpSocketWin.cpp with Winsock; everything above is portable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ovsnmp {

struct CInetAddress {
    std::uint8_t ab[4] = {0, 0, 0, 0};
    std::uint16_t port = 0;

    bool operator==(const CInetAddress&) const = default;
};

// "a.b.c.d" or "a.b.c.d:port" (decimal, each part in range). a_bHasPort
// tells whether a port was given. False for anything else.
bool ParseInetAddress(const char* a_text, CInetAddress& a_addr, bool& a_bHasPort);

class CUdpSocket {
public:
    enum class Receive { Datagram, Timeout, Error };

    CUdpSocket() = default;
    ~CUdpSocket() { Close(); }
    CUdpSocket(const CUdpSocket&) = delete;
    CUdpSocket& operator=(const CUdpSocket&) = delete;
    CUdpSocket(CUdpSocket&& a_other) noexcept : m_handle(a_other.m_handle) { a_other.m_handle = kInvalid; }
    CUdpSocket& operator=(CUdpSocket&& a_other) noexcept
    {
        if (this != &a_other) {
            Close();
            m_handle = a_other.m_handle;
            a_other.m_handle = kInvalid;
        }
        return *this;
    }

    // Creates the socket and binds it to a_local (address 0.0.0.0 and port
    // 0 mean any). False when either fails.
    bool Open(const CInetAddress& a_local);
    bool IsOpen() const { return m_handle != kInvalid; }
    void Close();

    bool SendTo(const CInetAddress& a_to, const std::uint8_t* a_pb, std::size_t a_n);
    // Waits at most a_nTimeoutMs for one datagram. Error covers conditions
    // that a caller retries after (an ICMP error reported on the socket,
    // an interrupted wait).
    Receive ReceiveFrom(std::uint8_t* a_pb, std::size_t a_nMax, std::size_t& a_n,
                        CInetAddress& a_from, int a_nTimeoutMs);
    // A datagram already waiting, without waiting for one: Timeout when
    // none is there. On Windows, unless a wait has just seen one, only on
    // a socket made non-blocking (SetNonBlocking).
    Receive ReceiveWaiting(std::uint8_t* a_pb, std::size_t a_nMax, std::size_t& a_n, CInetAddress& a_from);
    // Receives never block; a send that finds no room waits for it.
    void SetNonBlocking();
    // Keeps the socket from processes started later.
    void SetNoInherit();
    // A session takes over the socket from an earlier one (nothing to do for
    // the system's sockets; a test's socket counts sessions).
    void TakenOver();
    // The port the socket is bound to; 0 when unknown.
    std::uint16_t LocalPort() const;

private:
#if defined(_WIN32)
    using Handle = std::uintptr_t;
    static constexpr Handle kInvalid = ~Handle{0};
#else
    using Handle = int;
    static constexpr Handle kInvalid = -1;
#endif
    Handle m_handle = kInvalid;
};

} // namespace ovsnmp
