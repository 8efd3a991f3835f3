// The event session's receiving side on a loopback port: notifications of
// the filter queued with their sender, everything else dropped and counted;
// hostile datagrams (bad lengths, odd communities and enterprises, generic
// traps out of range, no or very many variables, every truncation of a good
// trap) each followed by a valid trap that still arrives; a flood bounded
// in count and bytes, and one of another community kept out entirely; the
// drops reported once per burst.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "Ber.h"
#include "EventSession.h"
#include "FaultAgent.h"
#include "Pdu.h"
#include "SnmpMessage.h"

using namespace ovsnmp;
using namespace ber;
using testagent::Bytes;

namespace {

const std::vector<std::uint32_t> kAlertTrap = {1, 3, 6, 1, 2, 1, 43, 18, 2, 0, 1};

// A v1 trap; a_community and a_enterprise as given.
Bytes V1Trap(const std::string& a_community, const std::vector<std::uint32_t>& a_enterprise, std::int32_t a_nGeneric,
             std::int32_t a_nSpecific, std::size_t a_nVariables = 1)
{
    Bytes v1;
    CBerWriter w(v1);
    std::size_t m = w.Begin(0x30);
    w.WriteInteger(0);
    w.WriteBytes(0x04, reinterpret_cast<const std::uint8_t*>(a_community.data()), a_community.size());
    std::size_t p = w.Begin(0xA4);
    w.WriteObjectId(a_enterprise.data(), a_enterprise.size());
    const std::uint8_t agent[4] = {127, 0, 0, 11};
    w.WriteBytes(0x40, agent, 4);
    w.WriteInteger(a_nGeneric);
    w.WriteInteger(a_nSpecific);
    w.WriteUnsigned(1, 0x43);
    std::size_t l = w.Begin(0x30);
    for (std::size_t i = 0; i < a_nVariables; ++i) {
        std::size_t v = w.Begin(0x30);
        const std::uint32_t row[] = {1, 3, 6, 1, 2, 1, 43, 18, 1, 1, 2, 1, static_cast<std::uint32_t>(i + 1)};
        w.WriteObjectId(row, std::size(row));
        w.WriteInteger(4);
        w.End(v);
    }
    w.End(l);
    w.End(p);
    w.End(m);
    return v1;
}

Bytes Valid()
{
    return V1Trap("vestry", {1, 3, 6, 1, 2, 1, 43, 18, 2}, 6, 1);
}

// An alert notification as a v2c trap: a_nVariables variables of its own,
// each a text of a_nText bytes (about 60 KB in all makes the largest
// datagram a flood would send).
Bytes V2Alert(const std::string& a_community, std::size_t a_nVariables, std::size_t a_nText)
{
    using namespace testagent;
    std::vector<Var> vars = {Unsigned("1.3.6.1.2.1.1.3.0", 0x43, 42), ObjId("1.3.6.1.6.3.1.1.4.1.0", "1.3.6.1.2.1.43.18.2.0.1")};
    for (std::size_t i = 0; i < a_nVariables; ++i)
        vars.push_back(Str(("1.3.6.1.2.1.43.18.1.1.8.1." + std::to_string(i + 1)).c_str(), std::string(a_nText, 'x')));
    return Message(7, vars, 0, 0, 0xA7, a_community, 1);
}

// The process's resident memory at its peak so far, in KiB (Linux).
long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

class EventSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CInetAddress local;
        local.ab[0] = 127;
        local.ab[3] = 1;
        ASSERT_TRUE(m_session.Start(local, kAlertTrap, [this] { ++m_nNotices; }, nullptr, [this] { ++m_nBursts; }));
        m_to = local;
        m_to.port = m_session.Port();
        ASSERT_NE(m_to.port, 0);
        ASSERT_TRUE(m_sender.Open(CInetAddress{}));
    }
    void Send(const Bytes& a_ab) { m_sender.SendTo(m_to, a_ab.data(), a_ab.size()); }
    // Waits until a_n datagrams were read.
    bool WaitRead(std::uint64_t a_n)
    {
        for (int i = 0; i < 500; ++i) {
            if (m_session.Counts().nDatagrams >= a_n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::size_t TakeAll()
    {
        std::size_t n = 0;
        for (OVsnmpPdu* pPdu : m_session.Take(100000)) {
            ++n;
            FreePdu(pPdu);
        }
        return n;
    }

    CEventSession m_session;
    CUdpSocket m_sender;
    CInetAddress m_to;
    std::atomic<int> m_nNotices{0};
    std::atomic<int> m_nBursts{0};
};

TEST_F(EventSessionTest, TheFiltersNotificationsArriveWithTheirSender)
{
    Send(Valid());
    Send(V1Trap("vestry", {1, 3, 6, 1, 4, 1, 32473}, 6, 1));  // another identity
    Send({0x30, 0x03, 0x02, 0x01, 0x00});                      // no message
    ASSERT_TRUE(WaitRead(3));
    std::vector<OVsnmpPdu*> taken = m_session.Take(10);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0]->source_addr[3], 11);  // the v1 agent address
    EXPECT_EQ(std::string(reinterpret_cast<char*>(taken[0]->community), taken[0]->community_len), "vestry");
    EXPECT_EQ(std::vector<std::uint32_t>(taken[0]->enterprise, taken[0]->enterprise + taken[0]->enterprise_length),
              kAlertTrap);
    FreePdu(taken[0]);
    EXPECT_EQ(m_nNotices, 1);
    const CEventSession::CCounts counts = m_session.Counts();
    EXPECT_EQ(counts.nMalformed, 1u);
    EXPECT_EQ(counts.nFiltered, 1u);
}

