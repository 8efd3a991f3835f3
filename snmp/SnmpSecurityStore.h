// The SNMP credentials in the registry ("Security" under the product key).
// The pass phrases are kept only as blobs the system protects for this
// machine (DPAPI, machine scope): any account of the station reads them
// back, so that Mapwick (the platform's account) and Vigilo (the user's)
// share one profile, but a copy of the value taken to another machine, or
// read by another program of another machine, is of no use.
#pragma once

#include <string>

#include "SnmpSecurity.h"

// The settings; a missing value reads as its default, and a pass phrase
// that does not unprotect reads as empty (the profile then fails, and says
// so, instead of using something else).
CSnmpSecurity LoadSnmpSecurity();
// Writes every setting; false when the key cannot be opened for writing or
// a value cannot be written or protected.
bool SaveSnmpSecurity(const CSnmpSecurity& a_security);

// A text protected for this machine, and back; false on failure.
bool ProtectForMachine(const std::string& a_plain, std::string& a_blob);
bool UnprotectForMachine(const std::string& a_blob, std::string& a_plain);
