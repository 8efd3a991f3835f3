// SNMPv3 with the user-based security model: the keys and the cipher
// against published vectors, the message checks against every changed
// octet, and CMibRequest against an agent that answers SNMPv3 as told
// (reports, restarts, forged and broken answers), with the trace each case
// leaves.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Ber.h"
#include "FaultAgent.h"
#include "MemoryTraceSink.h"
#include "MibRequest.h"
#include "OVsnmp.h"
#include "Pdu.h"
#include "SnmpMessage.h"
#include "Trace.h"
#include "Usm.h"

namespace {

using namespace testagent;
namespace usm = ovsnmp::usm;

// Reads pairs of hex digits into octets, skipping spaces anywhere, so "2b7e 1516" gives the four
// octets 2b 7e 15 16. A last digit without a partner is dropped, because the loop needs i + 1
// inside the string.
Bytes Hex(const char* a_text)
{
    Bytes ab;
    std::string digits;
    for (const char* p = a_text; *p; ++p)
        if (*p != ' ')
            digits += *p;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        ab.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return ab;
}

TEST(UsmKeys, LocaliseAsThePublishedVectors)
{
    // The key localisation examples of the USM standard (A.3.1, A.3.2).
    struct Case {
        usm::Auth auth;
        const char* ku;
        const char* kul;
    };
    // Each case pairs the key made from the pass phrase "maplesyrup" with that key localised to
    // the engine id below. MD5 keys have 16 octets and SHA-1 keys 20, so the expected strings
    // differ in length.
    const Case cases[] = {
        {usm::Auth::Md5, "9faf3283884e92834ebc9847d8edd963", "526f5eed9fcce26f8964c2930787d82b"},
        {usm::Auth::Sha1, "9fb5cc0381497b3793528939ff788d5d79145211", "6695febc9288e36282235fc7151f128497b38f3f"},
    };
    const Bytes engineId = Hex("000000000000000000000002");
    for (const Case& c : cases) {
        usm::CBytes ku, kul;
        // ASSERT, not EXPECT, so that a failed derivation stops here and its key is never
        // localised or compared.
        ASSERT_TRUE(usm::PasswordToKey(c.auth, "maplesyrup", ku));
        EXPECT_EQ(ku, Hex(c.ku));
        ASSERT_TRUE(usm::LocalizeKey(c.auth, ku, engineId.data(), engineId.size(), kul));
        EXPECT_EQ(kul, Hex(c.kul));
    }
    usm::CBytes key;
    // An empty pass phrase must be refused instead of yielding a key.
    EXPECT_FALSE(usm::PasswordToKey(usm::Auth::Md5, "", key));
}

TEST(UsmCipher, AesCfbAsThePublishedVectors)
{
    // NIST SP 800-38A, CFB128-AES128: the IV 000102...0F is boots 00010203,
    // time 04050607 and salt 08090A0B0C0D0E0F.
    const Bytes key = Hex("2b7e151628aed2a6abf7158809cf4f3c");
    const Bytes salt = Hex("08090a0b0c0d0e0f");
    const Bytes plain = Hex("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
                            "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
    const Bytes cipher = Hex("3b3fd92eb72dad20333449f8e83cfb4a c8a64537a0b3a93fcde3cdad9f1ce58b"
                             "26751f67a3cbb140b1808cf187a4f4df c04b05357c5d1c0eeac4c66f9ff7f2e6");
    // Whole blocks, and lengths that end inside one.
    for (std::size_t n : {std::size_t{64}, std::size_t{1}, std::size_t{17}, std::size_t{40}}) {
        // The lengths are 64, four whole blocks, and 1, 17 and 40, which end inside the first,
        // second and third block. Each prefix of the plain text must encrypt to the same prefix of
        // the cipher text.
        Bytes ab(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n));
        // The buffer is changed in place. true encrypts it here, and the call below with false
        // must turn the same buffer back into the plain text.
        ASSERT_TRUE(usm::AesCfb(key.data(), 0x00010203, 0x04050607, salt.data(), ab.data(), ab.size(), true));
        EXPECT_EQ(ab, Bytes(cipher.begin(), cipher.begin() + static_cast<std::ptrdiff_t>(n))) << n;
        ASSERT_TRUE(usm::AesCfb(key.data(), 0x00010203, 0x04050607, salt.data(), ab.data(), ab.size(), false));
        EXPECT_EQ(ab, Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n))) << n;
    }
}

