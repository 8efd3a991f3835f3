// mibq: runs one CMibRequest from the command line, for administrators and
// for tests. Output: one line "OID TYPE VALUE" per value of the list after
// the request, then "count=N error=E mode=M". Exit status 0, 1 when the
// request failed as a whole, 2 for bad arguments.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <initializer_list>
#include <vector>

#include "AddressNet.h"
#include "OVsnmp.h"
#include "MibRequest.h"
#include "Trace.h"

namespace {

// Printed to standard error by Usage for bad arguments, and to standard output by -h or --help
// with exit status 0; the TYPE letters listed here are the ones MakeSetValue accepts.
const char kUsage[] =
    "usage: mibq [OPTIONS] ADDRESS get OID...\n"
    "       mibq [OPTIONS] ADDRESS walk OID\n"
    "       mibq [OPTIONS] ADDRESS set OID TYPE VALUE\n"
    "\n"
    "  ADDRESS    IP address (a.b.c.d) or IPX address (network:node; the two parts may\n"
    "             also be separated by '-', '.' or a space)\n"
    "  -c         community (default: public)\n"
    "  -m         access mode: platform (default; the platform SNMP library), gateway\n"
    "             (the MIB gateway library), auto (a get falls back to the gateway),\n"
    "             platformfirst (the platform library, else the gateway); the mode\n"
    "             reached is printed at the end\n"
    "  -d         write the request trace to standard error\n"
    "  -v 1|3     SNMP version (default 1); 3 is the platform library's only, and as\n"
    "             net-snmp spells it:\n"
    "  -u USER    security name\n"
    "  -l LEVEL   noAuthNoPriv (default), authNoPriv or authPriv\n"
    "  -a PROTO   MD5, SHA, SHA-224, SHA-256, SHA-384 or SHA-512 (default SHA)\n"
    "  -A PASS    authentication pass phrase (8 characters or more)\n"
    "  -x PROTO   AES (AES-128; default); DES is not supported\n"
    "  -X PASS    privacy pass phrase (8 characters or more)\n"
    "  -n NAME    context name (default: empty)\n"
    "  -E ID      context engine id, hexadecimal (default: the agent's)\n"
    "  TYPE       i (typeInteger), u (typeGauge), c (typeCounter), t (typeTimeTickes),\n"
    "             a (typeIpAddress), o (typeObjectIdentifier), s (typeOctetString),\n"
    "             x (typeOctetString from hexadecimal digits), or a type name\n"
    "\n"
    "The agent port is 161 unless LUMET_SNMP_PORT says otherwise; LUMET_SNMP_TIMEOUT_MS\n"
    "and LUMET_SNMP_RETRIES set the time-out of one try and the number of retries.\n"
    "IPX addresses are reached through the gateway's route table, the file that\n"
    "LUMET_KESTREL_ROUTES names (lines \"NETWORK:NODE = a.b.c.d[:port]\").\n"
    "A request that fails ends with \"error: TEXT\" on standard error.\n";

// Writes the optional message after "mibq: " and then the full usage text to standard error, and
// always returns 2, so main can end with return Usage(...) and the bad-arguments exit status
// follows.
int Usage(const char* a_message = nullptr)
{
    if (a_message)
        std::fprintf(stderr, "mibq: %s\n", a_message);
    std::fputs(kUsage, stderr);
    return 2;
}

// Trace sink that main hands to MibTraceLog only under -d; Write reports success only when every
// one of the a_n bytes reached standard error.
class CStderrSink : public ITraceSink {
public:
    bool Write(const char* a_pch, std::size_t a_n) override
    {
        return std::fwrite(a_pch, 1, a_n, stderr) == a_n;
    }
    void Flush() override { std::fflush(stderr); }
};

// Copies printable ASCII (0x20 to 0x7E) as it is, doubles each backslash so that an escape stays
// unambiguous, and writes every other byte as \xHH in upper case; for example the bytes 0x41 0x0A
// 0x5C give A\x0A\\.
std::string Escaped(const std::uint8_t* a_pb, std::size_t a_n)
{
    std::string text;
    // Only a lower bound, since each escaped byte takes two to four characters.
    text.reserve(a_n);
    for (std::size_t i = 0; i < a_n; ++i) {
        std::uint8_t b = a_pb[i];
        if (b == '\\') {
            text += "\\\\";
        } else if (b < 0x20 || b >= 0x7F) {
            // "\xHH" plus the terminating NUL is five characters, so eight always suffice.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            text += hex;
        } else {
            text += static_cast<char>(b);
        }
    }
    return text;
}

// Turns a value into the VALUE column: decimal for the numeric types, escaped bytes for
// string-like types, dotted decimal for addresses, and the dotted form for identifiers; any other
// type gives an empty string, and main then prints no VALUE field.
std::string FormatValue(const CMibValue& a_value)
{
    char number[32];
    switch (a_value.GetType()) {
    case typeInteger:
        // Narrowed to 32 signed bits before printing, so a stored pattern of 0xFFFFFFFF prints as
        // -1 and not as 4294967295.
        std::snprintf(number, sizeof number, "%d", static_cast<int>(static_cast<std::int32_t>(a_value.GetNumber())));
        return number;
    case typeUnsignedInteger:
    case typeCounter:
    case typeGauge:
    case typeTimeTickes:
        std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(a_value.GetNumber()));
        return number;
    case typeCounter64:
        // The high word is shifted into the upper 32 bits and OR'd with the low word: high 1, low
        // 5 gives 4294967301; the largest value has 20 digits, which fits in the 32-byte buffer.
        std::snprintf(number, sizeof number, "%llu",
                      (static_cast<unsigned long long>(a_value.GetHighWord()) << 32) | a_value.GetNumber());
        return number;
    case typeOctetString:
    case typeBitString:
    case typeOpaque:
        return Escaped(a_value.GetBytes(), a_value.GetByteCount());
    // Prints one decimal number per stored byte, separated by dots, so four bytes give a.b.c.d; a
    // value with no bytes prints as an empty string.
    case typeIpAddress: {
        std::string text;
        const std::uint8_t* pb = a_value.GetBytes();
        for (std::size_t i = 0; i < a_value.GetByteCount(); ++i) {
            // Only the first byte is printed without a leading dot.
            std::snprintf(number, sizeof number, i ? ".%u" : "%u", static_cast<unsigned>(pb[i]));
            text += number;
        }
        return text;
    }
    case typeObjectIdentifier: {
        CObjectId oid;
        a_value.GetObjectId(oid);
        return oid.Format();
    }
    default:
        return {};
    }
}

