// The shared socket under the client sessions: many requests waiting at
// once from many threads, each given only its own answer whatever else
// arrives, and a cancel that ends every request waiting on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FaultAgent.h"
#include "OVsnmp.h"
#include "Pdu.h"
#include "SnmpMessage.h"
#include "UdpSocket.h"

using namespace testagent;

namespace {

struct PduDeleter {
    void operator()(OVsnmpPdu* a_pdu) const { OVsnmpFreePdu(a_pdu); }
};
struct SessionDeleter {
    void operator()(OVsnmpSession* a_session) const { OVsnmpClose(a_session); }
};
using Pdu = std::unique_ptr<OVsnmpPdu, PduDeleter>;
using Session = std::unique_ptr<OVsnmpSession, SessionDeleter>;

OVsnmpEngineCounts Counts()
{
    OVsnmpEngineCounts counts{};
    EXPECT_EQ(OVsnmpGetEngineCounts(&counts), 0);
    return counts;
}

// An agent that the test drives by hand: it takes requests as they come
// and answers when and how the test says.
class HandAgent {
public:
    HandAgent()
    {
        EXPECT_TRUE(m_socket.Open(ovsnmp::CInetAddress{{127, 0, 0, 1}, 0}));
        m_port = m_socket.LocalPort();
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

    struct Taken {
        Request request;
        ovsnmp::CInetAddress from;
    };
    // The next request, or false after a_nMs without one.
    bool Take(Taken& a_taken, int a_nMs = 10000)
    {
        std::vector<std::uint8_t> buffer(65536);
        std::size_t n = 0;
        if (m_socket.ReceiveFrom(buffer.data(), buffer.size(), n, a_taken.from, a_nMs) !=
            ovsnmp::CUdpSocket::Receive::Datagram)
            return false;
        std::unique_ptr<OVsnmpPdu, void (*)(OVsnmpPdu*)> pdu(ovsnmp::DecodeMessage(buffer.data(), n),
                                                              ovsnmp::FreePdu);
        if (!pdu)
            return false;
        a_taken.request = Request{};
        a_taken.request.requestId = pdu->request_id;
        a_taken.request.command = pdu->command;
        for (const OVsnmpVarBind* var = pdu->variables; var; var = var->next_variable)
        {
            Var name;
            name.oid.assign(var->oid, var->oid + var->oid_length);
            a_taken.request.vars.push_back(name);
        }
        return true;
    }
    void Send(const ovsnmp::CInetAddress& a_to, const Bytes& a_bytes) { m_socket.SendTo(a_to, a_bytes.data(), a_bytes.size()); }

private:
    ovsnmp::CUdpSocket m_socket;
    std::uint16_t m_port = 0;
};

class EngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetEnv("LUMET_SNMP_TIMEOUT_MS", "60000");
        SetEnv("LUMET_SNMP_RETRIES", "0");
        SetEnv("LUMET_SNMP_PORT", "");
    }
};

