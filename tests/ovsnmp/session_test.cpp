// The platform SNMP library through its C interface, against the scriptable
// agent: which datagrams count as the answer, retries, time-outs, the
// environment, FixPdu, and the checks on what callers hand in.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "FaultAgent.h"
#include "OVsnmp.h"

using namespace testagent;

namespace {

struct PduDeleter {
    // Handing PDUs and sessions to the library's own free and close keeps them released even when
    // an ASSERT leaves a test early.
    void operator()(OVsnmpPdu* a_pdu) const { OVsnmpFreePdu(a_pdu); }
};
struct SessionDeleter {
    void operator()(OVsnmpSession* a_session) const { OVsnmpClose(a_session); }
};
using Pdu = std::unique_ptr<OVsnmpPdu, PduDeleter>;
using Session = std::unique_ptr<OVsnmpSession, SessionDeleter>;

// Each identifier has nine arcs, which is why 9 is passed with each of them below.
const std::uint32_t kSysDescr[] = {1, 3, 6, 1, 2, 1, 1, 1, 0};
const std::uint32_t kSysName[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};
const std::uint32_t kSysLocation[] = {1, 3, 6, 1, 2, 1, 1, 6, 0};

// Records, in order of arrival, what the stray callback was given.
struct StrayLog {
    std::vector<int> reasons;
    std::vector<std::int32_t> ids;
};

// Handed to OVsnmpOpen as the callback, with the StrayLog as a_data. It frees the PDU it receives,
// so it takes ownership of it. A null PDU is logged with id -1.
void RecordStray(int a_reason, OVsnmpSession*, OVsnmpPdu* a_pdu, void* a_data)
{
    auto* log = static_cast<StrayLog*>(a_data);
    log->reasons.push_back(a_reason);
    log->ids.push_back(a_pdu ? a_pdu->request_id : -1);
    OVsnmpFreePdu(a_pdu);
}

class OVsnmpSessionTest : public testing::Test {
protected:
    // Process environment outlives a test, so every variable a test may change is reset here
    // before each test.
    void SetUp() override
    {
        // An agent that answers has seconds to do it, however loaded the
        // machine; the tests of silence wait briefly (SilenceTimeouts).
        SetEnv("LUMET_SNMP_TIMEOUT_MS", "3000");
        SetEnv("LUMET_SNMP_RETRIES", "2");
        // Cleared, so a port set by TheEnvironmentGivesTheAgentPort does not reach later tests.
        SetEnv("LUMET_SNMP_PORT", "");
    }

    // At 150 ms per try, the three tries of a silence test finish within about half a second.
    static void SilenceTimeouts() { SetEnv("LUMET_SNMP_TIMEOUT_MS", "150"); }

    // OVSNMP_DEFAULT_RETRIES leaves the count to LUMET_SNMP_RETRIES. The stray callback is
    // installed only when a log is passed.
    Session Open(const std::string& a_peer, StrayLog* a_log = nullptr)
    {
        return Session(OVsnmpOpen("public", a_peer.c_str(), OVSNMP_DEFAULT_RETRIES, 8, OVSNMP_DEFAULT_PORT,
                                  OVSNMP_DEFAULT_PORT, a_log ? RecordStray : nullptr, a_log));
    }

    // Uses EXPECT rather than ASSERT, because ASSERT cannot return from a function that returns a
    // value.
    static Pdu GetOf(const std::uint32_t* a_oid, std::uint32_t a_n)
    {
        Pdu pdu(OVsnmpCreatePdu(OVSNMP_GET_REQ));
        EXPECT_TRUE(OVsnmpAddNullVarBind(pdu.get(), a_oid, a_n));
        return pdu;
    }

