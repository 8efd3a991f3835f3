// The fake agent behind ovsnmp::CUdpSocket for mib_request_fuzz. Answers
// come from the script one record at a time, each "from" the peer of the
// last request sent. A record starts with S:
//   S & 7 = 7  raw: LEN-HI LEN-LO, then that many bytes as the datagram
//   S & 7 = 6  repeated: R, then a built answer given to each of the next
//              2 * (R + 1)^2 requests, once each: an agent that keeps
//              refusing, or keeps inventing rows
//   otherwise  built: STATUS INDEX COUNT, then COUNT variables
// A built answer is a response (tag 0xA2, community "public") carrying the
// last request's id, or with bit 0x08 of S the id of the request before it
// (a late answer). Its names follow that request. Its variables are H, then:
//   H & 3   the name: 0 the request's variable of the same position (modulo
//           its count), 1 that name with one more sub-identifier (a byte),
//           2 that name with a byte added to its last sub-identifier,
//           3 raw OID contents (LEN, bytes)
//   H >> 2  the value's tag from kTags (the last entry: the tag is a byte),
//           then LEN and the contents.
// The harness computes every length, so that most answers decode.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Ber.h"
#include "FuzzUdpSocket.h"
#include "Pdu.h"
#include "SnmpMessage.h"
#include "UdpSocket.h"

namespace fuzznet {
namespace {

const std::uint8_t kTags[] = {0x02, 0x04, 0x05, 0x06, 0x40, 0x41, 0x42, 0x43,
                              0x44, 0x46, 0x03, 0x80, 0x81, 0x82, 0x47, 0x00};
const std::vector<std::uint32_t> kDefaultName = {1, 3, 6, 1, 2, 1, 43, 18, 1, 1};
const std::uint32_t kDeviceDescr1[] = {1, 3, 6, 1, 2, 1, 25, 3, 2, 1, 3, 1};
const char kMakersDescr[] = "ORVAN LP-9800C";

struct CState {
    CScript script;
    std::size_t nPos = 0;  // the next record
    std::size_t nSends = 0;
    CSent last;  // the last request sent
    std::int32_t nPreviousId = 0;
    bool bSent = false;
    bool bAnswered = false;  // the last request had its repeated or well-behaved answer
    ovsnmp::CInetAddress peer;
    std::size_t nRepeat = 0;  // where the repeated answer's recipe starts
    std::size_t nRepeatLeft = 0;
    std::uint8_t repeatSel = 0;
    int nNextSocket = 0;
};
CState g;

std::vector<std::uint8_t> ValueStorage(const OVsnmpVarBind& a_var)
{
    std::size_t n = a_var.val_len;
    switch (a_var.type) {
    case OVSNMP_INTEGER: case OVSNMP_COUNTER: case OVSNMP_GAUGE: case OVSNMP_TIMETICKS: n = 4; break;
    case OVSNMP_COUNTER64: n = 8; break;
    case OVSNMP_OBJECT_ID: n *= sizeof(std::uint32_t); break;
    default: break;
    }
    const std::uint8_t* pb = a_var.val.string;
    return pb ? std::vector<std::uint8_t>(pb, pb + n) : std::vector<std::uint8_t>();
}

// A response carrying a_nId, a_nStatus and a_nIndex around the variables
// a_vars writes, every length computed.
template <typename Vars>
void WriteResponse(std::vector<std::uint8_t>& a_out, std::int32_t a_nId, std::int32_t a_nStatus,
                   std::int32_t a_nIndex, Vars a_vars)
{
    ber::CBerWriter w(a_out);
    const std::size_t message = w.Begin(ber::kTagSequence);
    w.WriteInteger(0);
    w.WriteBytes(ber::kTagOctetString, reinterpret_cast<const std::uint8_t*>("public"), 6);
    const std::size_t pdu = w.Begin(OVSNMP_GET_RSP);
    w.WriteInteger(a_nId);
    w.WriteInteger(a_nStatus);
    w.WriteInteger(a_nIndex);
    const std::size_t list = w.Begin(ber::kTagSequence);
    a_vars(w);
    w.End(list);
    w.End(pdu);
    w.End(message);
}

// A built answer to the last request, as a_in describes it.
void BuildAnswer(CInput& a_in, std::uint8_t a_sel, std::vector<std::uint8_t>& a_out)
{
    const std::int32_t nId = (a_sel & 0x08) ? g.nPreviousId : g.last.nRequestId;
    const std::int8_t status = static_cast<std::int8_t>(a_in.Byte());
    const std::int8_t index = static_cast<std::int8_t>(a_in.Byte());
    WriteResponse(a_out, nId, status, index, [&](ber::CBerWriter& a_w) {
        const std::size_t nVars = a_in.Byte() % 8;
        for (std::size_t i = 0; i < nVars; ++i) {
            const std::uint8_t h = a_in.Byte();
            const std::size_t varBind = a_w.Begin(ber::kTagSequence);
            std::vector<std::uint32_t> name =
                g.last.vars.empty() ? kDefaultName : g.last.vars[i % g.last.vars.size()].oid;
            if ((h & 3) == 1)
                name.push_back(a_in.Byte());
            else if ((h & 3) == 2)
                name.back() += a_in.Byte();
            std::size_t n = (h & 3) == 3 ? a_in.Byte() : 0;
            const std::uint8_t* pb = a_in.Take(n);
            if ((h & 3) == 3)
                a_w.WriteBytes(ber::kTagObjectId, pb, n);
            else if (ber::IsEncodableObjectId(name.data(), name.size()))
                a_w.WriteObjectId(name.data(), name.size());
            else
                a_w.WriteBytes(ber::kTagObjectId, nullptr, 0);
            std::uint8_t tag = kTags[(h >> 2) % sizeof kTags];
            if (tag == 0)
                tag = a_in.Byte();
            n = a_in.Byte();
            pb = a_in.Take(n);
            a_w.WriteBytes(tag, pb, n);
            a_w.End(varBind);
        }
    });
}

bool IsMakerCheck(const CSent& a_sent)
{
    return a_sent.command == OVSNMP_GET_REQ && a_sent.vars.size() == 1 &&
           a_sent.vars[0].oid == std::vector<std::uint32_t>(std::begin(kDeviceDescr1), std::end(kDeviceDescr1));
}

void BuildMakersAnswer(std::vector<std::uint8_t>& a_out)
{
    WriteResponse(a_out, g.last.nRequestId, 0, 0, [](ber::CBerWriter& a_w) {
        const std::size_t varBind = a_w.Begin(ber::kTagSequence);
        a_w.WriteObjectId(kDeviceDescr1, std::size(kDeviceDescr1));
        a_w.WriteBytes(ber::kTagOctetString, reinterpret_cast<const std::uint8_t*>(kMakersDescr),
                       sizeof kMakersDescr - 1);
        a_w.End(varBind);
    });
}

} // namespace

void Start(const CScript& a_script)
{
    const int nNextSocket = g.nNextSocket;
    g = CState{};
    g.script = a_script;
    g.nNextSocket = nNextSocket;
}

} // namespace fuzznet

