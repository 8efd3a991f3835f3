// Vigilo's command line: tokens with quotes, options in any case, the value
// an option takes whatever it looks like, the messages, the address in its
// normal form, the requests made with the settings and the single-instance
// names built from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "StatusWindowName.h"
#include "VigiloSettings.h"

namespace {

const char kBadAddress[] = "Bad address.\r\n%s";

TEST(VigiloCommandLine, Tokens)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", {}},
        {" \t\r\n", {}},
        {"/H 2 /C public 192.168.1.20", {"/H", "2", "/C", "public", "192.168.1.20"}},
        {"  /c\t\"my community\"\r\n'10.0.0.1'", {"/c", "my community", "10.0.0.1"}},
        {"\"open to the end", {"open to the end"}},
        {"\"mixed' x", {"mixed", "x"}},         // either quote closes
        {"\"\" a", {"", "a"}},                  // an empty quoted token
        {"ab\"c d", {"ab\"c", "d"}},            // a quote inside a token is kept
        {"\"a\"b", {"a", "b"}},                 // the closing quote ends the token
    };
    for (const Case& c : cases)
        EXPECT_EQ(TokenizeCommandLine(c.text), c.tokens) << c.text;
}

TEST(VigiloCommandLine, OptionsAndTheirValues)
{
    struct Case {
        const char* text;
        CommandLineError error;
        std::string address;
        MibAddressKind kind;
        std::string community;
        MibAccessMode mode;
        std::int32_t index;
        std::string message;
    } cases[] = {
        {"", CommandLineError::BadAddress, "", addressNone, "vestry", accessPlatform, 0, "Bad address.\r\n"},
        {"/h 2 /c public 192.168.1.20", CommandLineError::None, "192.168.1.20", addressIp, "public", accessPlatform,
         2, ""},
        {"/G /C rivod /H 1 /AD 1a-00a0c9123456", CommandLineError::None, "1A:00A0C9123456", addressIpx, "rivod",
         accessGateway, 1, ""},
        {" /g /c rivod /h 3 /ad 192.168.001.020", CommandLineError::None, "192.168.1.20", addressIp, "rivod",
         accessGateway, 3, ""},
        {"10.0.0.1", CommandLineError::None, "10.0.0.1", addressIp, "vestry", accessPlatform, 1, ""},
        {"10.0.0.1 /H 0", CommandLineError::None, "10.0.0.1", addressIp, "vestry", accessPlatform, 1, ""},
        {"10.0.0.1 /H abc", CommandLineError::None, "10.0.0.1", addressIp, "vestry", accessPlatform, 1, ""},
        {"10.0.0.1 /H 7x", CommandLineError::None, "10.0.0.1", addressIp, "vestry", accessPlatform, 7, ""},
        {"10.0.0.1 /H -2", CommandLineError::None, "10.0.0.1", addressIp, "vestry", accessPlatform, -2, ""},
        // A value is the next token whatever it looks like; a later one wins.
        {"/C /H 10.0.0.1", CommandLineError::None, "10.0.0.1", addressIp, "/H", accessPlatform, 1, ""},
        {"10.0.0.1 /AD 10.0.0.2 /c a /C b", CommandLineError::None, "10.0.0.2", addressIp, "b", accessPlatform, 1,
         ""},
        {"/AD", CommandLineError::NoAddress, "", addressNone, "vestry", accessPlatform, 0, "Input NetworkAddress"},
        {"10.0.0.1 /C", CommandLineError::NoCommunity, "10.0.0.1", addressNone, "vestry", accessPlatform, 0,
         "Input CommunityName"},
        {"10.0.0.1 /H", CommandLineError::NoDeviceIndex, "10.0.0.1", addressNone, "vestry", accessPlatform, 0,
         "Input hrDeviceIndex Number"},
        {"10.0.0.1 /X /H 2", CommandLineError::UnknownOption, "10.0.0.1", addressNone, "vestry", accessPlatform, 0,
         "Unknown Option: /X"},
        {"192.168.1.300", CommandLineError::BadAddress, "192.168.1.300", addressNone, "vestry", accessPlatform, 0,
         "Bad address.\r\n192.168.1.300"},
        // The typed text is put in as it is, never read as a format.
        {"%s%n%x", CommandLineError::BadAddress, "%s%n%x", addressNone, "vestry", accessPlatform, 0,
         "Bad address.\r\n%s%n%x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CCommandLine line = ParseVigiloCommandLine(c.text);
        EXPECT_EQ(line.error, c.error);
        EXPECT_EQ(line.options.strAddress, c.address);
        EXPECT_EQ(line.options.nAddressKind, c.kind);
        EXPECT_EQ(line.options.strCommunity, c.community);
        EXPECT_EQ(line.options.nAccessMode, c.mode);
        EXPECT_EQ(line.options.nDeviceIndex, c.index);
        EXPECT_EQ(CommandLineMessage(line, kBadAddress), c.message);
    }
}

TEST(VigiloCommandLine, IndexNumbersAreClampedNotWrapped)
{
    EXPECT_EQ(LeadingDecimal("2147483647"), INT32_MAX);
    EXPECT_EQ(LeadingDecimal("4294967297"), INT32_MAX);
    EXPECT_EQ(LeadingDecimal("-99999999999999999999"), INT32_MIN);
    EXPECT_EQ(LeadingDecimal("+5"), 5);
    EXPECT_EQ(LeadingDecimal("-"), 0);
}

// A request made with the settings reaches the printer the command line
// named, as the kind of address it was found to be, whichever way an IPX
// address was written.
TEST(VigiloCommandLine, RequestsTakeTheSettings)
{
    for (const char* text : {"/c public 192.168.001.020", "/G /C rivod 1a-00a0c9123456", "/AD 1a.00a0c9123456",
                             "BEEF:0080ABCDEF01 /H 2"}) {
        SCOPED_TRACE(text);
        const CCommandLine line = ParseVigiloCommandLine(text);
        ASSERT_EQ(line.error, CommandLineError::None);
        CMibRequest request;
        ApplyVigiloSettings(line.options, request);
        EXPECT_EQ(request.GetAddressKind(), line.options.nAddressKind);
        EXPECT_EQ(request.GetAddress(), line.options.strAddress);
        EXPECT_EQ(request.GetCommunity(), line.options.strCommunity);
        EXPECT_EQ(request.GetAccessMode(), line.options.nAccessMode);
    }
}

// /V3 takes the stored profile for requests through the platform library;
// through the gateway, which speaks SNMPv1 only, the community stays.
TEST(VigiloCommandLine, V3TakesTheProfileExceptThroughTheGateway)
{
    struct Case {
        const char* text;
        bool bV3;
    };
    for (const Case& c : {Case{"/v3 /H 2 192.168.1.20", true}, Case{"/V3 /G 192.168.1.20", false},
                          Case{"/C public 192.168.1.20", false}}) {
        SCOPED_TRACE(c.text);
        CCommandLine line = ParseVigiloCommandLine(c.text);
        ASSERT_EQ(line.error, CommandLineError::None);
        line.options.usm.user = "printer-admin";
        CMibRequest request;
        ApplyVigiloSettings(line.options, request);
        EXPECT_EQ(request.IsV3(), c.bV3);
    }
}

TEST(VigiloCommandLine, SingleInstanceNames)
{
    const CCommandLine line = ParseVigiloCommandLine("/h 2 /c public 192.168.001.020");
    ASSERT_EQ(line.error, CommandLineError::None);
    EXPECT_EQ(StatusWindowObjectName(kStatusWindowMutexPrefix, line.options.strAddress, line.options.nDeviceIndex),
              "Vigilo_Mutex_192.168.1.20_2");
    EXPECT_EQ(StatusWindowObjectName(kStatusWindowMapPrefix, "1A:00A0C9123456", 1), "Vigilo_Hwnd_1A.00A0C9123456_1");
}

} // namespace
