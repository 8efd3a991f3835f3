#include "EventSession.h"

#include <cstdlib>
#include <string>

#include "Notification.h"
#include "Pdu.h"
#include "SnmpMessage.h"

namespace ovsnmp {

namespace {

// How often the reader looks at its stop flag.
constexpr int kPollMs = 100;
// A datagram holds at most this much.
constexpr std::size_t kMaxDatagram = 65535;
// Socket failures in a row after which the session is lost.
constexpr int kMaxFailures = 50;

} // namespace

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
    if (*pEnd == '\0' && nPort > 0 && nPort < 65536)
        address.port = static_cast<std::uint16_t>(nPort);
    return address;
}

bool CEventSession::Start(const CInetAddress& a_local, std::vector<std::uint32_t> a_filter,
                          std::function<void()> a_notify, std::function<void()> a_lost)
{
    if (!m_socket.Open(a_local))
        return false;
    m_socket.SetNoInherit();
    m_filter = std::move(a_filter);
    m_notify = std::move(a_notify);
    m_lost = std::move(a_lost);
    m_bStop = false;
    m_reader = std::thread([this] { Read(); });
    return true;
}

void CEventSession::Stop()
{
    m_bStop = true;
    if (m_reader.joinable())
        m_reader.join();
    m_socket.Close();
    std::lock_guard<std::mutex> hold(m_lock);
    for (OVsnmpPdu* pPdu : m_queue)
        FreePdu(pPdu);
    m_queue.clear();
}

void CEventSession::Read()
{
    std::vector<std::uint8_t> buffer(kMaxDatagram);
    int nFailures = 0;
    while (!m_bStop) {
        std::size_t n = 0;
        CInetAddress from;
        const CUdpSocket::Receive result = m_socket.ReceiveFrom(buffer.data(), buffer.size(), n, from, kPollMs);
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
        nFailures = 0;
        OVsnmpPdu* pPdu = DecodeMessage(buffer.data(), n);
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_counts.nDatagrams;
        if (!pPdu) {
            ++m_counts.nMalformed;
            continue;
        }
        if (!PrepareNotification(*pPdu, m_filter, from.ab)) {
            ++m_counts.nFiltered;
            FreePdu(pPdu);
            continue;
        }
        pPdu->source_port = from.port;
        if (m_queue.size() >= kMaxQueued) {
            ++m_counts.nOverflow;
            FreePdu(pPdu);
            continue;
        }
        const bool bWasEmpty = m_queue.empty();
        m_queue.push_back(pPdu);
        ++m_counts.nQueued;
        if (bWasEmpty && m_notify)
            m_notify();
    }
}

std::vector<OVsnmpPdu*> CEventSession::Take(std::size_t a_nMax)
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<OVsnmpPdu*> taken;
    while (!m_queue.empty() && taken.size() < a_nMax) {
        taken.push_back(m_queue.front());
        m_queue.pop_front();
    }
    return taken;
}

bool CEventSession::HasQueued() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return !m_queue.empty();
}

CEventSession::CCounts CEventSession::Counts() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_counts;
}

} // namespace ovsnmp
