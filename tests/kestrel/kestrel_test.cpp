// The gateway library through its C interface: handles, the buffer
// protocol, channels and the IPX route table, the exchanges with an agent
// (the scriptable one of tests/support), the packets it hands out, and the
// failure injection tests use.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FaultAgent.h"
#include "IpxRoutes.h"
#include "Kestrel.h"
#include "KestrelTest.h"
#include "Pdu.h"
#include "SnmpMessage.h"
#include "TextForms.h"

using namespace testagent;

namespace {

// A route table file of the test's own, removed at the end.
class CRouteFile {
public:
    // The file lives in the system temporary folder, under a name built from the steady clock's
    // count and a per-process counter, so two route files made by one test never share a path.
    explicit CRouteFile(const std::string& a_text)
    {
        // Counts every route file made in this process; it makes names distinct even when two
        // constructions read the same clock value.
        static int s_nCount = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("kestrel-routes-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                  "-" + std::to_string(++s_nCount) + ".txt");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file, so a lookup made right after the constructor reads the whole text.
        std::ofstream(m_path) << a_text;
    }
    ~CRouteFile()
    {
        // The error_code overload of remove reports failure instead of throwing, so the destructor
        // stays quiet when the file is already gone.
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    // A string rather than a path, because the lookups take the file name as a C string through
    // c_str().
    std::string Path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// One handle, closed and released at the end of the test.
class CHandle {
public:
    // The handle from MIBInitialize is kept unchecked; a failed initialisation shows up later as
    // refused calls.
    CHandle() : m_h(MIBInitialize()) {}
    // Close comes before release: once a handle is released, the library refuses every call on it,
    // MIBClose included, as HandlesAreCheckedNumbers shows.
    ~CHandle()
    {
        MIBClose(m_h);
        MIBRelease(m_h);
    }
    // The implicit conversion lets a CHandle go straight into any MIB function that takes a
    // MIBHANDLE.
    operator MIBHANDLE() const { return m_h; }

private:
    MIBHANDLE m_h;
};

// Calls a function of the buffer protocol as the programs do: asks for the
// size first, then calls with a buffer of that size.
template <typename Call>
int WithBuffer(std::vector<std::uint8_t>& a_out, Call a_call)
{
    // The first call passes a size of 0 and no buffer, so a well-behaved function stores the size
    // it needs in n.
    std::uint32_t n = 0;
    int nResult = a_call(&n, nullptr);
    // Any other result, success or a real error, goes back unchanged; only MIB_ERR_BUFFER leads to
    // the second call.
    if (nResult != MIB_ERR_BUFFER)
        return nResult;
    a_out.assign(n, 0);
    // The second call gets exactly the size the first one asked for, for example 40 bytes when n
    // came back as 40.
    nResult = a_call(&n, a_out.data());
    // The library rewrites n with the bytes it actually wrote, so the vector is trimmed to that
    // count.
    a_out.resize(n);
    return nResult;
}

// Builds a request packet for a single identifier. A failure is recorded by EXPECT_EQ but still
// returns, with whatever WithBuffer left in the vector.
std::vector<std::uint8_t> Packet(MIBHANDLE a_h, int a_nKind, const char* a_oid, const char* a_community = "public")
{
    std::vector<std::uint8_t> packet;
    // The C call takes a count and an array of identifier strings, so even one identifier travels
    // as a one-element array.
    const char* oids[] = {a_oid};
    EXPECT_EQ(WithBuffer(packet,
                         [&](std::uint32_t* a_pn, std::uint8_t* a_pb) {
                             return MIBCreateGetRequestSNMPPacket(a_h, a_nKind, MIB_PACKET_FORMAT, a_community, 1,
                                                                  oids, a_pn, a_pb);
                         }),
              0);
    return packet;
}

// Returns a copy of the answer the handle holds from its last successful send.
std::vector<std::uint8_t> Received(MIBHANDLE a_h)
{
    std::vector<std::uint8_t> answer;
    EXPECT_EQ(WithBuffer(answer, [&](std::uint32_t* a_pn, std::uint8_t* a_pb) { return MIBReceive(a_h, a_pn, a_pb); }),
              0);
    return answer;
}

// The variables of a response packet: identifier text and BER, read one
// index after the other until the library says there is no more.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Variables(MIBHANDLE a_h,
                                                                         const std::vector<std::uint8_t>& a_packet)
{
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> vars;
    // Indexes start at 0 and grow until the library refuses one; the number of variables is never
    // asked for directly.
    for (int i = 0;; ++i) {
        std::vector<std::uint8_t> text;
        const int nResult = WithBuffer(text, [&](std::uint32_t* a_pn, std::uint8_t* a_pb) {
            return MIBGetchObjectIDFromSNMPPacket(a_h, i, a_packet.data(), static_cast<std::uint32_t>(a_packet.size()),
                                                  a_pn, reinterpret_cast<char*>(a_pb));
        });
        // The only end the test accepts is MIB_ERR_NO_VARIABLE, given both as the result and as
        // the handle's error number; any other failure is recorded and also ends the loop.
        if (nResult != 0) {
            EXPECT_EQ(nResult, MIB_ERR_NO_VARIABLE);
            EXPECT_EQ(MIBGetErrorNo(a_h), MIB_ERR_NO_VARIABLE);
            break;
        }
        std::vector<std::uint8_t> ber;
        EXPECT_EQ(WithBuffer(ber,
                             [&](std::uint32_t* a_pn, std::uint8_t* a_pb) {
                                 return MIBGetBERDataFromSNMPPacket(a_h, i, a_packet.data(),
                                                                    static_cast<std::uint32_t>(a_packet.size()), a_pn,
                                                                    a_pb);
                             }),
                  0);
        EXPECT_EQ(text.back(), 0);  // the length counts the terminating zero
        // The terminating zero is dropped, so the stored text has exactly as many characters as
        // the identifier.
        vars.emplace_back(std::string(text.begin(), text.end() - 1), ber);
    }
    return vars;
}

using Ber = std::vector<std::uint8_t>;

TEST(Kestrel, HandlesAreCheckedNumbers)
{
    // A process holds one handle all its life while operations come and go.
    const MIBHANDLE process = MIBInitialize();
    // A valid handle is a positive number; zero and negative values appear below as numbers that
    // are never given out.
    ASSERT_GT(process, 0);
    std::vector<MIBHANDLE> handles;
    for (int i = 0; i < 5; ++i) {
        const MIBHANDLE h = MIBInitialize();
        ASSERT_GT(h, 0);
        EXPECT_NE(h, process);
        EXPECT_EQ(MIBGetErrorNo(h), MIB_ERR_NONE);
        handles.push_back(h);
    }
    for (MIBHANDLE h : handles) {
        MIBClose(h);
        MIBRelease(h);
    }
    // Released handles and numbers never given out are refused, not used.
    for (MIBHANDLE h : {handles[0], handles[4], MIBHANDLE{0}, MIBHANDLE{-1}, MIBHANDLE{0x7FFFFFF0}}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(MIBGetErrorNo(h), MIB_ERR_BAD_HANDLE);
        MIBChannelInfo info{};
        // Every refused call returns -1, except MIBSend, whose refusals return -2.
        EXPECT_EQ(MIBGetChannelInfo(h, "127.0.0.1", nullptr, &info), -1);
        EXPECT_EQ(MIBOpen(h, "127.0.0.1", nullptr, &info), -1);
        const std::uint8_t packet[] = {0x30, 0x00};
        EXPECT_EQ(MIBSend(h, packet, sizeof packet), -2);
        std::uint32_t n = 0;
        EXPECT_EQ(MIBReceive(h, &n, nullptr), -1);
        // Closing and releasing a handle the library does not know must be harmless; the loop does
        // it for released and never-issued numbers alike.
        MIBClose(h);
        MIBRelease(h);
    }
    EXPECT_EQ(MIBGetErrorNo(process), MIB_ERR_NONE);
    MIBRelease(process);
    // Releasing the process handle after all the others makes it refused too, while it answered
    // MIB_ERR_NONE just before.
    EXPECT_EQ(MIBGetErrorNo(process), MIB_ERR_BAD_HANDLE);
}

TEST(Kestrel, RequestPacketsAndTheBufferProtocol)
{
    CHandle h;
    const char* oids[] = {".1.3.6.1.2.1.25.3.2.1.3.1"};
    std::uint32_t n = 0;
    // With no buffer, the call reports MIB_ERR_BUFFER and puts the needed size in n, both as its
    // result and as the error number.
    ASSERT_EQ(MIBCreateGetRequestSNMPPacket(h, MIB_KIND_GET, MIB_PACKET_FORMAT, "vestry", 1, oids, &n, nullptr),
              MIB_ERR_BUFFER);
    EXPECT_EQ(MIBGetErrorNo(h), MIB_ERR_BUFFER);
    const std::uint32_t nNeeded = n;
    ASSERT_GT(nNeeded, 0u);
    std::vector<std::uint8_t> packet(nNeeded, 0xEE);
    // A buffer one byte short is also answered with MIB_ERR_BUFFER; n goes back to the full size
    // and the 0xEE filler stays untouched, so nothing is partly written.
    n = nNeeded - 1;
    EXPECT_EQ(MIBCreateGetRequestSNMPPacket(h, MIB_KIND_GET, MIB_PACKET_FORMAT, "vestry", 1, oids, &n, packet.data()),
              MIB_ERR_BUFFER);
    EXPECT_EQ(n, nNeeded);
    EXPECT_EQ(packet, std::vector<std::uint8_t>(nNeeded, 0xEE));
    // A buffer ten bytes too large succeeds, and n shrinks to the bytes really written, here
    // nNeeded.
    n = nNeeded + 10;
    packet.resize(n);
    ASSERT_EQ(MIBCreateGetRequestSNMPPacket(h, MIB_KIND_GET, MIB_PACKET_FORMAT, "vestry", 1, oids, &n, packet.data()),
              0);
    EXPECT_EQ(n, nNeeded);
    EXPECT_EQ(MIBGetErrorNo(h), MIB_ERR_NONE);

    // The packets are SNMPv1 messages: a get, and a get-next for a walk.
    for (int kind : {MIB_KIND_GET, MIB_KIND_WALK}) {
        packet = Packet(h, kind, oids[0], "vestry");
        // The packet is decoded by the library's own SNMP decoder; the returned PDU is owned by
        // the caller and given back through FreePdu.
        OVsnmpPdu* pdu = ovsnmp::DecodeMessage(packet.data(), packet.size());
        ASSERT_NE(pdu, nullptr);
        EXPECT_EQ(pdu->command, kind == MIB_KIND_GET ? OVSNMP_GET_REQ : OVSNMP_GETNEXT_REQ);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(pdu->community), pdu->community_len), "vestry");
        ASSERT_NE(pdu->variables, nullptr);
        // The identifier was written with a leading dot, and the decoded arcs equal those of the
        // same text without it.
        EXPECT_EQ(std::vector<std::uint32_t>(pdu->variables->oid, pdu->variables->oid + pdu->variables->oid_length),
                  ParseOid("1.3.6.1.2.1.25.3.2.1.3.1"));
        EXPECT_EQ(pdu->variables->next_variable, nullptr);
        ovsnmp::FreePdu(pdu);
    }

