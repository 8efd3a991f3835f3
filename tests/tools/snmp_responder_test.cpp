// tools/snmp-responder as the benchmarks run it: its own process on a few
// loopback addresses at a free port, asked through the platform SNMP
// library. Seven addresses serve laser, host, inkjet in turn; every fourth
// (address 3) is silent.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FaultAgent.h"
#include "OVsnmp.h"

namespace {

namespace fs = std::filesystem;
using testagent::Oid;
using testagent::ParseOid;

// Lets a Pdu free itself with OVsnmpFreePdu when it goes out of scope; unique_ptr never calls the
// deleter for a null pointer, so an unanswered request's empty Pdu is never passed to it.
struct PduDeleter {
    void operator()(OVsnmpPdu* a_pdu) const { OVsnmpFreePdu(a_pdu); }
};
using Pdu = std::unique_ptr<OVsnmpPdu, PduDeleter>;

// The suite responder's first address. Address index i is this address with i added to its last
// byte, as Address builds it.
const char kFirst[] = "127.77.0.1";
// The description the laser device answers with. Indexes 0 and 6 both serve laser, so both are
// checked against it.
const char kLaserDescr[] = "ORVAN LP-9800C Ethernet Print Server, firmware 3.20";

std::string Address(int a_index)
{
    return "127.77.0." + std::to_string(1 + a_index);
}

// The file's whole text, used for the responder's logs and printed maps; it is empty when nothing
// could be read.
std::string ReadAll(const fs::path& a_path)
{
    std::ifstream in(a_path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A free UDP port at a_address (the kernel's choice).
std::uint16_t FreePort(const std::string& a_address)
{
    // Binding to port 0 lets the kernel choose a port, and getsockname reads that choice back. The
    // socket is closed before returning, so the port is only likely to stay free; Responder
    // retries for that reason.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, a_address.c_str(), &addr.sin_addr);
    socklen_t n = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &n);
    close(fd);
    return ntohs(addr.sin_port);
}

// The responder with these arguments, its output to a_log.
pid_t Spawn(const std::vector<std::string>& a_args, const fs::path& a_log)
{
    // argv[0] is the responder path from the SNMP_RESPONDER build definition. The argv entries
    // point into args, so args must live until posix_spawn returns.
    std::vector<std::string> args{SNMP_RESPONDER};
    args.insert(args.end(), a_args.begin(), a_args.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's fd 1 is opened on the log, truncated at each spawn. The dup2 then copies that fd
    // 1 onto 2, so it must come after the open: standard output and standard error share one file.
    posix_spawn_file_actions_addopen(&actions, 1, a_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // The child gets the test's own environment. Its pid comes back through pid.
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The result of a run to its end: exitCode is -1 when the child did not exit normally (for
// example, it was killed by a signal), and output is the log's text.
struct Ended {
    int exitCode;
    std::string output;
};

Ended RunToEnd(const std::vector<std::string>& a_args, const fs::path& a_log)
{
    int status = 0;
    // Blocks with no timeout until the child ends. Its log is read only after that, so the output
    // is complete.
    waitpid(Spawn(a_args, a_log), &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(a_log)};
}

// A responder running until destroyed. Ready once its pid file is there.
class Responder {
public:
    // Readiness is the pid file, written into a_dir. Each try picks a fresh port and waits until
    // the pid file appears or the child ends. There are at most five tries; m_pid stays 0 when all
    // of them fail.
    Responder(const fs::path& a_dir, const std::string& a_first, const std::vector<std::string>& a_args)
        : m_pidFile(a_dir / "responder.pid")
    {
        // Another program may take the free port before the responder
        // binds it: then it ends, and the next port is tried.
        for (int nTry = 0; nTry < 5 && !m_pid; ++nTry) {
            m_port = FreePort(a_first);
            std::vector<std::string> args{"--first", a_first, "--port", std::to_string(m_port), "--pid-file",
                                          m_pidFile.string()};
            args.insert(args.end(), a_args.begin(), a_args.end());
            const pid_t pid = Spawn(args, a_dir / "responder.log");
            // With WNOHANG, waitpid returns 0 while the child still runs. Any other result means
            // it ended and has been reaped, so waiting stops without a pid file.
            while (!fs::exists(m_pidFile) && waitpid(pid, nullptr, WNOHANG) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Only a child that wrote its pid file counts as started; a child that ended leaves
            // m_pid at 0 and the loop goes on.
            if (fs::exists(m_pidFile))
                m_pid = pid;
        }
    }
    // Stops the responder, which is a no-op if Stop was already called.
    ~Responder() { Stop(); }

    // SIGTERM; the wait status of its end.
    int Stop()
    {
        // The result is -1 when there was nothing to stop.
        int status = -1;
        if (m_pid) {
            // Sends SIGTERM and then waits without a timeout. Clearing m_pid afterwards keeps a
            // second Stop, such as the destructor's, from signalling a reused pid.
            kill(m_pid, SIGTERM);
            waitpid(m_pid, &status, 0);
            m_pid = 0;
        }
        return status;
    }

    pid_t Pid() const { return m_pid; }
    std::uint16_t Port() const { return m_port; }
    const fs::path& PidFile() const { return m_pidFile; }

private:
    fs::path m_pidFile;
    pid_t m_pid = 0;
    std::uint16_t m_port = 0;
};

// All tests share one responder, started once per suite: seven addresses from kFirst, with the
// devices laser, host and inkjet in turn and every fourth address silent.
class SnmpResponderTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The directory name carries the test process id, so runs at the same time use separate
        // directories.
        s_dir = fs::temp_directory_path() / ("snmp-responder-test." + std::to_string(getpid()));
        fs::create_directories(s_dir);
        s_responder =
            new Responder(s_dir, kFirst, {"--count", "7", "--devices", "laser,host,inkjet", "--silent-every", "4"});
    }
    static void TearDownTestSuite()
    {
        // Deleting the responder stops it and waits for it before its directory and pid file are
        // removed.
        delete s_responder;
        fs::remove_all(s_dir);
    }
    void SetUp() override
    {
        // Each test stops at once, showing the responder's log, if the shared responder never
        // started.
        ASSERT_NE(s_responder->Pid(), 0) << ReadAll(s_dir / "responder.log");
        // It answers at once; only where nothing answers is the wait short.
        testagent::SetEnv("LUMET_SNMP_TIMEOUT_MS", "3000");
        // Both values are set again before every test because some tests lower them for their
        // silent cases; this keeps those low values from reaching later tests.
        testagent::SetEnv("LUMET_SNMP_RETRIES", "1");
    }

    // Sends a request of a_command with these variables (a NULL value
    // each, or the values of a set) to address a_index.
    static Pdu Ask(int a_index, int a_command, const std::vector<OVsnmpVarBind>& a_vars,
                   const char* a_community = "vestry")
    {
        const std::string peer = Address(a_index) + ":" + std::to_string(s_responder->Port());
        // Each request opens its own session and closes it after the blocking send, so no session
        // state carries from one request to the next.
        OVsnmpSession* session = OVsnmpOpen(a_community, peer.c_str(), OVSNMP_DEFAULT_RETRIES, 0,
                                            OVSNMP_DEFAULT_PORT, OVSNMP_DEFAULT_PORT, nullptr, nullptr);
        EXPECT_NE(session, nullptr);
        Pdu request(OVsnmpCreatePdu(a_command));
        for (const OVsnmpVarBind& var : a_vars) {
            // A NULL-typed binding is added as a null binding, as a get or get-next sends it; any
            // other type is sent with its value, as a set does.
            if (var.type == OVSNMP_NULL)
                OVsnmpAddNullVarBind(request.get(), var.oid, var.oid_length);
            else
                OVsnmpAddTypedVarBind(request.get(), var.oid, var.oid_length, var.type, var.val.string, var.val_len);
        }
        // The response is null when no answer came within the timeout and retries; OVsnmpErrno
        // then says why, as the silent-address test checks.
        Pdu response(OVsnmpBlockingSend(session, request.get()));
        OVsnmpClose(session);
        return response;
    }
    static Pdu Get(int a_index, const std::vector<Oid>& a_oids, const char* a_community = "vestry",
                   int a_command = OVSNMP_GET_REQ)
    {
        std::vector<OVsnmpVarBind> vars;
        for (const Oid& oid : a_oids) {
            OVsnmpVarBind var{};
            // The binding points at the Oid's own storage, so a_oids must outlive the request. It
            // does, because Ask runs before Get returns.
            var.oid = const_cast<std::uint32_t*>(oid.data());
            var.oid_length = static_cast<std::uint32_t>(oid.size());
            var.type = OVSNMP_NULL;
            vars.push_back(var);
        }
        return Ask(a_index, a_command, vars, a_community);
    }
    static std::string Text(const OVsnmpVarBind* a_var)
    {
        return a_var && a_var->val.string ? std::string(reinterpret_cast<char*>(a_var->val.string), a_var->val_len)
                                          : std::string("<none>");
    }
    // Gives "<no answer>" both for a missing response and for an error status; callers only
    // compare the result for equality.
    static std::string TextAt(int a_index, const char* a_oid)
    {
        Pdu response = Get(a_index, {ParseOid(a_oid)});
        return response && response->error_status == 0 ? Text(response->variables) : "<no answer>";
    }
    // Copies the binding's identifier into an Oid, so it can be compared after the response is
    // freed.
    static Oid OidOf(const OVsnmpVarBind* a_var) { return Oid(a_var->oid, a_var->oid + a_var->oid_length); }

    // The directory and responder shared by every test of the suite; both are set in
    // SetUpTestSuite.
    static inline fs::path s_dir;
    static inline Responder* s_responder = nullptr;
};

// A string variable of a set; a_text must outlive it.
OVsnmpVarBind StringVar(const Oid& a_oid, const std::string& a_text)
{
    // Nothing is copied: the binding points into a_oid and a_text.
    OVsnmpVarBind var{};
    var.oid = const_cast<std::uint32_t*>(a_oid.data());
    var.oid_length = static_cast<std::uint32_t>(a_oid.size());
    var.type = OVSNMP_OCTET_STRING;
    var.val.string = reinterpret_cast<std::uint8_t*>(const_cast<char*>(a_text.data()));
    var.val_len = static_cast<std::uint32_t>(a_text.size());
    return var;
}

// a_n is taken by non-const reference because val.integer points at it. It must outlive the
// request, and val_len 4 is its size in bytes.
OVsnmpVarBind IntegerVar(const Oid& a_oid, std::int32_t& a_n)
{
    OVsnmpVarBind var{};
    var.oid = const_cast<std::uint32_t*>(a_oid.data());
    var.oid_length = static_cast<std::uint32_t>(a_oid.size());
    var.type = OVSNMP_INTEGER;
    var.val.integer = &a_n;
    var.val_len = 4;
    return var;
}

// The devices repeat every three addresses, so index 4 is host (4 mod 3 = 1) and index 6 is laser
// (6 mod 3 = 0), like indexes 1 and 0.
TEST_F(SnmpResponderTest, EachAddressServesItsDeviceInEveryType)
{
    struct Case {
        int address;
        const char* oid;
        std::uint8_t type;
        std::string value;      // the bytes of a byte type
        std::uint32_t number;   // a number, or
        const char* objid;      // an identifier
    };
    const Case cases[] = {
        {0, "1.3.6.1.2.1.1.1.0", OVSNMP_OCTET_STRING, kLaserDescr, 0, nullptr},
        {1, "1.3.6.1.2.1.1.5.0", OVSNMP_OCTET_STRING, "fileserver", 0, nullptr},
        {2, "1.3.6.1.2.1.1.5.0", OVSNMP_OCTET_STRING, "IJ720-RECEPTION", 0, nullptr},
        {4, "1.3.6.1.2.1.1.5.0", OVSNMP_OCTET_STRING, "fileserver", 0, nullptr},
        {6, "1.3.6.1.2.1.1.1.0", OVSNMP_OCTET_STRING, kLaserDescr, 0, nullptr},
        {0, "1.3.6.1.2.1.2.2.1.6.1", OVSNMP_OCTET_STRING, std::string("\x02\x4c\x56\x10\x20\x0b", 6), 0, nullptr},
        {0, "1.3.6.1.2.1.4.20.1.3.127.0.0.1", OVSNMP_IPADDRESS, std::string("\xff\0\0\0", 4), 0, nullptr},
        {0, "1.3.6.1.2.1.1.7.0", OVSNMP_INTEGER, "", 72, nullptr},
        {0, "1.3.6.1.2.1.1.3.0", OVSNMP_TIMETICKS, "", 8712345, nullptr},
        {0, "1.3.6.1.2.1.2.2.1.10.1", OVSNMP_COUNTER, "", 18822310, nullptr},
        {0, "1.3.6.1.2.1.2.2.1.5.1", OVSNMP_GAUGE, "", 100000000, nullptr},
        {0, "1.3.6.1.2.1.1.2.0", OVSNMP_OBJECT_ID, "", 0, "1.3.6.1.4.1.32473.1.1.1.9800"},
        {0, "1.3.6.1.2.1.2.2.1.22.1", OVSNMP_OBJECT_ID, "", 0, "0.0"},
    };
    // For each case, the echoed identifier and type are checked. The value is then compared by its
    // kind: as an identifier, as bytes for an octet string or IP address, and otherwise as an
    // unsigned 32-bit number.
    for (const Case& c : cases) {
        SCOPED_TRACE(Address(c.address) + " " + c.oid);
        Pdu response = Get(c.address, {ParseOid(c.oid)});
        ASSERT_TRUE(response);
        EXPECT_EQ(response->error_status, 0);
        const OVsnmpVarBind* var = response->variables;
        ASSERT_TRUE(var && var->val.string);
        EXPECT_EQ(OidOf(var), ParseOid(c.oid));
        EXPECT_EQ(var->type, c.type);
        // For an object identifier, val_len is read as the number of sub-identifiers.
        if (c.objid)
            EXPECT_EQ(Oid(var->val.objid, var->val.objid + var->val_len), ParseOid(c.objid));
        else if (c.type == OVSNMP_OCTET_STRING || c.type == OVSNMP_IPADDRESS)
            EXPECT_EQ(Text(var), c.value);
        else
            EXPECT_EQ(*var->val.unsigned32, c.number);
    }
}

// sysName is asked twice, with sysDescr between. The answer must keep both the order and the
// duplicate, and its first value is the inkjet's name at index 2.
TEST_F(SnmpResponderTest, SeveralObjectsAreAnsweredInTheirOrder)
{
    const std::vector<Oid> asked{ParseOid("1.3.6.1.2.1.1.5.0"), ParseOid("1.3.6.1.2.1.1.1.0"),
                                 ParseOid("1.3.6.1.2.1.1.5.0")};
    Pdu response = Get(2, asked);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->error_status, 0);
    std::vector<Oid> oids;
    for (const OVsnmpVarBind* var = response->variables; var; var = var->next_variable)
        oids.push_back(OidOf(var));
    EXPECT_EQ(oids, asked);
    EXPECT_EQ(Text(response->variables), "IJ720-RECEPTION");
}

// Address 1 serves host, so the walk is expected to visit exactly one object per non-empty,
// non-'#' line of host.snmprec.
TEST_F(SnmpResponderTest, WalkVisitsEveryObjectInOrderAndEndsInNoSuchName)
{
    std::ifstream data(fs::path(LUMET_PRINTER_DATA) / "host.snmprec");
    std::size_t nObjects = 0;
    for (std::string line; std::getline(data, line);)
        nObjects += !line.empty() && line[0] != '#';
    ASSERT_GT(nObjects, 100u);

    Oid oid = ParseOid("1.3");
    std::size_t nWalked = 0;
    Pdu response;
    // The walk starts at 1.3, before every object. Each get-next must move strictly forward, and
    // the count is bounded, so a responder that loops fails the test instead of hanging it.
    for (;;) {
        response = Get(1, {oid}, "vestry", OVSNMP_GETNEXT_REQ);
        ASSERT_TRUE(response);
        if (response->error_status != 0)
            break;
        const Oid next = OidOf(response->variables);
        ASSERT_LT(oid, next) << "the walk went back";
        oid = next;
        ASSERT_LE(++nWalked, nObjects);
    }
    EXPECT_EQ(nWalked, nObjects);
    // After the last object, get-next answers noSuchName at index 1 and echoes the identifier that
    // was asked.
    EXPECT_EQ(response->error_status, OVSNMP_ERR_STATUS_NOSUCHNAME);
    EXPECT_EQ(response->error_index, 1);
    EXPECT_EQ(OidOf(response->variables), oid);

    // The end of the MIB in the second variable of a get-next names that one.
    response = Get(1, {ParseOid("1.3.6.1.2.1.1.1.0"), oid}, "vestry", OVSNMP_GETNEXT_REQ);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->error_status, OVSNMP_ERR_STATUS_NOSUCHNAME);
    EXPECT_EQ(response->error_index, 2);
}

TEST_F(SnmpResponderTest, MissingObjectIsNoSuchNameAtItsIndexWithTheRequestsVariables)
{
    // The missing object is second, so error_index is 2, counted from 1. The answer echoes all
    // three bindings with NULL values, not a partial answer.
    const std::vector<Oid> asked{ParseOid("1.3.6.1.2.1.1.1.0"), ParseOid("1.3.6.1.2.1.1.9.0"),
                                 ParseOid("1.3.6.1.2.1.1.5.0")};
    Pdu response = Get(0, asked);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->error_status, OVSNMP_ERR_STATUS_NOSUCHNAME);
    EXPECT_EQ(response->error_index, 2);
    std::vector<Oid> oids;
    for (const OVsnmpVarBind* var = response->variables; var; var = var->next_variable) {
        oids.push_back(OidOf(var));
        EXPECT_EQ(var->type, OVSNMP_NULL);
    }
    EXPECT_EQ(oids, asked);

    // A group is no object of its own.
    response = Get(0, {ParseOid("1.3.6.1.2.1.1")});
    ASSERT_TRUE(response);
    EXPECT_EQ(response->error_status, OVSNMP_ERR_STATUS_NOSUCHNAME);
    EXPECT_EQ(response->error_index, 1);
}

TEST_F(SnmpResponderTest, WrongCommunityAndSilentAddressGetNoAnswer)
{
    // A 300 ms timeout with no retries keeps each of the four unanswered cases short.
    testagent::SetEnv("LUMET_SNMP_TIMEOUT_MS", "300");
    testagent::SetEnv("LUMET_SNMP_RETRIES", "0");
    const struct {
        int address;
        const char* community;
    } cases[] = {{0, "public-x"}, {0, ""}, {3, "vestry"}, {3, "public"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Address(c.address) + " " + c.community);
        EXPECT_FALSE(Get(c.address, {ParseOid("1.3.6.1.2.1.1.1.0")}, c.community));
        EXPECT_EQ(OVsnmpErrno, OVSNMP_ERR_TIMEOUT);
    }
    // Nothing else is silent, and every community of the printers answers.
    for (const char* community : {"vestry", "public", "rivod"}) {
        // Index 3 is left out as the silent address, and index 1 is not asked.
        for (int address : {0, 2, 4, 5, 6})
            EXPECT_TRUE(Get(address, {ParseOid("1.3.6.1.2.1.1.1.0")}, community)) << address << " " << community;
    }
}

TEST_F(SnmpResponderTest, SetIsEchoedAndKeptForItsAddressOnly)
{
    const Oid sysName = ParseOid("1.3.6.1.2.1.1.5.0");
    const Oid warmUp = ParseOid("1.3.6.1.4.1.32473.1.2.2.3.1.1.3.1");
    const std::string name = "bench-node-0";
    std::int32_t nWarmUp = 60;
    // Sent with the community "public". name and nWarmUp must outlive the request because the
    // bindings point at them.
    Pdu response = Ask(0, OVSNMP_SET_REQ, {StringVar(sysName, name), IntegerVar(warmUp, nWarmUp)}, "public");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->error_status, 0);
    ASSERT_TRUE(response->variables && response->variables->next_variable);
    EXPECT_EQ(Text(response->variables), name);
    // A set answers by echoing both values.
    EXPECT_EQ(*response->variables->next_variable->val.integer, 60);

    EXPECT_EQ(TextAt(0, "1.3.6.1.2.1.1.5.0"), name);
    response = Get(0, {warmUp});
    ASSERT_TRUE(response && response->variables->val.integer);
    EXPECT_EQ(*response->variables->val.integer, 60);
    // The walk sees it too.
    response = Get(0, {ParseOid("1.3.6.1.2.1.1.4.0")}, "vestry", OVSNMP_GETNEXT_REQ);
    ASSERT_TRUE(response);
    EXPECT_EQ(Text(response->variables), name);

    // Address 6 serves the same device, untouched.
    EXPECT_EQ(TextAt(6, "1.3.6.1.2.1.1.5.0"), "LP9800C-2F");
    response = Get(6, {warmUp});
    ASSERT_TRUE(response && response->variables->val.integer);
    EXPECT_EQ(*response->variables->val.integer, 15);
}

// Each set carries a good sysLocation first, so afterwards the untouched location, description and
// name prove that a refused set applies none of its bindings.
TEST_F(SnmpResponderTest, RefusedSetChangesNothing)
{
    // Each set carries a good value for sysLocation first, then the refused one.
    const Oid sysLocation = ParseOid("1.3.6.1.2.1.1.6.0");
    const std::string moved = "moved";
    const Oid sysDescr = ParseOid("1.3.6.1.2.1.1.1.0");
    const Oid missing = ParseOid("1.3.6.1.2.1.1.9.0");
    const Oid sysName = ParseOid("1.3.6.1.2.1.1.5.0");
    std::int32_t n = 5;
    const struct {
        const char* what;
        OVsnmpVarBind refused;
        int status;
    } cases[] = {
        {"read-only", StringVar(sysDescr, moved), OVSNMP_ERR_STATUS_NOSUCHNAME},
        {"missing", StringVar(missing, moved), OVSNMP_ERR_STATUS_NOSUCHNAME},
        {"wrong type", IntegerVar(sysName, n), OVSNMP_ERR_STATUS_BADVALUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The refused binding is second in every case, so error_index is 2.
        Pdu response = Ask(2, OVSNMP_SET_REQ, {StringVar(sysLocation, moved), c.refused}, "public");
        ASSERT_TRUE(response);
        EXPECT_EQ(response->error_status, c.status);
        EXPECT_EQ(response->error_index, 2);
    }
    EXPECT_EQ(TextAt(2, "1.3.6.1.2.1.1.6.0"), "Reception");
    EXPECT_EQ(TextAt(2, "1.3.6.1.2.1.1.1.0"), "ORVAN IJ-720 Ethernet Print Server, firmware 2.05");
    EXPECT_EQ(TextAt(2, "1.3.6.1.2.1.1.5.0"), "IJ720-RECEPTION");
}

TEST_F(SnmpResponderTest, MapFollowsTheDevicesInTurnAndTheSilentOnes)
{
    // The map lists each address with its device in turn; the fourth one, index 3, is marked
    // silent.
    const Ended run = RunToEnd({"--first", kFirst, "--count", "7", "--port", "1", "--devices", "laser,host,inkjet",
                              "--silent-every", "4", "--print-map"},
                             s_dir / "map");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output,
              "127.77.0.1 laser\n127.77.0.2 host\n127.77.0.3 inkjet\n127.77.0.4 laser silent\n"
              "127.77.0.5 host\n127.77.0.6 inkjet\n127.77.0.7 laser\n");
}

// With --changing-every, an answering printer's critical alert comes and
// goes with the period, each printer in its own phase; silent ones stay
// silent and the map says which change.
TEST_F(SnmpResponderTest, ChangingPrintersAlertComesAndGoes)
{
    // A second responder on 127.77.1.x, in its own directory, so its pid file and log stay apart
    // from the suite's.
    const fs::path dir = s_dir / "changing";
    fs::create_directories(dir);
    // It has three laser addresses; the third is silent, and the answering ones change every
    // second.
    Responder changing(dir, "127.77.1.1",
                       {"--count", "3", "--devices", "laser", "--silent-every", "3", "--changing-every", "1",
                        "--change-seconds", "1"});
    ASSERT_NE(changing.Pid(), 0) << ReadAll(dir / "responder.log");
    // Returns -2 for no answer, -1 for an error status or a missing value, and otherwise the
    // alert's integer value.
    auto severity = [&](int a_index) {
        const std::string peer = "127.77.1." + std::to_string(1 + a_index) + ":" + std::to_string(changing.Port());
        OVsnmpSession* session = OVsnmpOpen("vestry", peer.c_str(), OVSNMP_DEFAULT_RETRIES, 0, OVSNMP_DEFAULT_PORT,
                                            OVSNMP_DEFAULT_PORT, nullptr, nullptr);
        const Oid oid = ParseOid("1.3.6.1.2.1.43.18.1.1.2.1.99");
        Pdu request(OVsnmpCreatePdu(OVSNMP_GET_REQ));
        OVsnmpAddNullVarBind(request.get(), oid.data(), static_cast<std::uint32_t>(oid.size()));
        Pdu response(OVsnmpBlockingSend(session, request.get()));
        OVsnmpClose(session);
        if (!response)
            return -2;  // no answer
        if (response->error_status != 0 || !response->variables || !response->variables->val.integer)
            return -1;  // no such alert
        return *response->variables->val.integer;
    };
    std::set<int> seen[2];
    // Polls both answering printers up to 40 times, 100 ms apart, until each has shown two
    // different results.
    for (int i = 0; i < 40 && (seen[0].size() < 2 || seen[1].size() < 2); ++i) {
        for (int a : {0, 1})
            seen[a].insert(severity(a));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (int a : {0, 1})
        EXPECT_EQ(seen[a], (std::set<int>{-1, 3})) << a;
    // Lowered so the silent address's timeout comes quickly; SetUp sets the values again before
    // the next test.
    testagent::SetEnv("LUMET_SNMP_TIMEOUT_MS", "300");
    testagent::SetEnv("LUMET_SNMP_RETRIES", "0");
    EXPECT_EQ(severity(2), -2);
    // Run without --change-seconds; the map marks each answering address as changing and the third
    // as silent.
    const Ended run = RunToEnd({"--first", "127.77.1.1", "--count", "3", "--port", "1", "--devices", "laser",
                                "--silent-every", "3", "--changing-every", "1", "--print-map"},
                               dir / "map");
    EXPECT_EQ(run.output, "127.77.1.1 laser changing\n127.77.1.2 laser changing\n127.77.1.3 laser silent\n");
}

TEST_F(SnmpResponderTest, BadStartIsReportedAndFails)
{
    const fs::path data = s_dir / "data";
    fs::create_directories(data);
    std::ofstream(data / "twice.snmprec") << "1.3.6.1.2.1.1.1.0|4|a\n1.3.6.1.2.1.1.1.0|4|b\n";
    std::ofstream(data / "badline.snmprec") << "# comment\n1.3.6.1.2.1.1.1.0|2|twelve\n";
    std::ofstream(data / "badtype.snmprec") << "1.3.6.1.2.1.1.1.0|70|1\n";
    // The suite responder's port is reused. The last case binds kFirst at it while the shared
    // responder holds it, so that start fails with "Address already in use".
    const std::string port = std::to_string(s_responder->Port());
    const std::string here = "127.77.1.1";
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"--first", here, "--count", "2"}, 2, "--first, --count and --port are needed"},
        {{"--first", "10.0.0.1", "--count", "2", "--port", port}, 2, "loopback"},
        {{"--first", here, "--count", "0", "--port", port}, 2, "bad value for --count"},
        {{"--first", "127.255.255.255", "--count", "2", "--port", port}, 2, "runs past"},
        {{"--first", here, "--count", "2", "--port", port, "--silent-every", "1"}, 2, "--silent-every"},
        {{"--first", here, "--count", "2", "--port", port, "--frobnicate", "1"}, 2, "unknown option --frobnicate"},
        {{"--first", here, "--count", "2", "--port", port, "--devices", "laser,nosuch"}, 1, "nosuch.snmprec"},
        {{"--first", here, "--count", "2", "--port", port, "--data", data.string(), "--devices", "twice"}, 1,
         "1.3.6.1.2.1.1.1.0 twice"},
        {{"--first", here, "--count", "2", "--port", port, "--data", data.string(), "--devices", "badline"}, 1,
         "badline.snmprec:2: bad value for type 2"},
        {{"--first", here, "--count", "2", "--port", port, "--data", data.string(), "--devices", "badtype"}, 1,
         "bad value for type 70"},
        {{"--first", kFirst, "--count", "2", "--port", port}, 1, "127.77.0.1:" + port + ": Address already in use"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& arg : c.args)
            line += arg + " ";
        SCOPED_TRACE(line);
        // Every case writes the same log. Spawn truncates it at each run, so each run's output
        // stands alone.
        const Ended run = RunToEnd(c.args, s_dir / "bad-start.log");
        // Exit code 2 is expected for the option errors and 1 for the data and address errors.
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

TEST_F(SnmpResponderTest, TermEndsItCleanlyAndRemovesThePidFile)
{
    const fs::path dir = s_dir / "term";
    fs::create_directories(dir);
    // A separate responder with a single address, so stopping it leaves the shared one running.
    Responder other(dir, "127.77.2.1", {"--count", "1"});
    ASSERT_NE(other.Pid(), 0) << ReadAll(dir / "responder.log");
    // Stop sends SIGTERM and returns waitpid's status; WIFEXITED is false if a signal ended the
    // responder.
    const int status = other.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The responder itself must remove its pid file when it ends on SIGTERM.
    EXPECT_FALSE(fs::exists(other.PidFile()));
}

} // namespace
