// What the registration search asks of one node: is it one of the maker's
// printers (its device description), did the platform SNMP library reach
// it, and which marking technology it has. Portable: plain requests over
// either transport.
#pragma once

#include <cstdint>
#include <string>

struct OVsnmpCancel;
struct CSnmpSecurity;
class CPrinterVersions;

// One object to test.
struct CSearchObject {
    // On entry: the node supports SNMP ("isSNMPSupported"); after a
    // positive test: the platform SNMP library answered.
    bool bPlatform = false;
    // IP (dotted) or IPX (network:node); empty: not tested.
    std::string strAddress;
    // The submap the symbol was found on; 0 when the search is not per submap.
    std::uint32_t nSubmap = 0;
    std::int32_t nDeviceIndex = 1;
    // prtMarkerMarkTech; 0 until read, 2 when the read failed.
    std::int32_t nMarkerTech = 0;
    // Ends the object's requests when set (the search is being stopped).
    OVsnmpCancel* pCancel = nullptr;
    // The credentials to read with and the versions printers answered
    // (not owned); none: the fixed read community.
    const CSnmpSecurity* pSecurity = nullptr;
    CPrinterVersions* pVersions = nullptr;
};

// hrDeviceDescr names the maker. On success the platform flag tells whether
// the platform library answered and the printer does not sit behind the
// maker's external interface, and answers the current operator too.
bool checkPrinter(CSearchObject& a_object);
// prtGeneralCurrentOperator answered through the platform library.
bool checkOperator(const CSearchObject& a_object);
// The marker's technology (2 when it cannot be read).
void loadMarkerTech(CSearchObject& a_object);