    // What the library cannot build.
    struct Bad {
        int kind;
        int format;
        const char* community;
        int count;
        const char* oid;
    } bad[] = {
        {1, MIB_PACKET_FORMAT, "vestry", 1, "1.3.6.1"},     {MIB_KIND_GET, 3, "vestry", 1, "1.3.6.1"},
        {MIB_KIND_GET, MIB_PACKET_FORMAT, nullptr, 1, "1.3.6.1"}, {MIB_KIND_GET, MIB_PACKET_FORMAT, "vestry", 2, "1.3.6.1"},
        {MIB_KIND_GET, MIB_PACKET_FORMAT, "vestry", 1, ""},  {MIB_KIND_GET, MIB_PACKET_FORMAT, "vestry", 1, "1.3.x.1"},
        {MIB_KIND_GET, MIB_PACKET_FORMAT, "vestry", 1, "1"}, {MIB_KIND_WALK, MIB_PACKET_FORMAT, "vestry", 1, "3.1"},
        {MIB_KIND_GET, MIB_PACKET_FORMAT, "vestry", 1, "1.3.4294967296"},
    };
    // The rows cover a kind not accepted, format 3, a null community, a count of 2, an empty
    // identifier, a letter as an arc, a single arc, a first arc of 3, and an arc of 2^32 that does
    // not fit 32 bits.
    for (const Bad& b : bad) {
        SCOPED_TRACE(testing::Message() << b.kind << " " << b.format << " " << b.count << " " << b.oid);
        const char* one[] = {b.oid};
        n = 0;
        // Even a call that only asks for the size is refused with -1 and MIB_ERR_BAD_ARGUMENT; the
        // argument check comes before the size answer.
        EXPECT_EQ(MIBCreateGetRequestSNMPPacket(h, b.kind, b.format, b.community, b.count, one, &n, nullptr), -1);
        EXPECT_EQ(MIBGetErrorNo(h), MIB_ERR_BAD_ARGUMENT);
    }
}

TEST(IpxRoutes, AddressesInEveryFormGiveOneKey)
{
    struct Case {
        const char* text;
        const char* key;  // nullptr: not an IPX address
    } cases[] = {
        {"1A:00A0C9123456", "1A:00A0C9123456"},   {"1a-00a0c9123456", "1A:00A0C9123456"},
        {"001A.00A0C9123456", "1A:00A0C9123456"}, {"1A00A0C9123456", "1A:00A0C9123456"},
        {"0000001A00A0C9123456", "1A:00A0C9123456"}, {"0:00A0C9123456", "0:00A0C9123456"},
        {"00000000:00A0C9123456", "0:00A0C9123456"}, {"1A:00A0C912345", nullptr},
        {"1A:00A0C91234567", nullptr},            {"123456789:00A0C9123456", nullptr},
        {":00A0C9123456", nullptr},               {"1A:00A0C912345G", nullptr},
        {"1A:00:A0C9123456", nullptr},            {"00A0C9123456", nullptr},
        {"123456789000A0C9123456", nullptr},      {"", nullptr},
        {"1A 00A0C9123456", "1A:00A0C9123456"},   {" 1a:00a0c9123456\t", "1A:00A0C9123456"},
    };
    // The key is the network in upper-case hex without leading zeros, a colon, then the 12-digit
    // node. Separators may be ':', '-', '.' or a space; with none, the last 12 digits are the
    // node. The network may have at most 8 digits, so "123456789:..." and a 22-digit run are
    // refused, and surrounding whitespace is trimmed.
    for (const Case& c : cases) {
        std::string key;
        EXPECT_EQ(ber::NormalizeIpx(c.text, key), c.key != nullptr) << c.text;
        if (c.key) {
            EXPECT_EQ(key, c.key) << c.text;
        }
    }

    // Lines are "address = agent", with an optional port; '#' starts a comment, and blank lines
    // and lines that are not routes are skipped. The joined "CAFE00A0C9000001" line names an IP
    // address with an octet of 300.
    CRouteFile routes("# IPX address        agent\n"
                      "\n"
                      "1a:00a0c9123456 = 127.0.0.11   # the laser printer\n"
                      "  0000BEEF-0080ABCDEF01=127.0.0.12:16161\n"
                      "CAFE00A0C9000001 = 127.0.0.300\n"
                      "CAFE:00A0C9000001 = 127.0.0.13\n"
                      "not a route\n"
                      "DEAD:00A0C9000002 = \n");
    struct Look {
        const char* ipx;
        bool routed;
        const char* peer;
        bool hasPort;
    } looks[] = {
        {"1A00A0C9123456", true, "127.0.0.11", false},  {"001A-00A0C9123456", true, "127.0.0.11", false},
        {"BEEF:0080abcdef01", true, "127.0.0.12", true}, {"1B:00A0C9123456", false, nullptr, false},
        // The first line of an address decides, a bad one too.
        {"CAFE:00A0C9000001", false, nullptr, false},    {"DEAD:00A0C9000002", false, nullptr, false},
    };
    for (const Look& l : looks) {
        SCOPED_TRACE(l.ipx);
        ovsnmp::CInetAddress peer;
        bool bHasPort = false;
        // The lookup is keyed by normal form, so the joined, dashed and zero-padded spellings all
        // find the same line.
        ASSERT_EQ(kestrel::LookUpIpxRoute(l.ipx, routes.Path().c_str(), peer, bHasPort), l.routed);
        if (!l.routed)
            continue;
        ovsnmp::CInetAddress expected;
        bool bIgnored;
        ASSERT_TRUE(ovsnmp::ParseInetAddress(l.peer, expected, bIgnored));
        // All the agents are 127.0.0.x, so the last octet alone tells them apart.
        EXPECT_EQ(peer.ab[3], expected.ab[3]);
        EXPECT_EQ(bHasPort, l.hasPort);
        if (l.hasPort) {
            EXPECT_EQ(peer.port, 16161);
        }
    }
    ovsnmp::CInetAddress peer;
    bool bHasPort;
    // A null route file and a missing one both mean no route, rather than an error.
    EXPECT_FALSE(kestrel::LookUpIpxRoute("1A:00A0C9123456", nullptr, peer, bHasPort));
    EXPECT_FALSE(kestrel::LookUpIpxRoute("1A:00A0C9123456", "/no/such/route/file", peer, bHasPort));
}

TEST(Kestrel, ChannelsByIpAndByIpxRoute)
{
    // Port given to an agent address that names none; the first case ends in :16999 for that
    // reason.
    SetEnv("LUMET_SNMP_PORT", "16999");
    CRouteFile routes("1A:00A0C9123456 = 127.0.0.11\nBEEF:0080ABCDEF01 = 127.0.0.12:17000\n");
    // The route file is taken from this variable; clearing it further on takes effect for the same
    // handle.
    SetEnv("LUMET_KESTREL_ROUTES", routes.Path());
    CHandle h;
    struct Case {
        const char* ip;
        const char* ipx;
        int error;
        int channel;
        const char* peer;
    } cases[] = {
        {"127.0.0.11", nullptr, MIB_ERR_NONE, MIB_CHANNEL_IP, "127.0.0.11:16999"},
        {"127.0.0.11:161", nullptr, MIB_ERR_NONE, MIB_CHANNEL_IP, "127.0.0.11:161"},
        {nullptr, "1A00A0C9123456", MIB_ERR_NONE, MIB_CHANNEL_IPX, "127.0.0.11:16999"},
        {nullptr, "BEEF0080ABCDEF01", MIB_ERR_NONE, MIB_CHANNEL_IPX, "127.0.0.12:17000"},
        {nullptr, "2B00A0C9123456", MIB_ERR_UNREACHABLE, 0, nullptr},  // no route
        {nullptr, "1A:00A0C9", MIB_ERR_UNREACHABLE, 0, nullptr},
        {"127.0.0", nullptr, MIB_ERR_UNREACHABLE, 0, nullptr},
        {"printer.example", nullptr, MIB_ERR_UNREACHABLE, 0, nullptr},
        {"127.0.0.11", "1A00A0C9123456", MIB_ERR_BAD_ARGUMENT, 0, nullptr},
        {nullptr, nullptr, MIB_ERR_BAD_ARGUMENT, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.ip ? c.ip : "-") << " " << (c.ipx ? c.ipx : "-"));
        MIBChannelInfo info{};
        // The result is 0 or -1, and the detail is in the error number; info starts zeroed, so a
        // failed case must leave channel at 0.
        EXPECT_EQ(MIBGetChannelInfo(h, c.ip, c.ipx, &info), c.error ? -1 : 0);
        EXPECT_EQ(MIBGetErrorNo(h), c.error);
        EXPECT_EQ(info.channel, c.channel);
        if (c.peer) {
            EXPECT_STREQ(info.peer, c.peer);
            // The info found is used to open the channel, which is closed again so every case
            // starts from a closed handle.
            EXPECT_EQ(MIBOpen(h, c.ip, c.ipx, &info), 0);
            EXPECT_EQ(MIBGetErrorNo(h), MIB_ERR_NONE);
            MIBClose(h);
        } else {
            // An area that describes no channel opens nothing.
            EXPECT_EQ(MIBOpen(h, c.ip, c.ipx, &info), -1);
            // A zeroed info describes no channel, so open refuses it as a bad argument rather than
            // unreachable.
            EXPECT_EQ(MIBGetErrorNo(h), MIB_ERR_BAD_ARGUMENT);
        }
    }
    // Without a route table every IPX address is unreachable.
    SetEnv("LUMET_KESTREL_ROUTES", "");
    MIBChannelInfo info{};
    EXPECT_EQ(MIBGetChannelInfo(h, nullptr, "1A00A0C9123456", &info), -1);
    EXPECT_EQ(MIBGetErrorNo(h), MIB_ERR_UNREACHABLE);
    // A null info pointer is a bad argument even when the address itself is valid.
    EXPECT_EQ(MIBGetChannelInfo(h, "127.0.0.1", nullptr, nullptr), -1);
    EXPECT_EQ(MIBGetErrorNo(h), MIB_ERR_BAD_ARGUMENT);
}