    static std::string Text(const OVsnmpVarBind* a_var)
    {
        return a_var && a_var->val.string ? std::string(reinterpret_cast<char*>(a_var->val.string), a_var->val_len)
                                          : std::string("<none>");
    }
};

TEST_F(OVsnmpSessionTest, OnlyTheAnswerToThisRequestIsTaken)
{
    // One request gets six datagrams, with the right one last, so the session must pass over the
    // five others to reach it.
    FaultAgent agent([](const Request& a_r) {
        std::vector<Datagram> out;
        const Bytes answer = Message(a_r.requestId, {Str("1.3.6.1.2.1.1.1.0", "right")});
        // Three bytes short, so the message is malformed.
        out.push_back({Bytes(answer.begin(), answer.end() - 3)});                                  // truncated
        out.push_back({{0x30, 0x03, 0x02, 0x01}});                                                  // garbage
        out.push_back({Message(a_r.requestId + 1, {Str("1.3.6.1.2.1.1.1.0", "other id")})});        // wrong id
        out.push_back({Message(a_r.requestId, {Str("1.3.6.1.2.1.1.1.0", "other port")}), 0, true}); // wrong source
        // Right id and right source, but 0xA0 marks a GetRequest, not a response.
        out.push_back({Message(a_r.requestId, {Str("1.3.6.1.2.1.1.1.0", "a request")}, 0, 0, 0xA0)});
        out.push_back({answer});
        return out;
    });
    StrayLog log;
    Session session = Open(agent.Address(), &log);
    ASSERT_TRUE(session);
    // Supplying a callback sets the deliver-strays flag on the session.
    EXPECT_EQ(session->session_flags, OVSNMP_SF_DELIVER_STRAYS | OVSNMP_SF_NO_INHERIT);
    Pdu request = GetOf(kSysDescr, 9);
    Pdu response(OVsnmpBlockingSend(session.get(), request.get()));
    ASSERT_TRUE(response) << OVsnmpErrno;
    EXPECT_EQ(OVsnmpErrno, OVSNMP_ERR_NONE);
    EXPECT_EQ(response->command, OVSNMP_GET_RSP);
    EXPECT_EQ(response->request_id, request->request_id);
    EXPECT_EQ(Text(response->variables), "right");
    // A single request shows that the unusable datagrams caused no resend.
    EXPECT_EQ(agent.RequestCount(), 1);
    // Well-formed datagrams that answer nothing went to the callback,
    // malformed ones nowhere.
    EXPECT_EQ(log.reasons, (std::vector<int>{OVSNMP_REASON_STRAY, OVSNMP_REASON_STRAY, OVSNMP_REASON_STRAY}));

    const std::vector<Request> seen = agent.Requests();
    ASSERT_EQ(seen.size(), 1u);
    // A session opened this way sends version 0, which is SNMPv1.
    EXPECT_EQ(seen[0].version, 0);
    EXPECT_EQ(seen[0].command, OVSNMP_GET_REQ);
    EXPECT_EQ(seen[0].community, "public");
    EXPECT_EQ(seen[0].vars[0].type, OVSNMP_NULL);
}

// A later session takes over a closed session's socket: an answer that
// comes late for the first one's request is a stray to the second, which
// takes only its own.
TEST_F(OVsnmpSessionTest, ALateAnswerToTheSessionBeforeIsNotTheNextOnesAnswer)
{
    FaultAgent agent([](const Request& a_r) {
        // A sysDescr request gets "first" plus a second answer with the same request id, sent
        // later. Any other request gets "second".
        const std::string text = a_r.vars.size() == 1 && a_r.vars[0].oid == Oid{1, 3, 6, 1, 2, 1, 1, 1, 0} ? "first"
                                                                                                        : "second";
        std::vector<Datagram> out{{Message(a_r.requestId, {Str("1.3.6.1.2.1.1.1.0", text)})}};
        if (text == "first")
            out.push_back({Message(a_r.requestId, {Str("1.3.6.1.2.1.1.1.0", "late")}), 300});
        return out;
    });
    // Run twice, so the late answer is checked each time a socket passes to a new session.
    for (int nRound = 0; nRound < 2; ++nRound) {
        StrayLog log;
        {
            Session first = Open(agent.Address());
            ASSERT_TRUE(first);
            Pdu request = GetOf(kSysDescr, 9);
            Pdu response(OVsnmpBlockingSend(first.get(), request.get()));
            ASSERT_TRUE(response) << OVsnmpErrno;
            EXPECT_EQ(Text(response->variables), "first");
        }
        // Only the second session logs strays, so the one counted is the late answer to the first
        // session's request.
        Session second = Open(agent.Address(), &log);
        ASSERT_TRUE(second);
        Pdu request = GetOf(kSysName, 9);
        Pdu response(OVsnmpBlockingSend(second.get(), request.get()));
        ASSERT_TRUE(response) << OVsnmpErrno;
        EXPECT_EQ(response->request_id, request->request_id);
        EXPECT_EQ(Text(response->variables), "second");
        EXPECT_EQ(log.reasons, (std::vector<int>{OVSNMP_REASON_STRAY})) << nRound;
    }
}

TEST_F(OVsnmpSessionTest, StraysAreDroppedWhenTheFlagIsCleared)
{
    FaultAgent agent([](const Request& a_r) {
        return std::vector<Datagram>{{Message(a_r.requestId + 7, {Int("1.3.6.1.2.1.1.7.0", 1)})},
                                     {Message(a_r.requestId, {Int("1.3.6.1.2.1.1.7.0", 72)})}};
    });
    StrayLog log;
    Session session = Open(agent.Address(), &log);
    ASSERT_TRUE(session);
    // The flag is cleared after opening. The callback stays set, yet the id+7 datagram must go
    // nowhere.
    session->session_flags &= static_cast<std::uint16_t>(~OVSNMP_SF_DELIVER_STRAYS);
    Pdu request = GetOf(kSysDescr, 9);
    Pdu response(OVsnmpBlockingSend(session.get(), request.get()));
    ASSERT_TRUE(response);
    // The datagram with the matching id, valued 72, is the one taken.
    EXPECT_EQ(*response->variables->val.integer, 72);
    EXPECT_TRUE(log.reasons.empty());
}

TEST_F(OVsnmpSessionTest, NoAnswerFailsAfterTheRetriesWithOneRequestId)
{
    SilenceTimeouts();
    FaultAgent agent;  // hears, never answers
    Session session = Open(agent.Address());
    ASSERT_TRUE(session);
    Pdu request = GetOf(kSysDescr, 9);
    EXPECT_EQ(OVsnmpBlockingSend(session.get(), request.get()), nullptr);
    EXPECT_EQ(OVsnmpErrno, OVSNMP_ERR_TIMEOUT);
    const std::vector<Request> seen = agent.Requests();
    // The environment's 2 retries give three sends in all.
    ASSERT_EQ(seen.size(), 3u);  // the first try and two retries
    // Every try reuses the request id, so an answer to any try matches the request.
    EXPECT_EQ(seen[1].requestId, seen[0].requestId);
    EXPECT_EQ(seen[2].requestId, seen[0].requestId);

    // Retries given by the caller win over the environment's default.
    Session once(OVsnmpOpen("public", agent.Address().c_str(), 0, 1, OVSNMP_DEFAULT_PORT, OVSNMP_DEFAULT_PORT,
                            nullptr, nullptr));
    ASSERT_TRUE(once);
    EXPECT_EQ(OVsnmpBlockingSend(once.get(), request.get()), nullptr);
    // The caller's 0 retries mean a single send from the second session, which reuses the same
    // request PDU: 3 + 1 = 4.
    EXPECT_EQ(agent.RequestCount(), 4);
}

TEST_F(OVsnmpSessionTest, ARetryIsAnsweredAndRequestIdsDifferPerRequest)
{
    // Every first try of a request is lost; later tries are answered with
    // their number. The script runs on the agent's thread and keeps its own
    // count.
    SetEnv("LUMET_SNMP_TIMEOUT_MS", "1000");
    // Tries are counted per request id, so each request's first try is lost separately. Because
    // retries reuse the id, a request's second try counts as 2.
    auto tries = std::make_shared<std::map<std::int32_t, int>>();
    FaultAgent agent([tries](const Request& a_r) {
        const int nTry = ++(*tries)[a_r.requestId];
        if (nTry == 1)
            return std::vector<Datagram>{};
        return std::vector<Datagram>{{Message(a_r.requestId, {Int("1.3.6.1.2.1.1.7.0", nTry)})}};
    });
    Session session = Open(agent.Address());
    ASSERT_TRUE(session);
    Pdu first = GetOf(kSysDescr, 9);
    Pdu a(OVsnmpBlockingSend(session.get(), first.get()));
    ASSERT_TRUE(a);
    // At least 2: the first try is never answered, and a later answer is taken if the second try's
    // answer comes after its time-out.
    EXPECT_GE(*a->variables->val.integer, 2);
    Pdu second = GetOf(kSysDescr, 9);
    Pdu b(OVsnmpBlockingSend(session.get(), second.get()));
    ASSERT_TRUE(b);
    EXPECT_GE(*b->variables->val.integer, 2);
    // With equal ids, the script would count the second request's first try as a further try of
    // the first request and answer it.
    EXPECT_NE(first->request_id, second->request_id);
    EXPECT_GT(first->request_id, 0);
}

// A try waits its whole time-out, rounded up to the millisecond, never
// less: even a time-out of 1 ms takes an answer that has arrived.
TEST_F(OVsnmpSessionTest, AOneMillisecondTimeOutStillReceives)
{
    FaultAgent agent([](const Request& a_r) {
        return std::vector<Datagram>{{Message(a_r.requestId, {Int("1.3.6.1.2.1.1.7.0", 72)})}};
    });
    SetEnv("LUMET_SNMP_TIMEOUT_MS", "1");
    // Tries enough for seconds in all, however slowly the agent answers.
    Session session(OVsnmpOpen("public", agent.Address().c_str(), 5000, 8, OVSNMP_DEFAULT_PORT,
                               OVSNMP_DEFAULT_PORT, nullptr, nullptr));
    ASSERT_TRUE(session);
    Pdu request = GetOf(kSysDescr, 9);
    Pdu response(OVsnmpBlockingSend(session.get(), request.get()));
    ASSERT_TRUE(response) << OVsnmpErrno;
    // Receiving the answer at all shows a 1 ms try still reads a datagram that is already waiting.
    EXPECT_EQ(*response->variables->val.integer, 72);
}

TEST_F(OVsnmpSessionTest, TheEnvironmentGivesTheAgentPort)
{
    FaultAgent agent([](const Request& a_r) {
        return std::vector<Datagram>{{Message(a_r.requestId, {Str("1.3.6.1.2.1.1.1.0", "here")})}};
    });
    // The peer below gives no port, so the session must take it from the environment.
    SetEnv("LUMET_SNMP_PORT", std::to_string(agent.Port()));
    Session session = Open("127.0.0.1");
    ASSERT_TRUE(session);
    Pdu request = GetOf(kSysDescr, 9);
    Pdu response(OVsnmpBlockingSend(session.get(), request.get()));
    ASSERT_TRUE(response);
    EXPECT_EQ(Text(response->variables), "here");
}

TEST_F(OVsnmpSessionTest, OpenRefusesWhatItCannotReach)
{
    // Each is refused: an address not in dotted form, three octets, an octet of 256, a host name,
    // port 0, a port above 65535 and a trailing space.
    for (const char* peer : {"0:00A0C9123456", "127.0.0", "127.0.0.256", "printer", "127.0.0.1:0", "127.0.0.1:70000",
                             "127.0.0.1 "}) {
        EXPECT_EQ(OVsnmpOpen("public", peer, -1, 8, OVSNMP_DEFAULT_PORT, OVSNMP_DEFAULT_PORT, nullptr, nullptr),
                  nullptr)
            << peer;
        EXPECT_EQ(OVsnmpErrno, OVSNMP_ERR_BAD_ADDRESS) << peer;
    }
    // A null community is a bad argument, distinct from a bad address.
    EXPECT_EQ(OVsnmpOpen(nullptr, "127.0.0.1", -1, 8, OVSNMP_DEFAULT_PORT, OVSNMP_DEFAULT_PORT, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(OVsnmpErrno, OVSNMP_ERR_BAD_ARGUMENT);
    // Closing or freeing null must be harmless; the free has no result to check.
    EXPECT_EQ(OVsnmpClose(nullptr), 0);
    OVsnmpFreePdu(nullptr);
}

TEST_F(OVsnmpSessionTest, PdusAndVariablesAreChecked)
{
    // A response or a v1 trap cannot be created; GET, SET and v2 trap PDUs can.
    EXPECT_EQ(OVsnmpCreatePdu(OVSNMP_GET_RSP), nullptr);
    EXPECT_EQ(OVsnmpCreatePdu(OVSNMP_TRAP), nullptr);
    Pdu pdu(OVsnmpCreatePdu(OVSNMP_SET_REQ));
    ASSERT_TRUE(pdu);
    const std::uint32_t one[] = {1};
    // First arc 3 exceeds the allowed 0–2. Under first arc 1, the second arc 40 is too large.
    const std::uint32_t badArc[] = {3, 1};
    const std::uint32_t badSecond[] = {1, 40};
    std::vector<std::uint32_t> tooLong(257, 1);
    EXPECT_FALSE(OVsnmpAddNullVarBind(pdu.get(), one, 1));
    EXPECT_FALSE(OVsnmpAddNullVarBind(pdu.get(), badArc, 2));
    EXPECT_FALSE(OVsnmpAddNullVarBind(pdu.get(), badSecond, 2));
    // 257 arcs exceed the 256 that the next call shows is still accepted.
    EXPECT_FALSE(OVsnmpAddNullVarBind(pdu.get(), tooLong.data(), 257));
    EXPECT_TRUE(OVsnmpAddNullVarBind(pdu.get(), tooLong.data(), 256));
    // Refused: a null value with length 4, a counter64 given 5 bytes instead of 8, a one-arc
    // identifier as a value, and a null string with length 3.
    EXPECT_FALSE(OVsnmpAddTypedVarBind(pdu.get(), kSysName, 9, OVSNMP_INTEGER, nullptr, 4));
    EXPECT_FALSE(OVsnmpAddTypedVarBind(pdu.get(), kSysName, 9, OVSNMP_COUNTER64, "12345", 5));
    EXPECT_FALSE(OVsnmpAddTypedVarBind(pdu.get(), kSysName, 9, OVSNMP_OBJECT_ID, one, 1));
    EXPECT_FALSE(OVsnmpAddTypedVarBind(pdu.get(), kSysName, 9, OVSNMP_OCTET_STRING, nullptr, 3));
    // A null pointer with length 0 is an empty octet string and is accepted.
    EXPECT_TRUE(OVsnmpAddTypedVarBind(pdu.get(), kSysName, 9, OVSNMP_OCTET_STRING, nullptr, 0));
    int n = 0;
    for (const OVsnmpVarBind* var = pdu->variables; var; var = var->next_variable)
        ++n;
    // Two were added: the 256-arc null binding and the empty string.
    EXPECT_EQ(n, 2);
}

// FixPdu shortens the request an error response answers: nothing of the
// response is taken but its error index, so an agent cannot put identifiers
// or values of its own into what is sent again.
TEST_F(OVsnmpSessionTest, FixPduDropsTheNamedVariableOfTheRequest)
{
    // The error status and index the agent puts in every response. It is shared so the test can
    // change it between exchanges while the agent's thread reads it.
    auto status = std::make_shared<std::pair<int, int>>(2, 2);
    FaultAgent agent([status](const Request& a_r) {
        // The response names a variable and value of the agent's own. The checks below show that
        // none of it reaches the fixed request.
        return std::vector<Datagram>{{Message(a_r.requestId, {Int("1.3.6.1.4.1.666.1", 666)}, status->first,
                                              status->second)}};
    });
    Session session = Open(agent.Address());
    ASSERT_TRUE(session);
    // Sends a_nVars of the three identifiers, each with its loop index (0, 1, 2) as an integer
    // value.
    auto exchange = [&](int a_nCommand, int a_nVars) {
        Pdu request(OVsnmpCreatePdu(a_nCommand));
        const std::uint32_t* oids[] = {kSysDescr, kSysName, kSysLocation};
        for (std::int32_t i = 0; i < a_nVars; ++i)
            EXPECT_TRUE(OVsnmpAddTypedVarBind(request.get(), oids[i], 9, OVSNMP_INTEGER, &i, 4));
        return Pdu(OVsnmpBlockingSend(session.get(), request.get()));
    };

    // Refused: the response stays the caller's, unchanged.
    struct Refused {
        // Each is refused: error status 0, index 0, index 4 of three variables, a negative index,
        // and a request without variables.
        int status, index, vars;
    } refused[] = {{0, 1, 3}, {2, 0, 3}, {2, 4, 3}, {2, -1, 3}, {2, 1, 0}};
    for (const Refused& r : refused) {
        *status = {r.status, r.index};
        Pdu response = exchange(OVSNMP_GET_REQ, r.vars);
        ASSERT_TRUE(response);
        EXPECT_EQ(OVsnmpFixPdu(response.get(), OVSNMP_GET_REQ), nullptr) << r.status << " " << r.index << " " << r.vars;
        // An unchanged error_index shows the response was left as it was.
        EXPECT_EQ(response->error_index, r.index);
    }
    EXPECT_EQ(OVsnmpFixPdu(nullptr, OVSNMP_GET_REQ), nullptr);
    // A response that answers no request of this library.
    Pdu handMade(OVsnmpCreatePdu(OVSNMP_GET_REQ));
    // Made locally and never sent, so no request of this library lies behind it.
    handMade->error_status = 2;
    handMade->error_index = 1;
    EXPECT_TRUE(OVsnmpAddNullVarBind(handMade.get(), kSysDescr, 9));
    EXPECT_EQ(OVsnmpFixPdu(handMade.get(), OVSNMP_GET_REQ), nullptr);

    // The last variable dropped: a request without variables remains.
    *status = {2, 1};
    Pdu last = exchange(OVSNMP_GET_REQ, 1);
    ASSERT_TRUE(last);
    // On success FixPdu consumes the response and returns the shortened request.
    Pdu empty(OVsnmpFixPdu(last.get(), OVSNMP_GET_REQ));
    ASSERT_TRUE(empty);
    last.release();  // consumed
    EXPECT_EQ(empty->command, OVSNMP_GET_REQ);
    EXPECT_EQ(empty->variables, nullptr);

    // Variable 2 of 3 named: 1 and 3 of the request remain, with their values.
    for (int nCommand : {OVSNMP_GET_REQ, OVSNMP_SET_REQ}) {
        *status = {nCommand == OVSNMP_SET_REQ ? 4 : 2, 2};
        // A SET is answered with status 4 and a GET with status 2, both naming variable 2.
        Pdu response = exchange(nCommand, 3);
        ASSERT_TRUE(response);
        Pdu fixed(OVsnmpFixPdu(response.get(), nCommand));
        ASSERT_TRUE(fixed);
        response.release();
        EXPECT_EQ(fixed->command, nCommand);
        // The fixed PDU is a new request, so its error status starts again at 0.
        EXPECT_EQ(fixed->error_status, 0);
        ASSERT_TRUE(fixed->variables && fixed->variables->next_variable);
        // Arc 7 tells the identifiers apart: kSysDescr has 1 there and kSysLocation has 6, so the
        // first and third variables remain.
        EXPECT_EQ(fixed->variables->oid[7], 1u);
        EXPECT_EQ(fixed->variables->next_variable->oid[7], 6u);
        EXPECT_EQ(fixed->variables->next_variable->next_variable, nullptr);
        EXPECT_EQ(fixed->variables->type, OVSNMP_INTEGER);
        // The remaining third variable keeps its original value 2, its loop index in exchange.
        EXPECT_EQ(*fixed->variables->next_variable->val.integer, 2);
    }
}

TEST_F(OVsnmpSessionTest, ASetCarriesTypedValues)
{
    // Echoes the request's own variables, so a value can be checked both as the agent decoded it
    // and as it came back.
    FaultAgent agent([](const Request& a_r) { return std::vector<Datagram>{{Message(a_r.requestId, a_r.vars)}}; });
    Session session = Open(agent.Address());
    ASSERT_TRUE(session);
    Pdu set(OVsnmpCreatePdu(OVSNMP_SET_REQ));
    const std::int32_t n = -5;
    // Above the int32 range, so the agent must read it back as 4000000000 and not as a negative
    // number.
    const std::uint32_t gauge = 4000000000u;
    const OVsnmpCounter64 big{1, 2};
    const std::uint32_t oidValue[] = {1, 3, 6, 1, 4, 1, 32473};
    const std::uint8_t ip[] = {10, 0, 0, 1};
    ASSERT_TRUE(OVsnmpAddTypedVarBind(set.get(), kSysName, 9, OVSNMP_INTEGER, &n, 4));
    ASSERT_TRUE(OVsnmpAddTypedVarBind(set.get(), kSysName, 9, OVSNMP_GAUGE, &gauge, 4));
    ASSERT_TRUE(OVsnmpAddTypedVarBind(set.get(), kSysName, 9, OVSNMP_COUNTER64, &big, 8));
    ASSERT_TRUE(OVsnmpAddTypedVarBind(set.get(), kSysName, 9, OVSNMP_OBJECT_ID, oidValue, 7));
    ASSERT_TRUE(OVsnmpAddTypedVarBind(set.get(), kSysName, 9, OVSNMP_IPADDRESS, ip, 4));
    ASSERT_TRUE(OVsnmpAddTypedVarBind(set.get(), kSysName, 9, OVSNMP_OCTET_STRING, "lab", 3));
    Pdu response(OVsnmpBlockingSend(session.get(), set.get()));
    ASSERT_TRUE(response);
    const std::vector<Request> seen = agent.Requests();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].vars.size(), 6u);
    EXPECT_EQ(seen[0].command, OVSNMP_SET_REQ);
    EXPECT_EQ(seen[0].vars[0].number, -5);
    // The gauge is read back unsigned.
    EXPECT_EQ(seen[0].vars[1].number, 4000000000ll);
    EXPECT_EQ(seen[0].vars[2].type, OVSNMP_COUNTER64);
    // The third binding is the counter64; high and low must come back in their places.
    const OVsnmpVarBind* echoed = response->variables->next_variable->next_variable;
    ASSERT_EQ(echoed->val_len, 8u);
    EXPECT_EQ(echoed->val.counter64->high, 1u);
    EXPECT_EQ(echoed->val.counter64->low, 2u);
    EXPECT_EQ(seen[0].vars[3].objid, (Oid{1, 3, 6, 1, 4, 1, 32473}));
    EXPECT_EQ(seen[0].vars[4].bytes, (Bytes{10, 0, 0, 1}));
    EXPECT_EQ(seen[0].vars[5].bytes, (Bytes{'l', 'a', 'b'}));
}

TEST_F(OVsnmpSessionTest, AnSnmpV2TrapIsSentWithoutWaiting)
{
    // A silent agent: a trap must not wait for an answer.
    FaultAgent agent;
    Session session = Open(agent.Address());
    ASSERT_TRUE(session);
    Pdu trap(OVsnmpCreatePdu(OVSNMP_V2_TRAP));
    const std::uint32_t id[] = {1, 3, 6, 1, 4, 1, 32473, 2, 0, 1};
    ASSERT_TRUE(OVsnmpAddTypedVarBind(trap.get(), kSysDescr, 9, OVSNMP_OCTET_STRING, "alert", 5));
    // A one-arc identity is refused.
    EXPECT_FALSE(OVsnmpSetEnterprise(trap.get(), id, 1));
    ASSERT_TRUE(OVsnmpSetEnterprise(trap.get(), id, 10));
    // Null with no error: the trap is sent and the call returns without awaiting a reply.
    EXPECT_EQ(OVsnmpBlockingSend(session.get(), trap.get()), nullptr);
    EXPECT_EQ(OVsnmpErrno, OVSNMP_ERR_NONE);
    // Gives the agent's thread up to about a second to record the datagram.
    for (int i = 0; i < 100 && agent.RequestCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<Request> seen = agent.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].version, 1);
    EXPECT_EQ(seen[0].command, OVSNMP_V2_TRAP);
    // By the SNMPv2 trap form, sysUpTime.0 and then snmpTrapOID.0 (holding the identity set above)
    // precede the caller's own variable.
    ASSERT_EQ(seen[0].vars.size(), 3u);
    EXPECT_EQ(seen[0].vars[1].objid, Oid(id, id + 10));
    EXPECT_EQ(seen[0].vars[2].bytes, (Bytes{'a', 'l', 'e', 'r', 't'}));
}

} // namespace
