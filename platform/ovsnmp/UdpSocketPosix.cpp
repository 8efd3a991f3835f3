// BSD sockets side of the UDP seam.
#include "UdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ovsnmp {

namespace {

// The address bytes are already in network order and are copied as they are; only the port needs
// htons. Zero-filling first clears the padding fields.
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
    // Reopening closes the previous descriptor instead of leaking it.
    Close();
    // SOCK_CLOEXEC closes the descriptor across exec from the moment of creation.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in sa = ToSockaddr(a_local);
    // On a failed bind the new descriptor is closed and the object stays unopened.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return false;
    }
    m_handle = fd;
    return true;
}

void CUdpSocket::Close()
{
    if (m_handle != kInvalid) {
        ::close(m_handle);
        m_handle = kInvalid;
    }
}

bool CUdpSocket::SendTo(const CInetAddress& a_to, const std::uint8_t* a_pb, std::size_t a_n)
{
    if (m_handle == kInvalid)
        return false;
    sockaddr_in sa = ToSockaddr(a_to);
    // A send interrupted by a signal is retried; a short or failed send returns false.
    for (;;) {
        ssize_t n = ::sendto(m_handle, a_pb, a_n, 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        if (n == static_cast<ssize_t>(a_n))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

CUdpSocket::Receive CUdpSocket::ReceiveFrom(std::uint8_t* a_pb, std::size_t a_nMax, std::size_t& a_n,
                                            CInetAddress& a_from, int a_nTimeoutMs)
{
    a_n = 0;
    if (m_handle == kInvalid)
        return Receive::Error;
    pollfd pfd{m_handle, POLLIN, 0};
    // A negative timeout is clamped to 0, so poll checks once and returns instead of waiting
    // forever.
    int nReady = ::poll(&pfd, 1, a_nTimeoutMs < 0 ? 0 : a_nTimeoutMs);
    if (nReady == 0)
        return Receive::Timeout;
    if (nReady < 0)
        return Receive::Error;
    // Any ready result, including an error condition flagged by poll, is left to recvfrom to
    // report.
    return ReceiveWaiting(a_pb, a_nMax, a_n, a_from);
}

CUdpSocket::Receive CUdpSocket::ReceiveWaiting(std::uint8_t* a_pb, std::size_t a_nMax, std::size_t& a_n,
                                               CInetAddress& a_from)
{
    a_n = 0;
    if (m_handle == kInvalid)
        return Receive::Error;
    sockaddr_in sa{};
    socklen_t nSa = sizeof sa;
    // MSG_DONTWAIT makes this one call non-blocking without changing the socket's mode. A datagram
    // longer than a_nMax is truncated and its rest is lost.
    const ssize_t n = ::recvfrom(m_handle, a_pb, a_nMax, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), &nSa);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? Receive::Timeout : Receive::Error;
    if (sa.sin_family != AF_INET)
        return Receive::Error;
    a_n = static_cast<std::size_t>(n);
    std::memcpy(a_from.ab, &sa.sin_addr, 4);
    a_from.port = ntohs(sa.sin_port);
    return Receive::Datagram;
}

// Each receive here says itself that it does not wait (MSG_DONTWAIT), and
// a send on a full buffer had better wait: the socket stays blocking.
void CUdpSocket::SetNonBlocking() {}

void CUdpSocket::TakenOver() {}

void CUdpSocket::SetNoInherit()
{
    // Created with SOCK_CLOEXEC already; kept for symmetry with Windows,
    // where inheritance is a property set after creation.
    if (m_handle != kInvalid)
        ::fcntl(m_handle, F_SETFD, FD_CLOEXEC);
}

// After binding to port 0, this is how the port the system chose is learned.
std::uint16_t CUdpSocket::LocalPort() const
{
    if (m_handle == kInvalid)
        return 0;
    sockaddr_in sa{};
    socklen_t nSa = sizeof sa;
    if (::getsockname(m_handle, reinterpret_cast<sockaddr*>(&sa), &nSa) != 0)
        return 0;
    return ntohs(sa.sin_port);
}

} // namespace ovsnmp
