/*
 * Chooses the order of SNMP versions to try for a printer, sets a request's credentials for one of
 * them, and classifies platform errors and SNMPv3 profiles; CheckProfile reports only the first
 * problem it finds.
 */
#include "SnmpSecurity.h"

#include <algorithm>

#include "OVsnmp.h"

std::vector<int> CSnmpSecurity::Versions(int a_nLast) const
{
    if (!HasProfile())
        return {1};
    // nFirstVersion 3 gives {3, 1}; any other value gives {1, 3}.
    std::vector<int> versions{nFirstVersion == 3 ? 3 : 1, nFirstVersion == 3 ? 1 : 3};
    if (!bAllowV1)
        versions.erase(std::remove(versions.begin(), versions.end(), 1), versions.end());
    const auto last = std::find(versions.begin(), versions.end(), a_nLast);
    // Moves a_nLast to the front while the others keep their order: {3, 1} with 1 gives {1, 3},
    // and 0 or a removed version changes nothing.
    if (last != versions.end())
        std::rotate(versions.begin(), last, last + 1);
    return versions;
}

void CSnmpSecurity::Apply(CMibRequest& a_request, int a_nVersion, const std::string& a_community) const
{
    a_request.SetCommunity(a_community);
    // The community is set for every version; version 3 without a profile runs with the USM
    // cleared.
    if (a_nVersion == 3 && HasProfile())
        a_request.SetUsm(usm);
    else
        a_request.ClearUsm();
}

bool IsCredentialRefusal(int a_nPlatformError)
{
    switch (a_nPlatformError) {
    case OVSNMP_ERR_UNSUPPORTED_SEC_LEVEL:
    case OVSNMP_ERR_UNKNOWN_USER:
    case OVSNMP_ERR_WRONG_DIGEST:
    case OVSNMP_ERR_DECRYPTION:
    case OVSNMP_ERR_UNKNOWN_CONTEXT:
    case OVSNMP_ERR_UNSUPPORTED_PROTOCOL:
        return true;
    default:
        return false;
    }
}

ProfileProblem CheckProfile(const CMibUsm& a_usm)
{
    if (a_usm.user.empty())
        return ProfileProblem::NoUser;
    if (a_usm.user.size() > 32)
        return ProfileProblem::UserTooLong;
    if (a_usm.nLevel >= OVSNMP_SEC_AUTH) {
        if (a_usm.nAuth < OVSNMP_AUTH_MD5 || a_usm.nAuth > OVSNMP_AUTH_SHA512)
            return ProfileProblem::NoAuthProtocol;
        if (a_usm.authPass.size() < 8)
            return ProfileProblem::ShortAuthPass;
    }
    // Only AES-128 passes; DES gets a problem of its own.
    if (a_usm.nLevel == OVSNMP_SEC_PRIV) {
        if (a_usm.nPriv == OVSNMP_PRIV_DES)
            return ProfileProblem::DesPrivacy;
        if (a_usm.nPriv != OVSNMP_PRIV_AES128)
            return ProfileProblem::NoPrivProtocol;
        if (a_usm.privPass.size() < 8)
            return ProfileProblem::ShortPrivPass;
    }
    return ProfileProblem::None;
}
