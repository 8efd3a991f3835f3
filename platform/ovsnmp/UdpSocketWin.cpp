// Winsock side of the UDP seam. Winsock is started once per process on the
// first socket and never stopped: the library may be used until exit.
#include "UdpSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <mutex>

// Stops Windows from reporting an ICMP "port unreachable" for an earlier
// datagram as WSAECONNRESET on the next receive.
#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace ovsnmp {

namespace {

// Starts Winsock 2.2 once per process under call_once, so threads opening sockets together start
// it only once. A failed start is remembered, and every later Open fails too.
bool StartWinsock()
{
    static std::once_flag once;
    static bool bStarted = false;
    std::call_once(once, [] {
        WSADATA data;
        bStarted = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return bStarted;
}

sockaddr_in ToSockaddr(const CInetAddress& a_addr)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(a_addr.port);
    std::memcpy(&sa.sin_addr, a_addr.ab, 4);
    return sa;
}

} // namespace

bool CUdpSocket::Open(const CInetAddress& a_local)
{
    Close();
    if (!StartWinsock())
        return false;
    // WSA_FLAG_NO_HANDLE_INHERIT keeps the socket out of child processes from creation.
    SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return false;
    // FALSE switches off the connection-reset reporting for this socket.
    BOOL bReport = FALSE;
    DWORD dwReturned = 0;
    // Not fatal when refused: the receive loop copes with WSAECONNRESET too.
    ::WSAIoctl(s, SIO_UDP_CONNRESET, &bReport, sizeof bReport, nullptr, 0, &dwReturned, nullptr, nullptr);
    sockaddr_in sa = ToSockaddr(a_local);
    // On a failed bind the socket is closed and m_handle stays invalid.
    if (::bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        ::closesocket(s);
        return false;
    }
    m_handle = static_cast<Handle>(s);
    return true;
}

void CUdpSocket::Close()
{
    if (m_handle != kInvalid) {
        ::closesocket(static_cast<SOCKET>(m_handle));
        m_handle = kInvalid;
    }
}

bool CUdpSocket::SendTo(const CInetAddress& a_to, const std::uint8_t* a_pb, std::size_t a_n)
{
    if (m_handle == kInvalid)
        return false;
    sockaddr_in sa = ToSockaddr(a_to);
    const SOCKET s = static_cast<SOCKET>(m_handle);
    auto send = [&] {
        // Winsock takes an int length, so a_n is narrowed here.
        return ::sendto(s, reinterpret_cast<const char*>(a_pb), static_cast<int>(a_n), 0,
                        reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    };
    int n = send();
    if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) {
        // A non-blocking socket whose send buffer is full: once there is room.
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        // At most one second is spent waiting for room, followed by one more try; a second failure
        // returns false.
        timeval tv{1, 0};
        if (::select(0, nullptr, &writable, nullptr, &tv) == 1)
            n = send();
    }
    // A partial send counts as failure.
    return n == static_cast<int>(a_n);
}

CUdpSocket::Receive CUdpSocket::ReceiveWaiting(std::uint8_t* a_pb, std::size_t a_nMax, std::size_t& a_n,
                                               CInetAddress& a_from)
{
    a_n = 0;
    if (m_handle == kInvalid)
        return Receive::Error;
    sockaddr_in sa{};
    int nSa = sizeof sa;
    // Without SetNonBlocking this call blocks when nothing is waiting; ReceiveFrom calls it only
    // after select has reported the socket readable.
    const int n = ::recvfrom(static_cast<SOCKET>(m_handle), reinterpret_cast<char*>(a_pb), static_cast<int>(a_nMax),
                             0, reinterpret_cast<sockaddr*>(&sa), &nSa);
    if (n == SOCKET_ERROR)
        return ::WSAGetLastError() == WSAEWOULDBLOCK ? Receive::Timeout : Receive::Error;
    if (sa.sin_family != AF_INET)
        return Receive::Error;
    a_n = static_cast<std::size_t>(n);
    std::memcpy(a_from.ab, &sa.sin_addr, 4);
    a_from.port = ntohs(sa.sin_port);
    return Receive::Datagram;
}

void CUdpSocket::SetNonBlocking()
{
    // A nonzero FIONBIO value makes the socket non-blocking; the result is not checked.
    u_long nOn = 1;
    if (m_handle != kInvalid)
        ::ioctlsocket(static_cast<SOCKET>(m_handle), FIONBIO, &nOn);
}

CUdpSocket::Receive CUdpSocket::ReceiveFrom(std::uint8_t* a_pb, std::size_t a_nMax, std::size_t& a_n,
                                            CInetAddress& a_from, int a_nTimeoutMs)
{
    a_n = 0;
    if (m_handle == kInvalid)
        return Receive::Error;
    SOCKET s = static_cast<SOCKET>(m_handle);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    if (a_nTimeoutMs < 0)
        a_nTimeoutMs = 0;
    // The timeout is split into seconds and microseconds: 2500 ms becomes {2, 500000}.
    timeval tv{a_nTimeoutMs / 1000, (a_nTimeoutMs % 1000) * 1000};
    // Winsock ignores select's first argument, so 0 is passed.
    int nReady = ::select(0, &readable, nullptr, nullptr, &tv);
    if (nReady == 0)
        return Receive::Timeout;
    if (nReady == SOCKET_ERROR)
        return Receive::Error;
    return ReceiveWaiting(a_pb, a_nMax, a_n, a_from);
}

void CUdpSocket::TakenOver() {}

void CUdpSocket::SetNoInherit()
{
    if (m_handle != kInvalid)
        ::SetHandleInformation(reinterpret_cast<HANDLE>(m_handle), HANDLE_FLAG_INHERIT, 0);
}

std::uint16_t CUdpSocket::LocalPort() const
{
    if (m_handle == kInvalid)
        return 0;
    sockaddr_in sa{};
    int nSa = sizeof sa;
    if (::getsockname(static_cast<SOCKET>(m_handle), reinterpret_cast<sockaddr*>(&sa), &nSa) != 0)
        return 0;
    return ntohs(sa.sin_port);
}

} // namespace ovsnmp
