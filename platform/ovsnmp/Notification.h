// What the event session makes of a received datagram: an SNMPv1 trap or
// an SNMPv2c notification, its identity (snmpTrapOID; for a v1 trap the
// standard mapping from enterprise and trap numbers), whether it passes the
// session's filter, and the notification as delivered: identity in the
// enterprise field, time stamp in time_stamp, sender in source_addr, and
// only the variables that are the notification's own (sysUpTime.0 and
// snmpTrapOID.0 are its time and identity, not its content).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "OVsnmp.h"

namespace ovsnmp {

// The notification's identity; empty when the PDU is none (or a v2
// notification lacks snmpTrapOID.0 as its second variable).
std::vector<std::uint32_t> NotificationId(const OVsnmpPdu& a_pdu);

// A filter text ".1.3.6..." as sub-identifiers; false for text that is no
// identifier.
bool ParseFilter(const std::string& a_strFilter, std::vector<std::uint32_t>& a_filter);

// Turns a decoded datagram into the notification delivered, when it is one
// and its identity is a_filter (empty filter: any notification). The PDU
// is changed in place; false (PDU unchanged) otherwise. a_abSource is the
// datagram's sender: the v2 notification's sender, and a v1 trap's when
// its agent address is 0.0.0.0.
bool PrepareNotification(OVsnmpPdu& a_pdu, const std::vector<std::uint32_t>& a_filter,
                         const std::uint8_t a_abSource[4]);

} // namespace ovsnmp