// A response as an agent sends it, with the keys of user "u" at an engine.
struct Sample {
    // Both keys are localised to engineId: auth for the MAC, and priv, cut to 16 octets, for
    // AES-128.
    usm::CLocalKeys keys;
    Bytes engineId = Hex("80001f8880aabbccdd");
    Bytes message;
};

// Builds an authenticated response, encrypted when a_flags asks for privacy, exactly as Taken
// expects to read it back. EXPECT is used because ASSERT cannot be used in a function that returns
// a value.
Sample MakeSample(std::uint8_t a_flags)
{
    Sample s;
    usm::CBytes ku;
    EXPECT_TRUE(usm::PasswordToKey(usm::Auth::Sha256, "sample-auth-pass", ku));
    EXPECT_TRUE(usm::LocalizeKey(usm::Auth::Sha256, ku, s.engineId.data(), s.engineId.size(), s.keys.auth));
    EXPECT_TRUE(usm::PasswordToKey(usm::Auth::Sha256, "sample-priv-pass", ku));
    EXPECT_TRUE(usm::LocalizeKey(usm::Auth::Sha256, ku, s.engineId.data(), s.engineId.size(), s.keys.priv));
    // SHA-256 gives a 32-octet localised key. AES-128 takes only the first 16.
    s.keys.priv.resize(16);
    // The 77 here is the request id that Taken checks for in what it decrypts.
    const Bytes plain = Message(77, {Str("1.3.6.1.2.1.1.5.0", "printer")}, 0, 0, 0xA2, "", 1);
    // FreePdu is the deleter, so the decoded PDU is freed when MakeSample returns.
    std::unique_ptr<OVsnmpPdu, void (*)(OVsnmpPdu*)> pdu(ovsnmp::DecodeMessage(plain.data(), plain.size()),
                                                         ovsnmp::FreePdu);
    // A fixed salt, boots and time give the same message on each run, so every octet position
    // tested below is the same each time.
    const std::uint8_t salt[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    usm::COutgoing out;
    out.nMsgId = 1234;
    out.flags = a_flags;
    out.auth = usm::Auth::Sha256;
    out.priv = usm::Priv::Aes128;
    out.pKeys = &s.keys;
    out.user = "u";
    out.pbEngineId = s.engineId.data();
    out.nEngineId = s.engineId.size();
    out.nBoots = 3;
    out.nTime = 4000;
    out.pbSalt = salt;
    EXPECT_TRUE(usm::EncodeMessage(*pdu, out, s.message));
    return s;
}

// Whether a receiver with the sample's keys takes the message.
bool Taken(const Sample& a_s, const Bytes& a_message)
{
    // A message is taken only if all of these pass in order: it parses, its MAC verifies, and its
    // scoped PDU opens and decodes to request 77 with at least one variable.
    usm::CParts parts;
    if (!usm::ReadMessage(a_message.data(), a_message.size(), parts) ||
        !usm::VerifyMac(usm::Auth::Sha256, a_s.keys.auth, a_message.data(), a_message.size(), parts))
        return false;
    OVsnmpPdu* pdu = usm::OpenScopedPdu(parts, usm::Priv::Aes128, &a_s.keys);
    const bool bTaken = pdu && pdu->request_id == 77 && pdu->variables;
    ovsnmp::FreePdu(pdu);
    return bTaken;
}

// The test runs for authentication alone and for authentication with privacy. Flipping the lowest
// and the highest bit of each octet, and cutting the message at each length from 0 to one short of
// whole, must each leave a message that is refused.
TEST(UsmMessage, NoChangedOrMissingOctetIsTaken)
{
    for (std::uint8_t flags : {std::uint8_t{usm::kFlagAuth}, std::uint8_t{usm::kFlagAuth | usm::kFlagPriv}}) {
        const Sample s = MakeSample(flags);
        // The unchanged message must be taken first, or every refusal below would prove nothing.
        ASSERT_TRUE(Taken(s, s.message));
        for (std::size_t i = 0; i < s.message.size(); ++i) {
            for (std::uint8_t mask : {std::uint8_t{0x01}, std::uint8_t{0x80}}) {
                Bytes changed = s.message;
                changed[i] ^= mask;
                EXPECT_FALSE(Taken(s, changed)) << "octet " << i << " flags " << int(flags);
            }
            // At i = 0 this is the empty message.
            EXPECT_FALSE(Taken(s, Bytes(s.message.begin(), s.message.begin() + static_cast<std::ptrdiff_t>(i))))
                << "cut at " << i;
        }
    }
}

// A message written by hand, to carry what our encoder refuses to write.
Bytes HandMade(const Bytes& a_engineId, const std::string& a_user, std::uint8_t a_flags)
{
    using namespace ber;
    // The security parameters are built apart, because the message carries them inside an octet
    // string.
    Bytes out, params;
    CBerWriter p(params);
    // Each Begin returns a mark, and the End given that mark closes the same construct. Nested
    // ones are closed innermost first.
    std::size_t seq = p.Begin(kTagSequence);
    p.WriteBytes(kTagOctetString, a_engineId.data(), a_engineId.size());
    p.WriteInteger(1);
    p.WriteInteger(1);
    p.WriteBytes(kTagOctetString, reinterpret_cast<const std::uint8_t*>(a_user.data()), a_user.size());
    // The authentication and privacy parameters are empty, so this message claims no MAC and no
    // salt.
    p.WriteBytes(kTagOctetString, nullptr, 0);
    p.WriteBytes(kTagOctetString, nullptr, 0);
    p.End(seq);
    CBerWriter w(out);
    std::size_t message = w.Begin(kTagSequence);
    // Fields of the message in order: version 3, then the header with message id 5, the maximum
    // size 65507, the flags octet and security model 3.
    w.WriteInteger(3);
    std::size_t global = w.Begin(kTagSequence);
    w.WriteInteger(5);
    w.WriteInteger(65507);
    w.WriteBytes(kTagOctetString, &a_flags, 1);
    w.WriteInteger(3);
    w.End(global);
    // The parameters written above, wrapped as one octet string.
    w.WriteBytes(kTagOctetString, params.data(), params.size());
    // The scoped PDU has an empty context engine id and an empty context name.
    std::size_t scoped = w.Begin(kTagSequence);
    w.WriteBytes(kTagOctetString, nullptr, 0);
    w.WriteBytes(kTagOctetString, nullptr, 0);
    // The PDU uses tag 0xA8, the same tag Report uses. It carries request id 1, error status and
    // index 0, and an empty variable list (Begin closed at once by End).
    std::size_t pdu = w.Begin(0xA8);
    w.WriteInteger(1);
    w.WriteInteger(0);
    w.WriteInteger(0);
    w.End(w.Begin(kTagSequence));
    w.End(pdu);
    w.End(scoped);
    w.End(message);
    return out;
}

// The accepted message sits at the limits: a 32-octet engine id and a 32-character user. Each
// refused case passes one limit by one or by far, or sets privacy without authentication.
TEST(UsmMessage, FieldsBeyondTheirSizesAreRefused)
{
    usm::CParts parts;
    // ASSERT first, so that each refusal below comes from the field it changes and not from the
    // shape HandMade gives every message.
    const Bytes good = HandMade(Bytes(32, 0x80), std::string(32, 'u'), usm::kFlagReportable);
    ASSERT_TRUE(usm::ReadMessage(good.data(), good.size(), parts));
    struct Case {
        const char* what;
        Bytes message;
    };
    const Case cases[] = {
        {"engine id of 33 octets", HandMade(Bytes(33, 0x80), "u", usm::kFlagReportable)},
        {"engine id of 4000 octets", HandMade(Bytes(4000, 0x80), "u", usm::kFlagReportable)},
        {"user name of 33 octets", HandMade(Bytes(5, 0x80), std::string(33, 'u'), usm::kFlagReportable)},
        {"privacy without authentication", HandMade(Bytes(5, 0x80), "u", usm::kFlagPriv)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(usm::ReadMessage(c.message.data(), c.message.size(), parts)) << c.what;
}

// CMibRequest against the scriptable agent answering SNMPv3.
const char kAuthPass[] = "lumet-auth-pass";
const char kPrivPass[] = "lumet-priv-pass";
// Report appends a counter and ".0" to this prefix.
const char kReportBase[] = "1.3.6.1.6.3.15.1.1.";

class V3RequestTest : public testing::Test {
protected:
    // Each test starts with an agent at engine 80001f8880010203040506, boots 7 and time 1000. The
    // request is set for the agent's one user at the privacy level, with SHA-256 and AES-128.
    void SetUp() override
    {
        // Three seconds and no retries, so a request that gets no usable answer fails after one
        // wait.
        SetEnv("LUMET_SNMP_TIMEOUT_MS", "3000");
        SetEnv("LUMET_SNMP_RETRIES", "0");
        m_agent = std::make_unique<FaultAgent>();
        Serve(Hex("80001f8880010203040506"), 7, 1000);
        // The port is set only after the agent exists, because it comes from the agent.
        SetEnv("LUMET_SNMP_PORT", std::to_string(m_agent->Port()));
        m_request.SetIpAddress("127.0.0.1");
        m_request.SetAccessMode(accessPlatform);
        CMibUsm usmUser;
        usmUser.user = "printer-admin";
        usmUser.nLevel = OVSNMP_SEC_PRIV;
        usmUser.nAuth = OVSNMP_AUTH_SHA256;
        usmUser.authPass = kAuthPass;
        usmUser.nPriv = OVSNMP_PRIV_AES128;
        usmUser.privPass = kPrivPass;
        m_request.SetUsm(usmUser);
        // Trace lines go to m_trace until Trace() or TearDown stops the log.
        MibTraceLog().Start(std::make_unique<CMemoryTraceSink>(m_trace));
    }
    void TearDown() override { MibTraceLog().Stop(); }

    // The agent knows only printer-admin. A test can give the agent a privacy pass phrase other
    // than the one the request uses.
    void Serve(const Bytes& a_engineId, std::uint32_t a_nBoots, std::uint32_t a_nTime,
               const char* a_privPass = kPrivPass)
    {
        m_agent->ServeV3(a_engineId, a_nBoots, a_nTime,
                         {{"printer-admin", usm::Auth::Sha256, kAuthPass, usm::Priv::Aes128, a_privPass}});
    }
    // What a well-behaved agent says first: the report to discovery, and
    // reports for an engine id or time that are not its own.
    std::vector<Datagram> Reported(const Request& a_r, bool& a_bDone)
    {
        // a_bDone tells the script whether to return this report. When it is false, the script
        // writes its own answer.
        a_bDone = true;
        // A discovery request, or a request naming an engine id the agent no longer has, both get
        // the same level-1 report.
        if (a_r.v3.bDiscovery || !a_r.v3.bOurEngine)
            return {{m_agent->V3Answer(a_r, Report("4", 1))}};
        a_bDone = false;
        return {};
    }
    // For example, counter "4" gives the variable 1.3.6.1.6.3.15.1.1.4.0 with the value 1. a_level
    // is the security level the report is sent at.
    static V3Reply Report(const char* a_counter, int a_level)
    {
        V3Reply reply;
        reply.command = 0xA8;
        reply.vars = {Unsigned((std::string(kReportBase) + a_counter + ".0").c_str(), 0x41, 1)};
        reply.level = a_level;
        return reply;
    }
    // The value answered for the only OID that Get asks for.
    static V3Reply Answer()
    {
        V3Reply reply;
        reply.vars = {Str("1.3.6.1.2.1.1.5.0", "v3-printer")};
        return reply;
    }
    // Load returns 1 when the request succeeds and 0 when it fails, as the tests expect.
    int Get()
    {
        m_request.Values().clear();
        m_request.Values().emplace_back(CObjectId("1.3.6.1.2.1.1.5.0"));
        return m_request.Load();
    }
    // The log is stopped before m_trace is read.
    std::string Trace()
    {
        MibTraceLog().Stop();
        return m_trace;
    }

    std::unique_ptr<FaultAgent> m_agent;
    CMibRequest m_request;
    std::string m_trace;
};

TEST_F(V3RequestTest, EveryReportIsAnErrorOfItsOwnWithItsTraceLine)
{
    struct Case {
        const char* reportOid;
        int nError;
        const char* traceLine;
    };
    // The first five reports each map to an error of their own. The last OID lies outside both
    // usmStats and snmpUnknownContexts, so it falls to the general OVSNMP_ERR_REPORT.
    const Case cases[] = {
        {"1.3.6.1.6.3.15.1.1.1.0", OVSNMP_ERR_UNSUPPORTED_SEC_LEVEL,
         "SNMPv3: unsupported security level (usmStatsUnsupportedSecLevels) User=printer-admin"},
        {"1.3.6.1.6.3.15.1.1.3.0", OVSNMP_ERR_UNKNOWN_USER,
         "SNMPv3: unknown user name (usmStatsUnknownUserNames) User=printer-admin"},
        {"1.3.6.1.6.3.15.1.1.5.0", OVSNMP_ERR_WRONG_DIGEST,
         "SNMPv3: wrong digest (usmStatsWrongDigests) User=printer-admin"},
        {"1.3.6.1.6.3.15.1.1.6.0", OVSNMP_ERR_DECRYPTION,
         "SNMPv3: decryption error (usmStatsDecryptionErrors) User=printer-admin"},
        {"1.3.6.1.6.3.12.1.5.0", OVSNMP_ERR_UNKNOWN_CONTEXT,
         "SNMPv3: unknown context (snmpUnknownContexts) User=printer-admin"},
        {"1.3.6.1.6.3.11.2.1.1.0", OVSNMP_ERR_REPORT, "SNMPv3: the agent reported an error User=printer-admin"},
    };
    for (const Case& c : cases) {
        // The trace is restarted for each case, so a line cannot come from a case before it.
        m_trace.clear();
        MibTraceLog().Start(std::make_unique<CMemoryTraceSink>(m_trace));
        // c is captured by reference. It stays valid because Get runs inside this same loop
        // iteration.
        m_agent->SetScript([this, &c](const Request& a_r) {
            bool bDone = false;
            std::vector<Datagram> first = Reported(a_r, bDone);
            if (bDone)
                return first;
            V3Reply reply;
            reply.command = 0xA8;
            reply.vars = {Unsigned(c.reportOid, 0x41, 1)};
            // Level 1 is the level the time-window test calls not authenticated. These reports are
            // still errors.
            reply.level = 1;
            return std::vector<Datagram>{{m_agent->V3Answer(a_r, reply)}};
        });
        // A report fails the request: Load returns 0, sets the error flag, and leaves the value
        // unavailable.
        EXPECT_EQ(Get(), 0) << c.reportOid;
        EXPECT_EQ(m_request.GetErrorFlag(), 1);
        EXPECT_EQ(m_request.GetPlatformError(), c.nError) << c.reportOid;
        EXPECT_TRUE(m_request.Values().front().IsUnavailable());
        EXPECT_NE(Trace().find(c.traceLine), std::string::npos) << m_trace;
    }
}

TEST_F(V3RequestTest, AnAgentRestartedIsResynchronisedOnce)
{
    // nTimeReports counts how often the agent judged a request out of its window. nBoots is
    // written by the test between requests and read by the script.
    int nTimeReports = 0;
    std::atomic<std::uint32_t> nBoots{7};
    m_agent->SetScript([this, &nTimeReports, &nBoots](const Request& a_r) {
        bool bDone = false;
        std::vector<Datagram> first = Reported(a_r, bDone);
        if (bDone)
            return first;
        // A request with other boots than the agent's is out of its window,
        // told in a report it authenticates.
        if (a_r.v3.boots != nBoots) {
            // Report "2" at level 2 is the case the next test calls authenticated, which is the
            // only kind that may move the time.
            ++nTimeReports;
            return std::vector<Datagram>{{m_agent->V3Answer(a_r, Report("2", 2))}};
        }
        return std::vector<Datagram>{{m_agent->V3Answer(a_r, Answer())}};
    });
    // The first Get makes discovery learn engine 80001f8880010203040506 with boots 7.
    ASSERT_EQ(Get(), 1);  // learns boots 7
    // Restarted: boots 8, and its time starts again.
    Serve(Hex("80001f8880010203040506"), 8, 3);
    nBoots = 8;
    // Expected path: the request with boots 7, one authenticated report, resynchronisation to
    // boots 8, then the request again.
    ASSERT_EQ(Get(), 1) << Trace();
    EXPECT_EQ(nTimeReports, 1);
    EXPECT_NE(Trace().find("SNMPv3: time window resynchronised Boots=8 Time="), std::string::npos) << m_trace;
    // The time learned holds for the next request: no report again.
    const int nRequests = m_agent->RequestCount();
    ASSERT_EQ(Get(), 1);
    EXPECT_EQ(m_agent->RequestCount(), nRequests + 1);
}

TEST_F(V3RequestTest, ATimeWindowThatKeepsFailingIsAnError)
{
    struct Case {
        const char* what;
        int nLevel;  // of the report
    };
    // Resynchronised once from a report the agent authenticates (discovery,
    // the request, the request again); a report that is not authenticated
    // moves nothing (the request with the engine id of the case before,
    // discovery again, the request).
    for (const Case& c : {Case{"authenticated", 2}, Case{"not authenticated", 1}}) {
        // Each case uses an engine id of its own. The second case therefore starts with the first
        // case's engine id, which the agent reports as not its own.
        Serve(Hex(c.nLevel == 2 ? "80001f8880aa01" : "80001f8880aa02"), 7, 1000);
        m_agent->SetScript([this, &c](const Request& a_r) {
            bool bDone = false;
            std::vector<Datagram> first = Reported(a_r, bDone);
            return bDone ? first : std::vector<Datagram>{{m_agent->V3Answer(a_r, Report("2", c.nLevel))}};
        });
        // Both paths described above cost exactly three requests before the request gives up.
        const int nBefore = m_agent->RequestCount();
        EXPECT_EQ(Get(), 0) << c.what;
        EXPECT_EQ(m_request.GetPlatformError(), OVSNMP_ERR_NOT_IN_TIME_WINDOW) << c.what;
        EXPECT_EQ(m_agent->RequestCount() - nBefore, 3) << c.what;
    }
}

TEST_F(V3RequestTest, AnEngineIdThatChangedIsLearnedAgainOnce)
{
    // The agent answers normally once the engine id and time are right.
    m_agent->SetScript([this](const Request& a_r) {
        bool bDone = false;
        std::vector<Datagram> first = Reported(a_r, bDone);
        return bDone ? first : std::vector<Datagram>{{m_agent->V3Answer(a_r, Answer())}};
    });
    ASSERT_EQ(Get(), 1);
    // The request still names the old engine id, so the agent reports it. Discovery must run once
    // more and then the request succeeds.
    Serve(Hex("80001f8880ffeeddccbbaa"), 1, 5);  // a new board, a new engine
    ASSERT_EQ(Get(), 1);
    // The trace names the new engine id in upper-case hex.
    EXPECT_NE(Trace().find("SNMPv3: engine id changed, discovered again EngineID=80001F8880FFEEDDCCBBAA"),
              std::string::npos)
        << m_trace;
}

// The forged answer arrives first with a broken MAC, and the genuine answer follows it. The
// request must drop the first and keep waiting for the second.
TEST_F(V3RequestTest, AForgedAnswerIsDroppedAndTheRightOneTaken)
{
    m_agent->SetScript([this](const Request& a_r) {
        bool bDone = false;
        std::vector<Datagram> first = Reported(a_r, bDone);
        if (bDone)
            return first;
        V3Reply forged = Answer();
        forged.vars = {Str("1.3.6.1.2.1.1.5.0", "forged")};
        forged.corruptMac = true;
        // The genuine answer is listed second, with 50 as its further field.
        return std::vector<Datagram>{{m_agent->V3Answer(a_r, forged)}, {m_agent->V3Answer(a_r, Answer()), 50}};
    });
    ASSERT_EQ(Get(), 1);
    // The value must be the genuine one and not "forged".
    EXPECT_STREQ(reinterpret_cast<const char*>(m_request.Values().front().GetBytes()), "v3-printer");
    // The trace counts the one answer it dropped.
    EXPECT_NE(Trace().find("SNMPv3: 1 answer(s) dropped"), std::string::npos) << m_trace;
}

TEST_F(V3RequestTest, HostileAnswersAreNeverTaken)
{
    // Every case here ends in a wait with no usable answer, so a short time-out keeps the test
    // quick.
    SetEnv("LUMET_SNMP_TIMEOUT_MS", "300");
    struct Case {
        const char* what;
        std::function<Bytes(FaultAgent&, const Request&)> answer;
    };
    // Each answer must be dropped unread, so the request fails by time-out and not by any error
    // taken from the answer.
    const Case cases[] = {
        {"another message id",
         [](FaultAgent& a, const Request& r) {
             V3Reply reply = Answer();
             // An answer whose message id or request id is one off from the request does not
             // belong to it.
             reply.msgId = r.v3.msgId + 1;
             return a.V3Answer(r, reply);
         }},
        {"another request id",
         [](FaultAgent& a, const Request& r) {
             V3Reply reply = Answer();
             reply.requestId = r.requestId + 1;
             return a.V3Answer(r, reply);
         }},
        {"a lower level than asked",
         [](FaultAgent& a, const Request& r) {
             V3Reply reply = Answer();
             // Level 2 is below the privacy level the request asked for.
             reply.level = 2;
             return a.V3Answer(r, reply);
         }},
        {"an answer from before the agent's time",
         [](FaultAgent& a, const Request& r) {
             V3Reply reply = Answer();
             // Time 10 is far before the 1000 the agent serves.
             reply.time = 10;
             return a.V3Answer(r, reply);
         }},
        {"truncated security parameters",
         [](FaultAgent& a, const Request& r) {
             Bytes b = a.V3Answer(r, Answer());
             // Only the first 40 octets are sent.
             return Bytes(b.begin(), b.begin() + 40);
         }},
        {"a length that lies",
         [](FaultAgent& a, const Request& r) {
             Bytes b = a.V3Answer(r, Answer());
             // The second octet is raised by 9, so a length claims octets that are not there.
             b[1] = static_cast<std::uint8_t>(b[1] + 9);
             return b;
         }},
    };
    // Each case replaces the script. Discovery has already run by the first case, so later Gets go
    // straight to the request.
    for (const Case& c : cases) {
        m_agent->SetScript([this, &c](const Request& a_r) {
            bool bDone = false;
            std::vector<Datagram> first = Reported(a_r, bDone);
            return bDone ? first : std::vector<Datagram>{{c.answer(*m_agent, a_r)}};
        });
        EXPECT_EQ(Get(), 0) << c.what;
        EXPECT_EQ(m_request.GetPlatformError(), OVSNMP_ERR_TIMEOUT) << c.what;
    }
    // Authentic, but encrypted with another key: it decrypts to garbage.
    Serve(Hex("80001f8880aa03"), 7, 1000, "another-priv-pass");
    m_agent->SetScript([this](const Request& a_r) {
        bool bDone = false;
        std::vector<Datagram> first = Reported(a_r, bDone);
        return bDone ? first : std::vector<Datagram>{{m_agent->V3Answer(a_r, Answer())}};
    });
    // That answer is dropped too, and the request runs out of time.
    EXPECT_EQ(Get(), 0);
    EXPECT_EQ(m_request.GetPlatformError(), OVSNMP_ERR_TIMEOUT);
}

TEST_F(V3RequestTest, ARefusedVariableCostsOneRequestAtMost)
{
    // Every request refused at its first variable: each one sent again is
    // the one before without it, never anything of the answer.
    std::vector<std::vector<Var>> asked;
    // The agent refuses each request at its first variable and puts an OID of its own in the
    // answer. asked records each variable list it is sent.
    m_agent->SetScript([this, &asked](const Request& a_r) {
        bool bDone = false;
        std::vector<Datagram> first = Reported(a_r, bDone);
        if (bDone)
            return first;
        asked.push_back(a_r.vars);
        V3Reply reply;
        reply.vars = {Str("1.3.6.1.2.1.1.99.0", "from the agent")};
        // Error status 2 at index 1 points at the first variable asked.
        reply.errorStatus = 2;
        reply.errorIndex = 1;
        return std::vector<Datagram>{{m_agent->V3Answer(a_r, reply)}};
    });
    m_request.Values().clear();
    for (const char* oid : {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.1.3.0"})
        m_request.Values().emplace_back(CObjectId(oid));
    m_request.Load();
    // Three variables give requests of 3, 2, 1 and 0 variables, so four in all.
    ASSERT_EQ(asked.size(), 4u);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        // The last variable stays 1.3.6.1.2.1.1.3.0 while any remain, and the agent's
        // 1.3.6.1.2.1.1.99.0 never appears.
        ASSERT_EQ(asked[i].size(), 3 - i);
        if (!asked[i].empty()) {
            EXPECT_EQ(asked[i].back().oid, ParseOid("1.3.6.1.2.1.1.3.0"));
        }
    }
}

TEST_F(V3RequestTest, DiscoveryWithoutAnEngineIdIsAnError)
{
    // An engine with an empty id: every report the script sends names no engine to learn.
    Serve(Bytes{}, 0, 0);
    m_agent->SetScript([this](const Request& a_r) {
        return std::vector<Datagram>{{m_agent->V3Answer(a_r, Report("4", 1))}};
    });
    EXPECT_EQ(Get(), 0);
    // Discovery fails with its own error, not a time-out.
    EXPECT_EQ(m_request.GetPlatformError(), OVSNMP_ERR_DISCOVERY);
}

TEST_F(V3RequestTest, TheGatewayIsNeverAskedForSnmpV3)
{
    // The agent stays silent, so any datagram sent would only time out.
    m_agent->SetScript([](const Request&) { return std::vector<Datagram>{}; });
    m_request.SetAccessMode(accessGateway);
    EXPECT_EQ(Get(), 0);
    EXPECT_EQ(m_request.GetErrorFlag(), 1);
    EXPECT_EQ(m_agent->RequestCount(), 0);
    EXPECT_NE(Trace().find("Gateway: SNMPv3 asked for, but the gateway speaks SNMPv1 only"), std::string::npos);
    // A mode that falls back to the gateway does not with SNMPv3.
    SetEnv("LUMET_SNMP_TIMEOUT_MS", "100");
    m_request.SetAccessMode(accessPlatformFirst);
    EXPECT_EQ(Get(), 0);
    // The request fails without switching to the gateway, and its mode stays platform-first.
    EXPECT_EQ(m_request.GetAccessMode(), accessPlatformFirst);
}

TEST(V3Open, RefusesUsersThatCannotBe)
{
    struct Case {
        const char* what;
        int nLevel, nAuth;
        const char* authPass;
        int nPriv;
        const char* privPass;
        int nError;
    };
    // Each user is refused when opened: an unsupported privacy protocol, a seven-character pass
    // phrase, privacy without its pass phrase, authentication without a protocol, and no level at
    // all.
    const Case cases[] = {
        {"DES", OVSNMP_SEC_PRIV, OVSNMP_AUTH_SHA1, kAuthPass, OVSNMP_PRIV_DES, kPrivPass,
         OVSNMP_ERR_UNSUPPORTED_PROTOCOL},
        {"short pass phrase", OVSNMP_SEC_AUTH, OVSNMP_AUTH_SHA1, "seven77", 0, nullptr, OVSNMP_ERR_BAD_ARGUMENT},
        {"no privacy pass phrase", OVSNMP_SEC_PRIV, OVSNMP_AUTH_SHA1, kAuthPass, OVSNMP_PRIV_AES128, nullptr,
         OVSNMP_ERR_BAD_ARGUMENT},
        {"no authentication protocol", OVSNMP_SEC_AUTH, OVSNMP_AUTH_NONE, kAuthPass, 0, nullptr,
         OVSNMP_ERR_BAD_ARGUMENT},
        {"no level", 0, 0, nullptr, 0, nullptr, OVSNMP_ERR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        // Value-initialised, so every field a case does not set is zero or null.
        OVsnmpUsm u{};
        u.user = "someone";
        u.security_level = c.nLevel;
        u.auth_protocol = c.nAuth;
        u.auth_passphrase = c.authPass;
        u.priv_protocol = c.nPriv;
        u.priv_passphrase = c.privPass;
        // A refused open returns null and leaves the reason in OVsnmpErrno.
        EXPECT_EQ(OVsnmpOpenV3(&u, "127.0.0.1", 0, 1, OVSNMP_DEFAULT_PORT, OVSNMP_DEFAULT_PORT, nullptr, nullptr),
                  nullptr)
            << c.what;
        EXPECT_EQ(OVsnmpErrno, c.nError) << c.what;
    }
}

} // namespace