// Exchanges with the scriptable agent on 127.0.0.1.
class KestrelExchange : public testing::Test {
protected:
    void SetUp() override
    {
        // An agent that answers has seconds to do it, however loaded the
        // machine; the cases of silence wait briefly (SilenceTimeouts).
        SetEnv("LUMET_SNMP_TIMEOUT_MS", "3000");
        // One retry keeps the silent cases short while still covering a resend.
        SetEnv("LUMET_SNMP_RETRIES", "1");
        m_mib.Add(Str("1.3.6.1.2.1.1.1.0", "ORVAN LP-9800C"));
        m_mib.Add(Str("1.3.6.1.2.1.1.5.0", "LP9800C"));
        m_mib.Add(Int("1.3.6.1.2.1.43.18.1.1.2.1.2", 4));
        m_mib.Add(Int("1.3.6.1.2.1.43.18.1.1.2.1.5", 3));
        // 0x41 is the SNMP Counter32 tag; the value 2^32-1 exercises the largest counter.
        m_mib.Add(Unsigned("1.3.6.1.2.1.43.18.1.1.5.1.2", 0x41, 0xFFFFFFFFu));
        m_mib.Add(Str("1.3.6.1.2.1.43.18.1.1.8.1.2", "Tray 2 empty"));
        // A 200-character value makes its length need the long form, since short-form lengths stop
        // at 127.
        m_mib.Add(Str("1.3.6.1.2.1.43.18.1.1.8.1.5", std::string(200, 'x')));
        m_mib.Add(Int("1.3.6.1.2.1.43.18.1.2.0", 7));
        // By default the agent answers every request from m_mib; tests replace this with
        // SetScript.
        m_agent = std::make_unique<FaultAgent>([this](const Request& a_r) { return Answer(a_r); });
        MIBChannelInfo info{};
        ASSERT_EQ(MIBGetChannelInfo(m_h, m_agent->Address().c_str(), nullptr, &info), 0);
        ASSERT_EQ(MIBOpen(m_h, m_agent->Address().c_str(), nullptr, &info), 0);
    }
    // A count of zero leaves no injected send failure behind for the next test, even when
    // InjectedSendFailuresHitOnlyTheirKind stops early.
    void TearDown() override { MIBTestFailSends(MIB_KIND_GET, 0, 0, 0); }
    // The library reads the time-out when a channel opens: seconds for an
    // agent that answers, briefly for one that falls silent.
    void Reopen(bool a_bSilent)
    {
        // The channel is opened again on the same handle without closing it first, and the test
        // expects that to succeed.
        SetEnv("LUMET_SNMP_TIMEOUT_MS", a_bSilent ? "150" : "3000");
        MIBChannelInfo info{};
        ASSERT_EQ(MIBGetChannelInfo(m_h, m_agent->Address().c_str(), nullptr, &info), 0);
        ASSERT_EQ(MIBOpen(m_h, m_agent->Address().c_str(), nullptr, &info), 0);
    }

