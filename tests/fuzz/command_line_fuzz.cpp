// libFuzzer target for Vigilo's command line, which anyone who starts the
// program writes. Beyond not crashing: quoting each token gives the same
// tokens back, an accepted address is in its normal form, an accepted
// device index is never 0, and every error has its message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "AddressNet.h"
#include "CommandLine.h"

namespace {

void Check(bool a_b)
{
    if (!a_b)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_pb, std::size_t a_n)
{
    const std::string text(reinterpret_cast<const char*>(a_pb), a_n);
    const std::vector<std::string> tokens = TokenizeCommandLine(text);
    std::string quoted;
    bool bQuotable = true;
    for (const std::string& token : tokens) {
        bQuotable = bQuotable && token.find_first_of("\"'") == std::string::npos;
        quoted += " \"" + token + "\"";
    }
    if (bQuotable)
        Check(TokenizeCommandLine(quoted) == tokens);

    const CCommandLine line = ParseVigiloCommandLine(text);
    Check((line.error == CommandLineError::None) == CommandLineMessage(line, "Bad address.\r\n%s").empty());
    if (line.error == CommandLineError::None) {
        Check(line.options.nDeviceIndex != 0);
        if (line.options.nAddressKind == addressIp)
            Check(CAddressIp(line.options.strAddress).Format() == line.options.strAddress);
        else
            Check(line.options.nAddressKind == addressIpx &&
                  CAddressIpx(line.options.strAddress).Format() == line.options.strAddress);
    }
    return 0;
}
