// The SNMP Security dialog's Test: one get of a printer's sysDescr with the
// credentials as they stand in the dialog (SNMPv3 when a profile is set,
// else the read community), told in words. Portable; the dialog runs it in
// a thread of its own.
#pragma once

#include <string>

#include "SnmpSecurity.h"
#include "StringTable.h"

// Runs the test against a_strAddress (an IP address, optionally with
// ":port") and returns what a person reads. Ends early when a_pCancel is set.
std::string RunSecurityTest(const CSnmpSecurity& a_security, const std::string& a_strAddress,
                            const IStringTable& a_strings, struct OVsnmpCancel* a_pCancel = nullptr);
