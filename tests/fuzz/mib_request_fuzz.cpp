// libFuzzer target for the request layer end to end: CMibRequest's get,
// walk and set over both transports (the platform library and the gateway,
// which runs on the platform library's sessions), with the network replaced
// by answers from the fuzz input (FuzzUdpSocket.cpp). Whatever an agent
// answers, the request layer must keep its promises to the programs:
//  - a get or set of n values sends at most n + 1 distinct requests over one
//    transport (one per variable the agent refuses, plus the first), so an
//    agent cannot keep it going;
//  - a set sends only the caller's variables with the caller's values,
//    never something taken from the agent's answer;
//  - a get or set counts at most n values and keeps the caller's list in
//    place; a walk counts its rows, keeps at most kMaxWalkRows of them
//    holding at most kMaxWalkBytes of identifiers and values, all under
//    the start;
//  - every value left in the list has a known type and a length that agrees
//    with the bytes it holds, as the display code takes it at its word.
//
// Input: OP MODE FLAGS, then per value a count of sub-identifiers (0 to 3)
// added to 1.3.6.1.2.1.43.18.1.1 and those bytes, for a set four bytes of
// the INTEGER value; the rest is the agent's script (FuzzUdpSocket.cpp).
// FLAGS: n = 1 + (FLAGS & 7) % 5; 0x08 answer the gateway's maker check as
// the maker's printer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Engine.h"
#include "FuzzUdpSocket.h"
#include "MibRequest.h"
#include "OVsnmp.h"
#include "WalkLimits.h"