TEST_F(EventSessionTest, HostileDatagramsNeverStopTheValidOnes)
{
    const Bytes valid = Valid();
    std::vector<Bytes> hostile = {
        {},                                              // empty
        {0x30, 0x84, 0x7F, 0xFF, 0xFF, 0xFF},            // a huge length
        {0x30, 0x89, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // a length of nine bytes
        {0x30, 0x80, 0x02, 0x01, 0x00, 0x00, 0x00},      // an indefinite length
        {0x30, 0x03, 0x02, 0x81, 0xFF},                  // a negative-looking inner length
        V1Trap("", {1, 3, 6, 1, 2, 1, 43, 18, 2}, 6, 1),
        V1Trap(std::string(4000, 'c'), {1, 3, 6, 1, 2, 1, 43, 18, 2}, 6, 1),
        V1Trap(std::string("ves\0try", 7), {1, 3, 6, 1, 2, 1, 43, 18, 2}, 6, 1),
        V1Trap("vestry", {}, 6, 1),
        V1Trap("vestry", std::vector<std::uint32_t>(300, 7), 6, 1),
        V1Trap("vestry", {1, 3, 6, 1, 2, 1, 43, 18, 2}, 7, 1),
        V1Trap("vestry", {1, 3, 6, 1, 2, 1, 43, 18, 2}, -1, 1),
        V1Trap("vestry", {1, 3, 6, 1, 2, 1, 43, 18, 2}, 6, -5),
        V1Trap("vestry", {1, 3, 6, 1, 2, 1, 43, 18, 2}, 6, 1, 0),
        V1Trap("vestry", {1, 3, 6, 1, 2, 1, 43, 18, 2}, 6, 1, 2000),
    };
    // Every truncation of a good trap.
    for (std::size_t n = 0; n < valid.size(); ++n)
        hostile.emplace_back(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n));
    std::uint64_t nSent = 0;
    std::size_t nValid = 0, nArrived = 0;
    for (const Bytes& bad : hostile) {
        Send(bad);
        Send(valid);
        nSent += 2;
        ++nValid;
        ASSERT_TRUE(WaitRead(nSent)) << "sent " << nSent;
        nArrived += TakeAll();
    }
    // Every valid trap arrived; of the hostile ones only those that are
    // well-formed alert traps themselves (no variables, many variables, an
    // odd community) were kept too.
    EXPECT_GE(nArrived, nValid);
    EXPECT_LE(nArrived, nValid + 5);
    std::printf("hostile datagrams: %zu, each followed by a valid trap; %zu notifications delivered; %llu malformed, "
                "%llu filtered\n",
                hostile.size(), nArrived, static_cast<unsigned long long>(m_session.Counts().nMalformed),
                static_cast<unsigned long long>(m_session.Counts().nFiltered));
}

