// Many simulated printers at once for the benchmarks at scale: the data of
// tests/data/printers/*.snmprec served over SNMPv1 on consecutive loopback
// addresses, one UDP socket bound to each, all from one thread. snmpsimd,
// which the tests use, takes about a millisecond a request and a data file
// per address; this answers in microseconds and shares one copy of each
// device's data between its addresses.
//
//   snmp-responder --first A --count N --port P [--devices NAME,...]
//                  [--silent-every K] [--changing-every K [--change-seconds S]]
//                  [--communities "C ..."] [--data DIR] [--pid-file FILE] [--print-map]
//
// Address i (0 for A) serves device i % (number of devices) of --devices;
// with --silent-every K an address with i % K == K-1 is bound but never
// answers, so that a request to it times out. With --changing-every K an
// answering address with i % K == 0 has a critical alert (the cover open,
// alert 99) that comes and goes every S seconds (default 20), each such
// address in its own phase, so that alerts change while a polling cycle
// runs. --print-map prints every
// address with its device and exits. A set is kept for its address only,
// until the responder ends. A datagram with another community, of another
// version or another PDU is dropped.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Ber.h"
#include "Pdu.h"
#include "SnmpMessage.h"
#include "TextForms.h"

namespace {

using Oid = std::vector<std::uint32_t>;

[[noreturn]] void Die(const std::string& a_message, int a_nExit = 1)
{
    std::fprintf(stderr, "snmp-responder: %s\n", a_message.c_str());
    std::exit(a_nExit);
}

// Numbers and identifiers are held as words, the byte types as bytes: the
// storage the codec's variables point to.
bool IsWords(std::uint8_t a_type)
{
    return a_type != OVSNMP_OCTET_STRING && a_type != OVSNMP_IPADDRESS;
}

struct Value {
    std::uint8_t type = OVSNMP_NULL;
    std::vector<std::uint32_t> words;
    std::string bytes;
};

struct Object {
    Oid oid;
    Value value;
    bool writable = false;
};

struct Device {
    std::string name;
    std::vector<Object> objects;  // in identifier order
};

template <typename T> bool ParseNumber(std::string_view a_text, T& a_n)
{
    auto [end, ec] = std::from_chars(a_text.data(), a_text.data() + a_text.size(), a_n);
    return ec == std::errc() && end == a_text.data() + a_text.size();
}

bool ParseOid(std::string_view a_text, Oid& a_oid)
{
    a_oid.clear();
    return ber::ParseOidText(a_text, a_oid) && ber::IsEncodableObjectId(a_oid.data(), a_oid.size());
}

// One value of a data file: its type column (without ":writecache") and text.
bool ParseValue(std::string_view a_type, std::string_view a_text, Value& a_value)
{
    static const struct {
        std::string_view name;
        std::uint8_t tag;
    } kUnsigned[] = {{"65", OVSNMP_COUNTER}, {"66", OVSNMP_GAUGE}, {"67", OVSNMP_TIMETICKS}};
    if (a_type == "2") {
        std::int32_t n;
        if (!ParseNumber(a_text, n))
            return false;
        a_value = {OVSNMP_INTEGER, {static_cast<std::uint32_t>(n)}, {}};
        return true;
    }
    if (a_type == "4") {
        a_value = {OVSNMP_OCTET_STRING, {}, std::string(a_text)};
        return true;
    }
    if (a_type == "4x") {
        a_value = {OVSNMP_OCTET_STRING, {}, {}};
        if (a_text.size() % 2)
            return false;
        for (std::size_t i = 0; i < a_text.size(); i += 2) {
            std::uint8_t b;
            auto [end, ec] = std::from_chars(a_text.data() + i, a_text.data() + i + 2, b, 16);
            if (ec != std::errc() || end != a_text.data() + i + 2)
                return false;
            a_value.bytes.push_back(static_cast<char>(b));
        }
        return true;
    }
    if (a_type == "6") {
        a_value = {OVSNMP_OBJECT_ID, {}, {}};
        return ParseOid(a_text, a_value.words);
    }
    if (a_type == "64") {
        in_addr addr;
        if (inet_pton(AF_INET, std::string(a_text).c_str(), &addr) != 1)
            return false;
        a_value = {OVSNMP_IPADDRESS, {}, std::string(reinterpret_cast<const char*>(&addr), 4)};
        return true;
    }
    for (const auto& u : kUnsigned) {
        std::uint32_t n;
        if (a_type == u.name && ParseNumber(a_text, n)) {
            a_value = {u.tag, {n}, {}};
            return true;
        }
    }
    return false;
}

// Lines "OID|TYPE|VALUE", "#" for a comment. ":writecache" after the type
// marks a writable object, whose value snmpsimd takes as "value=...".
Device LoadDevice(const std::string& a_name, const std::string& a_path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(a_path.c_str(), "r"), std::fclose);
    if (!file)
        Die(a_path + ": " + std::strerror(errno));
    Device device{a_name, {}};
    char* pch = nullptr;
    std::size_t nCapacity = 0;
    ssize_t nRead;
    for (int nLine = 1; (nRead = getline(&pch, &nCapacity, file.get())) >= 0; ++nLine) {
        std::string_view line(pch, static_cast<std::size_t>(nRead));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = a_path + ":" + std::to_string(nLine) + ": ";
        const std::size_t bar1 = line.find('|');
        const std::size_t bar2 = bar1 == line.npos ? bar1 : line.find('|', bar1 + 1);
        if (bar2 == line.npos)
            Die(where + "not OID|TYPE|VALUE");
        Object object;
        if (!ParseOid(line.substr(0, bar1), object.oid))
            Die(where + "bad identifier");
        std::string_view type = line.substr(bar1 + 1, bar2 - bar1 - 1);
        std::string_view text = line.substr(bar2 + 1);
        constexpr std::string_view kWritable = ":writecache";
        if (type.ends_with(kWritable)) {
            type.remove_suffix(kWritable.size());
            object.writable = true;
            if (text.starts_with("value="))
                text.remove_prefix(6);
        }
        if (!ParseValue(type, text, object.value))
            Die(where + "bad value for type " + std::string(type));
        device.objects.push_back(std::move(object));
    }
    const bool bFailed = std::ferror(file.get());
    const int nError = errno;
    std::free(pch);
    if (bFailed)
        Die(a_path + ": " + std::strerror(nError));
    std::sort(device.objects.begin(), device.objects.end(),
              [](const Object& a, const Object& b) { return a.oid < b.oid; });
    for (std::size_t i = 1; i < device.objects.size(); ++i) {
        if (device.objects[i].oid == device.objects[i - 1].oid)
            Die(a_path + ": " + ber::FormatOidText(device.objects[i].oid.data(), device.objects[i].oid.size()) +
                " twice");
    }
    return device;
}