// Falls back to "type(N)" when MibTypeName gives no name, so an unknown type 99 still fills the
// TYPE column as "type(99)".
std::string TypeName(std::int32_t a_nType)
{
    if (const char* name = MibTypeName(a_nType))
        return name;
    return "type(" + std::to_string(a_nType) + ")";
}

// Accepts both the short spelling from the usage text and the enum's own name; when nothing
// matches it returns false and leaves a_nMode as it was.
bool ParseMode(std::string_view a_text, MibAccessMode& a_nMode)
{
    if (a_text == "platform" || a_text == "accessPlatform")
        a_nMode = accessPlatform;
    else if (a_text == "auto" || a_text == "accessAuto")
        a_nMode = accessAuto;
    else if (a_text == "gateway" || a_text == "accessGateway")
        a_nMode = accessGateway;
    else if (a_text == "platformfirst" || a_text == "accessPlatformFirst")
        a_nMode = accessPlatformFirst;
    else
        return false;
    return true;
}

bool ParseOid(const char* a_text, CObjectId& a_oid)
{
    std::string_view text(a_text);
    if (!text.empty() && text.front() == '.')
        text.remove_prefix(1);
    return !text.empty() && a_oid.Parse(text) && !a_oid.IsEmpty();
}

bool ParseLong(const char* a_text, long long a_min, long long a_max, long long& a_n)
{
    char* end = nullptr;
    // Cleared first, because strtoll sets errno only on an error and an older value would
    // otherwise reject a good number.
    errno = 0;
    long long n = std::strtoll(a_text, &end, 0);
    if (!*a_text || *end || errno || n < a_min || n > a_max)
        return false;
    a_n = n;
    return true;
}