// Requests of many threads wait at once; the agent answers them only when
// all are there, last first, each after a wrong id and a duplicate of an
// answer already given, from the wrong port and with malformed bytes
// between. Each thread gets its own answer, and nothing else is taken.
TEST_F(EngineTest, ManyWaitAtOnceAndEachTakesOnlyItsOwnAnswer)
{
    constexpr int kThreads = 24;
    HandAgent agent;
    const OVsnmpEngineCounts before = Counts();
    std::vector<std::string> got(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            Session session(OVsnmpOpen("public", agent.Address().c_str(), OVSNMP_DEFAULT_RETRIES, 8,
                                       OVSNMP_DEFAULT_PORT, OVSNMP_DEFAULT_PORT, nullptr, nullptr));
            const std::uint32_t oid[] = {1, 3, 6, 1, 2, 1, 1, 1, static_cast<std::uint32_t>(i)};
            Pdu request(OVsnmpCreatePdu(OVSNMP_GET_REQ));
            OVsnmpAddNullVarBind(request.get(), oid, 9);
            Pdu response(OVsnmpBlockingSend(session.get(), request.get()));
            if (response && response->variables && response->variables->val.string)
                got[i].assign(reinterpret_cast<char*>(response->variables->val.string), response->variables->val_len);
            else
                got[i] = "error " + std::to_string(OVsnmpErrno);
        });
    std::vector<HandAgent::Taken> taken(kThreads);
    for (int i = 0; i < kThreads; ++i)
        ASSERT_TRUE(agent.Take(taken[i])) << i;
    EXPECT_GE(Counts().waiting, static_cast<std::uint64_t>(kThreads));

    ovsnmp::CUdpSocket other;
    ASSERT_TRUE(other.Open(ovsnmp::CInetAddress{{127, 0, 0, 1}, 0}));
    Bytes previous;
    for (int i = kThreads - 1; i >= 0; --i) {
        const Request& r = taken[i].request;
        const std::string oid = "1.3.6.1.2.1.1.1." + std::to_string(r.vars.at(0).oid.back());
        const Bytes right = Message(r.requestId, {Str(oid.c_str(), "answer " + std::to_string(r.vars[0].oid.back()))});
        agent.Send(taken[i].from, Message(r.requestId ^ 0x2000000, {Str(oid.c_str(), "wrong id")}));
        agent.Send(taken[i].from, Bytes(right.begin(), right.end() - 2));
        other.SendTo(taken[i].from, right.data(), right.size());
        agent.Send(taken[i].from, Message(r.requestId, {Str(oid.c_str(), "a request")}, 0, 0, 0xA0));
        if (!previous.empty())
            agent.Send(taken[i].from, previous);  // a duplicate of an answer already taken
        agent.Send(taken[i].from, right);
        previous = right;
    }
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(got[i], "answer " + std::to_string(i));
    // Late: every answer once more, after all are taken.
    for (int i = 0; i < kThreads; ++i) {
        const Request& r = taken[i].request;
        const std::string oid = "1.3.6.1.2.1.1.1." + std::to_string(r.vars[0].oid.back());
        agent.Send(taken[i].from, Message(r.requestId, {Str(oid.c_str(), "late")}));
    }
    // A request after them is answered right, the late ones dropped.
    std::thread last([&] {
        HandAgent::Taken t;
        ASSERT_TRUE(agent.Take(t));
        agent.Send(t.from, Message(t.request.requestId, {Str("1.3.6.1.2.1.1.5.0", "last")}));
    });
    Session session(OVsnmpOpen("public", agent.Address().c_str(), OVSNMP_DEFAULT_RETRIES, 8, OVSNMP_DEFAULT_PORT,
                               OVSNMP_DEFAULT_PORT, nullptr, nullptr));
    const std::uint32_t sysName[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};
    Pdu request(OVsnmpCreatePdu(OVSNMP_GET_REQ));
    OVsnmpAddNullVarBind(request.get(), sysName, 9);
    Pdu response(OVsnmpBlockingSend(session.get(), request.get()));
    last.join();
    ASSERT_TRUE(response);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(response->variables->val.string), response->variables->val_len),
              "last");
    const OVsnmpEngineCounts after = Counts();
    EXPECT_EQ(after.answered - before.answered, static_cast<std::uint64_t>(kThreads + 1));
    // Wrong ids, truncated, wrong port, a request, duplicates: none was an answer.
    EXPECT_GE(after.dropped - before.dropped, static_cast<std::uint64_t>(5 * kThreads - 1));
    EXPECT_EQ(after.waiting, 0u);
}

// A cancel ends every request waiting on it at once, long before its
// time-out, and keeps later ones from being sent at all.
TEST_F(EngineTest, ACancelEndsEveryRequestWaitingOnIt)
{
    constexpr int kThreads = 8;
    HandAgent agent;  // never answers
    OVsnmpCancel* cancel = OVsnmpCreateCancel();
    ASSERT_NE(cancel, nullptr);
    std::vector<int> errors(kThreads, -1);
    std::vector<std::thread> threads;
    auto send = [&](int a_n) {
        Session session(OVsnmpOpen("public", agent.Address().c_str(), OVSNMP_DEFAULT_RETRIES, 8, OVSNMP_DEFAULT_PORT,
                                   OVSNMP_DEFAULT_PORT, nullptr, nullptr));
        EXPECT_EQ(OVsnmpSetCancel(session.get(), cancel), 0);
        const std::uint32_t oid[] = {1, 3, 6, 1, 2, 1, 1, 1, static_cast<std::uint32_t>(a_n)};
        Pdu request(OVsnmpCreatePdu(OVSNMP_GET_REQ));
        OVsnmpAddNullVarBind(request.get(), oid, 9);
        Pdu response(OVsnmpBlockingSend(session.get(), request.get()));
        return response ? 0 : OVsnmpErrno;
    };
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { errors[i] = send(i); });
    HandAgent::Taken taken;
    for (int i = 0; i < kThreads; ++i)
        ASSERT_TRUE(agent.Take(taken)) << i;
    OVsnmpCancelRequests(cancel);
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(errors[i], OVSNMP_ERR_CANCELLED) << i;
    EXPECT_EQ(send(99), OVSNMP_ERR_CANCELLED);
    EXPECT_FALSE(agent.Take(taken, 200)) << "a request was sent after the cancel";
    EXPECT_EQ(OVsnmpSetCancel(nullptr, cancel), -1);
    OVsnmpFreeCancel(cancel);
}

} // namespace