// A variable of an answer pointing to our storage, which the encoder only reads.
OVsnmpVarBind Bind(const Oid& a_oid, const Value& a_value)
{
    OVsnmpVarBind var{};
    var.oid = const_cast<std::uint32_t*>(a_oid.data());
    var.oid_length = static_cast<std::uint32_t>(a_oid.size());
    var.type = a_value.type;
    if (IsWords(a_value.type)) {
        var.val.unsigned32 = const_cast<std::uint32_t*>(a_value.words.data());
        var.val_len = a_value.type == OVSNMP_OBJECT_ID ? static_cast<std::uint32_t>(a_value.words.size()) : 4;
    } else {
        var.val.string = reinterpret_cast<std::uint8_t*>(const_cast<char*>(a_value.bytes.data()));
        var.val_len = static_cast<std::uint32_t>(a_value.bytes.size());
    }
    return var;
}

// The value a set brings for an object of a_type; false when it brings
// none that such an object can hold.
bool ValueOf(const OVsnmpVarBind& a_var, std::uint8_t a_type, Value& a_value)
{
    if (a_var.type != a_type || !a_var.val.string)
        return false;
    a_value = {a_type, {}, {}};
    if (!IsWords(a_type)) {
        a_value.bytes.assign(reinterpret_cast<const char*>(a_var.val.string), a_var.val_len);
        return a_type != OVSNMP_IPADDRESS || a_var.val_len == 4;
    }
    const std::size_t n = a_type == OVSNMP_OBJECT_ID ? a_var.val_len : 1;
    a_value.words.assign(a_var.val.unsigned32, a_var.val.unsigned32 + n);
    return true;
}