// Separators (space, colon, dot, dash) are removed first, then an optional 0x, and each remaining
// pair becomes one byte: "0x0a:ff" becomes "0aff" and then {0x0A, 0xFF}; an odd digit count fails,
// and empty text gives true with no bytes.
bool ParseHexBytes(const char* a_text, std::vector<std::uint8_t>& a_ab)
{
    std::string digits;
    for (const char* p = a_text; *p; ++p)
        if (!std::strchr(" :.-", *p))
            digits += *p;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.erase(0, 2);
    if (digits.size() % 2)
        return false;
    // When the loop below fails, a_ab keeps the bytes parsed so far; each caller treats false as a
    // usage error and does not use them.
    a_ab.clear();
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        long long b;
        // Prefixing 0x makes ParseLong read the pair as hexadecimal and check it against 0..255,
        // so a pair such as "zz" fails.
        if (!ParseLong(("0x" + digits.substr(i, 2)).c_str(), 0, 255, b))
            return false;
        a_ab.push_back(static_cast<std::uint8_t>(b));
    }
    return true;
}

// Fills a_value from a set's TYPE and VALUE arguments; false when they do
// not describe a value.
bool MakeSetValue(std::string_view a_type, const char* a_text, CMibValue& a_value)
{
    long long n = 0;
    // "2147483648" is rejected here rather than wrapped to a negative number.
    if (a_type == "i" || a_type == "typeInteger") {
        if (!ParseLong(a_text, INT32_MIN, INT32_MAX, n))
            return false;
        a_value.SetInteger(static_cast<std::int32_t>(n));
        return true;
    }
    // The unsigned types differ only in their letter, name and type code; all of them parse
    // 0..UINT32_MAX and store a 4-byte number.
    struct Unsigned {
        const char* letter;
        const char* name;
        std::int32_t nType;
    };
    // typeUnsignedInteger has no letter and is reached only by its name; the *u.letter test keeps
    // an empty TYPE argument from matching that empty letter.
    for (const Unsigned& u : {Unsigned{"u", "typeGauge", typeGauge}, Unsigned{"c", "typeCounter", typeCounter},
                              Unsigned{"t", "typeTimeTickes", typeTimeTickes},
                              Unsigned{"", "typeUnsignedInteger", typeUnsignedInteger}}) {
        if ((*u.letter && a_type == u.letter) || a_type == u.name) {
            if (!ParseLong(a_text, 0, UINT32_MAX, n))
                return false;
            a_value.StoreNumber(static_cast<std::uint32_t>(n));
            a_value.SetTypeAndLength(u.nType, 4);
            return true;
        }
    }
    // The length comes from strlen, so "abc" stores 3 bytes and the terminator is not counted.
    if (a_type == "s" || a_type == "typeOctetString") {
        std::size_t len = std::strlen(a_text);
        a_value.StoreBytesZ(reinterpret_cast<const std::uint8_t*>(a_text), len);
        a_value.SetTypeAndLength(typeOctetString, static_cast<std::int32_t>(len));
        return true;
    }
    // Has a letter only, with no type name; "de:ad" stores the two bytes 0xDE 0xAD with length 2.
    if (a_type == "x") {
        std::vector<std::uint8_t> ab;
        if (!ParseHexBytes(a_text, ab))
            return false;
        a_value.StoreBytesZ(ab.data(), ab.size());
        a_value.SetTypeAndLength(typeOctetString, static_cast<std::int32_t>(ab.size()));
        return true;
    }
    if (a_type == "a" || a_type == "typeIpAddress") {
        CAddressIp ip(a_text);
        if (!ip.IsValid())
            return false;
        a_value.StoreBytes(ip.Components().data(), 4);
        a_value.SetTypeAndLength(typeIpAddress, 4);
        return true;
    }
    // Uses the same identifier rules as the request's own OIDs; the length set is what
    // StoreObjectId returns, not the number of components.
    if (a_type == "o" || a_type == "typeObjectIdentifier") {
        CObjectId oid;
        if (!ParseOid(a_text, oid))
            return false;
        std::size_t len = a_value.StoreObjectId(oid.Data(), oid.GetCount());
        a_value.SetTypeAndLength(typeObjectIdentifier, static_cast<std::int32_t>(len));
        return true;
    }
    // An unknown TYPE and a VALUE that does not parse both end here or above with false, and main
    // reports both with the same message.
    return false;
}