namespace {

using ber::kMaxWalkBytes;
using ber::kMaxWalkRows;
// A get or set that sends this many requests does not stop; a walk may send
// a request per row on each of its two transports.
constexpr std::size_t kMaxGetSetSends = 1000;
constexpr std::size_t kMaxWalkSends = 2 * (kMaxWalkRows + 2);

enum class Op { Get, Walk, Set };

const MibAccessMode kModes[] = {accessPlatform, accessGateway, accessAuto, accessPlatformFirst};
const CObjectId kBase{1, 3, 6, 1, 2, 1, 43, 18, 1, 1};

struct CCase {
    Op op = Op::Get;
    std::size_t n = 0;
    std::vector<std::pair<CObjectId, std::int32_t>> sets;  // what a set may send
    std::map<int, std::set<std::int32_t>> ids;  // request ids of gets and sets per socket
};
CCase g_case;

[[noreturn]] void Fail(const char* a_what)
{
    std::fprintf(stderr, "mib_request_fuzz: %s\n", a_what);
    std::abort();
}

void Check(bool a_b, const char* a_what)
{
    if (!a_b)
        Fail(a_what);
}

CObjectId ToObjectId(const std::vector<std::uint32_t>& a_oid)
{
    CObjectId oid;
    for (std::uint32_t sub : a_oid)
        oid.Append(sub);
    return oid;
}

void OnSend(const fuzznet::CSent& a_sent)
{
    if (g_case.op != Op::Walk && (a_sent.command == OVSNMP_GET_REQ || a_sent.command == OVSNMP_SET_REQ)) {
        std::set<std::int32_t>& ids = g_case.ids[a_sent.nSocket];
        ids.insert(a_sent.nRequestId);
        Check(ids.size() <= g_case.n + 1, "a get or set of n values sent more than n + 1 requests on one transport");
    }
    if (a_sent.command != OVSNMP_SET_REQ)
        return;
    // Each variable sent matches a distinct one of the caller's, value and all.
    std::vector<bool> used(g_case.sets.size());
    for (const fuzznet::CSentVar& var : a_sent.vars) {
        const CObjectId oid = ToObjectId(var.oid);
        bool bFound = false;
        for (std::size_t i = 0; i < g_case.sets.size() && !bFound; ++i) {
            std::uint8_t ab[4];
            std::memcpy(ab, &g_case.sets[i].second, 4);
            bFound = !used[i] && g_case.sets[i].first == oid && var.type == OVSNMP_INTEGER &&
                     var.value == std::vector<std::uint8_t>(ab, ab + 4);
            if (bFound)
                used[i] = true;
        }
        Check(bFound, "a set sent a variable or value that the caller did not give");
    }
}

void CheckValue(const CMibValue& a_value)
{
    const std::int32_t nType = a_value.GetType();
    const std::int32_t nLength = a_value.GetLength();
    const std::uint8_t* pb = a_value.GetBytes();
    Check(MibTypeName(nType) != nullptr, "a value of an unknown type code");
    switch (nType) {
    case typeInteger: case typeUnsignedInteger: case typeCounter: case typeGauge: case typeTimeTickes:
    case typeCounter64:
        Check(nLength == 4 && !pb, "a number whose length is not 4 or that holds bytes");
        break;
    case typeNull: case typeUnavailable:
        Check(nLength == 0 && !pb, "a value without contents that has a length or bytes");
        break;
    case typeOctetString: case typeObjectIdentifier:
        // The counted bytes, then the terminating zero.
        Check(nLength >= 0 && a_value.GetByteCount() == static_cast<std::size_t>(nLength) && pb &&
                  pb[nLength] == 0,
              "a string whose length disagrees with its bytes");
        break;
    default:
        Check(nLength >= 0 && a_value.GetByteCount() == static_cast<std::size_t>(nLength),
              "a byte value whose length disagrees with its bytes");
        break;
    }
}

bool IsUnder(const CObjectId& a_oid, const CObjectId& a_start)
{
    if (a_oid.GetCount() <= a_start.GetCount())
        return false;
    for (std::size_t i = 0; i < a_start.GetCount(); ++i) {
        if (a_oid[i] != a_start[i])
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // No retries: each send is a new request or the end of an exchange. The
    // fake never waits, but a try ends once its deadline, counted in whole
    // milliseconds, has passed; a short one would pass before the first
    // receive and make runs depend on the machine's pace.
    setenv("LUMET_SNMP_RETRIES", "0", 1);
    // The script plays the agent on this thread, a session at a time: the
    // sessions keep sockets of their own. The engine's receive path has a
    // fuzzer of its own.
    ovsnmp::CEngine::SwitchOff();
    setenv("LUMET_SNMP_TIMEOUT_MS", "60000", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_pb, std::size_t a_n)
{
    fuzznet::CInput in(a_pb, a_n);
    g_case = CCase{};
    g_case.op = static_cast<Op>(in.Byte() % 3);
    const MibAccessMode mode = kModes[in.Byte() % 4];
    const std::uint8_t flags = in.Byte();
    g_case.n = 1 + (flags & 7) % 5;

    CMibRequest request;
    request.SetIpAddress("127.0.0.1");
    request.SetCommunity("public");
    request.SetAccessMode(mode);
    std::vector<CObjectId> asked;
    for (std::size_t i = 0; i < g_case.n; ++i) {
        CObjectId oid = kBase;
        for (int k = in.Byte() % 4; k > 0; --k)
            oid.Append(in.Byte());
        CMibValue value(oid);
        if (g_case.op == Op::Set) {
            std::uint32_t dw = 0;
            for (int k = 0; k < 4; ++k)
                dw = (dw << 8) | in.Byte();
            value.SetInteger(static_cast<std::int32_t>(dw));
            g_case.sets.emplace_back(oid, static_cast<std::int32_t>(dw));
        }
        request.Values().push_back(value);
        asked.push_back(oid);
    }

    fuzznet::CScript script;
    script.pb = in.Here();
    script.n = in.Left();
    script.bWellBehaved = (flags & 0x08) != 0;
    script.nMaxSends = g_case.op == Op::Walk ? kMaxWalkSends : kMaxGetSetSends;
    script.onSend = OnSend;
    fuzznet::Start(script);

    const int nCount = g_case.op == Op::Get    ? request.Load()
                       : g_case.op == Op::Walk ? request.LoadEntry()
                                               : request.Store();
    const CMibValueList& values = request.Values();
    if (g_case.op == Op::Walk) {
        Check(nCount >= 0 && static_cast<std::size_t>(nCount) == values.size(),
              "a walk's count is not the number of rows it kept");
        Check(values.size() <= kMaxWalkRows, "a walk kept more rows than its bound");
        std::size_t nBytes = 0;
        for (const CMibValue& row : values) {
            nBytes += ber::WalkRowBytes(row.GetIdentifier().GetCount(), row.GetByteCount());
            Check(IsUnder(row.GetIdentifier(), asked.front()), "a walk kept a row outside its subtree");
        }
        Check(nBytes <= kMaxWalkBytes, "a walk kept more bytes than its bound");
    } else {
        Check(nCount >= 0 && static_cast<std::size_t>(nCount) <= g_case.n, "a get or set counted more than n values");
        Check(values.size() == g_case.n, "a get or set changed the number of values in the list");
        std::size_t i = 0;
        for (const CMibValue& value : values)
            Check(value.GetIdentifier() == asked[i++], "a get or set changed an identifier of the list");
    }
    for (const CMibValue& value : values)
        CheckValue(value);
    return 0;
}