struct Options {
    std::uint32_t first = 0;  // host order
    std::uint32_t count = 0;
    std::uint16_t port = 0;
    std::vector<std::string> devices{"laser", "inkjet", "impact", "othermaker", "host"};
    std::uint32_t silentEvery = 0;
    std::uint32_t changingEvery = 0;
    std::uint32_t changeSeconds = 20;
    std::vector<std::string> communities{"vestry", "public", "rivod"};
    std::string dataDir = LUMET_PRINTER_DATA;
    std::string pidFile;
    bool printMap = false;
};

class Responder {
public:
    explicit Responder(const Options& a_options) : m_options(a_options)
    {
        std::vector<std::string> loaded;
        for (const std::string& name : a_options.devices) {
            auto it = std::find(loaded.begin(), loaded.end(), name);
            if (it == loaded.end()) {
                m_devices.push_back(LoadDevice(name, a_options.dataDir + "/" + name + ".snmprec"));
                loaded.push_back(name);
                it = loaded.end() - 1;
            }
            m_pattern.push_back(static_cast<std::size_t>(it - loaded.begin()));
        }
        for (const Device& device : m_devices)
            m_altered.push_back(WithCoverAlert(device));
    }

    const Device& DeviceOf(std::uint32_t a_address) const
    {
        const std::size_t n = m_pattern[a_address % m_pattern.size()];
        return HasChangedAlert(a_address) ? m_altered[n] : m_devices[n];
    }
    bool IsChanging(std::uint32_t a_address) const
    {
        return m_options.changingEvery && a_address % m_options.changingEvery == 0 && !IsSilent(a_address);
    }
    // The changing alert is there in every other period of the address.
    bool HasChangedAlert(std::uint32_t a_address) const
    {
        if (!IsChanging(a_address))
            return false;
        const std::uint64_t nPeriod =
            static_cast<std::uint64_t>(std::time(nullptr)) / m_options.changeSeconds + a_address / m_options.changingEvery;
        return nPeriod % 2 == 1;
    }
    bool IsSilent(std::uint32_t a_address) const
    {
        return m_options.silentEvery && a_address % m_options.silentEvery == m_options.silentEvery - 1;
    }

    // The answer to a datagram that arrived at address a_address, in
    // a_out; false when it gets none.
    bool Answer(std::uint32_t a_address, const std::uint8_t* a_pb, std::size_t a_n, std::vector<std::uint8_t>& a_out)
    {
        ovsnmp::CMessageHead head;
        if (!ovsnmp::ReadMessageHead(a_pb, a_n, head) || head.version != 0 ||
            (head.command != OVSNMP_GET_REQ && head.command != OVSNMP_GETNEXT_REQ && head.command != OVSNMP_SET_REQ))
            return false;
        const std::string_view community(reinterpret_cast<const char*>(head.pbCommunity), head.nCommunity);
        if (std::find(m_options.communities.begin(), m_options.communities.end(), community) ==
            m_options.communities.end())
            return false;
        std::unique_ptr<OVsnmpPdu, void (*)(OVsnmpPdu*)> request(ovsnmp::DecodeMessage(a_pb, a_n), ovsnmp::FreePdu);
        if (!request)
            return false;

        OVsnmpPdu response{};
        response.command = OVSNMP_GET_RSP;
        response.request_id = request->request_id;
        std::vector<OVsnmpVarBind> vars;
        if (head.command == OVSNMP_SET_REQ)
            Set(a_address, *request, response);
        else
            Get(a_address, *request, head.command == OVSNMP_GETNEXT_REQ, response, vars);
        // SNMPv1 answers an error, and a set, with the request's own variables.
        if (response.error_status != OVSNMP_ERR_STATUS_NOERROR || head.command == OVSNMP_SET_REQ) {
            response.variables = request->variables;
        } else {
            for (std::size_t i = 0; i + 1 < vars.size(); ++i)
                vars[i].next_variable = &vars[i + 1];
            response.variables = vars.empty() ? nullptr : vars.data();
        }
        if (!ovsnmp::EncodeMessage(response, head.pbCommunity, head.nCommunity, a_out))
            return false;
        if (a_out.size() > OVSNMP_MAX_MESSAGE) {
            a_out.clear();
            response.error_status = OVSNMP_ERR_STATUS_TOOBIG;
            response.error_index = 0;
            response.variables = request->variables;
            return ovsnmp::EncodeMessage(response, head.pbCommunity, head.nCommunity, a_out) &&
                   a_out.size() <= OVSNMP_MAX_MESSAGE;
        }
        return true;
    }

private:
    // The object a_oid names (a_bNext: the first after it); null if none.
    const Object* Find(const Device& a_device, const std::uint32_t* a_adw, std::size_t a_n, bool a_bNext) const
    {
        const std::span<const std::uint32_t> oid(a_adw, a_n);
        const auto& objects = a_device.objects;
        auto it = std::lower_bound(objects.begin(), objects.end(), oid, [](const Object& a, auto b) {
            return std::lexicographical_compare(a.oid.begin(), a.oid.end(), b.begin(), b.end());
        });
        const bool bExact = it != objects.end() && std::ranges::equal(it->oid, oid);
        if (a_bNext && bExact)
            ++it;
        if (it == objects.end() || (!a_bNext && !bExact))
            return nullptr;
        return &*it;
    }