// net-snmp's names, in any case.
bool ParseChoice(std::string a_text, std::initializer_list<std::pair<const char*, int>> a_choices, int& a_n)
{
    // a_text is taken by value so it can be upper-cased in place; each choice is upper-cased as
    // well, so "sha-256" matches "SHA-256", and a_n changes only on a match.
    for (char& ch : a_text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const auto& [name, n] : a_choices) {
        std::string upper(name);
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (a_text == upper) {
            a_n = n;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::string community = "public";
    MibAccessMode nMode = accessPlatform;
    bool bTrace = false;
    bool bV3 = false;
    CMibUsm usm;
    // The default protocols let -a and -x be left out; nLevel keeps whatever CMibUsm starts with.
    usm.nAuth = OVSNMP_AUTH_SHA1;
    usm.nPriv = OVSNMP_PRIV_AES128;
    int i = 1;
    // Options end at the first argument that does not start with '-', or at a lone "-", which then
    // becomes ADDRESS.
    for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i) {
        std::string_view option(argv[i]);
        // An option that needs a value but is the last argument fails its value test and falls
        // through to "unknown option": "mibq -c" reports an unknown option.
        const bool bValue = i + 1 < argc;
        if (option == "-c" && bValue) {
            community = argv[++i];
        } else if (option == "-m" && bValue) {
            if (!ParseMode(argv[++i], nMode))
                return Usage("unknown access mode");
        } else if (option == "-d") {
            bTrace = true;
        } else if (option == "-v" && bValue) {
            std::string_view version(argv[++i]);
            if (version == "2c")
                return Usage("SNMP version 2c is not supported: requests are SNMPv1 or SNMPv3");
            if (version != "1" && version != "3")
                return Usage("SNMP version is 1 or 3");
            bV3 = version == "3";
        } else if (option == "-u" && bValue) {
            usm.user = argv[++i];
        } else if (option == "-l" && bValue) {
            if (!ParseChoice(argv[++i], {{"noAuthNoPriv", OVSNMP_SEC_NOAUTH}, {"authNoPriv", OVSNMP_SEC_AUTH},
                                         {"authPriv", OVSNMP_SEC_PRIV}}, usm.nLevel))
                return Usage("security level is noAuthNoPriv, authNoPriv or authPriv");
        } else if (option == "-a" && bValue) {
            if (!ParseChoice(argv[++i], {{"MD5", OVSNMP_AUTH_MD5}, {"SHA", OVSNMP_AUTH_SHA1}, {"SHA1", OVSNMP_AUTH_SHA1},
                                         {"SHA-224", OVSNMP_AUTH_SHA224}, {"SHA-256", OVSNMP_AUTH_SHA256},
                                         {"SHA-384", OVSNMP_AUTH_SHA384}, {"SHA-512", OVSNMP_AUTH_SHA512}},
                             usm.nAuth))
                return Usage("authentication protocol is MD5, SHA, SHA-224, SHA-256, SHA-384 or SHA-512");
        } else if (option == "-A" && bValue) {
            usm.authPass = argv[++i];
        } else if (option == "-x" && bValue) {
            if (!ParseChoice(argv[++i], {{"AES", OVSNMP_PRIV_AES128}, {"AES128", OVSNMP_PRIV_AES128},
                                         {"AES-128", OVSNMP_PRIV_AES128}, {"DES", OVSNMP_PRIV_DES}},
                             usm.nPriv))
                return Usage("privacy protocol is AES");
            // DES is in the choice list only so that it gets this specific message rather than the
            // generic one.
            if (usm.nPriv == OVSNMP_PRIV_DES)
                return Usage("DES privacy is not supported (obsolete, and not in the system's crypto); use AES");
        } else if (option == "-X" && bValue) {
            usm.privPass = argv[++i];
        } else if (option == "-n" && bValue) {
            usm.contextName = argv[++i];
        } else if (option == "-E" && bValue) {
            if (!ParseHexBytes(argv[++i], usm.contextEngineId) || usm.contextEngineId.empty() ||
                usm.contextEngineId.size() > 32)
                return Usage("context engine id is 1 to 32 octets in hexadecimal");
        } else if (option == "-h" || option == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            return Usage("unknown option");
        }
    }
    // At least ADDRESS, the command and one argument after it must remain; "mibq host get" with no
    // OID gets the plain usage text.
    if (argc - i < 3)
        return Usage();
    const char* addressText = argv[i++];
    std::string_view command(argv[i++]);

    CMibRequest request;
    // Both parses run on the same text and IP is tried first, so text valid as both is sent as an
    // IP address.
    CAddressIp ip(addressText);
    CAddressIpx ipx(addressText);
    if (ip.IsValid())
        request.SetIpAddress(ip.Format());
    else if (ipx.IsValid())
        request.SetIpxAddress(ipx.Format());
    else
        return Usage("not an IP or IPX address");
    request.SetCommunity(community);
    request.SetAccessMode(nMode);
    // The SNMPv3 checks run in this order: gateway mode, then security name, then pass phrases;
    // each pass phrase is checked only for the level that uses it, so with authNoPriv a short -X
    // is accepted.
    if (bV3) {
        if (nMode == accessGateway)
            return Usage("the gateway speaks SNMPv1 only: -v 3 goes through the platform library");
        if (usm.user.empty())
            return Usage("SNMPv3 needs a security name (-u)");
        if (usm.nLevel != OVSNMP_SEC_NOAUTH && usm.authPass.size() < 8)
            return Usage("authentication pass phrase (-A) of 8 characters or more needed");
        if (usm.nLevel == OVSNMP_SEC_PRIV && usm.privPass.size() < 8)
            return Usage("privacy pass phrase (-X) of 8 characters or more needed");
        request.SetUsm(usm);
    }

    int nCount = 0;
    if (command == "get" || command == "walk") {
        // get takes one identifier or more, since the check above leaves at least one; walk takes
        // exactly one.
        if (command == "walk" && argc - i != 1)
            return Usage("walk takes one identifier");
        for (; i < argc; ++i) {
            CObjectId oid;
            if (!ParseOid(argv[i], oid))
                return Usage("not an object identifier");
            // Each identifier becomes one value in the request's list, in argument order; that
            // list is what the request reads into and what is printed afterwards.
            request.Values().emplace_back(oid);
        }
    } else if (command == "set") {
        if (argc - i != 3)
            return Usage("set takes OID TYPE VALUE");
        CObjectId oid;
        if (!ParseOid(argv[i], oid))
            return Usage("not an object identifier");
        // The value starts from its identifier, and MakeSetValue adds the type and data.
        CMibValue value(oid);
        if (!MakeSetValue(argv[i + 1], argv[i + 2], value))
            return Usage("TYPE and VALUE do not make a value");
        request.Values().push_back(std::move(value));
    } else {
        return Usage("command is get, walk or set");
    }

    // Tracing starts only after every argument check has passed, so a usage error never writes a
    // trace, and it stops as soon as the single request returns.
    if (bTrace)
        MibTraceLog().Start(std::make_unique<CStderrSink>());
    // get maps to Load, walk to LoadEntry and set to Store; the return value is printed as count.
    if (command == "get")
        nCount = request.Load();
    else if (command == "walk")
        nCount = request.LoadEntry();
    else
        nCount = request.Store();
    MibTraceLog().Stop();

    for (const CMibValue& value : request.Values()) {
        std::string text = FormatValue(value);
        // When FormatValue gives an empty text, the separating space is left out and the line is
        // just "OID TYPE".
        std::printf("%s %s%s%s\n", value.GetIdentifier().Format().c_str(), TypeName(value.GetType()).c_str(),
                    text.empty() ? "" : " ", text.c_str());
    }
    // The mode is read back from the request after the call rather than taken from nMode, so with
    // auto or platformfirst it shows the library actually reached.
    std::printf("count=%d error=%d mode=%s\n", nCount, request.GetErrorFlag(),
                MibAccessModeName(request.GetAccessMode()));
    // The text is printed only when the error flag is set and the platform error is also nonzero.
    if (request.GetErrorFlag() && request.GetPlatformError())
        std::fprintf(stderr, "error: %s\n", MibPlatformErrorText(request.GetPlatformError()));
    // The exit status follows the error flag alone; the count does not affect it.
    return request.GetErrorFlag() ? 1 : 0;
}
