/*
 * Builds one platform-library get of sysDescr.0, using the SNMPv3 profile when one is set or else
 * the read community. It runs the get synchronously and turns the outcome into a sentence from the
 * string table. Success texts fill their %s slots with the security level name and the
 * description. Known platform error codes map to fixed messages, and any other code gets a generic
 * message carrying the library's error text. A resynchronisation note is appended after either
 * outcome.
 */
#include "SecurityTest.h"

#include "AddressNet.h"
#include "OVsnmp.h"

namespace {

constexpr unsigned kIdsAnsweredV3 = 3010;
constexpr unsigned kIdsAnsweredV1 = 3011;
constexpr unsigned kIdsWrongDigest = 3012;
constexpr unsigned kIdsUnknownUser = 3013;
constexpr unsigned kIdsSecurityLevel = 3014;
constexpr unsigned kIdsDecryption = 3015;
constexpr unsigned kIdsUnknownContext = 3016;
constexpr unsigned kIdsNoAnswer = 3017;
constexpr unsigned kIdsFailed = 3018;
constexpr unsigned kIdsResynchronised = 3019;
constexpr unsigned kIdsNotAnAddress = 3020;

// Replaces only the first %s, and a format without one comes back unchanged; the SNMPv3 success
// text is therefore filled in two passes, level first and description second.
std::string WithText(std::string a_format, const std::string& a_text)
{
    const std::size_t at = a_format.find("%s");
    if (at != std::string::npos)
        a_format.replace(at, 2, a_text);
    return a_format;
}

// Any level other than the two listed, including unexpected values, is named noAuthNoPriv.
const char* LevelName(int a_nLevel)
{
    switch (a_nLevel) {
    case OVSNMP_SEC_PRIV: return "authPriv";
    case OVSNMP_SEC_AUTH: return "authNoPriv";
    default: return "noAuthNoPriv";
    }
}

} // namespace

std::string RunSecurityTest(const CSnmpSecurity& a_security, const std::string& a_strAddress,
                            const IStringTable& a_strings, OVsnmpCancel* a_pCancel)
{
    // Strips an optional :port before validating, and an address without a colon is taken whole.
    // Only IP is checked, so an IPX address gives the not-an-address text.
    const std::string host = a_strAddress.substr(0, a_strAddress.find(':'));
    if (!CAddressIp(host).IsValid())
        return a_strings.Load(kIdsNotAnAddress);
    CMibRequest request;
    request.SetIpAddress(a_strAddress);
    request.SetAccessMode(accessPlatform);
    request.SetCancel(a_pCancel);
    const bool bV3 = a_security.HasProfile();
    // Version 3 when a profile exists, otherwise version 1 with the read community.
    a_security.Apply(request, bV3 ? 3 : 1, a_security.strReadCommunity);
    request.Values().emplace_back(CObjectId("1.3.6.1.2.1.1.1.0"));
    request.Load();
    std::string text;
    if (!request.GetErrorFlag()) {
        std::string descr;
        request.Values().front().GetText(descr);
        text = bV3 ? WithText(WithText(a_strings.Load(kIdsAnsweredV3), LevelName(a_security.usm.nLevel)), descr)
                   : WithText(a_strings.Load(kIdsAnsweredV1), descr);
    } else {
        switch (request.GetPlatformError()) {
        case OVSNMP_ERR_WRONG_DIGEST: text = a_strings.Load(kIdsWrongDigest); break;
        case OVSNMP_ERR_UNKNOWN_USER: text = a_strings.Load(kIdsUnknownUser); break;
        case OVSNMP_ERR_UNSUPPORTED_SEC_LEVEL: text = a_strings.Load(kIdsSecurityLevel); break;
        case OVSNMP_ERR_DECRYPTION: text = a_strings.Load(kIdsDecryption); break;
        case OVSNMP_ERR_UNKNOWN_CONTEXT: text = a_strings.Load(kIdsUnknownContext); break;
        // A timeout and a zero platform code both read as no answer.
        case OVSNMP_ERR_TIMEOUT:
        case OVSNMP_ERR_NONE: text = a_strings.Load(kIdsNoAnswer); break;
        default:
            text = WithText(a_strings.Load(kIdsFailed), MibPlatformErrorText(request.GetPlatformError()));
            break;
        }
    }
    // Checked after success and failure alike, so the note can also follow an error text.
    if (request.GetV3Events().bResynchronised)
        text += a_strings.Load(kIdsResynchronised);
    return text;
}