    static std::uint64_t Key(std::uint32_t a_address, const Device& a_device, const Object& a_object)
    {
        return std::uint64_t{a_address} << 32 | static_cast<std::uint32_t>(&a_object - a_device.objects.data());
    }

    const Value& ValueAt(std::uint32_t a_address, const Device& a_device, const Object& a_object) const
    {
        if (a_object.writable) {
            auto it = m_written.find(Key(a_address, a_device, a_object));
            if (it != m_written.end())
                return it->second;
        }
        return a_object.value;
    }

    void Get(std::uint32_t a_address, const OVsnmpPdu& a_request, bool a_bNext, OVsnmpPdu& a_response,
             std::vector<OVsnmpVarBind>& a_vars) const
    {
        const Device& device = DeviceOf(a_address);
        std::int32_t nIndex = 1;
        for (const OVsnmpVarBind* var = a_request.variables; var; var = var->next_variable, ++nIndex) {
            const Object* object = Find(device, var->oid, var->oid_length, a_bNext);
            if (!object) {
                a_response.error_status = OVSNMP_ERR_STATUS_NOSUCHNAME;
                a_response.error_index = nIndex;
                return;
            }
            a_vars.push_back(Bind(object->oid, ValueAt(a_address, device, *object)));
        }
    }

    // All or nothing. An object that is missing or not writable is
    // noSuchName, as SNMPv1 has it for both; a value the object cannot
    // hold is badValue.
    void Set(std::uint32_t a_address, const OVsnmpPdu& a_request, OVsnmpPdu& a_response)
    {
        const Device& device = DeviceOf(a_address);
        std::vector<std::pair<std::uint64_t, Value>> values;
        std::int32_t nIndex = 1;
        for (const OVsnmpVarBind* var = a_request.variables; var; var = var->next_variable, ++nIndex) {
            const Object* object = Find(device, var->oid, var->oid_length, false);
            Value value;
            if (!object || !object->writable) {
                a_response.error_status = OVSNMP_ERR_STATUS_NOSUCHNAME;
            } else if (!ValueOf(*var, object->value.type, value)) {
                a_response.error_status = OVSNMP_ERR_STATUS_BADVALUE;
            } else {
                values.emplace_back(Key(a_address, device, *object), std::move(value));
                continue;
            }
            a_response.error_index = nIndex;
            return;
        }
        for (auto& [key, value] : values)
            m_written[key] = std::move(value);
    }

    // The device with alert 99 of device 1 added: critical, cover open.
    static Device WithCoverAlert(const Device& a_device)
    {
        Device altered = a_device;
        auto add = [&](std::uint32_t a_nColumn, std::uint8_t a_type, std::int64_t a_n, const std::string& a_text) {
            Object object;
            object.oid = {1, 3, 6, 1, 2, 1, 43, 18, 1, 1, a_nColumn, 1, 99};
            object.value.type = a_type;
            if (a_type == OVSNMP_OCTET_STRING)
                object.value.bytes = a_text;
            else
                object.value.words = {static_cast<std::uint32_t>(a_n)};
            altered.objects.push_back(std::move(object));
        };
        add(2, OVSNMP_INTEGER, 3, "");     // severity: critical
        add(3, OVSNMP_INTEGER, 3, "");     // training level
        add(4, OVSNMP_INTEGER, 6, "");     // group: cover
        add(5, OVSNMP_INTEGER, 1, "");     // group index
        add(6, OVSNMP_INTEGER, 1, "");     // location
        add(7, OVSNMP_INTEGER, 3, "");     // code: cover open
        add(8, OVSNMP_OCTET_STRING, 0, "Cover open");
        add(9, OVSNMP_TIMETICKS, 100, "");
        std::sort(altered.objects.begin(), altered.objects.end(),
                  [](const Object& a, const Object& b) { return a.oid < b.oid; });
        altered.objects.erase(std::unique(altered.objects.begin(), altered.objects.end(),
                                          [](const Object& a, const Object& b) { return a.oid == b.oid; }),
                              altered.objects.end());
        return altered;
    }

