// How Mapwick reads a printer: with the site's credentials in the order the
// settings give, the SNMP version that answered remembered per printer so
// that the next read tries it first. With nothing configured it is the one
// community read it always was. Portable.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "MibRequest.h"
#include "SnmpSecurity.h"

// The SNMP version each printer answered last, by address. Kept per map in
// a file of its own beside the map info file ("<map>.snmp"), whose bytes
// this never touches.
class CPrinterVersions {
public:
    // 0 when none is known.
    int Get(const std::string& a_strAddress) const;
    void Set(const std::string& a_strAddress, int a_nVersion);
    void Clear();
    bool IsEmpty() const;
    // One "ADDRESS VERSION" line per printer, in address order.
    std::string Text() const;
    // Lines that are not "ADDRESS 1" or "ADDRESS 3" are passed over.
    void Read(std::string_view a_text);

private:
    mutable std::mutex m_lock;
    std::map<std::string, int> m_versions;
};

// What one read of a printer came to.
struct CAccessOutcome {
    bool bAnswered = false;
    int nVersion = 0;        // the version that answered
    int nRefusal = 0;        // the platform error of a refusal of the credentials, if any
};

// Reads a printer with each version of the settings in turn until one
// answers: a_read makes the exchanges of one reading on the request (set up
// but for its credentials) and says whether the printer answered. The
// version that answered is remembered when a profile is configured (with
// none there is only the community, and nothing to remember).
template <class TRead>
CAccessOutcome ReadPrinter(const CSnmpSecurity& a_security, CPrinterVersions& a_versions,
                           const std::string& a_strAddress, CMibRequest& a_request, TRead a_read)
{
    CAccessOutcome outcome;
    for (int nVersion : a_security.Versions(a_versions.Get(a_strAddress))) {
        a_security.Apply(a_request, nVersion, a_security.strReadCommunity);
        if (a_read(a_request)) {
            outcome.bAnswered = true;
            outcome.nVersion = nVersion;
            if (a_security.HasProfile())
                a_versions.Set(a_strAddress, nVersion);
            return outcome;
        }
        if (a_request.IsCancelled())
            break;
        if (IsCredentialRefusal(a_request.GetPlatformError()))
            outcome.nRefusal = a_request.GetPlatformError();
    }
    return outcome;
}
