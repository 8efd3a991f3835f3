/*
 * Probes one search object over SNMP. Each probe builds a CMibRequest for the object's address,
 * and Get hands it to ReadPrinter with the object's credentials and printer versions, loading one
 * OID per attempt. checkPrinter reads the device description at the object's device index and sets
 * the platform flag, asking checkOperator when the platform library answered. loadMarkerTech first
 * reads the default marker index, then uses it as the last index of the marking-technology OID.
 * All results go back into the CSearchObject the caller owns.
 */
#include "SearchProbe.h"

#include "MibRequest.h"
#include "PrinterAccess.h"
#include "PrinterIdent.h"
#include "PrinterMib.h"

namespace {

// Stored in nMarkerTech when the technology read gives no integer; it is also the starting value
// of that read.
constexpr std::int32_t kMarkTechUnknown = 2;

// A request for the object's address; false when the text is neither kind.
bool SetUp(CMibRequest& a_request, const CSearchObject& a_object, MibAccessMode a_nMode)
{
    // Fails when the address text is neither IP nor IPX, so no request is sent and the caller
    // reports failure.
    if (!SetRequestAddress(a_request, a_object.strAddress))
        return false;
    a_request.SetAccessMode(a_nMode);
    a_request.SetCancel(a_object.pCancel);
    return true;
}

MibAccessMode ModeOf(const CSearchObject& a_object)
{
    // An object not marked platform is read only through the gateway; a marked one tries the
    // platform library first.
    return a_object.bPlatform ? accessPlatformFirst : accessGateway;
}

// One get of a_oid, with the object's credentials in their order; false
// when the request could not be set up.
bool Get(CMibRequest& a_request, const CSearchObject& a_object, MibAccessMode a_nMode, CObjectId a_oid)
{
    // Function-local statics, shared by every call and thread, used when the object carries no
    // credentials or no version table.
    static const CSnmpSecurity s_defaults;
    static CPrinterVersions s_none;
    if (!SetUp(a_request, a_object, a_nMode))
        return false;
    ReadPrinter(a_object.pSecurity ? *a_object.pSecurity : s_defaults, a_object.pVersions ? *a_object.pVersions : s_none,
                a_object.strAddress, a_request, [&](CMibRequest& a_r) {
                    a_r.SetAccessMode(a_nMode);
                    a_r.Values().clear();
                    a_r.Values().emplace_back(a_oid);
                    a_r.Load();
                    return a_r.GetErrorFlag() == 0;
                });
    // True whenever the request was set up, whatever the read gave; callers judge the outcome from
    // the request's values and access mode.
    return true;
}

CObjectId WithIndex(const char* a_pszOid, std::int32_t a_nIndex)
{
    CObjectId oid(a_pszOid);
    // Example: a device index of 1 appends .1 to the column OID.
    oid.Append(static_cast<std::uint32_t>(a_nIndex));
    return oid;
}

} // namespace

bool checkPrinter(CSearchObject& a_object)
{
    if (a_object.strAddress.empty())
        return false;
    CMibRequest request;
    if (!Get(request, a_object, ModeOf(a_object), WithIndex(kOidDeviceDescr, a_object.nDeviceIndex)) ||
        request.Values().empty())
        return false;
    const CMibValue& description = request.Values().front();
    if (!IsMakerPrinter(description))
        return false;
    // The access mode left on the request after the read shows which transport answered;
    // accessPlatform means the platform library did.
    a_object.bPlatform = request.GetAccessMode() == accessPlatform;
    if (IsExternalInterface(description))
        a_object.bPlatform = false;
    if (a_object.bPlatform)
        a_object.bPlatform = checkOperator(a_object);
    return true;
}

bool checkOperator(const CSearchObject& a_object)
{
    CMibRequest request;
    return Get(request, a_object, accessPlatformFirst, WithIndex(kOidCurrentOperator, a_object.nDeviceIndex)) &&
           request.GetAccessMode() == accessPlatform;
}

void loadMarkerTech(CSearchObject& a_object)
{
    std::int32_t nMarker = 0;
    CMibRequest index;
    if (Get(index, a_object, ModeOf(a_object), WithIndex(kOidMarkerDefaultIndex, a_object.nDeviceIndex)) &&
        !index.Values().empty())
        index.Values().front().GetInteger(nMarker);
    CObjectId oid = WithIndex(kOidMarkerMarkTech, a_object.nDeviceIndex);
    // Example: device index 1 and default marker 1 give the technology column OID with .1.1
    // appended; if the index read fails, nMarker stays 0.
    oid.Append(static_cast<std::uint32_t>(nMarker));
    CMibRequest tech;
    // When the request cannot be set up, nMarkerTech keeps whatever value it had.
    if (!Get(tech, a_object, ModeOf(a_object), oid))
        return;
    std::int32_t nTech = kMarkTechUnknown;
    if (tech.Values().empty() || !tech.Values().front().GetInteger(nTech))
        nTech = kMarkTechUnknown;
    a_object.nMarkerTech = nTech;
}