    const Options& m_options;
    std::vector<Device> m_devices;   // each loaded once
    std::vector<Device> m_altered;   // the same, with the changing alert
    std::vector<std::size_t> m_pattern;  // --devices as indexes into m_devices
    std::unordered_map<std::uint64_t, Value> m_written;  // (address << 32 | object) -> value set there
};

std::string AddressText(std::uint32_t a_address)
{
    in_addr addr{htonl(a_address)};
    char ach[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &addr, ach, sizeof ach);
    return ach;
}

[[noreturn]] void Usage(const std::string& a_message)
{
    Die(a_message +
            "\nusage: snmp-responder --first A --count N --port P [--devices NAME,...] [--silent-every K]\n"
            "                      [--changing-every K [--change-seconds S]]\n"
            "                      [--communities \"C ...\"] [--data DIR] [--pid-file FILE] [--print-map]",
        2);
}

Options ParseOptions(int a_argc, char** a_argv)
{
    Options options;
    bool bFirst = false;
    for (int i = 1; i < a_argc; ++i) {
        const std::string_view option = a_argv[i];
        if (option == "--print-map") {
            options.printMap = true;
            continue;
        }
        if (i + 1 >= a_argc)
            Usage("missing value or unknown option " + std::string(option));
        const std::string_view value = a_argv[++i];
        auto bad = [&] { Usage("bad value for " + std::string(option) + ": " + std::string(value)); };
        auto list = [](std::string_view a_text, std::string_view a_separators) {
            std::vector<std::string> items;
            for (std::string_view token : ber::SplitTokens(a_text, a_separators))
                items.emplace_back(token);
            return items;
        };
        if (option == "--first") {
            in_addr addr;
            if (inet_pton(AF_INET, std::string(value).c_str(), &addr) != 1 || (ntohl(addr.s_addr) >> 24) != 127)
                Usage("--first must be a loopback address (127.0.0.0/8): " + std::string(value));
            options.first = ntohl(addr.s_addr);
            bFirst = true;
        } else if (option == "--count") {
            if (!ParseNumber(value, options.count) || options.count == 0 || options.count > 0xFFFFFF)
                bad();
        } else if (option == "--port") {
            if (!ParseNumber(value, options.port) || options.port == 0)
                bad();
        } else if (option == "--devices") {
            options.devices = list(value, ",");
            if (options.devices.empty())
                bad();
        } else if (option == "--silent-every") {
            if (!ParseNumber(value, options.silentEvery) || options.silentEvery < 2)
                bad();
        } else if (option == "--changing-every") {
            if (!ParseNumber(value, options.changingEvery) || options.changingEvery < 1)
                bad();
        } else if (option == "--change-seconds") {
            if (!ParseNumber(value, options.changeSeconds) || options.changeSeconds < 1)
                bad();
        } else if (option == "--communities") {
            options.communities = list(value, " ,");
            if (options.communities.empty())
                bad();
        } else if (option == "--data") {
            options.dataDir = value;
        } else if (option == "--pid-file") {
            options.pidFile = value;
        } else {
            Usage("unknown option " + std::string(option));
        }
    }
    if (!bFirst || !options.count || !options.port)
        Usage("--first, --count and --port are needed");
    // The last address must stay on the loopback net.
    if (options.first + (options.count - 1) > 0x7FFFFFFF)
        Usage("--first plus --count runs past 127.255.255.255");
    return options;
}

// Room for a socket per address and a few descriptors more.
void RaiseDescriptorLimit(std::uint32_t a_count)
{
    const rlim_t nNeeded = rlim_t{a_count} + 16;
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        Die(std::string("getrlimit: ") + std::strerror(errno));
    if (limit.rlim_cur >= nNeeded)
        return;
    if (limit.rlim_max < nNeeded)
        Die(std::to_string(a_count) + " addresses need " + std::to_string(nNeeded) +
            " file descriptors; the hard limit is " + std::to_string(limit.rlim_max) + " (ulimit -Hn)");
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        Die(std::string("setrlimit: ") + std::strerror(errno));
}