    // One datagram, built by the MIB from the request, is the agent's normal answer.
    std::vector<Datagram> Answer(const Request& a_r) { return {{m_mib.Answer(a_r)}}; }
    int Send(int a_nKind, const char* a_oid, const char* a_community = "public")
    {
        const std::vector<std::uint8_t> packet = Packet(m_h, a_nKind, a_oid, a_community);
        return MIBSend(m_h, packet.data(), static_cast<std::uint32_t>(packet.size()));
    }

    MiniMib m_mib;
    std::unique_ptr<FaultAgent> m_agent;
    // Members are destroyed in reverse order, so m_h is closed and released while the agent still
    // exists.
    CHandle m_h;
};

TEST_F(KestrelExchange, GetOfOneIdentifier)
{
    // An empty community is sent as it is, not replaced by a default.
    ASSERT_EQ(Send(MIB_KIND_GET, "1.3.6.1.2.1.1.5.0", ""), 0);
    EXPECT_EQ(m_agent->Requests().back().community, "");
    ASSERT_EQ(Send(MIB_KIND_GET, "1.3.6.1.2.1.1.5.0", "vestry"), 0);
    EXPECT_EQ(m_agent->Requests().back().community, "vestry");
    const std::vector<std::uint8_t> answer = Received(m_h);
    auto vars = Variables(m_h, answer);
    ASSERT_EQ(vars.size(), 1u);
    EXPECT_EQ(vars[0].first, "1.3.6.1.2.1.1.5.0");
    // 0x04 is the BER OCTET STRING tag, followed by the length 7 and the name's characters.
    EXPECT_EQ(vars[0].second, (Ber{0x04, 7, 'L', 'P', '9', '8', '0', '0', 'C'}));
    // The answer stays until the next send.
    EXPECT_EQ(Received(m_h), answer);

    // A counter of 2^32-1 comes as five octets, the first 0.
    ASSERT_EQ(Send(MIB_KIND_GET, "1.3.6.1.2.1.43.18.1.1.5.1.2"), 0);
    vars = Variables(m_h, Received(m_h));
    ASSERT_EQ(vars.size(), 1u);
    // BER integers are signed, so four 0xFF octets alone would mean -1; the leading zero keeps the
    // counter positive.
    EXPECT_EQ(vars[0].second, (Ber{0x41, 5, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// Each operation has its handle; operations of several threads run at once.
TEST_F(KestrelExchange, HandlesOfSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<int> nGood(4, 0);
    for (std::size_t t = 0; t < nGood.size(); ++t) {
        // Each thread makes, uses and releases its own handle fifteen times; odd threads walk, for
        // 5 rows, and even threads get, for 1.
        threads.emplace_back([this, t, &nGood] {
            for (int i = 0; i < 15; ++i) {
                const MIBHANDLE h = MIBInitialize();
                MIBChannelInfo info{};
                std::vector<std::uint8_t> packet = Packet(h, t % 2 ? MIB_KIND_WALK : MIB_KIND_GET,
                                                          t % 2 ? "1.3.6.1.2.1.43.18.1.1" : "1.3.6.1.2.1.1.5.0");
                if (MIBGetChannelInfo(h, m_agent->Address().c_str(), nullptr, &info) == 0 &&
                    MIBOpen(h, m_agent->Address().c_str(), nullptr, &info) == 0 &&
                    MIBSend(h, packet.data(), static_cast<std::uint32_t>(packet.size())) == 0 &&
                    Variables(h, Received(h)).size() == (t % 2 ? 5u : 1u))
                    ++nGood[t];
                MIBClose(h);
                MIBRelease(h);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // All 60 exchanges across the four threads must succeed.
    EXPECT_EQ(nGood, std::vector<int>(4, 15));
}

TEST_F(KestrelExchange, GetFailuresAndTheirErrorNumbers)
{
    struct Case {
        const char* name;
        int errorStatus;  // -1: no answer at all; -2: answers another variable
        int error;
    } cases[] = {
        {"noSuchName", 2, MIB_ERR_NO_VARIABLE}, {"tooBig", 1, MIB_ERR_TOO_BIG},
        {"badValue", 3, MIB_ERR_BAD_VALUE},     {"readOnly", 4, MIB_ERR_READ_ONLY},
        {"genErr", 5, MIB_ERR_GEN_ERR},         {"silent", -1, MIB_ERR_TIMEOUT},
        {"another variable", -2, MIB_ERR_NO_VARIABLE},
        {"noSuchObject", -3, MIB_ERR_NO_VARIABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the silent case reopens with the short time-out; the others keep seconds so a slow
        // machine does not fail them.
        Reopen(c.errorStatus == -1);
        const int errorStatus = c.errorStatus;
        // errorStatus is captured by value because the script runs later, on the agent's thread.
        m_agent->SetScript([errorStatus](const Request& a_r) -> std::vector<Datagram> {
            if (errorStatus == -1)
                return {};
            if (errorStatus == -2)
                return {{Message(a_r.requestId, {Int("1.3.6.1.2.1.1.7.0", 72)})}};
            if (errorStatus == -3)
                return {{Message(a_r.requestId, {Null("1.3.6.1.2.1.1.5.0", 0x80)})}};
            // Echoes the request's variables with the chosen error status and an error index of 1.
            return {{Message(a_r.requestId, a_r.vars, errorStatus, 1)}};
        });
        // -1 means the request went out but the answer failed, unlike the -2 of a request that was
        // never sent.
        EXPECT_EQ(Send(MIB_KIND_GET, "1.3.6.1.2.1.1.5.0"), -1);
        EXPECT_EQ(MIBGetErrorNo(m_h), c.error);
        std::uint32_t n = 0;
        // After a failed send no answer is kept, and MIBReceive reports MIB_ERR_NOT_OPEN.
        EXPECT_EQ(MIBReceive(m_h, &n, nullptr), -1);
        EXPECT_EQ(MIBGetErrorNo(m_h), MIB_ERR_NOT_OPEN);
    }
}

TEST_F(KestrelExchange, WalkAnswersTheWholeSubtreeInOnePacket)
{
    ASSERT_EQ(Send(MIB_KIND_WALK, "1.3.6.1.2.1.43.18.1.1"), 0);
    // One get-next per row and one that leaves the subtree.
    EXPECT_EQ(m_agent->RequestCount(), 6);
    const std::vector<std::uint8_t> answer = Received(m_h);
    EXPECT_GT(answer.size(), 255u);  // long-form lengths on the way
    const auto vars = Variables(m_h, answer);
    std::vector<std::string> ids;
    for (const auto& v : vars)
        ids.push_back(v.first);
    EXPECT_EQ(ids, (std::vector<std::string>{"1.3.6.1.2.1.43.18.1.1.2.1.2", "1.3.6.1.2.1.43.18.1.1.2.1.5",
                                             "1.3.6.1.2.1.43.18.1.1.5.1.2", "1.3.6.1.2.1.43.18.1.1.8.1.2",
                                             "1.3.6.1.2.1.43.18.1.1.8.1.5"}));
    ASSERT_EQ(vars.size(), 5u);
    // 0x02 is the BER INTEGER tag, with length 1 and value 4.
    EXPECT_EQ(vars[0].second, (Ber{0x02, 1, 4}));
    // Three header octets (tag, 0x81, 200) before the 200 characters.
    EXPECT_EQ(vars[4].second.size(), 3u + 200u);
    // 0x81 says that one length octet follows, because 200 is more than 127.
    EXPECT_EQ(vars[4].second[1], 0x81);

    // A subtree with no rows, and one at the end of the agent's MIB.
    ASSERT_EQ(Send(MIB_KIND_WALK, "1.3.6.1.2.1.43.5"), 0);
    // An empty subtree is still a successful walk, with a response that holds no variables.
    EXPECT_TRUE(Variables(m_h, Received(m_h)).empty());
    ASSERT_EQ(Send(MIB_KIND_WALK, "1.3.6.1.2.1.43.18.1.2"), 0);
    // The subtree holding the MIB's last row gives that one row, and the walk ends when the agent
    // has nothing after it.
    EXPECT_EQ(Variables(m_h, Received(m_h)).size(), 1u);
}

TEST_F(KestrelExchange, WalkEndsAndFailures)
{
    // An agent that answers a row it already gave: the walk ends with the
    // rows so far instead of going round for ever.
    m_agent->SetScript([](const Request& a_r) -> std::vector<Datagram> {
        return {{Message(a_r.requestId, {Int("1.3.6.1.2.1.43.18.1.1.2.1.2", 4)})}};
    });
    ASSERT_EQ(Send(MIB_KIND_WALK, "1.3.6.1.2.1.43.18.1.1"), 0);
    EXPECT_EQ(Variables(m_h, Received(m_h)).size(), 1u);
    // The first get-next and the one that repeats the row; the walk stops at the repeat and sends
    // no third.
    EXPECT_EQ(m_agent->RequestCount(), 2);

    struct Case {
        const char* name;
        bool silent;
        int errorStatus;
        int error;
        int rows;
    } cases[] = {
        {"silent after two rows", true, 0, MIB_ERR_TIMEOUT, 2},
        {"genErr after two rows", false, 5, MIB_ERR_WALK_BROKEN, 2},
        {"tooBig after two rows", false, 1, MIB_ERR_WALK_BROKEN, 2},
        {"genErr at once", false, 5, MIB_ERR_GEN_ERR, 0},
        {"tooBig at once", false, 1, MIB_ERR_TOO_BIG, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reopen(c.silent);
        // The counter is shared with the script copy that the agent holds, and a fresh one each
        // case restarts the count at 0.
        auto nRequest = std::make_shared<int>(0);  // the script runs on the agent's thread
        m_agent->SetScript([this, nRequest, c](const Request& a_r) -> std::vector<Datagram> {
            // The first c.rows requests are answered normally, so the walk has rows before the
            // failure.
            if (++*nRequest <= c.rows)
                return Answer(a_r);
            if (c.silent)
                return {};
            // After those rows, an error status ends the walk: MIB_ERR_WALK_BROKEN when rows came
            // first, the status's own error number when none did.
            return {{Message(a_r.requestId, a_r.vars, c.errorStatus, 1)}};
        });
        EXPECT_EQ(Send(MIB_KIND_WALK, "1.3.6.1.2.1.43.18.1.1"), -1);
        EXPECT_EQ(MIBGetErrorNo(m_h), c.error);
        std::uint32_t n = 0;
        // A failed walk leaves no partial answer to receive.
        EXPECT_EQ(MIBReceive(m_h, &n, nullptr), -1);
    }
    m_agent->SetScript({});
}

TEST_F(KestrelExchange, WhatIsNotSent)
{
    // Not a request packet of this library.
    const std::uint8_t garbage[] = {0x30, 0x03, 0x02, 0x01};
    // Only request packets of this library are sent; anything else returns -2 with
    // MIB_ERR_BAD_PACKET.
    EXPECT_EQ(MIBSend(m_h, garbage, sizeof garbage), -2);
    EXPECT_EQ(MIBGetErrorNo(m_h), MIB_ERR_BAD_PACKET);
    // A well-formed response message is refused in the same way, because it is not a request.
    const Bytes response = Message(1, {Int("1.3.6.1.2.1.1.7.0", 72)});
    EXPECT_EQ(MIBSend(m_h, response.data(), static_cast<std::uint32_t>(response.size())), -2);
    EXPECT_EQ(MIBGetErrorNo(m_h), MIB_ERR_BAD_PACKET);
    // A null packet is a bad argument whatever length comes with it.
    EXPECT_EQ(MIBSend(m_h, nullptr, 10), -2);
    EXPECT_EQ(MIBGetErrorNo(m_h), MIB_ERR_BAD_ARGUMENT);
    // A closed channel.
    MIBClose(m_h);
    EXPECT_EQ(Send(MIB_KIND_GET, "1.3.6.1.2.1.1.5.0"), -2);
    EXPECT_EQ(MIBGetErrorNo(m_h), MIB_ERR_NOT_OPEN);
    // None of these attempts reached the agent.
    EXPECT_EQ(m_agent->RequestCount(), 0);
}

TEST_F(KestrelExchange, PacketsThatAreNoResponse)
{
    const Bytes good = Message(1, {Int("1.3.6.1.2.1.1.7.0", 72), Str("1.3.6.1.2.1.1.5.0", "x")});
    ASSERT_EQ(Variables(m_h, good).size(), 2u);
    Bytes cut(good.begin(), good.end() - 1);
    Bytes longer = good;
    longer.push_back(0);  // bytes after the message are ignored
    Bytes inside = good;
    // Raises the outer length by one, so the message claims one byte more than the buffer holds.
    inside[1] += 1;  // the message claims more than there is
    // A valid request is refused because only responses carry variables to read.
    const Bytes request = Packet(m_h, MIB_KIND_GET, "1.3.6.1.2.1.1.5.0");
    const std::uint8_t one[] = {0x30};
    struct Case {
        const char* name;
        const std::uint8_t* packet;
        std::size_t size;
        int error;
    } cases[] = {
        {"cut", cut.data(), cut.size(), MIB_ERR_BAD_PACKET},
        {"length past the end", inside.data(), inside.size(), MIB_ERR_BAD_PACKET},
        {"a request", request.data(), request.size(), MIB_ERR_BAD_PACKET},
        {"one byte", one, sizeof one, MIB_ERR_BAD_PACKET},
        {"empty", one, 0, MIB_ERR_BAD_PACKET},
        {"no packet", nullptr, 10, MIB_ERR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t n = 0;
        // Both readers reject each packet in the same way, before looking at the index or the
        // buffer.
        EXPECT_EQ(MIBGetchObjectIDFromSNMPPacket(m_h, 0, c.packet, static_cast<std::uint32_t>(c.size), &n, nullptr),
                  -1);
        EXPECT_EQ(MIBGetErrorNo(m_h), c.error);
        EXPECT_EQ(MIBGetBERDataFromSNMPPacket(m_h, 0, c.packet, static_cast<std::uint32_t>(c.size), &n, nullptr), -1);
        EXPECT_EQ(MIBGetErrorNo(m_h), c.error);
    }
    // The extra zero after the message is ignored, so both variables are still found.
    EXPECT_EQ(Variables(m_h, longer).size(), 2u);
    std::uint32_t n = 0;
    // Index -1 returns MIB_ERR_NO_VARIABLE itself rather than -1.
    EXPECT_EQ(MIBGetBERDataFromSNMPPacket(m_h, -1, good.data(), static_cast<std::uint32_t>(good.size()), &n, nullptr),
              MIB_ERR_NO_VARIABLE);
    // A null size pointer is refused as a bad argument, even with a good packet.
    EXPECT_EQ(MIBGetBERDataFromSNMPPacket(m_h, 0, good.data(), static_cast<std::uint32_t>(good.size()), nullptr,
                                          nullptr),
              -1);
    EXPECT_EQ(MIBGetErrorNo(m_h), MIB_ERR_BAD_ARGUMENT);
}

TEST_F(KestrelExchange, InjectedSendFailuresHitOnlyTheirKind)
{
    // One injected failure for walks only, with result -1 and error MIB_ERR_NO_VARIABLE.
    MIBTestFailSends(MIB_KIND_WALK, 1, -1, MIB_ERR_NO_VARIABLE);
    // A get is not touched by a failure injected for walks.
    EXPECT_EQ(Send(MIB_KIND_GET, "1.3.6.1.2.1.1.5.0"), 0);
    const int nBefore = m_agent->RequestCount();
    EXPECT_EQ(Send(MIB_KIND_WALK, "1.3.6.1.2.1.43.18.1.1"), -1);
    EXPECT_EQ(MIBGetErrorNo(m_h), MIB_ERR_NO_VARIABLE);
    // The injected failure sends nothing to the agent; the request count stays the same.
    EXPECT_EQ(m_agent->RequestCount(), nBefore);
    // The injection was for one send, so the next walk goes through.
    EXPECT_EQ(Send(MIB_KIND_WALK, "1.3.6.1.2.1.43.18.1.1"), 0);
}

} // namespace
