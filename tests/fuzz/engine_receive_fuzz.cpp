// libFuzzer target for the shared socket's receive path: a few requests
// waiting, then datagrams from anywhere and the clock moving on, in any
// order. Whatever arrives:
//  - a request is answered only by a response with its id from its agent,
//    and once answered stays so;
//  - strays go only to a request that asked for them, and no more than the
//    bound;
//  - the count of waiting requests is the number still waiting.
//
// Input: COUNT, then per request four bytes of request id and a byte of
// agent (127.0.0.(b & 3), port 161 + (b >> 2 & 3); b & 0x10 wants strays);
// then operations: 0x80 | n moves the clock n * 10 ms on; 0x40 | k sends a
// response to request k % COUNT from its agent, its id XOR the next byte
// and a byte of it changed to the byte after (when the first is not 0);
// anything else a datagram of the next two bytes' length from agent op & 15.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Engine.h"
#include "FuzzUdpSocket.h"
#include "OVsnmp.h"
#include "Pdu.h"
#include "SnmpMessage.h"

namespace {

[[noreturn]] void Fail(const char* a_what)
{
    std::fprintf(stderr, "engine_receive_fuzz: %s\n", a_what);
    std::abort();
}

void Check(bool a_b, const char* a_what)
{
    if (!a_b)
        Fail(a_what);
}

ovsnmp::CInetAddress Agent(std::uint8_t a_b)
{
    return ovsnmp::CInetAddress{{127, 0, 0, static_cast<std::uint8_t>(a_b & 3)},
                                static_cast<std::uint16_t>(161 + ((a_b >> 2) & 3))};
}

std::vector<std::uint8_t> Response(std::int32_t a_nId)
{
    std::unique_ptr<OVsnmpPdu, void (*)(OVsnmpPdu*)> pdu(OVsnmpCreatePdu(OVSNMP_GET_REQ), OVsnmpFreePdu);
    const std::uint32_t oid[] = {1, 3, 6, 1, 2, 1, 1, 1, 0};
    const std::uint8_t text[] = {'o', 'k'};
    OVsnmpAddTypedVarBind(pdu.get(), oid, 9, OVSNMP_OCTET_STRING, text, sizeof text);
    pdu->command = OVSNMP_GET_RSP;
    pdu->request_id = a_nId;
    std::vector<std::uint8_t> out;
    const std::uint8_t community[] = {'p'};
    ovsnmp::EncodeMessage(*pdu, community, 1, out);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_pb, std::size_t a_n)
{
    fuzznet::CInput in(a_pb, a_n);
    // Not started: no thread and no socket; sends fail, which is a path too.
    ovsnmp::CEngine engine;
    const std::size_t nCount = in.Byte() % 8 + 1;
    std::vector<std::unique_ptr<ovsnmp::CExchange>> exchanges;
    for (std::size_t i = 0; i < nCount; ++i) {
        auto pExchange = std::make_unique<ovsnmp::CExchange>();
        std::uint32_t id = 0;
        for (int k = 0; k < 4; ++k)
            id = (id << 8) | in.Byte();
        const std::uint8_t b = in.Byte();
        pExchange->nRequestId = static_cast<std::int32_t>(id);
        pExchange->peer = Agent(b);
        pExchange->bStrays = (b & 0x10) != 0;
        pExchange->nTimeoutMs = 50;
        pExchange->nRetries = 1;
        engine.EnlistUnsent(*pExchange);
        exchanges.push_back(std::move(pExchange));
    }
    auto clock = std::chrono::steady_clock::now();
    while (!in.AtEnd()) {
        const std::uint8_t op = in.Byte();
        if (op & 0x80) {
            clock += std::chrono::milliseconds((op & 0x7F) * 10);
            engine.Advance(clock);
        } else if (op & 0x40) {
            const ovsnmp::CExchange& to = *exchanges[(op & 0x3F) % nCount];
            const std::uint8_t x = in.Byte();
            std::vector<std::uint8_t> message = Response(to.nRequestId ^ x);
            const std::uint8_t at = in.Byte();
            const std::uint8_t value = in.Byte();
            if (at != 0 && !message.empty())
                message[at % message.size()] = value;
            engine.OnDatagram(message.data(), message.size(), to.peer);
        } else {
            std::size_t n = static_cast<std::size_t>(in.Byte()) << 8;
            n |= in.Byte();
            const std::uint8_t* pb = in.Take(n);
            engine.OnDatagram(pb, n, Agent(op));
        }
        std::size_t nWaiting = 0;
        for (const auto& pExchange : exchanges) {
            const ovsnmp::CExchange& e = *pExchange;
            if (e.outcome == ovsnmp::CExchange::Outcome::Waiting)
                ++nWaiting;
            if (e.outcome == ovsnmp::CExchange::Outcome::Answered) {
                Check(e.pResponse != nullptr, "answered without a response");
                Check(e.pResponse->command == OVSNMP_GET_RSP, "answered by something that is no response");
                Check(e.pResponse->request_id == e.nRequestId, "answered by another request's id");
                Check(e.pResponse->source_addr[3] == e.peer.ab[3] && e.pResponse->source_port == e.peer.port,
                      "answered from another agent");
            } else {
                Check(e.pResponse == nullptr, "a response for a request not answered");
            }
            Check(e.strays.empty() || e.bStrays, "a stray for a request that does not want them");
            Check(e.strays.size() <= ovsnmp::CEngine::kMaxStraysQueued, "more strays than the bound");
        }
        Check(engine.Counts().nOutstanding == nWaiting, "the engine's waiting count is wrong");
    }
    for (auto& pExchange : exchanges) {
        engine.Withdraw(*pExchange);
        OVsnmpFreePdu(pExchange->pResponse);
    }
    return 0;
}