void WritePidFile(const std::string& a_path)
{
    // Written aside and renamed, so that whoever waits for it never reads half of it.
    const std::string temporary = a_path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file || std::fprintf(file, "%d\n", static_cast<int>(getpid())) < 0 || std::fclose(file) != 0 ||
        std::rename(temporary.c_str(), a_path.c_str()) != 0)
        Die(a_path + ": " + std::strerror(errno));
}

} // namespace

int main(int a_argc, char** a_argv)
{
    const Options options = ParseOptions(a_argc, a_argv);
    Responder responder(options);
    if (options.printMap) {
        for (std::uint32_t i = 0; i < options.count; ++i)
            std::printf("%s %s%s\n", AddressText(options.first + i).c_str(), responder.DeviceOf(i).name.c_str(),
                        responder.IsSilent(i) ? " silent" : responder.IsChanging(i) ? " changing" : "");
        return 0;
    }
    RaiseDescriptorLimit(options.count);

    // SIGTERM and SIGINT arrive through the loop, which ends on them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    const int epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (signalFd < 0 || epollFd < 0)
        Die(std::string("signalfd/epoll: ") + std::strerror(errno));
    constexpr std::uint32_t kSignalTag = 0xFFFFFFFF;
    epoll_event event{EPOLLIN, {}};
    event.data.u32 = kSignalTag;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, signalFd, &event);

    // Silent addresses are read too: what they are sent is dropped rather
    // than left queued.
    std::vector<int> sockets(options.count);
    for (std::uint32_t i = 0; i < options.count; ++i) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(options.port);
        addr.sin_addr.s_addr = htonl(options.first + i);
        sockets[i] = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (sockets[i] < 0 || bind(sockets[i], reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            Die(AddressText(options.first + i) + ":" + std::to_string(options.port) + ": " + std::strerror(errno));
        event.data.u32 = i;
        if (epoll_ctl(epollFd, EPOLL_CTL_ADD, sockets[i], &event) != 0)
            Die(std::string("epoll_ctl: ") + std::strerror(errno));
    }

    std::string devices;
    for (const std::string& name : options.devices)
        devices += (devices.empty() ? "" : ",") + name;
    std::string silent = "none silent";
    if (options.silentEvery)
        silent = "silent: i % " + std::to_string(options.silentEvery) + " == " +
                 std::to_string(options.silentEvery - 1) + " (" +
                 std::to_string(options.count / options.silentEvery) + ")";
    std::printf("snmp-responder: %u addresses %s to %s port %u; address i serves device i %% %zu of %s; %s\n",
                options.count, AddressText(options.first).c_str(),
                AddressText(options.first + options.count - 1).c_str(), options.port, options.devices.size(),
                devices.c_str(), silent.c_str());
    std::fflush(stdout);
    if (!options.pidFile.empty())
        WritePidFile(options.pidFile);

    std::vector<epoll_event> events(256);
    std::vector<std::uint8_t> datagram(65536);
    std::vector<std::uint8_t> answer;
    for (;;) {
        const int n = epoll_wait(epollFd, events.data(), static_cast<int>(events.size()), -1);
        if (n < 0 && errno != EINTR)
            Die(std::string("epoll_wait: ") + std::strerror(errno));
        for (int e = 0; e < n; ++e) {
            const std::uint32_t address = events[e].data.u32;
            if (address == kSignalTag) {
                if (!options.pidFile.empty())
                    std::remove(options.pidFile.c_str());
                return 0;
            }
            // A few datagrams per turn, so that one busy address starves no other.
            for (int nTurn = 0; nTurn < 32; ++nTurn) {
                sockaddr_in from{};
                socklen_t nFrom = sizeof from;
                const ssize_t nGot = recvfrom(sockets[address], datagram.data(), datagram.size(), 0,
                                              reinterpret_cast<sockaddr*>(&from), &nFrom);
                if (nGot < 0) {
                    if (errno == EINTR)
                        continue;
                    break;
                }
                answer.clear();
                if (responder.IsSilent(address) ||
                    !responder.Answer(address, datagram.data(), static_cast<std::size_t>(nGot), answer))
                    continue;
                // An answer that cannot be sent is lost like one on the wire.
                sendto(sockets[address], answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), nFrom);
            }
        }
    }
}