namespace ovsnmp {

using fuzznet::g;

bool CUdpSocket::Open(const CInetAddress&)
{
    m_handle = ++g.nNextSocket;
    return true;
}

void CUdpSocket::Close()
{
    m_handle = kInvalid;
}

// A session taking over a socket is another transport attempt.
void CUdpSocket::TakenOver()
{
    m_handle = ++g.nNextSocket;
}

bool CUdpSocket::SendTo(const CInetAddress& a_to, const std::uint8_t* a_pb, std::size_t a_n)
{
    if (!IsOpen())
        return false;
    if (++g.nSends > g.script.nMaxSends) {
        std::fprintf(stderr, "mib_request_fuzz: more than %zu requests in one operation: it does not stop\n",
                     g.script.nMaxSends);
        std::abort();
    }
    std::unique_ptr<OVsnmpPdu, void (*)(OVsnmpPdu*)> pdu(DecodeMessage(a_pb, a_n), FreePdu);
    if (!pdu) {
        std::fprintf(stderr, "mib_request_fuzz: the library sent a message it cannot decode itself\n");
        std::abort();
    }
    fuzznet::CSent sent;
    sent.nSocket = m_handle;
    sent.command = pdu->command;
    sent.nRequestId = pdu->request_id;
    for (const OVsnmpVarBind* var = pdu->variables; var; var = var->next_variable)
        sent.vars.push_back({std::vector<std::uint32_t>(var->oid, var->oid + var->oid_length), var->type,
                             fuzznet::ValueStorage(*var)});
    g.nPreviousId = g.bSent ? g.last.nRequestId : 0;
    g.last = std::move(sent);
    g.bSent = true;
    g.bAnswered = false;
    g.peer = a_to;
    if (g.script.onSend)
        g.script.onSend(g.last);
    return true;
}

// The script's datagrams come one per wait.
CUdpSocket::Receive CUdpSocket::ReceiveWaiting(std::uint8_t*, std::size_t, std::size_t& a_n, CInetAddress&)
{
    a_n = 0;
    return Receive::Timeout;
}

void CUdpSocket::SetNonBlocking() {}

CUdpSocket::Receive CUdpSocket::ReceiveFrom(std::uint8_t* a_pb, std::size_t a_nMax, std::size_t& a_n,
                                            CInetAddress& a_from, int)
{
    a_n = 0;
    if (!IsOpen() || !g.bSent)
        return Receive::Timeout;
    std::vector<std::uint8_t> answer;
    fuzznet::CInput script(g.script.pb + g.nPos, g.script.n - g.nPos);
    if (g.script.bWellBehaved && !g.bAnswered && fuzznet::IsMakerCheck(g.last)) {
        fuzznet::BuildMakersAnswer(answer);
        g.bAnswered = true;
    } else if (g.nRepeatLeft > 0) {
        if (g.bAnswered)
            return Receive::Timeout;
        fuzznet::CInput recipe(g.script.pb + g.nRepeat, g.script.n - g.nRepeat);
        fuzznet::BuildAnswer(recipe, g.repeatSel, answer);
        --g.nRepeatLeft;
        g.bAnswered = true;
    } else if (!script.AtEnd()) {
        const std::uint8_t sel = script.Byte();
        if ((sel & 7) == 7) {
            std::size_t n = script.Byte() << 8;
            n |= script.Byte();
            const std::uint8_t* pb = script.Take(n);
            answer.assign(pb, pb + n);
        } else if ((sel & 7) == 6) {
            const std::size_t r = script.Byte() + 1u;
            g.nRepeat = g.script.n - script.Left();
            g.nRepeatLeft = 2 * r * r - 1;
            g.repeatSel = sel;
            g.bAnswered = true;
            fuzznet::BuildAnswer(script, sel, answer);
        } else {
            fuzznet::BuildAnswer(script, sel, answer);
        }
        g.nPos = g.script.n - script.Left();  // past the record
    } else {
        return Receive::Timeout;
    }
    a_n = std::min(answer.size(), a_nMax);
    if (a_n)
        std::memcpy(a_pb, answer.data(), a_n);
    a_from = g.peer;
    return Receive::Datagram;
}

void CUdpSocket::SetNoInherit() {}

std::uint16_t CUdpSocket::LocalPort() const
{
    return IsOpen() ? static_cast<std::uint16_t>(40000 + m_handle % 20000) : 0;
}

} // namespace ovsnmp
