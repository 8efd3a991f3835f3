// The credentials the programs read printers with: a community, or the
// site's SNMPv3 profile, in the order the settings give. With nothing
// configured every request is the community request it always was.
#pragma once

#include <string>
#include <vector>

#include "Communities.h"
#include "MibRequest.h"

struct CSnmpSecurity {
    std::string strReadCommunity = kReadCommunity;      // Mapwick's reads
    std::string strStatusCommunity = kStatusCommunity;  // what Mapwick gives the status window
    int nFirstVersion = 1;                              // 1 or 3
    bool bAllowV1 = true;                               // SNMPv1 when SNMPv3 is not answered
    bool bV3TrapsOnly = false;                          // notifications of SNMPv1/v2c are dropped
    CMibUsm usm;                                        // no user: no profile

    bool HasProfile() const { return !usm.user.empty(); }
    bool operator==(const CSnmpSecurity&) const = default;
    // The versions to try for a printer, in order: the one it answered last
    // (0: none known) when it is still allowed, then the configured first,
    // then the other. SNMPv3 needs a profile; SNMPv1 is left out when it is
    // not allowed and a profile exists.
    std::vector<int> Versions(int a_nLast) const;
    // Sets a request to read as a_nVersion: SNMPv3 with the profile, else
    // SNMPv1 with a_community.
    void Apply(CMibRequest& a_request, int a_nVersion, const std::string& a_community) const;
};

// Whether a platform error (CMibRequest::GetPlatformError) says that the
// printer refused the credentials, rather than that it did not answer.
bool IsCredentialRefusal(int a_nPlatformError);

// What keeps a profile from being used, for the dialog that edits it.
enum class ProfileProblem {
    None,
    NoUser,
    UserTooLong,       // more than 32 characters
    NoAuthProtocol,
    ShortAuthPass,     // fewer than 8 characters
    NoPrivProtocol,
    ShortPrivPass,
    DesPrivacy,        // refused: obsolete, and not in the system's crypto
};
ProfileProblem CheckProfile(const CMibUsm& a_usm);
