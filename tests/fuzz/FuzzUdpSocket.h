// The network of mib_request_fuzz: an ovsnmp::CUdpSocket (FuzzUdpSocket.cpp,
// linked in place of UdpSocketPosix.cpp) that plays the agent from a script
// of answers taken from the fuzz input. Every datagram sent is decoded and
// shown to a hook; every receive hands out the next answer at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzznet {

// Bytes of the fuzz input, read front to back; zeros past the end.
class CInput {
public:
    CInput(const std::uint8_t* a_pb, std::size_t a_n) : m_pb(a_pb), m_n(a_n) {}
    bool AtEnd() const { return m_nPos >= m_n; }
    const std::uint8_t* Here() const { return m_pb + m_nPos; }
    std::size_t Left() const { return m_n - m_nPos; }
    std::uint8_t Byte() { return AtEnd() ? 0 : m_pb[m_nPos++]; }
    // Up to a_n bytes (fewer at the end); a_n becomes the count taken.
    const std::uint8_t* Take(std::size_t& a_n)
    {
        a_n = std::min(a_n, Left());
        const std::uint8_t* pb = Here();
        m_nPos += a_n;
        return pb;
    }

private:
    const std::uint8_t* m_pb;
    std::size_t m_n;
    std::size_t m_nPos = 0;
};

struct CSentVar {
    std::vector<std::uint32_t> oid;
    std::uint8_t type = 0;
    std::vector<std::uint8_t> value;  // the decoded value's storage: an INTEGER's int32, a string's bytes
};

struct CSent {
    int nSocket = 0;  // one socket per session, so per transport attempt
    std::uint8_t command = 0;
    std::int32_t nRequestId = 0;
    std::vector<CSentVar> vars;
};

struct CScript {
    const std::uint8_t* pb = nullptr;  // the answers
    std::size_t n = 0;
    // Answers the gateway's maker check as the maker's printer, outside the script.
    bool bWellBehaved = false;
    // More sends than this in one input abort: the caller does not stop.
    std::size_t nMaxSends = 1000;
    void (*onSend)(const CSent&) = nullptr;
};

// Starts the next input's exchanges.
void Start(const CScript& a_script);

} // namespace fuzznet
