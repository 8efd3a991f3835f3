// The SNMP message codec: one message (version, community, PDU) to and from
// the bytes of one datagram. SNMPv1 and SNMPv2c messages are understood;
// PDUs of every kind, the SNMPv1 trap layout included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Ber.h"
#include "OVsnmp.h"

namespace ovsnmp {

// Appends the message to a_out. An OVSNMP_V2_TRAP gets sysUpTime.0 (from
// time_stamp) and snmpTrapOID.0 (from enterprise) in front of its
// variables. False when the PDU cannot be encoded (an identifier that BER
// cannot carry, a value that does not match its type).
bool EncodeMessage(const OVsnmpPdu& a_pdu, const std::uint8_t* a_pbCommunity,
                   std::size_t a_nCommunity, std::vector<std::uint8_t>& a_out);

// Appends one PDU (its tag, fields and variables) as EncodeMessage writes
// it inside a message; an SNMPv3 scoped PDU carries the same.
bool EncodePdu(ber::CBerWriter& a_writer, const OVsnmpPdu& a_pdu);

// The outer layer of a message, read without decoding the variables:
// enough to drop a datagram for its version, PDU or community, or for
// carrying too many variables, before anything of it is kept. Pointers are
// into the datagram.
struct CMessageHead {
    std::int32_t version = 0;
    std::uint8_t command = 0;
    const std::uint8_t* pbCommunity = nullptr;
    std::size_t nCommunity = 0;
    const std::uint8_t* pbBody = nullptr;  // the PDU's contents
    std::size_t nBody = 0;
    std::size_t nVariables = 0;
};
// False when the datagram does not start with a message of SNMPv1 or
// SNMPv2c whose PDU is one its version has and whose body ends in a list
// of elements (a PDU that passes here can still be malformed inside).
bool ReadMessageHead(const std::uint8_t* a_pb, std::size_t a_n, CMessageHead& a_head);

// Decodes one datagram into a new PDU with its version and community;
// null when the bytes are not one well-formed message (or out of memory).
// A PDU that its version does not have (an SNMPv2 trap in an SNMPv1
// message) is malformed, as net-snmp has it.
// Bytes after the message are ignored.
OVsnmpPdu* DecodeMessage(const std::uint8_t* a_pb, std::size_t a_n);

// Decodes a PDU's contents (a_pbBody, inside the PDU's tag a_command) into a
// new PDU without version or community; null when malformed.
OVsnmpPdu* DecodePdu(std::uint8_t a_command, const std::uint8_t* a_pbBody, std::size_t a_nBody);

} // namespace ovsnmp