TEST_F(EventSessionTest, AFloodIsBounded)
{
    const Bytes valid = Valid();
    for (int i = 0; i < 3000; ++i)
        Send(valid);
    Send({0x30, 0x00});
    // Until the reader has read what the socket kept (a flood loses some).
    for (std::uint64_t nLast = ~0ull; m_session.Counts().nDatagrams != nLast;) {
        nLast = m_session.Counts().nDatagrams;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const CEventSession::CCounts counts = m_session.Counts();
    EXPECT_LE(TakeAll(), CEventSession::kMaxQueued);
    EXPECT_EQ(counts.nQueued + counts.Total(), counts.nDatagrams);
    // The session still takes notifications afterwards.
    Send(valid);
    ASSERT_TRUE(WaitRead(counts.nDatagrams + 1));
    EXPECT_EQ(TakeAll(), 1u);
}

// Anyone who reaches the port can send datagrams of 60 KB with thousands of
// variables, or as many as the queue takes. Those of another community
// cost nothing kept; the queue holds at most its bytes; and the right
// community's alerts, sent in between and after, still arrive.
TEST_F(EventSessionTest, AFloodOfLargeNotificationsIsBoundedInBytes)
{
    m_session.SetCommunity("vestry");
    const Bytes foreign = V2Alert("guess", 60, 1000);      // about 60 KB
    const Bytes many = V2Alert("vestry", 1800, 10);       // thousands of variables
    const Bytes large = V2Alert("vestry", 60, 1000);       // right community, as large as allowed
    const Bytes wanted = Valid();
    ASSERT_GT(foreign.size(), 60000u);
    ASSERT_GT(many.size(), 50000u);
    ASSERT_LE(many.size(), 65507u);
    ASSERT_LE(foreign.size(), 65507u);
    const long nBefore = PeakKiB();
    std::uint64_t nSent = 0;
    for (int i = 0; i < 300; ++i) {
        // Paced so that the socket keeps what is sent: the bound, not the
        // socket's buffer, is what is tested.
        for (const Bytes* pDatagram : {&foreign, i % 2 ? &many : &large, i % 10 == 9 ? &wanted : nullptr}) {
            if (!pDatagram)
                continue;
            Send(*pDatagram);
            ASSERT_TRUE(WaitRead(++nSent)) << nSent;
        }
    }
    ASSERT_TRUE(WaitRead(nSent));
    const CEventSession::CCounts counts = m_session.Counts();
    EXPECT_LE(m_session.QueuedBytes(), CEventSession::kMaxQueuedBytes);
    EXPECT_EQ(counts.nCommunity, 300u);
    EXPECT_EQ(counts.nOversized, 150u);
    EXPECT_GT(counts.nOverflow, 0u);
    EXPECT_EQ(counts.nQueued + counts.Total(), counts.nDatagrams);
    // Taken from the queue, the large ones make room for the wanted ones.
    EXPECT_EQ(TakeAll(), counts.nQueued);
    EXPECT_EQ(m_session.QueuedBytes(), 0u);
    Send(wanted);
    ASSERT_TRUE(WaitRead(nSent + 1));
    std::vector<OVsnmpPdu*> taken = m_session.Take(10);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(taken[0]->community), taken[0]->community_len), "vestry");
    FreePdu(taken[0]);
    std::printf("flood: %llu datagrams of up to %zu bytes read; %llu of another community, %llu with too many "
                "variables, %llu over the queue's bound; peak memory %ld KiB before, %ld KiB after\n",
                static_cast<unsigned long long>(counts.nDatagrams), many.size(),
                static_cast<unsigned long long>(counts.nCommunity), static_cast<unsigned long long>(counts.nOversized),
                static_cast<unsigned long long>(counts.nOverflow), nBefore, PeakKiB());
}

// The right community's notifications still arrive while another
// community floods, even when nobody takes anything meanwhile.
TEST_F(EventSessionTest, AnotherCommunityNeverCrowdsOutTheWantedOnes)
{
    m_session.SetCommunity("vestry");
    const Bytes foreign = V1Trap("public", {1, 3, 6, 1, 2, 1, 43, 18, 2}, 6, 1);
    std::uint64_t nSent = 0;
    for (int i = 0; i < 3 * static_cast<int>(CEventSession::kMaxQueued); ++i) {
        Send(foreign);
        if (++nSent % 20 == 0) {
            ASSERT_TRUE(WaitRead(nSent));
        }
    }
    Send(Valid());
    ASSERT_TRUE(WaitRead(++nSent));
    EXPECT_EQ(m_session.Counts().nCommunity, 3 * CEventSession::kMaxQueued);
    EXPECT_EQ(m_session.Counts().nOverflow, 0u);
    EXPECT_EQ(TakeAll(), 1u);
    // Back to any community.
    m_session.SetCommunity("");
    Send(foreign);
    ASSERT_TRUE(WaitRead(++nSent));
    EXPECT_EQ(TakeAll(), 1u);
}

// Drops are reported once per burst: a burst of hundreds of bad datagrams
// is one report, with every one of them in its counts.
TEST_F(EventSessionTest, DropsAreReportedOncePerBurst)
{
    m_session.SetCommunity("vestry");
    for (int i = 0; i < 200; ++i) {
        Send(V1Trap("public", {1, 3, 6, 1, 2, 1, 43, 18, 2}, 6, 1));
        Send({0x30, 0x00});
        if (i % 10 == 9) {
            ASSERT_TRUE(WaitRead(2 * (i + 1)));
        }
    }
    for (int i = 0; i < 300 && m_nBursts == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // One report (a machine that stalls the sender for a second may split
    // the burst, never into anything like one per datagram).
    std::this_thread::sleep_for(CEventSession::kBurstQuiet + std::chrono::milliseconds(200));
    const int nBursts = m_nBursts;
    EXPECT_GE(nBursts, 1);
    EXPECT_LE(nBursts, 3);
    const CEventSession::CDrops drops = m_session.TakeDropped();
    EXPECT_EQ(drops.nCommunity, 200u);
    EXPECT_EQ(drops.nMalformed, 200u);
    EXPECT_EQ(m_session.TakeDropped().Total(), 0u);
    // A later burst is a report of its own.
    Send({0x30, 0x00});
    for (int i = 0; i < 300 && m_nBursts == nBursts; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(m_nBursts, nBursts + 1);
    EXPECT_EQ(m_session.TakeDropped().nMalformed, 1u);
}

} // namespace
